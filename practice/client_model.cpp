/*
 * Plays a chat client behind windows its ClientHost creates. Scenario calls such as SignOn,
 * OpenRoom, Say and UserSays change the rooms, members and document windows. HandleMessage answers
 * the messages the host delivers to those windows. Each room keeps its lines, its members (whose
 * records are written into host memory), its ignore keys and its input box's caret and selection;
 * ShowConversation rebuilds the conversation box's text from the lines. Delayed work goes through
 * PostToSelf carrying a RoomId, and each task looks the room up again because the room may have
 * closed. Every change is reported through Record.
 */
#include "practice/client_model.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/text.h"
#include "practice/client_text.h"
#include "practice/client_windows.h"

namespace stormcrest::practice {
namespace {

// The WM_CHAR code of the Backspace key.
constexpr WParam kCharBackspace = 8;

// A box whose text changes while it is read (--torn-readings) shows a line said at the next
// length asked, or this long after it was said where nobody asks.
constexpr std::chrono::milliseconds kTornLineShownAnyway{500};

// Lower-cases both sides before comparing, so a keyword "IM:bob" would match a prefix "im:". An
// empty prefix always matches.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         text::ToLower(text.substr(0, prefix.size())) == text::ToLower(prefix);
}

// The character a WM_CHAR carries: one ANSI byte.
std::string TypedCharacter(WParam code) {
  // Only the low byte of the WM_CHAR code is kept. A byte above 0x7F becomes a two- or three-byte
  // UTF-8 sequence through the CP1252 table.
  return text::Cp1252ToUtf8(std::string(1, static_cast<char>(code & 0xFF)));
}

// Decodes first so that Backspace removes one whole code point, not the last byte of a multi-byte
// character. On an empty box it returns an empty string.
std::string WithoutLastCharacter(std::string_view utf8) {
  std::vector<char32_t> chars = text::DecodeUtf8(utf8);
  if (!chars.empty())
    chars.pop_back();
  return text::EncodeUtf8(chars);
}

}  // namespace

// Builds the window tree the client shows: a frame, a toolbar under it with three icons and a
// combo box, and an MDI client that later holds the room, member, IM and welcome windows. Each
// child goes to the bottom of its siblings' Z order, so creation order is sibling order.
ClientModel::ClientModel(ClientHost& host, ClientOptions options) : host_(host), options_(options) {
  frame_ = host_.CreateOwnedWindow(0, client_class::kFrame, kFrameCaption);
  const WindowHandle toolbarHost = host_.CreateChildWindow(frame_, client_class::kToolbarHost, "");
  const WindowHandle toolbar = host_.CreateChildWindow(toolbarHost, client_class::kToolbar, "");
  for (int i = 0; i < 3; ++i)
    host_.CreateChildWindow(toolbar, client_class::kIcon, "");
  const WindowHandle combobox = host_.CreateChildWindow(toolbar, client_class::kCombobox, "");
  // The combo box's edit child is the keyword box. It is the one window in this tree that
  // KeywordBoxMessage answers for.
  keywordBox_ = host_.CreateChildWindow(combobox, client_class::kEdit, "");
  mdiClient_ = host_.CreateChildWindow(frame_, client_class::kMdiClient, "");
}

// Takes over windows that already exist instead of creating them. Nothing else is made here; the
// sign-on, rooms and members come afterwards through the Adopt calls.
ClientModel::ClientModel(ClientHost& host, const CapturedWindows& windows, ClientOptions options)
    : host_(host),
      options_(options),
      frame_(windows.frame),
      mdiClient_(windows.mdiClient),
      keywordBox_(windows.keywordBox) {}

// Sets the signed-on state without creating a welcome window or recording an event.
void ClientModel::AdoptSignOn(std::string_view screenName, WindowHandle welcome) {
  screenName_ = std::string(screenName);
  welcome_ = welcome;
}

// Registers an existing room window under a fresh id, with no event and no member records; members
// are added one by one through AdoptMember. The id comes from the same counter as OpenRoom, so
// adopted and opened rooms never share an id.
RoomId ClientModel::AdoptRoom(std::string_view roomName, WindowHandle window,
                              WindowHandle conversation, WindowHandle input,
                              WindowHandle memberList, std::vector<std::string> lines) {
  const RoomId id = nextRoomId_++;
  Room& room = rooms_[id];
  room.name = std::string(roomName);
  room.window = window;
  room.conversation = conversation;
  room.input = input;
  room.memberList = memberList;
  room.lines.assign(lines.begin(), lines.end());
  return id;
}

void ClientModel::AdoptMember(RoomId roomId, std::string_view screenName,
                              const CapturedRecords& records) {
  // An unknown room id is ignored without an error.
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  Member member;
  member.screenName = std::string(screenName);
  // An unreadable entry answers LB_GETITEMDATA with 0, an unreadable name record has address 0:
  // both fail to read as the captured ones did.
  if (records.entryReadable) {
    // Without a captured name field, the name record is never allocated, so the entry record
    // written below points at address 0.
    if (records.nameField)
      member.nameRecord = host_.Allocate(kNameRecordSize);
    member.entryRecord = host_.Allocate(kEntryRecordSize);
    std::array<std::byte, kNameRecordSize> name{};
    if (member.nameRecord != 0) {
      // Bytes outside the captured field stay 'X' rather than zero, so only the captured bytes at
      // kScreenNameOffset carry the name.
      name.fill(std::byte{'X'});
      std::ranges::copy(*records.nameField, name.begin() + kScreenNameOffset);
      host_.WriteMemory(member.nameRecord, name);
    }
    if (member.entryRecord != 0) {
      // The entry record holds the name record's address truncated to 32 bits. Allocate promises
      // addresses below 4 GiB, so nothing is lost in the cast.
      const auto entry = EntryRecordBytes(static_cast<std::uint32_t>(member.nameRecord));
      host_.WriteMemory(member.entryRecord, entry);
    }
  }
  room->members.push_back(std::move(member));
}

ClientModel::~ClientModel() = default;

// --- Scenario controls ---

