#pragma once
// The stand-in for the online client: one model of its windows, memory records and behaviour,
// hosted either on the simulated desktop or on real Win32 windows. Every behaviour lives here;
// a host only makes windows, keeps their text, holds memory and delivers messages.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::practice {

// The client's window classes and captions, written out here on their own so that the stand-in
// does not share a misspelling with the program that drives it.
namespace client_class {
inline constexpr std::string_view kFrame = "AOL Frame25";
inline constexpr std::string_view kMdiClient = "MDIClient";
inline constexpr std::string_view kChild = "AOL Child";
inline constexpr std::string_view kRichText = "RICHCNTL";
inline constexpr std::string_view kListbox = "_AOL_Listbox";
inline constexpr std::string_view kIcon = "_AOL_Icon";
inline constexpr std::string_view kStatic = "_AOL_Static";
inline constexpr std::string_view kCheckbox = "_AOL_Checkbox";
inline constexpr std::string_view kGlyph = "_AOL_Glyph";
inline constexpr std::string_view kEditField = "_AOL_Edit";
inline constexpr std::string_view kToolbarHost = "AOL Toolbar";
inline constexpr std::string_view kToolbar = "_AOL_Toolbar";
inline constexpr std::string_view kCombobox = "_AOL_Combobox";
inline constexpr std::string_view kEdit = "Edit";
inline constexpr std::string_view kDialog = "#32770";
inline constexpr std::string_view kButton = "Button";
inline constexpr std::string_view kDialogText = "Static";
}  // namespace client_class

inline constexpr std::string_view kFrameCaption = "America Online";
inline constexpr std::string_view kImWindowCaption = "Send Instant Message";
inline constexpr std::string_view kErrorBoxCaption = "America Online";
inline constexpr std::string_view kImAddressPrefix = "aol://9293:";
// The send icon of the IM window is its ninth "_AOL_Icon"; the window has one more after it.
inline constexpr int kImSendIconNumber = 9;
inline constexpr int kImIconCount = 10;

// --- Records in the client's memory ---
// Entry record: 24 bytes the reader skips, then the name record's 32-bit address.
// Name record: 6 bytes the reader skips, then the 16-byte ANSI screen name (zero-terminated when
// shorter), then bytes that are no part of the name.
inline constexpr std::size_t kEntryRecordSize = 32;
inline constexpr std::size_t kNameRecordAddressOffset = 24;
inline constexpr std::size_t kNameRecordSize = 24;
inline constexpr std::size_t kScreenNameOffset = 6;
inline constexpr std::size_t kScreenNameBytes = 16;

// Where the records of a client with highRecords begin: the first address whose item data has
// the sign bit set.
inline constexpr RemoteAddress kHighRecordsFrom = 0x80000000;

std::array<std::byte, kEntryRecordSize> EntryRecordBytes(std::uint32_t nameRecordAddress);
// The name is given in ANSI bytes; more than 16 are cut to 16.
std::array<std::byte, kNameRecordSize> NameRecordBytes(std::string_view ansiName);

// A screen name as the service compares it: lower-cased, blanks left out.
std::string ScreenNameKey(std::string_view screenName);
bool SameScreenName(std::string_view a, std::string_view b);

// What an instant message to a recipient asks of the client.
struct ImRequest {
  enum class Kind { kMessage, kAllOff, kAllOn, kOffFrom, kOnFrom };
  Kind kind = Kind::kMessage;
  std::string screenName;  // trimmed; for kMessage, kOffFrom and kOnFrom
};
ImRequest ParseImRecipient(std::string_view recipient);

// The conversation box's text: "name:", a tab and the text, lines joined by CR LF.
std::string ConversationLine(std::string_view speaker, std::string_view text);
// CR and LF taken out, as the client does with what is said.
std::string StripLineBreaks(std::string_view text);

