#pragma once
// The stand-in for the online client: one model of its windows, memory records and behaviour,
// hosted either on the simulated desktop or on real Win32 windows. Every behaviour lives here;
// a host only makes windows, keeps their text, holds memory and delivers messages.
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "practice/client_events.h"
#include "practice/client_host.h"
#include "practice/client_options.h"
#include "practice/client_records.h"

namespace stormcrest::practice {

using RoomId = int;

class ClientModel {
 public:
  // Creates the frame, its MDI client and the toolbar's keyword box.
  ClientModel(ClientHost& host, ClientOptions options = {});
  ~ClientModel();
  ClientModel(const ClientModel&) = delete;
  ClientModel& operator=(const ClientModel&) = delete;

  // The host hands every message for the client's windows here; nullopt asks for the default
  // handling (the window keeps its text).
  std::optional<LResult> HandleMessage(WindowHandle window, const ClientMessage& message);

  // --- Scenario controls ---
  void SignOn(std::string_view screenName);
  // Every document window goes with the Welcome window: rooms, member and IM windows.
  void SignOff();
  RoomId OpenRoom(std::string_view roomName);
  void CloseRoom(RoomId room);
  void BringRoomToTop(RoomId room);
  // The room's conversation box as a client may redo it: made anew (a new window showing the
  // same lines), emptied (its lines gone), or showing its lines again from the top; a box made
  // anew or shown again fills in pieces with refillPiecesEvery.
  void RemakeConversation(RoomId room);
  void ClearConversation(RoomId room);
  void ShowConversationAgain(RoomId room);

  // --- A client rebuilt from a captured window tree (practice/snapshot_client) ---
  // The windows exist already, made through the same host; the model creates none of its own
  // and plays its usual part with these. 0 for a window the tree lacks.
  struct CapturedWindows {
    WindowHandle frame = 0;
    WindowHandle mdiClient = 0;
    WindowHandle keywordBox = 0;
  };
  // The 16 bytes at P + 6 as captured; nullopt when the read at D + 24 (entry) or at P + 6
  // (name) failed, which the rebuilt records fail in the same way.
  struct CapturedRecords {
    bool entryReadable = true;
    std::optional<std::array<std::byte, kScreenNameBytes>> nameField;
  };
  ClientModel(ClientHost& host, const CapturedWindows& windows, ClientOptions options = {});
  // The member signed on, with that Welcome window (0: none).
  void AdoptSignOn(std::string_view screenName, WindowHandle welcome);
  // A room on captured windows (conversation, input and member list may be 0), showing these
  // lines.
  RoomId AdoptRoom(std::string_view roomName, WindowHandle window, WindowHandle conversation,
                   WindowHandle input, WindowHandle memberList, std::vector<std::string> lines);
  // An entry at the end of the room's member list, with records as captured.
  void AdoptMember(RoomId room, std::string_view screenName, const CapturedRecords& records);

  // The member gets an entry at the end of the list (a name may stand twice).
  void Join(RoomId room, std::string_view screenName);
  // The member's first entry goes and its records are freed. False when there is none.
  bool Leave(RoomId room, std::string_view screenName);
  // A member says a line in the room (not through the input box).
  void Say(RoomId room, std::string_view speaker, std::string_view text);
  // The user types into the input box (replacing what it held) and presses Enter: at once, or
  // over userTypesLinesOver.
  void UserSays(RoomId room, std::string_view text);
  // The user types into the input box without sending.
  void TypeDraft(RoomId room, std::string_view text);
  // The user presses Enter in the input box: its line is said as a typed Enter says it (late
  // with deferredSend, not at all with enterNeverSends).
  void PressEnter(RoomId room);
  // The user presses these keys in the input box, each typed where the caret stands.
  void TypeKeys(RoomId room, std::string_view keys);
  // The user opens that member's window and leaves it open. False when not in the room.
  bool OpenMemberWindow(RoomId room, std::string_view screenName);
  // Online for instant messages. Without a setting, members in an open room and the user are.
  void SetOnline(std::string_view screenName, bool online);
  ClientFaults& faults() { return faults_; }

  // --- State ---
  bool SignedOn() const { return !screenName_.empty(); }
  const std::string& ScreenName() const { return screenName_; }
  std::vector<RoomId> Rooms() const;
  std::string RoomName(RoomId room) const;
  std::vector<std::string> Members(RoomId room) const;
  // Ignored members in the room's list order.
  std::vector<std::string> IgnoredMembers(RoomId room) const;
  bool IsIgnored(RoomId room, std::string_view screenName) const;
  std::string InputText(RoomId room);
  std::string ConversationText(RoomId room) const;
  bool AllImsOn() const { return allImsOn_; }
  // Members whose instant messages are off, in the order they were turned off.
  std::vector<std::string> ImsOffFrom() const;
  bool ErrorBoxOpen() const { return !errorBoxes_.empty(); }
  const std::vector<ClientEvent>& Log() const { return log_; }
  // Kept for tests, by default; a long run that only watches (EventRaised) keeps none.
  void KeepLog(bool keep);
  // Called for every logged event as it happens; may be empty.
  std::function<void(const ClientEvent&)> EventRaised;

  // --- Windows, for tests ---
  WindowHandle FrameWindow() const { return frame_; }
  WindowHandle MdiClientWindow() const { return mdiClient_; }
  WindowHandle RoomWindow(RoomId room) const;
  // Entry i's record address D as LB_GETITEMDATA answers it; 0 past the end.
  RemoteAddress EntryRecordAddress(RoomId room, std::size_t index) const;