void ClientModel::SignOn(std::string_view screenName) {
  // Signing on as someone new first signs the current member off. An empty name therefore ends up
  // signed off.
  if (SignedOn())
    SignOff();
  if (screenName.empty())
    return;
  screenName_ = std::string(screenName);
  welcome_ =
      host_.CreateChildWindow(mdiClient_, client_class::kChild, "Welcome, " + screenName_ + "!");
  host_.CreateChildWindow(welcome_, client_class::kStatic, "Welcome!");
  for (int i = 0; i < 3; ++i)
    host_.CreateChildWindow(welcome_, client_class::kIcon, "");
  host_.BringToTop(welcome_);
  // The member takes part in the rooms that are open.
  for (auto& [id, room] : rooms_)
    InsertMember(room, 0, screenName_);
  Record(ClientEventKind::kSignedOn, "", screenName_);
}

// Order matters here. Rooms go first, freeing their member records and recording each room's
// close. The member, IM and error windows follow, then the welcome window. The signed-off event
// comes last and carries the name taken from screenName_.
void ClientModel::SignOff() {
  if (!SignedOn())
    return;
  // The ids are copied first because DestroyRoom erases from rooms_, which would break a loop over
  // rooms_ itself.
  std::vector<RoomId> ids = Rooms();
  for (RoomId id : ids)
    DestroyRoom(id);
  std::vector<WindowHandle> windows;
  for (const auto& [window, unused] : memberWindows_)
    windows.push_back(window);
  for (const auto& [window, unused] : imWindows_)
    windows.push_back(window);
  for (const auto& [window, unused] : errorBoxes_)
    windows.push_back(window);
  // The handles are collected before any window is destroyed, and the three maps are cleared only
  // afterwards, all at once, without a per-window close event.
  for (WindowHandle window : windows)
    host_.DestroyWindow(window);
  memberWindows_.clear();
  imWindows_.clear();
  errorBoxes_.clear();
  if (welcome_ != 0)
    host_.DestroyWindow(welcome_);
  welcome_ = 0;
  const std::string name = std::exchange(screenName_, {});
  Record(ClientEventKind::kSignedOff, "", name);
}

// A room can be opened while nobody is signed on; it then starts with no members.
RoomId ClientModel::OpenRoom(std::string_view roomName) {
  const RoomId id = nextRoomId_++;
  Room& room = rooms_[id];
  room.name = std::string(roomName);
  room.window = host_.CreateChildWindow(mdiClient_, client_class::kChild, roomName);
  room.conversation = host_.CreateChildWindow(room.window, client_class::kRichText, "");
  room.input = host_.CreateChildWindow(room.window, client_class::kRichText, "");
  room.memberList = host_.CreateChildWindow(room.window, client_class::kListbox, "");
  host_.CreateChildWindow(room.window, client_class::kStatic, "People Here");
  for (int i = 0; i < 4; ++i)
    host_.CreateChildWindow(room.window, client_class::kIcon, "");
  // The room is raised after its children exist, so it is the top MDI document.
  host_.BringToTop(room.window);
  Record(ClientEventKind::kRoomOpened, room.name, "");
  if (SignedOn())
    InsertMember(room, 0, screenName_);
  return id;
}

void ClientModel::CloseRoom(RoomId room) {
  DestroyRoom(room);
}

void ClientModel::BringRoomToTop(RoomId room) {
  if (const Room* found = FindRoom(room))
    host_.BringToTop(found->window);
}

// Replaces the conversation box with a new window under a new handle. Whoever held the old handle
// now holds a window that is gone.
void ClientModel::RemakeConversation(RoomId roomId) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  host_.DestroyWindow(room->conversation);
  room->conversation = host_.CreateChildWindow(room->window, client_class::kRichText, "");
  // In the old box's place: first among the room's rich edit boxes.
  host_.BringToTop(room->conversation);
  // Resetting firstAsked makes the next read of the new box start a fresh empty-answer period and
  // fill-in sequence in ConversationAsked.
  room->firstAsked.reset();
  ShowInPieces(roomId, *room, options_.refillPiecesEvery);
}

void ClientModel::ClearConversation(RoomId roomId) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  room->lines.clear();
  // With linesShown reset, the box shows all lines, which after the clear means an empty box.
  room->linesShown.reset();
  ShowConversation(*room);
}

void ClientModel::ShowConversationAgain(RoomId roomId) {
  if (Room* room = FindRoom(roomId))
    ShowInPieces(roomId, *room, options_.refillPiecesEvery);
}

// Shows the held lines in kFillPieces steps, oldest first. The first step is shown now and step n
// is posted at every*(n-1). piece(n) is the ceiling of held*n/kFillPieces: were kFillPieces 4 and
// 10 lines held, the steps would show 3, 5 and 8 lines, then all.
void ClientModel::ShowInPieces(RoomId roomId, Room& room, std::chrono::milliseconds every) {
  // No interval, or no lines, means everything is shown at once.
  if (every.count() <= 0 || room.lines.empty()) {
    room.linesShown.reset();
    ShowConversation(room);
    return;
  }
  const std::size_t held = room.lines.size();
  const auto piece = [held](std::size_t n) { return (held * n + kFillPieces - 1) / kFillPieces; };
  room.linesShown = piece(1);
  ShowConversation(room);
  for (std::size_t n = 2; n <= kFillPieces; ++n) {
    host_.PostToSelf(every * static_cast<int>(n - 1), [this, roomId, n, piece] {
      Room* stillOpen = FindRoom(roomId);
      if (stillOpen == nullptr)
        return;
      // The last step resets linesShown instead of using piece(n), so lines said since the fill
      // started are shown too.
      if (n == kFillPieces) {
        stillOpen->linesShown.reset();
      } else {
        stillOpen->linesShown = piece(n);
      }
      ShowConversation(*stillOpen);
    });
  }
}

// Each reaction to the user's line is posted only when its option holds a delay. Several options
// can be set at once, and their tasks then run in the order of their delays.
void ClientModel::AfterUsersLine(RoomId roomId) {
  const auto later = [this](std::optional<std::chrono::milliseconds> after,
                            std::function<void()> act) {
    if (after)
      host_.PostToSelf(*after, std::move(act));
  };
  later(options_.remakeBoxAfter, [this, roomId] { RemakeConversation(roomId); });
  later(options_.clearBoxAfter, [this, roomId] { ClearConversation(roomId); });
  later(options_.showAgainAfter, [this, roomId] { ShowConversationAgain(roomId); });
  // Raises the first room, other than this one, that the loop over rooms_ reaches. With only one
  // room open nothing is raised.
  later(options_.raiseOtherRoomAfter, [this, roomId] {
    for (const auto& [id, other] : rooms_) {
      if (id != roomId) {
        host_.BringToTop(other.window);
        return;
      }
    }
  });
}