// --- The host ---
struct ClientMessage {
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

class ClientHost {
 public:
  virtual ~ClientHost() = default;
  // A child window at the bottom of its siblings' Z order.
  virtual WindowHandle CreateChildWindow(WindowHandle parent, std::string_view className,
                                         std::string_view caption) = 0;
  // A top-level window owned by `owner` (0: none), on top of the other top-level windows.
  virtual WindowHandle CreateOwnedWindow(WindowHandle owner, std::string_view className,
                                         std::string_view caption) = 0;
  // The window and everything under it go.
  virtual void DestroyWindow(WindowHandle window) = 0;
  virtual void BringToTop(WindowHandle window) = 0;
  // The text that WM_GETTEXT answers with (UTF-8 here; ANSI in the window).
  virtual void SetWindowText(WindowHandle window, std::string_view text) = 0;
  virtual std::string WindowText(WindowHandle window) = 0;
  // A zero-filled block at an address below 4 GiB; 0 when none can be had.
  virtual RemoteAddress Allocate(std::size_t size) = 0;
  virtual void WriteMemory(RemoteAddress address, std::span<const std::byte> bytes) = 0;
  virtual void FreeMemory(RemoteAddress address) = 0;
  virtual Instant Now() = 0;
  // Has the client's own thread run `handle` when it takes a message it posts itself now, no
  // sooner than `delay` from now. Nothing runs once the client has ended.
  virtual void PostToSelf(std::chrono::milliseconds delay, std::function<void()> handle) = 0;
};

// --- The log ---
enum class ClientEventKind {
  kSignedOn,
  kSignedOff,
  kRoomOpened,
  kRoomClosed,
  kMemberJoined,
  kMemberLeft,
  kLineSaid,    // shown in the conversation
  kLineHidden,  // said by an ignored member: not shown
  kEmptyLineDropped,
  kLineNotSaid,  // Enter in the input box while nobody is signed on
  kIgnoreChanged,
  kMemberWindowOpened,
  kMemberWindowClosed,
  kKeyword,
  kImWindowOpened,
  kImWindowClosed,
  kImSent,
  kImSettingChanged,
  kErrorBox,
  kErrorBoxClosed,
};

struct ClientEvent {
  ClientEventKind kind = ClientEventKind::kLineSaid;
  Instant when{0};
  std::string room;
  std::string name;  // speaker, member, IM recipient; "" for all members
  std::string text;  // the line, the IM's message, the keyword, the error's text
  bool on = false;   // kIgnoreChanged: now ignored; kImSettingChanged: now on
};

// One sentence for the event, e.g. "Bobby is now ignored".
std::string DescribeEvent(const ClientEvent& event);

// --- The model ---
using RoomId = int;

// How the conversation box ends its lines.
enum class ConversationLineEnd { kCrLf, kLf, kCr };

struct ClientOptions {
  // Lines kept in each conversation box; the oldest go first.
  std::size_t maxConversationLines = 100;
  // Enter in the input box (WM_CHAR 13): nullopt says the box's line at once. A delay has the
  // client post itself a message and take the box's text only when it handles that, so long
  // after; whatever the box holds then is said.
  std::optional<std::chrono::milliseconds> deferredSend;
  // Entry and name records at kHighRecordsFrom and above, as a large-address-aware 32-bit client
  // may have them; the member list's item data then reads back negative. The host places them.
  bool highRecords = false;
  // How the conversation box ends its lines.
  ConversationLineEnd lineEnd = ConversationLineEnd::kCrLf;
  // Characters kept in each conversation box (0: no such bound). Beyond it the oldest go, from the
  // middle of a line too, which then shows only in part.
  std::size_t maxConversationChars = 0;
  // A box that ends its lines with CR LF takes only CR LF pairs out of what is said, so a bare CR
  // or LF stays in the line; otherwise every CR and LF is taken out.
  bool keepBareBreaks = false;
  // A line said shows in the box only when its length is next asked for, right after the answer:
  // a reader asking for the length and then the text gets a text changed in between.
  bool changesWhileRead = false;
};

// The conversation switches both practice tools take: --line-end crlf|lf|cr, --keep-lines N,
// --keep-chars N, --bare-breaks keep|strip, --torn-readings on|off. nullopt: not one of them;
// "" once applied; else what is wrong with the value.
std::optional<std::string> ApplyConversationOption(std::string_view option, std::string_view value,
                                                   ClientOptions& options);
// Their usage lines.
std::string_view ConversationOptionsUsage();

// Ways for the client to misbehave, for tests of the program's bounds.
struct ClientFaults {
  bool memberWindowNeverOpens = false;
  bool ignoreBoxNeverToggles = false;
  bool imWindowNeverOpens = false;
  bool imWindowNeverCloses = false;  // the send icon does nothing
  bool errorBoxAlways = false;       // every send raises the error box
  bool enterNeverSends = false;      // Enter in the input box does nothing: the line stays
};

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
  // The user types into the input box (replacing what it held) and presses Enter.
  void UserSays(RoomId room, std::string_view text);
  // The user types into the input box without sending.
  void TypeDraft(RoomId room, std::string_view text);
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
  // Called for every logged event as it happens; may be empty.
  std::function<void(const ClientEvent&)> onEvent;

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
    bool showPending = false;  // lines said that the box shows at the next length asked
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
  // The box's text: the lines at the box's line end, cut to its characters.
  std::string ShownText(const Room& room) const;

  std::optional<LResult> MemberListMessage(Room& room, const ClientMessage& message);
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
};

}  // namespace stormcrest::practice