 private:
  struct Member {
    std::string screenName;
    RemoteAddress entryRecord = 0;
    RemoteAddress nameRecord = 0;
  };
  struct Room {
    std::string name;
    WindowHandle window = 0;
    WindowHandle conversation = 0;
    WindowHandle input = 0;
    WindowHandle memberList = 0;
    std::vector<Member> members;
    int selection = -1;
    std::deque<std::string> lines;
    std::set<std::string> ignoredKeys;
    bool showPending = false;   // lines said that the box shows at the next length asked (or soon)
    bool burstPending = false;  // lines said that the box shows with the burst on its way
    std::optional<Instant> firstAsked;      // when the conversation box was first asked its text
    std::optional<std::size_t> linesShown;  // lines of the box shown while it fills in pieces
    std::size_t shownCount = 0;             // lines the box showed at its last change
    // The input box's selection in characters; the caret stands at its end. Setting the text
    // leaves the caret at the start, as a rich edit box does.
    std::size_t selectionFrom = 0;
    std::size_t caret = 0;
  };
  struct MemberWindow {
    RoomId room = 0;
    std::string screenName;
    WindowHandle checkbox = 0;
    bool pressed = false;
  };
  struct ImWindow {
    std::string recipient;
    WindowHandle messageField = 0;
    WindowHandle sendIcon = 0;
    bool pressed = false;
  };
  struct ErrorBox {
    WindowHandle button = 0;
    bool pressed = false;
  };

  Room* FindRoom(RoomId room);
  const Room* FindRoom(RoomId room) const;
  void Record(ClientEventKind kind, std::string_view room, std::string_view name,
              std::string_view text = {}, bool on = false);

  Member MakeMember(std::string_view screenName);
  void FreeMember(const Member& member);
  void InsertMember(Room& room, std::size_t index, std::string_view screenName);
  void RemoveMember(Room& room, std::size_t index);
  void DestroyRoom(RoomId room);

  void SayInRoom(Room& room, std::string_view speaker, std::string_view text);
  void PressEnterInInput(Room& room);
  void EnterInInput(RoomId roomId, Room& room);
  void ShowConversation(Room& room);
  void ShowConversationNow(Room& room);
  // The box asked its text: a spell of empty answers or a fill in pieces may start now. An answer
  // when it answers nothing.
  std::optional<LResult> ConversationAsked(RoomId roomId, Room& room);
  // The box shows its lines from the top again, in pieces `every` apart (0: at once).
  void ShowInPieces(RoomId roomId, Room& room, std::chrono::milliseconds every);
  // What the client does after the user's line, as its options say.
  void AfterUsersLine(RoomId roomId);
  std::optional<RoomId> IdOf(const Room& room) const;
  // The box's text: the lines at the box's line end, cut to its characters.
  std::string ShownText(const Room& room) const;

  // The messages of each kind of window; nullopt for a window not of that kind, or for the
  // default handling.
  std::optional<LResult> KeywordBoxMessage(WindowHandle window, const ClientMessage& message);
  std::optional<LResult> RoomMessage(WindowHandle window, const ClientMessage& message);
  std::optional<LResult> MemberListMessage(Room& room, const ClientMessage& message);
  std::optional<LResult> MemberWindowMessage(WindowHandle window, const ClientMessage& message);
  std::optional<LResult> ImWindowMessage(WindowHandle window, const ClientMessage& message);
  std::optional<LResult> ErrorBoxMessage(WindowHandle window, const ClientMessage& message);
  std::optional<LResult> WelcomeMessage(WindowHandle window, const ClientMessage& message);
  // A WM_CHAR typed into an edit box: Backspace takes the last character back, a control
  // character does nothing. True for Return, which the box's owner acts on.
  bool TypeInto(WindowHandle box, WParam character);
  // The same for the room's input box, where the character goes in at the caret, over the
  // selection.
  bool TypeIntoInput(Room& room, WParam character);
  std::optional<LResult> InputMessage(RoomId roomId, Room& room, const ClientMessage& message);
  void OpenMemberWindowFor(RoomId roomId, const std::string& screenName);
  void ToggleIgnore(const MemberWindow& window);

  void GoToKeyword(std::string_view keyword);
  void OpenImWindow(std::string_view recipient);
  void SendIm(WindowHandle window);
  void RaiseErrorBox(std::string_view text);
  bool IsOnline(std::string_view screenName) const;

  void CloseDocumentWindow(WindowHandle window);

  ClientHost& host_;
  ClientOptions options_;
  ClientFaults faults_;

  WindowHandle frame_ = 0;
  WindowHandle mdiClient_ = 0;
  WindowHandle keywordBox_ = 0;
  WindowHandle welcome_ = 0;
  std::string screenName_;

  RoomId nextRoomId_ = 1;
  std::map<RoomId, Room> rooms_;
  std::map<WindowHandle, MemberWindow> memberWindows_;  // by the window
  std::map<WindowHandle, ImWindow> imWindows_;          // by the window
  std::map<WindowHandle, ErrorBox> errorBoxes_;         // by the box

  bool allImsOn_ = true;
  std::vector<std::string> imsOffFrom_;
  std::map<std::string, bool> onlineOverrides_;  // by screen-name key

  std::vector<ClientEvent> log_;
  bool keepLog_ = true;
};

}  // namespace stormcrest::practice