void ClientModel::Join(RoomId roomId, std::string_view screenName) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  // A joining member goes to the end of the list, unlike the signed-on user, who is inserted at
  // the front.
  InsertMember(*room, room->members.size(), screenName);
  Record(ClientEventKind::kMemberJoined, room->name, screenName);
}

bool ClientModel::Leave(RoomId roomId, std::string_view screenName) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return false;
  // Only the first member that SameScreenName matches is removed, and the event records that
  // member's stored spelling rather than the argument's.
  const auto found = std::ranges::find_if(room->members, [&](const Member& member) {
    return SameScreenName(member.screenName, screenName);
  });
  if (found == room->members.end())
    return false;
  const std::string name = found->screenName;
  RemoveMember(*room, static_cast<std::size_t>(found - room->members.begin()));
  Record(ClientEventKind::kMemberLeft, room->name, name);
  return true;
}

void ClientModel::Say(RoomId roomId, std::string_view speaker, std::string_view text) {
  if (Room* room = FindRoom(roomId))
    SayInRoom(*room, speaker, text);
}

void ClientModel::UserSays(RoomId roomId, std::string_view text) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  // Splitting needs at least two bytes. A one-byte line goes in whole with Enter right away.
  if (options_.userTypesLinesOver.count() > 0 && text.size() > 1) {
    // Half the line now (cut before a character, not inside one), the rest and Enter later.
    std::size_t half = text.size() / 2;
    // Moves the cut back off UTF-8 continuation bytes. For "aéb" (bytes a, C3, A9, b) half starts
    // at 2, which is A9, and moves back to 1, so the draft is "a".
    while (half > 0 && (static_cast<unsigned char>(text[half]) & 0xC0) == 0x80)
      --half;
    TypeDraft(roomId, text.substr(0, std::max<std::size_t>(half, 1)));
    // The later task writes the whole line, not just its rest, replacing whatever the input box
    // then holds, and then presses Enter.
    host_.PostToSelf(options_.userTypesLinesOver, [this, roomId, line = std::string(text)] {
      Room* stillOpen = FindRoom(roomId);
      if (stillOpen == nullptr)
        return;
      host_.SetWindowText(stillOpen->input, line);
      PressEnterInInput(*stillOpen);
    });
    return;
  }
  host_.SetWindowText(room->input, text);
  PressEnterInInput(*room);
}

void ClientModel::TypeDraft(RoomId roomId, std::string_view text) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return;
  host_.SetWindowText(room->input, text);
  // Puts the caret and the selection anchor at the end of the draft, counted in code points, so
  // later keys append to it.
  room->caret = room->selectionFrom = text::DecodeUtf8(text).size();
}

void ClientModel::TypeKeys(RoomId roomId, std::string_view keys) {
  // Keys are converted to CP1252 bytes so that each one is sent the way a WM_CHAR carries it.
  for (const char key : text::Utf8ToCp1252(keys)) {
    // The room is looked up again for every key because Enter can send the line and a reaction to
    // it can close the room.
    Room* room = FindRoom(roomId);
    if (room == nullptr)
      return;
    if (TypeIntoInput(*room, static_cast<unsigned char>(key)))
      EnterInInput(roomId, *room);
  }
}

void ClientModel::PressEnter(RoomId roomId) {
  if (Room* room = FindRoom(roomId))
    EnterInInput(roomId, *room);
}

bool ClientModel::OpenMemberWindow(RoomId roomId, std::string_view screenName) {
  Room* room = FindRoom(roomId);
  if (room == nullptr)
    return false;
  for (const Member& member : room->members) {
    if (SameScreenName(member.screenName, screenName)) {
      OpenMemberWindowFor(roomId, member.screenName);
      return true;
    }
  }
  return false;
}

void ClientModel::SetOnline(std::string_view screenName, bool online) {
  // An override takes precedence over any membership in IsOnline, in either direction, and stays
  // in place until set again.
  onlineOverrides_[ScreenNameKey(screenName)] = online;
}

// --- State ---

std::vector<RoomId> ClientModel::Rooms() const {
  std::vector<RoomId> ids;
  for (const auto& [id, room] : rooms_)
    ids.push_back(id);
  return ids;
}

std::string ClientModel::RoomName(RoomId room) const {
  const Room* found = FindRoom(room);
  return found == nullptr ? std::string() : found->name;
}

std::vector<std::string> ClientModel::Members(RoomId room) const {
  std::vector<std::string> names;
  if (const Room* found = FindRoom(room)) {
    for (const Member& member : found->members)
      names.push_back(member.screenName);
  }
  return names;
}

std::vector<std::string> ClientModel::IgnoredMembers(RoomId room) const {
  std::vector<std::string> names;
  if (const Room* found = FindRoom(room)) {
    for (const Member& member : found->members) {
      if (found->ignoredKeys.contains(ScreenNameKey(member.screenName))) {
        names.push_back(member.screenName);
      }
    }
  }
  return names;
}

bool ClientModel::IsIgnored(RoomId room, std::string_view screenName) const {
  const Room* found = FindRoom(room);
  return found != nullptr && found->ignoredKeys.contains(ScreenNameKey(screenName));
}

// Asks the host for the input box's text, which is why this accessor is not const.
std::string ClientModel::InputText(RoomId room) {
  const Room* found = FindRoom(room);
  return found == nullptr ? std::string() : host_.WindowText(found->input);
}

std::string ClientModel::ConversationText(RoomId room) const {
  const Room* found = FindRoom(room);
  // Returns what the box would be given by ShownText, not the text the host now holds; the two
  // differ while a show is pending or posted.
  return found == nullptr ? std::string() : ShownText(*found);
}

std::vector<std::string> ClientModel::ImsOffFrom() const {
  return imsOffFrom_;
}

WindowHandle ClientModel::RoomWindow(RoomId room) const {
  const Room* found = FindRoom(room);
  return found == nullptr ? 0 : found->window;
}

// The entry record's host address, or 0 for an unknown room, an index past the end, or a record
// that could not be allocated.
RemoteAddress ClientModel::EntryRecordAddress(RoomId room, std::size_t index) const {
  const Room* found = FindRoom(room);
  if (found == nullptr || index >= found->members.size())
    return 0;
  return found->members[index].entryRecord;
}

// --- Messages ---

