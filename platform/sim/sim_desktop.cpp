/*
 * A simulated desktop driven by a virtual clock. It models processes with memory blocks, windows
 * in Z-ordered trees with optional procs, open process handles and window-event hooks, all behind
 * the Desktop seam. Setup code builds the world with CreateProcess, Allocate, WriteMemory and
 * CreateWindow, and the code under use then reaches it through the Desktop calls. A sent message
 * runs the window's proc at once, while posted messages and window events are scheduled on the
 * clock. All state lives in State, and its shared lifetime flag lets scheduled posts and hook
 * handles notice when the desktop is gone.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/messages.h"
#include "platform/text.h"

namespace stormcrest::sim {
namespace {

// Values shaped like Win32's: process ids and handles are multiples of 4, window handles are
// scattered 32-bit numbers, so that no code can mistake them for indexes.
constexpr ProcessId kFirstProcessId = 0x0A14;
constexpr std::uint32_t kFirstThreadId = 0x0B2C;
constexpr WindowHandle kFirstWindowHandle = 0x000200B6;
// Each new window takes the previous handle plus this step, and handles are never handed out
// again, even after their window is destroyed.
constexpr WindowHandle kWindowHandleStep = 0x1E;
constexpr std::uintptr_t kFirstProcessHandle = 0x01C4;

// Each process's blocks start where a 32-bit program's heap would and keep a page of unmapped
// space between them, so that a read running off one block never lands in the next.
constexpr RemoteAddress kFirstBlockAddress = 0x00410000;
// Allocate puts the next block at AlignUp(start + size + gap): 100 bytes at 0x00410000 send the
// next block to 0x411064 rounded up to 0x411070.
constexpr RemoteAddress kBlockGap = 0x1000;
constexpr RemoteAddress kBlockAlignment = 0x10;
// Allocate throws rather than let a block reach past this address.
constexpr RemoteAddress kAddressSpaceEnd = RemoteAddress{1} << 32;

// A reply to WM_GETTEXTLENGTH beyond this is nonsense; the text is cut there.
constexpr LResult kLongestText = LResult{1} << 24;

// Win32's default window procedure answers TRUE to WM_SETTEXT.
constexpr LResult kSetTextDone = 1;

// One allocation. Its size is fixed when it is made, and a read or write must fit inside a single
// block.
struct Block {
  std::vector<std::byte> bytes;
};

// An ended process stays in the map with alive false, so its id is never handed out again and
// ProcessAlive answers false.
struct Process {
  std::string name;
  bool alive = true;
  std::uint32_t threadId = 0;
  // Added to the current time for each PostMessage to one of this process's windows. SetPostDelay
  // keeps it at zero or more.
  std::chrono::nanoseconds postDelay{0};
  // Posted messages leave in FIFO order even when the delay shrinks between two posts.
  Instant lastDelivery{0};
  // Keyed by start address, so upper_bound followed by a step back finds the block that may hold
  // an address.
  std::map<RemoteAddress, Block> blocks;
  RemoteAddress nextBlock = kFirstBlockAddress;
};

// The caption is kept in CP1252 bytes and converted at each call that returns or compares it. The
// class name is kept as given.
struct Window {
  ProcessId owner = 0;
  WindowHandle parent = 0;
  std::string className;
  std::string caption;  // ANSI bytes
  // The window's own flag only. IsWindowVisible also needs every ancestor visible.
  bool visible = true;
  // Shared so that a proc that destroys its own window is not destroyed while it runs.
  std::shared_ptr<WindowProc> proc;
  std::vector<WindowHandle> children;  // Z order, topmost first
};

// The access mask asked for at OpenProcess. ReadProcessMemory requires the VM-read bit in it.
struct OpenHandle {
  ProcessId process = 0;
  std::uint32_t access = 0;
};

// text::ToLower on one Windows-1252 byte: the code page's capitals map to its small letters,
// so the comparison can stay in bytes (every window lookup makes it, so it must be cheap).
unsigned char LowerAnsi(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  // ASCII capitals and the bytes 0xC0 to 0xDE, all but 0xD7, lower by adding 0x20: 'A' (0x41)
  // becomes 'a' (0x61).
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
    return static_cast<unsigned char>(b + 0x20);
  switch (b) {
    case 0x8A:  // Š
      return 0x9A;
    case 0x8C:  // Œ
      return 0x9C;
    case 0x8E:  // Ž
      return 0x9E;
    case 0x9F:  // Ÿ
      return 0xFF;
    default:
      return b;
  }
}

// The two-range std::equal fails on any length difference, so this is a whole-text match and never
// a prefix match.
bool SameText(std::string_view ansi, std::string_view utf8Query) {
  // The query reaches FindWindowA in the ANSI code page, like the stored text.
  const std::string query = text::Utf8ToCp1252(utf8Query);
  return std::equal(ansi.begin(), ansi.end(), query.begin(), query.end(),
                    [](char a, char b) { return LowerAnsi(a) == LowerAnsi(b); });
}

// Rounds up to the next multiple of 16: 0x411064 becomes 0x411070, and an aligned value stays as
// it is.
RemoteAddress AlignUp(RemoteAddress value) {
  return (value + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

}  // namespace

struct SimDesktop::State {
  std::map<ProcessId, Process> processes;
  std::unordered_map<WindowHandle, Window> windows;
  // CreateWindow inserts at the front, so the newest top-level window is topmost. New children are
  // appended, so they go to the bottom.
  std::vector<WindowHandle> topLevel;  // Z order, topmost first
  // Keyed by the raw handle value. CloseHandle removes the entry, so a closed handle no longer
  // reads.
  std::unordered_map<std::uintptr_t, OpenHandle> handles;
  std::vector<LoggedMessage> log;
  std::vector<OpenProcessRecord> openLog;
  bool keepLogs = true;
  // When set and true for a process and address, the read fails as though the memory were
  // unreadable. An empty function means no faults.
  std::function<bool(ProcessId, RemoteAddress)> readFault;
  // When set and true for a process, OpenProcess fails and logs the failure.
  std::function<bool(ProcessId)> openFault;
  ProcessId nextProcessId = kFirstProcessId;
  std::uint32_t nextThreadId = kFirstThreadId;
  WindowHandle nextWindow = kFirstWindowHandle;
  std::uintptr_t nextHandle = kFirstProcessHandle;
  int releaseCaptures = 0;
  struct EventHook {
    std::uint32_t eventMin = 0;
    std::uint32_t eventMax = 0;
    ProcessId process = 0;
    // Held by the hook's handle too: an event already on its way finds it gone once unhooked.
    std::shared_ptr<std::function<void(const WindowEvent&)>> raised;
  };
  std::vector<EventHook> eventHooks;
  // How long after RaiseWindowEvent each matching hook's handler runs.
  std::chrono::nanoseconds eventDelay{0};
  // Posted messages still on the clock check it, so none is delivered after the desktop goes.
  std::shared_ptr<const bool> lifetime = std::make_shared<const bool>(true);

  Window* Find(WindowHandle handle) {
    if (handle == 0)
      return nullptr;
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
  }
  const Window* Find(WindowHandle handle) const {
    if (handle == 0)
      return nullptr;
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
  }
  Process* FindProcess(ProcessId id) {
    const auto it = processes.find(id);
    return it == processes.end() ? nullptr : &it->second;
  }
  // Ended processes count as absent for memory calls, window creation and OpenProcess.
  Process* LiveProcess(ProcessId id) {
    Process* process = FindProcess(id);
    return process != nullptr && process->alive ? process : nullptr;
  }
  // at() holds because a window's parent outlives it: DestroyTree erases every descendant along
  // with its parent.
  std::vector<WindowHandle>& SiblingsOf(const Window& window) {
    return window.parent == 0 ? topLevel : windows.at(window.parent).children;
  }

  // Only the root is unlinked from its sibling list. Its descendants' lists disappear with the
  // windows that held them.
  void Destroy(WindowHandle handle) {
    Window* window = Find(handle);
    if (window == nullptr)
      return;
    std::vector<WindowHandle>& siblings = SiblingsOf(*window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    DestroyTree(handle);
  }
  void DestroyTree(WindowHandle handle) {
    const auto it = windows.find(handle);
    if (it == windows.end())
      return;
    // The children are moved out before the erase, because erasing invalidates it->second.
    const std::vector<WindowHandle> children = std::move(it->second.children);
    windows.erase(it);
    for (const WindowHandle child : children)
      DestroyTree(child);
  }
};

SimDesktop::SimDesktop(VirtualClock& clock) : clock_(clock), state_(std::make_unique<State>()) {}

SimDesktop::~SimDesktop() = default;

// --- Processes ---

ProcessId SimDesktop::CreateProcess(std::string_view name) {
  const ProcessId id = state_->nextProcessId;
  state_->nextProcessId += 4;
  Process process;
  process.name = std::string(name);
  process.threadId = state_->nextThreadId;
  state_->nextThreadId += 4;
  state_->processes.emplace(id, std::move(process));
  return id;
}

// Repeating this on an ended process does nothing. Handles already open stay open, but reads
// through them fail because the process is no longer live.
void SimDesktop::EndProcess(ProcessId process) {
  Process* ended = state_->FindProcess(process);
  if (ended == nullptr || !ended->alive)
    return;
  ended->alive = false;
  ended->blocks.clear();
  // Handles are collected first, because Destroy erases from the map being walked. A handle
  // already erased as a descendant of an earlier one is skipped by Find.
  std::vector<WindowHandle> owned;
  for (const auto& [handle, window] : state_->windows) {
    if (window.owner == process)
      owned.push_back(handle);
  }
  for (const WindowHandle handle : owned)
    state_->Destroy(handle);
}

bool SimDesktop::ProcessAlive(ProcessId process) const {
  const auto it = state_->processes.find(process);
  return it != state_->processes.end() && it->second.alive;
}

void SimDesktop::SetPostDelay(ProcessId process, std::chrono::nanoseconds delay) {
  if (Process* target = state_->FindProcess(process)) {
    // A negative delay becomes zero. An unknown process is ignored.
    target->postDelay = std::max(delay, std::chrono::nanoseconds::zero());
  }
}

// --- Memory ---

RemoteAddress SimDesktop::Allocate(ProcessId process, std::size_t size) {
  Process* owner = state_->LiveProcess(process);
  if (owner == nullptr)
    throw std::invalid_argument("Allocate: the process is not alive");
  const RemoteAddress start = owner->nextBlock;
  // A zero-size block still takes one address, so it gets its own key and the next block moves on.
  const RemoteAddress span = std::max<RemoteAddress>(size, 1);
  // After the first test both values are below 2^32, so start + span cannot overflow 64 bits.
  if (size >= kAddressSpaceEnd || start + span > kAddressSpaceEnd) {
    throw std::length_error("Allocate: no room left below 4 GiB");
  }
  owner->nextBlock = AlignUp(start + span + kBlockGap);
  owner->blocks[start].bytes.assign(size, std::byte{0});
  return start;
}

// The range must lie wholly in one block. For 100 bytes at 0x410000, 4 bytes at 0x410060 fit
// (offset 96), while 4 bytes at 0x410062 throw.
void SimDesktop::WriteMemory(ProcessId process, RemoteAddress address,
                             std::span<const std::byte> bytes) {
  Process* owner = state_->LiveProcess(process);
  if (owner != nullptr) {
    auto it = owner->blocks.upper_bound(address);
    if (it != owner->blocks.begin()) {
      --it;
      const RemoteAddress offset = address - it->first;
      std::vector<std::byte>& block = it->second.bytes;
      if (offset <= block.size() && bytes.size() <= block.size() - offset) {
        std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
        return;
      }
    }
  }
  throw std::out_of_range("WriteMemory: the range is not inside one live block");
}

// Only a block's exact start frees it. A dead process is ignored without error.
void SimDesktop::FreeMemory(ProcessId process, RemoteAddress address) {
  Process* owner = state_->LiveProcess(process);
  if (owner == nullptr)
    return;
  if (owner->blocks.erase(address) == 0) {
    throw std::invalid_argument("FreeMemory: no block starts at that address");
  }
}

void SimDesktop::PlaceBlocksFrom(ProcessId process, RemoteAddress address) {
  Process* owner = state_->LiveProcess(process);
  if (owner == nullptr)
    throw std::invalid_argument("PlaceBlocksFrom: the process is not alive");
  if (address == 0 || address >= kAddressSpaceEnd)
    throw std::out_of_range("PlaceBlocksFrom: not an address below 4 GiB");
  // The next Allocate for this process starts at the address rounded up to 16.
  owner->nextBlock = AlignUp(address);
}

void SimDesktop::SetReadFault(std::function<bool(ProcessId, RemoteAddress)> fails) {
  state_->readFault = std::move(fails);
}

void SimDesktop::SetOpenFault(std::function<bool(ProcessId)> fails) {
  state_->openFault = std::move(fails);
}

// --- Windows ---

WindowHandle SimDesktop::CreateWindow(ProcessId owner, WindowHandle parent,
                                      std::string_view className, std::string_view caption,
                                      WindowProc proc) {
  // Returns handle 0 for a dead owner or an unknown parent, and nothing is created.
  if (state_->LiveProcess(owner) == nullptr)
    return 0;
  if (parent != 0 && state_->Find(parent) == nullptr)
    return 0;
  const WindowHandle handle = state_->nextWindow;
  state_->nextWindow += kWindowHandleStep;
  Window window;
  window.owner = owner;
  window.parent = parent;
  window.className = std::string(className);
  window.caption = text::Utf8ToCp1252(caption);
  if (proc)
    window.proc = std::make_shared<WindowProc>(std::move(proc));
  state_->windows.emplace(handle, std::move(window));
  if (parent == 0) {
    state_->topLevel.insert(state_->topLevel.begin(), handle);
  } else {
    state_->windows.at(parent).children.push_back(handle);
  }
  // Raised after the window is stored, since RaiseWindowEvent drops events for windows it cannot
  // find.
  RaiseWindowEvent(handle, win_event::kObjectCreate, win_event::kIdWindow, 0);
  return handle;
}

void SimDesktop::DestroyWindow(WindowHandle window) {
  state_->Destroy(window);
}

bool SimDesktop::IsWindow(WindowHandle window) const {
  return state_->Find(window) != nullptr;
}

// Rotating moves the window to the front and keeps the others in their order. No window event is
// raised.
void SimDesktop::BringToTop(WindowHandle window) {
  const Window* found = state_->Find(window);
  if (found == nullptr)
    return;
  std::vector<WindowHandle>& siblings = state_->SiblingsOf(*found);
  const auto it = std::find(siblings.begin(), siblings.end(), window);
  std::rotate(siblings.begin(), it, it + 1);
}

void SimDesktop::SetWindowVisible(WindowHandle window, bool visible) {
  if (Window* found = state_->Find(window))
    found->visible = visible;
}

bool SimDesktop::IsWindowVisible(WindowHandle window) const {
  const Window* found = state_->Find(window);
  if (found == nullptr)
    return false;
  // Find(0) ends the walk above a top-level window.
  for (; found != nullptr; found = state_->Find(found->parent)) {
    if (!found->visible)
      return false;
  }
  return true;
}

void SimDesktop::SetCaption(WindowHandle window, std::string_view caption) {
  if (Window* found = state_->Find(window))
    found->caption = text::Utf8ToCp1252(caption);
}

std::string SimDesktop::Caption(WindowHandle window) const {
  const Window* found = state_->Find(window);
  return found == nullptr ? std::string() : text::Cp1252ToUtf8(found->caption);
}

std::string SimDesktop::ClassName(WindowHandle window) const {
  const Window* found = state_->Find(window);
  return found == nullptr ? std::string() : found->className;
}

std::string SimDesktop::GetClassName(WindowHandle window) {
  return ClassName(window);
}

WindowHandle SimDesktop::Parent(WindowHandle window) const {
  const Window* found = state_->Find(window);
  return found == nullptr ? 0 : found->parent;
}

ProcessId SimDesktop::OwnerProcess(WindowHandle window) const {
  const Window* found = state_->Find(window);
  return found == nullptr ? 0 : found->owner;
}

// Returns a copy, so later Z-order changes do not touch it.
std::vector<WindowHandle> SimDesktop::Children(WindowHandle parent) const {
  if (parent == 0)
    return state_->topLevel;
  const Window* found = state_->Find(parent);
  return found == nullptr ? std::vector<WindowHandle>{} : found->children;
}

// --- What happened ---

const std::vector<LoggedMessage>& SimDesktop::MessageLog() const {
  return state_->log;
}

void SimDesktop::ClearMessageLog() {
  state_->log.clear();
}

const std::vector<OpenProcessRecord>& SimDesktop::OpenProcessLog() const {
  return state_->openLog;
}

// With false, both logs are emptied and nothing more is recorded, but MessageLogged still receives
// every entry.
void SimDesktop::KeepLogs(bool keep) {
  state_->keepLogs = keep;
  if (!keep) {
    state_->log = {};
    state_->openLog = {};
  }
}

int SimDesktop::OpenHandleCount() const {
  return static_cast<int>(state_->handles.size());
}

int SimDesktop::ReleaseCaptureCount() const {
  return state_->releaseCaptures;
}

// --- Desktop ---

WindowHandle SimDesktop::FindWindow(std::optional<std::string_view> className,
                                    std::optional<std::string_view> caption) {
  return FindWindowEx(0, 0, className, caption);
}

// When both filters are nullopt, the first candidate matches. A childAfter that is not a direct
// child of parent finds nothing.
WindowHandle SimDesktop::FindWindowEx(WindowHandle parent, WindowHandle childAfter,
                                      std::optional<std::string_view> className,
                                      std::optional<std::string_view> caption) {
  std::vector<WindowHandle>* candidates = &state_->topLevel;
  if (parent != 0) {
    Window* found = state_->Find(parent);
    if (found == nullptr)
      return 0;
    candidates = &found->children;
  }
  auto it = candidates->begin();
  if (childAfter != 0) {
    it = std::find(candidates->begin(), candidates->end(), childAfter);
    if (it == candidates->end())
      return 0;  // not a direct child of parent
    ++it;
  }
  for (; it != candidates->end(); ++it) {
    // at() holds because the sibling lists hold only live windows.
    const Window& window = state_->windows.at(*it);
    if (className && !SameText(window.className, *className))
      continue;
    if (caption && !SameText(window.caption, *caption))
      continue;
    return *it;
  }
  return 0;
}

// Counts CP1252 bytes, as GetWindowTextLengthA counts ANSI bytes.
int SimDesktop::GetWindowTextLength(WindowHandle window) {
  const Window* found = state_->Find(window);
  return found == nullptr ? 0 : static_cast<int>(found->caption.size());
}

std::string SimDesktop::GetWindowText(WindowHandle window, int capacity) {
  const Window* found = state_->Find(window);
  if (found == nullptr || capacity <= 0)
    return {};
  // The capacity counts the terminator: capacity 5 on "Hello!" copies "Hell".
  const std::size_t copied =
      std::min(found->caption.size(), static_cast<std::size_t>(capacity - 1));
  return text::Cp1252ToUtf8(std::string_view(found->caption).substr(0, copied));
}

namespace {

// The default window procedure, for the messages whose default answer is not 0.
LResult DefaultHandling(std::string& caption, const SimMessage& message) {
  // For WM_GETTEXT, wParam is the buffer size: 4 on "abcdef" gives "abc" with the answer 3, and 0
  // copies nothing.
  switch (message.message) {
    case wm::kSetText:
      caption = message.text;
      return kSetTextDone;
    case wm::kGetTextLength:
      return static_cast<LResult>(caption.size());
    case wm::kGetText: {
      if (message.wParam == 0)
        return 0;
      const std::size_t copied = std::min<std::size_t>(caption.size(), message.wParam - 1);
      if (message.textReply != nullptr)
        *message.textReply = caption.substr(0, copied);
      return static_cast<LResult>(copied);
    }
    default:
      return 0;
  }
}

}  // namespace

// The class name is taken when the message is logged, so the entry keeps it even after the window
// goes.
void SimDesktop::Log(bool posted, WindowHandle window, const SimMessage& message,
                     std::string utf8Text) {
  LoggedMessage entry;
  entry.posted = posted;
  entry.window = window;
  if (const Window* found = state_->Find(window))
    entry.className = found->className;
  entry.message = message.message;
  entry.wParam = message.wParam;
  entry.lParam = message.lParam;
  entry.text = std::move(utf8Text);
  entry.when = clock_.Now();
  if (state_->keepLogs)
    state_->log.push_back(entry);
  if (MessageLogged)
    MessageLogged(entry);
}

LResult SimDesktop::Deliver(WindowHandle window, const SimMessage& message) {
  Window* found = state_->Find(window);
  if (found == nullptr)
    return 0;
  // The proc is copied into a local shared_ptr so that it survives its window being destroyed
  // during the call. Returning nullopt falls through to the default handling.
  if (const std::shared_ptr<WindowProc> proc = found->proc) {
    const std::optional<LResult> answer = (*proc)(window, message);
    if (answer)
      return *answer;
    // The proc may have destroyed its own window meanwhile.
    found = state_->Find(window);
    if (found == nullptr)
      return 0;
  }
  return DefaultHandling(found->caption, message);
}

LResult SimDesktop::SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                LParam lParam) {
  // Numbers where the system expects a pointer never leave the sender, as on Windows.
  if (CarriesPointer(message) && (wParam != 0 || lParam != 0))
    return 0;
  SimMessage sent;
  sent.message = message;
  sent.wParam = wParam;
  sent.lParam = lParam;
  // WM_GETTEXT with no buffer: the answer is the count alone.
  std::string discarded;
  if (message == wm::kGetText)
    sent.textReply = &discarded;
  Log(false, window, sent, {});
  return Deliver(window, sent);
}

LResult SimDesktop::SendSetText(WindowHandle window, std::string_view text) {
  SimMessage sent;
  sent.message = wm::kSetText;
  sent.text = text::Utf8ToCp1252(text);
  // The logged text is what the window receives, decoded back to UTF-8.
  Log(false, window, sent, text::Cp1252ToUtf8(sent.text));
  return Deliver(window, sent);
}

std::string SimDesktop::SendGetText(WindowHandle window) {
  SimMessage lengthQuery;
  lengthQuery.message = wm::kGetTextLength;
  Log(false, window, lengthQuery, {});
  // A negative answer becomes 0, so the WM_GETTEXT that follows gets a one-byte buffer and returns
  // "".
  const LResult length = std::clamp<LResult>(Deliver(window, lengthQuery), 0, kLongestText);

  std::string reply;
  SimMessage textQuery;
  textQuery.message = wm::kGetText;
  textQuery.wParam = static_cast<WParam>(length + 1);
  textQuery.textReply = &reply;
  Log(false, window, textQuery, {});
  Deliver(window, textQuery);
  // What a buffer of wParam bytes would hold, read as a zero-terminated string.
  reply = reply.substr(0, static_cast<std::size_t>(length));
  reply = reply.substr(0, reply.find('\0'));
  return text::Cp1252ToUtf8(reply);
}

TextReply SimDesktop::SendGetTextInto(WindowHandle window, std::size_t capacity) {
  std::string buffer;
  SimMessage textQuery;
  textQuery.message = wm::kGetText;
  textQuery.wParam = static_cast<WParam>(capacity);
  textQuery.textReply = &buffer;
  // The message is logged even when the window is gone or the capacity is 0. Both of those return
  // answered false and an empty text.
  Log(false, window, textQuery, {});
  TextReply reply;
  if (state_->Find(window) == nullptr || capacity == 0)
    return reply;
  const LResult claimed = Deliver(window, textQuery);
  reply.answered = true;
  // What comes back is what the receiver said it copied, no more than fits, up to a terminator.
  std::size_t length = std::min(buffer.size(), capacity - 1);
  length = std::min(length, static_cast<std::size_t>(std::max<LResult>(claimed, 0)));
  length = std::min(length, buffer.find('\0'));
  // filled is true when the reply reaches capacity - 1, even if that was the whole text: capacity
  // 5 on "abcd" is filled, but on "abc" it is not.
  reply.filled = length >= capacity - 1;
  reply.text = text::Cp1252ToUtf8(std::string_view(buffer).substr(0, length));
  return reply;
}

bool SimDesktop::PostMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                             LParam lParam) {
  // Windows refuses to post a message that carries a pointer: nothing is queued.
  if (CarriesPointer(message))
    return false;
  SimMessage posted;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  Log(true, window, posted, {});
  const Window* found = state_->Find(window);
  // A post to a missing window is logged, then refused.
  if (found == nullptr)
    return false;
  // at() holds because an ended process's windows are destroyed with it.
  Process& receiver = state_->processes.at(found->owner);
  // Never earlier than the last delivery due: post A with a 50 ms delay at t=0 (due 50), then B
  // with 10 ms at t=5, and B is due at 50, not 15.
  const Instant due = std::max(clock_.Now() + receiver.postDelay, receiver.lastDelivery);
  receiver.lastDelivery = due;
  clock_.Schedule(due,
                  [this, window, posted, alive = std::weak_ptr<const bool>(state_->lifetime)]() {
                    // The desktop may be gone by the time the post is due. Deliver also drops the
                    // message when its window has gone meanwhile.
                    if (!alive.expired())
                      Deliver(window, posted);
                  });
  return true;
}

std::uint32_t SimDesktop::GetWindowThreadProcessId(WindowHandle window, ProcessId* processId) {
  const Window* found = state_->Find(window);
  if (found == nullptr) {
    if (processId != nullptr)
      *processId = 0;
    return 0;
  }
  if (processId != nullptr)
    *processId = found->owner;
  return state_->processes.at(found->owner).threadId;
}

ProcessHandle SimDesktop::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                      ProcessId processId) {
  OpenProcessRecord record;
  record.processId = processId;
  record.access = desiredAccess;
  record.inheritHandle = inheritHandle;
  // Every attempt is recorded while logs are kept, with whether it succeeded.
  record.succeeded = state_->LiveProcess(processId) != nullptr &&
                     !(state_->openFault && state_->openFault(processId));
  if (state_->keepLogs)
    state_->openLog.push_back(record);
  if (!record.succeeded)
    return {};
  // Raw handles step by 4 from the first one and are never reused.
  const std::uintptr_t raw = state_->nextHandle;
  state_->nextHandle += 4;
  state_->handles.emplace(raw, OpenHandle{processId, desiredAccess});
  return ProcessHandle(this, raw);
}

bool SimDesktop::ReadProcessMemory(const ProcessHandle& process, RemoteAddress address,
                                   std::span<std::byte> buffer, std::size_t* bytesRead) {
  // Cleared first, so every failure reports 0 bytes and leaves the buffer untouched.
  if (bytesRead != nullptr)
    *bytesRead = 0;
  const auto handle = state_->handles.find(process.raw());
  if (handle == state_->handles.end())
    return false;
  if ((handle->second.access & access::kProcessVmRead) == 0)
    return false;
  Process* target = state_->LiveProcess(handle->second.process);
  if (target == nullptr)
    return false;
  if (state_->readFault && state_->readFault(handle->second.process, address))
    return false;
  auto block = target->blocks.upper_bound(address);
  if (block == target->blocks.begin())
    return false;
  --block;
  const std::vector<std::byte>& bytes = block->second.bytes;
  const RemoteAddress offset = address - block->first;
  // The read must fit inside one block. An offset at or past the block's end fails even for an
  // empty buffer, so a zero-size block can never be read.
  if (offset >= bytes.size() || buffer.size() > bytes.size() - offset)
    return false;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
  if (bytesRead != nullptr)
    *bytesRead = buffer.size();
  return true;
}

std::string SimDesktop::DecodeAnsi(std::span<const std::byte> bytes) {
  return text::Cp1252ToUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool SimDesktop::ReleaseCapture() {
  // Counts calls for ReleaseCaptureCount and always succeeds.
  ++state_->releaseCaptures;
  return true;
}

// --- Window events ---

namespace {

class SimWindowEventHook : public WindowEventHook {
 public:
  explicit SimWindowEventHook(std::function<void()> unhook) : unhook_(std::move(unhook)) {}
  // Unhooking runs when the handle returned by HookWindowEvents is destroyed.
  ~SimWindowEventHook() override { unhook_(); }
  SimWindowEventHook(const SimWindowEventHook&) = delete;
  SimWindowEventHook& operator=(const SimWindowEventHook&) = delete;

 private:
  std::function<void()> unhook_;
};

}  // namespace

void SimDesktop::RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object,
                                  std::int32_t child) {
  const Window* found = state_->Find(window);
  if (found == nullptr)
    return;
  const WindowEvent raised{event, window, object, child};
  for (const State::EventHook& hook : state_->eventHooks) {
    // The event range is inclusive at both ends, and a hook with process 0 takes events from every
    // process.
    if (event < hook.eventMin || event > hook.eventMax ||
        (hook.process != 0 && hook.process != found->owner)) {
      continue;
    }
    // The handler is held weakly, so a hook destroyed before the delay ends receives nothing. The
    // handler runs later on the clock, not while this loop walks eventHooks.
    clock_.ScheduleAfter(state_->eventDelay, [weak = std::weak_ptr(hook.raised), raised] {
      if (const auto handler = weak.lock())
        (*handler)(raised);
    });
  }
}

void SimDesktop::SetWindowEventDelay(std::chrono::nanoseconds delay) {
  state_->eventDelay = delay;
}

int SimDesktop::WindowEventHookCount() const {
  return static_cast<int>(state_->eventHooks.size());
}

std::unique_ptr<WindowEventHook> SimDesktop::HookWindowEvents(
    std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process,
    std::function<void(const WindowEvent&)> raised) {
  // An inverted range or an empty handler is refused with nullptr, and nothing is hooked.
  if (eventMin > eventMax || !raised)
    return nullptr;
  auto handler = std::make_shared<std::function<void(const WindowEvent&)>>(std::move(raised));
  state_->eventHooks.push_back({eventMin, eventMax, process, handler});
  return std::make_unique<SimWindowEventHook>(
      [this, raw = handler.get(), alive = std::weak_ptr<const bool>(state_->lifetime)] {
        // The desktop may be destroyed before the hook's handle. In that case there is nothing
        // left to unhook.
        if (alive.expired())
          return;
        // The hook is found by its handler's address, which is unique while the handler lives.
        std::erase_if(state_->eventHooks,
                      [raw](const State::EventHook& hook) { return hook.raised.get() == raw; });
      });
}

void SimDesktop::CloseHandle(std::uintptr_t rawHandle) {
  // The raw value stops being valid, so ReadProcessMemory through it fails from now on.
  state_->handles.erase(rawHandle);
}

}  // namespace stormcrest::sim