std::optional<LResult> ClientModel::HandleMessage(WindowHandle window,
                                                  const ClientMessage& message) {
  // A nullopt answer means the model did not handle the message and the host answers it itself.
  if (window == 0)
    return std::nullopt;
  // Each window is one of these, so the first that answers is the one it belongs to.
  if (auto answer = KeywordBoxMessage(window, message))
    return answer;
  if (auto answer = RoomMessage(window, message))
    return answer;
  if (auto answer = MemberWindowMessage(window, message))
    return answer;
  if (auto answer = ImWindowMessage(window, message))
    return answer;
  if (auto answer = ErrorBoxMessage(window, message))
    return answer;
  return WelcomeMessage(window, message);
}

// Used for the keyword box, which has no caret: Backspace drops the last character, a printable
// character is appended, and other control codes are ignored. It returns true only for Return,
// which the caller treats as Enter.
bool ClientModel::TypeInto(WindowHandle box, WParam character) {
  if (character == kCharReturn)
    return true;
  if (character == kCharBackspace) {
    host_.SetWindowText(box, WithoutLastCharacter(host_.WindowText(box)));
  } else if (character >= kCharBlank) {
    host_.SetWindowText(box, host_.WindowText(box) + TypedCharacter(character));
  }
  return false;
}

// Replaces the selection between selectionFrom and caret with the typed character. For "hello"
// with the selection from 1 to 3, typing 'X' gives "hXlo" with the caret at 2. Backspace with no
// selection widens the range back by one, so at the end of "hello" it removes 'o'.
bool ClientModel::TypeIntoInput(Room& room, WParam character) {
  if (character == kCharReturn)
    return true;
  std::vector<char32_t> chars = text::DecodeUtf8(host_.WindowText(room.input));
  // Both positions are clamped to the text's length, since the host's text can shrink without the
  // stored positions being updated.
  std::size_t from = std::min({room.selectionFrom, room.caret, chars.size()});
  std::size_t to = std::min(std::max(room.selectionFrom, room.caret), chars.size());
  if (character == kCharBackspace && from == to && from > 0)
    --from;
  // A control code other than Backspace leaves the text and the caret unchanged.
  if (character != kCharBackspace && character < kCharBlank)
    return false;
  chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(from),
              chars.begin() + static_cast<std::ptrdiff_t>(to));
  std::size_t caret = from;
  if (character != kCharBackspace) {
    const std::vector<char32_t> typed = text::DecodeUtf8(TypedCharacter(character));
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(from), typed.begin(), typed.end());
    caret += typed.size();
  }
  host_.SetWindowText(room.input, text::EncodeUtf8(chars));
  room.caret = room.selectionFrom = caret;
  return false;
}

std::optional<LResult> ClientModel::InputMessage(RoomId roomId, Room& room,
                                                 const ClientMessage& message) {
  // Lengths and positions count code points of the host's UTF-8 text, the same units TypeIntoInput
  // uses.
  const auto length = [&] { return text::DecodeUtf8(host_.WindowText(room.input)).size(); };
  // A position past the end, or -1, is the end.
  const auto position = [&](std::uint64_t raw) {
    // EM_SETSEL values are read as signed 32-bit. For the text "abc", EM_SETSEL(1, -1) gives
    // selectionFrom 1 and caret 3.
    const auto signedRaw = static_cast<std::int32_t>(raw & 0xFFFFFFFF);
    const std::size_t end = length();
    return signedRaw < 0 ? end : std::min(static_cast<std::size_t>(signedRaw), end);
  };
  switch (message.message) {
    case wm::kChar:
      if (TypeIntoInput(room, message.wParam))
        EnterInInput(roomId, room);
      return 0;
    case wm::kSetText:
      // Any new text, including what the host sets itself, puts the caret back at 0.
      room.caret = room.selectionFrom = 0;
      return std::nullopt;  // the text itself is the host's
    case em::kSetSel:
      room.selectionFrom = position(static_cast<std::uint64_t>(message.wParam));
      room.caret = position(static_cast<std::uint64_t>(message.lParam));
      return 1;
    case wm::kClear: {
      const std::size_t from = std::min(room.selectionFrom, room.caret);
      const std::size_t to = std::max(room.selectionFrom, room.caret);
      std::vector<char32_t> chars = text::DecodeUtf8(host_.WindowText(room.input));
      // A selection that starts past the end changes no text, but the caret still moves to its
      // start.
      if (from < chars.size()) {
        chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(from),
                    chars.begin() + static_cast<std::ptrdiff_t>(std::min(to, chars.size())));
        host_.SetWindowText(room.input, text::EncodeUtf8(chars));
      }
      room.caret = room.selectionFrom = from;
      return 0;
    }
    default:
      return std::nullopt;
  }
}

std::optional<LResult> ClientModel::KeywordBoxMessage(WindowHandle window,
                                                      const ClientMessage& message) {
  // The keyword box handles only WM_CHAR. Its other messages, such as WM_GETTEXT, go to the host,
  // which holds the text.
  if (window != keywordBox_ || message.message != wm::kChar)
    return std::nullopt;
  if (TypeInto(keywordBox_, message.wParam))
    GoToKeyword(host_.WindowText(keywordBox_));
  return 0;
}

// Each room's windows are checked in turn, and the first room that owns the window answers for it.
std::optional<LResult> ClientModel::RoomMessage(WindowHandle window, const ClientMessage& message) {
  for (auto& [id, room] : rooms_) {
    if (window == room.conversation &&
        (message.message == wm::kGetTextLength || message.message == wm::kGetText)) {
      // During the empty-answer period both the length and the text read as empty (0).
      if (auto nothing = ConversationAsked(id, room))
        return nothing;
    }
    // With a line waiting (changesWhileRead), the length answered is the old text's length in
    // CP1252 bytes, and then the new text is shown. A WM_GETTEXT that follows therefore gets text
    // of a different length than was announced.
    if (window == room.conversation && message.message == wm::kGetTextLength &&
        std::exchange(room.showPending, false)) {
      // Answered as the box is, then changed before the text can be asked for.
      const auto length =
          static_cast<LResult>(text::Utf8ToCp1252(host_.WindowText(room.conversation)).size());
      ShowConversation(room);
      return length;
    }
    if (window == room.input)
      return InputMessage(id, room, message);
    if (window == room.memberList)
      return MemberListMessage(room, message);
    // The return right after DestroyRoom matters: it erases this room from rooms_, and the loop
    // must not step past the erased entry.
    if (window == room.window && message.message == wm::kClose) {
      DestroyRoom(id);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<LResult> ClientModel::MemberWindowMessage(WindowHandle window,
                                                        const ClientMessage& message) {
  for (auto& [memberWindow, state] : memberWindows_) {
    if (window == state.checkbox) {
      switch (message.message) {
        case bm::kGetCheck:
          // The check state is read from the room's ignore keys, so it always matches IsIgnored.
          return IsIgnored(state.room, state.screenName) ? 1 : 0;
        case wm::kLButtonDown:
          state.pressed = true;
          return 0;
        // A toggle needs a button-down on the checkbox first; a lone button-up does nothing.
        case wm::kLButtonUp:
          if (std::exchange(state.pressed, false))
            ToggleIgnore(state);
          return 0;
        default:
          return std::nullopt;
      }
    }
    if (window == memberWindow && message.message == wm::kClose) {
      // CloseDocumentWindow erases from memberWindows_, so the loop must end right here.
      CloseDocumentWindow(window);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<LResult> ClientModel::ImWindowMessage(WindowHandle window,
                                                    const ClientMessage& message) {
  for (auto& [imWindow, state] : imWindows_) {
    if (window == state.sendIcon) {
      if (message.message == wm::kLButtonDown) {
        state.pressed = true;
        return 0;
      }
      if (message.message == wm::kLButtonUp) {
        // SendIm may erase this entry and destroy the window; the return below keeps the loop from
        // going on.
        if (std::exchange(state.pressed, false))
          SendIm(imWindow);
        return 0;
      }
      return std::nullopt;
    }
    if (window == imWindow && message.message == wm::kClose) {
      CloseDocumentWindow(window);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<LResult> ClientModel::ErrorBoxMessage(WindowHandle window,
                                                    const ClientMessage& message) {
  for (auto& [box, state] : errorBoxes_) {
    // Only the Space key presses the OK button, by a key-down followed by a key-up; a key-up
    // without a prior key-down leaves the box open.
    const bool spaceKey = message.wParam == kVkSpace;
    if (window == state.button && spaceKey && message.message == wm::kKeyDown) {
      state.pressed = true;
      return 0;
    }
    if (window == state.button && spaceKey && message.message == wm::kKeyUp) {
      if (std::exchange(state.pressed, false))
        CloseDocumentWindow(box);
      return 0;
    }
    if (window == box && message.message == wm::kClose) {
      CloseDocumentWindow(box);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<LResult> ClientModel::WelcomeMessage(WindowHandle window,
                                                   const ClientMessage& message) {
  // The welcome window handles only WM_CLOSE; any other message gets nullopt.
  if (window != welcome_ || message.message != wm::kClose)
    return std::nullopt;
  // The member stays signed on; only the window goes.
  host_.DestroyWindow(welcome_);
  welcome_ = 0;
  return 0;
}

std::optional<LResult> ClientModel::MemberListMessage(Room& room, const ClientMessage& message) {
  const auto count = static_cast<LResult>(room.members.size());
  switch (message.message) {
    case lb::kGetCount:
      // Past its entries the list answers as for an entry gone: LB_ERR.
      return faults_.memberCountNonsense ? LResult{1} << 30 : count;
    case lb::kGetItemData: {
      const auto index = static_cast<LResult>(message.wParam);
      if (index < 0 || index >= count)
        return lb::kErr;
      // A 32-bit client's item data is a signed 32-bit value: a record at 0x80000000 or above
      // reads back negative.
      const auto address =
          static_cast<std::uint32_t>(room.members[static_cast<std::size_t>(index)].entryRecord);
      // For example, a record at 0x80001000 reads back as -2147479552.
      return static_cast<LResult>(static_cast<std::int32_t>(address));
    }
    case lb::kSetCurSel: {
      const auto index = static_cast<LResult>(message.wParam);
      // An index out of range also clears the selection, so a later double-click opens nothing.
      if (index < 0 || index >= count) {
        room.selection = -1;
        return lb::kErr;
      }
      room.selection = static_cast<int>(index);
      return index;
    }
    case wm::kLButtonDblClk: {
      if (room.selection < 0 || faults_.memberWindowNeverOpens)
        return 0;
      const std::string name = room.members[static_cast<std::size_t>(room.selection)].screenName;
      // The room's id is found by comparing addresses, because MemberListMessage is given only the
      // Room.
      for (const auto& [id, candidate] : rooms_) {
        if (&candidate == &room) {
          OpenMemberWindowFor(id, name);
          break;
        }
      }
      return 0;
    }
    default:
      return std::nullopt;
  }
}

// --- Members and their records ---

ClientModel::Member ClientModel::MakeMember(std::string_view screenName) {
  Member member;
  member.screenName = std::string(screenName);
  // With unreadableNames set, no name record is made, and the entry record points at 0.
  if (options_.unreadableNames) {
    member.entryRecord = host_.Allocate(kEntryRecordSize);
    if (member.entryRecord != 0)
      host_.WriteMemory(member.entryRecord, EntryRecordBytes(0));
    return member;
  }
  member.nameRecord = host_.Allocate(kNameRecordSize);
  member.entryRecord = host_.Allocate(kEntryRecordSize);
  // If either allocation fails, nothing is written. A block that did allocate stays with the
  // member and is freed by FreeMember.
  if (member.nameRecord != 0 && member.entryRecord != 0) {
    const auto name = NameRecordBytes(text::Utf8ToCp1252(screenName));
    host_.WriteMemory(member.nameRecord, name);
    const auto entry = EntryRecordBytes(static_cast<std::uint32_t>(member.nameRecord));
    host_.WriteMemory(member.entryRecord, entry);
  }
  return member;
}

void ClientModel::FreeMember(const Member& member) {
  if (member.entryRecord != 0)
    host_.FreeMemory(member.entryRecord);
  if (member.nameRecord != 0)
    host_.FreeMemory(member.nameRecord);
}

void ClientModel::InsertMember(Room& room, std::size_t index, std::string_view screenName) {
  // index may equal members.size() to append.
  room.members.insert(room.members.begin() + static_cast<std::ptrdiff_t>(index),
                      MakeMember(screenName));
  // Keeps the same member selected. A selection of 2 with an insert at 0 becomes 3, while -1
  // (nothing selected) stays -1.
  if (room.selection >= static_cast<int>(index))
    ++room.selection;
}

void ClientModel::RemoveMember(Room& room, std::size_t index) {
  FreeMember(room.members[index]);
  room.members.erase(room.members.begin() + static_cast<std::ptrdiff_t>(index));
  const int removed = static_cast<int>(index);
  // Removing the selected member clears the selection; removing one above it shifts the selection
  // up by one.
  if (room.selection == removed) {
    room.selection = -1;
  } else if (room.selection > removed) {
    --room.selection;
  }
}

// Member windows that belong to this room are left open and keep its old id, so their later events
// carry an empty room name.
void ClientModel::DestroyRoom(RoomId roomId) {
  const auto found = rooms_.find(roomId);
  if (found == rooms_.end())
    return;
  Room& room = found->second;
  for (const Member& member : room.members)
    FreeMember(member);
  host_.DestroyWindow(room.window);
  // The name is copied before the erase, because the Room it lives in is destroyed by
  // rooms_.erase.
  const std::string name = room.name;
  rooms_.erase(found);
  Record(ClientEventKind::kRoomClosed, name, "");
}

// --- The conversation ---

void ClientModel::SayInRoom(Room& room, std::string_view speaker, std::string_view said) {
  std::string line;
  // In this mode only CR LF pairs are removed, and lone CR or LF stay in the line: "a\r\nb\nc"
  // becomes "ab\nc".
  if (options_.keepBareBreaks && options_.lineEnd == ConversationLineEnd::kCrLf) {
    for (std::size_t at = 0; at < said.size(); ++at) {
      if (said.substr(at, 2) == "\r\n")
        ++at;
      else
        line += said[at];
    }
  } else {
    line = StripLineBreaks(said);
  }
  // A line that is empty once the breaks are stripped is dropped and never said.
  if (line.empty()) {
    Record(ClientEventKind::kEmptyLineDropped, room.name, speaker);
    return;
  }
  // An ignored speaker's line is recorded, but it is not stored and never shown, even if the
  // speaker is later unignored.
  if (room.ignoredKeys.contains(ScreenNameKey(speaker))) {
    Record(ClientEventKind::kLineHidden, room.name, speaker, line);
    return;
  }
  room.lines.push_back(ConversationLine(speaker, line));
  while (room.lines.size() > options_.maxConversationLines)
    room.lines.pop_front();
  // A line wholly cut off by the character bound goes for good: all after it fills the box.
  if (options_.maxConversationChars > 0) {
    const std::size_t lineEndSize = options_.lineEnd == ConversationLineEnd::kCrLf ? 2 : 1;
    std::size_t rest = 0;  // the text after the first line and its line end
    for (std::size_t i = 1; i < room.lines.size(); ++i)
      rest += room.lines[i].size() + (i > 1 ? lineEndSize : 0);
    // Drops the oldest lines while the text after the first line alone reaches the bound. With CR
    // LF, lines of 10, 20 and 30 characters, and a bound of 40, rest is 20+30+2=52, so the
    // 10-character line goes and rest becomes 30. ShownText then trims the remaining 52 characters
    // to the last 40.
    while (room.lines.size() > 1 && rest >= options_.maxConversationChars) {
      room.lines.pop_front();
      rest -= room.lines.front().size() + (room.lines.size() > 1 ? lineEndSize : 0);
    }
  }
  if (options_.changesWhileRead) {
    // Shown right after its length is next answered, or a moment later where nobody asks it: a
    // real box's text changes whether it is read or not.
    if (!std::exchange(room.showPending, true)) {
      host_.PostToSelf(kTornLineShownAnyway, [this, roomId = IdOf(room)] {
        // The RoomId is captured instead of the Room, because a later lookup of a closed room must
        // find nothing rather than reach freed memory.
        Room* stillOpen = roomId ? FindRoom(*roomId) : nullptr;
        if (stillOpen && std::exchange(stillOpen->showPending, false))
          ShowConversation(*stillOpen);
      });
    }
  } else if (options_.burstDelivery) {
    // Lines said within the delay are gathered and shown together by the one task the first of
    // them posted.
    if (!std::exchange(room.burstPending, true)) {
      // The room may be gone by the time the burst shows.
      host_.PostToSelf(*options_.burstDelivery, [this, roomId = IdOf(room)] {
        if (Room* stillOpen = roomId ? FindRoom(*roomId) : nullptr) {
          stillOpen->burstPending = false;
          ShowConversation(*stillOpen);
        }
      });
    }
  } else {
    ShowConversation(room);
  }
  // The log records the line as said even while the box does not show it yet.
  Record(ClientEventKind::kLineSaid, room.name, speaker, line);
}

void ClientModel::PressEnterInInput(Room& room) {
  // Reads and clears the box before saying the line, so the line appears in the conversation with
  // the input already empty.
  const std::string line = host_.WindowText(room.input);
  host_.SetWindowText(room.input, "");
  room.caret = room.selectionFrom = 0;
  if (!SignedOn()) {
    // Nobody to say it as: the client drops the line, and the log keeps it.
    Record(ClientEventKind::kLineNotSaid, room.name, "", StripLineBreaks(line));
    return;
  }
  SayInRoom(room, screenName_, line);
  if (const std::optional<RoomId> id = IdOf(room))
    AfterUsersLine(*id);
}

void ClientModel::EnterInInput(RoomId roomId, Room& room) {
  if (faults_.enterNeverSends)
    return;
  // Without deferredSend, Enter takes effect inside the message that typed it. With it, the send
  // waits for a message the client posts to itself.
  if (!options_.deferredSend) {
    PressEnterInInput(room);
    return;
  }
  // The room may be gone by the time the message is handled.
  host_.PostToSelf(*options_.deferredSend, [this, roomId] {
    if (Room* stillOpen = FindRoom(roomId))
      PressEnterInInput(*stillOpen);
  });
}

void ClientModel::ShowConversation(Room& room) {
  // Normally the value-change event follows the text change. With eventsEarlyBy set, the event
  // comes first, so a hook that reads the box at once still sees the old text.
  if (!options_.raiseValueChange || options_.eventsEarlyBy.count() <= 0) {
    ShowConversationNow(room);
    if (options_.raiseValueChange)
      host_.RaiseWindowEvent(room.conversation, win_event::kObjectValueChange,
                             win_event::kIdClient);
    return;
  }
  // The event first, the change a moment later.
  host_.RaiseWindowEvent(room.conversation, win_event::kObjectValueChange, win_event::kIdClient);
  host_.PostToSelf(options_.eventsEarlyBy, [this, roomId = IdOf(room)] {
    if (Room* stillOpen = roomId ? FindRoom(*roomId) : nullptr)
      ShowConversationNow(*stillOpen);
  });
}

void ClientModel::ShowConversationNow(Room& room) {
  host_.SetWindowText(room.conversation, ShownText(room));
  // shownCount remembers how many lines were shown last.
  const std::size_t shown = room.linesShown.value_or(room.lines.size());
  // A box that grew scrolls to its new line; a full one stays where it is.
  if (options_.raiseScrollBarEvents && shown > room.shownCount)
    host_.RaiseWindowEvent(room.conversation, win_event::kObjectValueChange, win_event::kIdVScroll);
  room.shownCount = shown;
}

// Called on every length or text read of the conversation box. The first read starts the clock
// and, with fillInPiecesEvery set, the piece-by-piece fill. Reads within emptyAnswersFor of that
// first read get 0; later reads get nullopt, so the host's text answers.
std::optional<LResult> ClientModel::ConversationAsked(RoomId roomId, Room& room) {
  const Instant now = host_.Now();
  if (!room.firstAsked) {
    room.firstAsked = now;
    // Only the first read starts a fill. Later reads never restart it until RemakeConversation
    // resets firstAsked.
    if (options_.fillInPiecesEvery.count() > 0 && !room.lines.empty()) {
      // The lines it holds now, oldest first, a piece at a time.
      const std::size_t held = room.lines.size();
      const auto piece = [held](std::size_t n) {
        return (held * n + kFillPieces - 1) / kFillPieces;
      };
      room.linesShown = piece(1);
      ShowConversationNow(room);
      for (std::size_t n = 2; n <= kFillPieces; ++n) {
        host_.PostToSelf(options_.fillInPiecesEvery * static_cast<int>(n - 1),
                         [this, roomId, n, piece] {
                           Room* stillOpen = FindRoom(roomId);
                           if (stillOpen == nullptr)
                             return;
                           if (n == kFillPieces) {
                             stillOpen->linesShown.reset();
                           } else {
                             stillOpen->linesShown = piece(n);
                           }
                           ShowConversation(*stillOpen);
                         });
      }
    }
  }
  if (now - *room.firstAsked < options_.emptyAnswersFor)
    return 0;
  return std::nullopt;
}

// Finds the room's id by address; it is nullopt for a Room that rooms_ does not hold.
std::optional<RoomId> ClientModel::IdOf(const Room& room) const {
  for (const auto& [id, candidate] : rooms_) {
    if (&candidate == &room)
      return id;
  }
  return std::nullopt;
}

std::string ClientModel::ShownText(const Room& room) const {
  const std::string_view lineEnd = options_.lineEnd == ConversationLineEnd::kLf   ? "\n"
                                   : options_.lineEnd == ConversationLineEnd::kCr ? "\r"
                                                                                  : "\r\n";
  std::string shown;
  // The min guards against linesShown exceeding the lines still held after some were dropped.
  const std::size_t count =
      std::min(room.linesShown.value_or(room.lines.size()), room.lines.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!shown.empty())
      shown += lineEnd;
    shown += room.lines[i];
  }
  // Keeps only the last maxConversationChars bytes of the joined text.
  if (options_.maxConversationChars > 0 && shown.size() > options_.maxConversationChars) {
    std::size_t cut = shown.size() - options_.maxConversationChars;
    // Whole characters only: the box holds ANSI, one byte a character.
    while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
      ++cut;
    shown.erase(0, cut);
  }
  return shown;
}

// --- Member windows ---

void ClientModel::OpenMemberWindowFor(RoomId roomId, const std::string& screenName) {
  // A member window already open for the same room and name is raised instead of opened a second
  // time.
  for (const auto& [window, state] : memberWindows_) {
    if (state.room == roomId && SameScreenName(state.screenName, screenName)) {
      host_.BringToTop(window);
      return;
    }
  }
  const WindowHandle window = host_.CreateChildWindow(mdiClient_, client_class::kChild, screenName);
  host_.CreateChildWindow(window, client_class::kStatic, screenName);
  host_.CreateChildWindow(window, client_class::kGlyph, "");
  MemberWindow state;
  state.room = roomId;
  state.screenName = screenName;
  state.checkbox = host_.CreateChildWindow(window, client_class::kCheckbox, "Ignore Member");
  host_.CreateChildWindow(window, client_class::kIcon, "Send Message");
  host_.CreateChildWindow(window, client_class::kIcon, "Get Profile");
  memberWindows_[window] = state;
  host_.BringToTop(window);
  const Room* room = FindRoom(roomId);
  Record(ClientEventKind::kMemberWindowOpened, room == nullptr ? "" : room->name, screenName);
}

// Ignore keys are kept per room: ignoring someone in one room leaves their lines in other rooms
// shown.
void ClientModel::ToggleIgnore(const MemberWindow& window) {
  if (faults_.ignoreBoxNeverToggles)
    return;
  Room* room = FindRoom(window.room);
  // The client does not let members ignore themselves.
  if (room == nullptr || (SignedOn() && SameScreenName(window.screenName, screenName_)))
    return;
  const std::string key = ScreenNameKey(window.screenName);
  const bool nowIgnored = !room->ignoredKeys.contains(key);
  if (nowIgnored) {
    room->ignoredKeys.insert(key);
  } else {
    room->ignoredKeys.erase(key);
  }
  Record(ClientEventKind::kIgnoreChanged, room->name, window.screenName, "", nowIgnored);
}

// --- Keywords and instant messages ---

void ClientModel::GoToKeyword(std::string_view keyword) {
  // Every keyword is recorded, even one that opens nothing.
  Record(ClientEventKind::kKeyword, "", "", keyword);
  if (!StartsWithIgnoringCase(keyword, kImAddressPrefix))
    return;
  if (faults_.imWindowNeverOpens)
    return;
  // The recipient is the rest of the keyword, untrimmed; blanks are trimmed only in the logged
  // name.
  OpenImWindow(keyword.substr(kImAddressPrefix.size()));
}

void ClientModel::OpenImWindow(std::string_view recipient) {
  const WindowHandle window =
      host_.CreateChildWindow(mdiClient_, client_class::kChild, kImWindowCaption);
  host_.CreateChildWindow(window, client_class::kStatic, "To:");
  host_.CreateChildWindow(window, client_class::kEditField, recipient);
  ImWindow state;
  state.recipient = std::string(recipient);
  state.messageField = host_.CreateChildWindow(window, client_class::kRichText, "");
  // Icons are numbered from 1, and the icon numbered kImSendIconNumber becomes the one whose click
  // sends.
  for (int number = 1; number <= kImIconCount; ++number) {
    const WindowHandle icon = host_.CreateChildWindow(window, client_class::kIcon, "");
    if (number == kImSendIconNumber)
      state.sendIcon = icon;
  }
  imWindows_[window] = state;
  host_.BringToTop(window);
  Record(ClientEventKind::kImWindowOpened, "", TrimBlanks(recipient));
}

void ClientModel::SendIm(WindowHandle window) {
  if (faults_.imWindowNeverCloses)
    return;
  const auto found = imWindows_.find(window);
  if (found == imWindows_.end())
    return;
  const std::string recipient = found->second.recipient;
  const std::string message = host_.WindowText(found->second.messageField);
  const std::string notOnline = TrimBlanks(recipient) + " is not currently signed on.";
  // With errorBoxAlways set, every send fails with the not-signed-on box and the IM window stays
  // open.
  if (faults_.errorBoxAlways) {
    RaiseErrorBox(notOnline);
    return;
  }
  const ImRequest request = ParseImRecipient(recipient);
  switch (request.kind) {
    case ImRequest::Kind::kAllOff:
    case ImRequest::Kind::kAllOn:
      allImsOn_ = request.kind == ImRequest::Kind::kAllOn;
      Record(ClientEventKind::kImSettingChanged, "", "", "", allImsOn_);
      break;
    case ImRequest::Kind::kOffFrom:
    case ImRequest::Kind::kOnFrom: {
      if (ScreenNameKey(request.screenName).empty()) {
        RaiseErrorBox(notOnline);
        return;
      }
      const bool on = request.kind == ImRequest::Kind::kOnFrom;
      // Any entry for the name is removed first, so turning IMs off twice leaves one entry and
      // turning them on removes it.
      std::erase_if(imsOffFrom_, [&](const std::string& name) {
        return SameScreenName(name, request.screenName);
      });
      if (!on)
        imsOffFrom_.push_back(request.screenName);
      Record(ClientEventKind::kImSettingChanged, "", request.screenName, "", on);
      break;
    }
    case ImRequest::Kind::kMessage:
      // A failed send returns before the erase below, so the IM window stays open alongside the
      // error box.
      if (ScreenNameKey(request.screenName).empty() || !IsOnline(request.screenName)) {
        RaiseErrorBox(notOnline);
        return;
      }
      Record(ClientEventKind::kImSent, "", request.screenName, message);
      break;
  }
  // Sent: the window goes.
  imWindows_.erase(found);
  host_.DestroyWindow(window);
}

void ClientModel::RaiseErrorBox(std::string_view errorText) {
  // The error box is a top-level window owned by the frame, not an MDI document.
  const WindowHandle box = host_.CreateOwnedWindow(frame_, client_class::kDialog, kErrorBoxCaption);
  host_.CreateChildWindow(box, client_class::kDialogText, errorText);
  ErrorBox state;
  state.button = host_.CreateChildWindow(box, client_class::kButton, "OK");
  errorBoxes_[box] = state;
  Record(ClientEventKind::kErrorBox, "", "", errorText);
}

// An override decides first. Otherwise the name is online if it is the signed-on user or any
// member of any open room.
bool ClientModel::IsOnline(std::string_view screenName) const {
  const std::string key = ScreenNameKey(screenName);
  if (const auto found = onlineOverrides_.find(key); found != onlineOverrides_.end()) {
    return found->second;
  }
  if (SignedOn() && ScreenNameKey(screenName_) == key)
    return true;
  for (const auto& [id, room] : rooms_) {
    for (const Member& member : room.members) {
      if (ScreenNameKey(member.screenName) == key)
        return true;
    }
  }
  return false;
}

// --- Closing ---

void ClientModel::CloseDocumentWindow(WindowHandle window) {
  // Each handle belongs to at most one of the three maps; a handle in none of them is ignored.
  if (const auto member = memberWindows_.find(window); member != memberWindows_.end()) {
    const Room* room = FindRoom(member->second.room);
    // The name is copied before the erase destroys the entry that holds it.
    const std::string name = member->second.screenName;
    memberWindows_.erase(member);
    host_.DestroyWindow(window);
    Record(ClientEventKind::kMemberWindowClosed, room == nullptr ? "" : room->name, name);
  } else if (const auto im = imWindows_.find(window); im != imWindows_.end()) {
    const std::string recipient = TrimBlanks(im->second.recipient);
    imWindows_.erase(im);
    host_.DestroyWindow(window);
    Record(ClientEventKind::kImWindowClosed, "", recipient);
  } else if (const auto box = errorBoxes_.find(window); box != errorBoxes_.end()) {
    errorBoxes_.erase(box);
    host_.DestroyWindow(window);
    Record(ClientEventKind::kErrorBoxClosed, "", "");
  }
}

// --- Helpers ---

ClientModel::Room* ClientModel::FindRoom(RoomId room) {
  const auto found = rooms_.find(room);
  return found == rooms_.end() ? nullptr : &found->second;
}

const ClientModel::Room* ClientModel::FindRoom(RoomId room) const {
  const auto found = rooms_.find(room);
  return found == rooms_.end() ? nullptr : &found->second;
}

// Turning the log off also discards what it held. EventRaised still receives every event either
// way.
void ClientModel::KeepLog(bool keep) {
  keepLog_ = keep;
  if (!keep)
    log_ = {};
}

void ClientModel::Record(ClientEventKind kind, std::string_view room, std::string_view name,
                         std::string_view eventText, bool on) {
  ClientEvent event;
  event.kind = kind;
  // Events are stamped with the host's clock, the same one ConversationAsked uses.
  event.when = host_.Now();
  event.room = std::string(room);
  event.name = std::string(name);
  event.text = std::string(eventText);
  event.on = on;
  if (keepLog_)
    log_.push_back(event);
  // The listener gets each event whether or not the log keeps it.
  if (EventRaised)
    EventRaised(event);
}

}  // namespace stormcrest::practice
