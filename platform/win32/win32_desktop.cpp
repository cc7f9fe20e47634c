#include "platform/win32/win32_desktop.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"

namespace stormcrest::win32 {
namespace {

// The shared list of messages that carry pointers must hold every one the system knows as such.
static_assert(CarriesPointer(WM_SETTEXT) && CarriesPointer(WM_GETTEXT) &&
              CarriesPointer(WM_NCCREATE) && CarriesPointer(WM_CREATE) &&
              CarriesPointer(WM_COPYDATA) && CarriesPointer(WM_WINDOWPOSCHANGING) &&
              CarriesPointer(WM_WINDOWPOSCHANGED) && CarriesPointer(WM_GETMINMAXINFO) &&
              CarriesPointer(WM_NCCALCSIZE) && CarriesPointer(WM_STYLECHANGING) &&
              CarriesPointer(WM_STYLECHANGED) && CarriesPointer(EM_GETSEL) &&
              CarriesPointer(EM_GETRECT) && CarriesPointer(EM_SETRECT) &&
              CarriesPointer(EM_SETRECTNP) && CarriesPointer(EM_GETLINE) &&
              CarriesPointer(EM_REPLACESEL) && CarriesPointer(EM_SETTABSTOPS) &&
              CarriesPointer(LB_ADDSTRING) && CarriesPointer(LB_INSERTSTRING) &&
              CarriesPointer(LB_GETTEXT) && CarriesPointer(LB_SELECTSTRING) &&
              CarriesPointer(LB_DIR) && CarriesPointer(LB_FINDSTRING) &&
              CarriesPointer(LB_GETSELITEMS) && CarriesPointer(LB_SETTABSTOPS) &&
              CarriesPointer(LB_GETITEMRECT) && CarriesPointer(LB_FINDSTRINGEXACT) &&
              CarriesPointer(CB_GETEDITSEL) && CarriesPointer(CB_ADDSTRING) &&
              CarriesPointer(CB_DIR) && CarriesPointer(CB_GETLBTEXT) &&
              CarriesPointer(CB_INSERTSTRING) && CarriesPointer(CB_FINDSTRING) &&
              CarriesPointer(CB_SELECTSTRING) && CarriesPointer(CB_GETDROPPEDCONTROLRECT) &&
              CarriesPointer(CB_FINDSTRINGEXACT));

UINT SendTimeoutMs() {
  return static_cast<UINT>(bounds::kSendMessage.count());
}

// SendMessageA, bounded: a receiver that hangs or does not answer in time yields 0.
LResult SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SendTimeoutMs(),
                          &result) == 0) {
    return 0;
  }
  return static_cast<LResult>(static_cast<LONG_PTR>(result));
}

// A class or caption to look up: nullptr for "any".
struct LookupText {
  explicit LookupText(std::optional<std::string_view> text) {
    if (text)
      ansi = Utf8ToAnsi(*text);
    present = text.has_value();
  }
  const char* get() const { return present ? ansi.c_str() : nullptr; }
  std::string ansi;
  bool present = false;
};

}  // namespace

WindowHandle Win32Desktop::FindWindow(std::optional<std::string_view> className,
                                      std::optional<std::string_view> caption) {
  const LookupText cls(className);
  const LookupText text(caption);
  return FromHwnd(FindWindowA(cls.get(), text.get()));
}

std::string Win32Desktop::GetClassName(WindowHandle window) {
  if (!IsUsable(window))
    return {};
  // Class names are at most 256 characters.
  char buffer[257] = {};
  const int copied = GetClassNameA(ToHwnd(window), buffer, static_cast<int>(sizeof buffer));
  return AnsiToUtf8(std::string_view(buffer, static_cast<std::size_t>(std::max(copied, 0))));
}

WindowHandle Win32Desktop::FindWindowEx(WindowHandle parent, WindowHandle childAfter,
                                        std::optional<std::string_view> className,
                                        std::optional<std::string_view> caption) {
  // A handle that cannot be a window of this system finds nothing (0 keeps its meaning).
  if (!FitsHwnd(parent) || !FitsHwnd(childAfter))
    return 0;
  const LookupText cls(className);
  const LookupText text(caption);
  return FromHwnd(FindWindowExA(ToHwnd(parent), ToHwnd(childAfter), cls.get(), text.get()));
}

int Win32Desktop::GetWindowTextLength(WindowHandle window) {
  if (!IsUsable(window))
    return 0;
  return std::max(0, GetWindowTextLengthA(ToHwnd(window)));
}

std::string Win32Desktop::GetWindowText(WindowHandle window, int capacity) {
  if (!IsUsable(window) || capacity <= 0)
    return {};
  capacity = std::min(capacity, kMaxTextBytes);
  std::string buffer(static_cast<std::size_t>(capacity), '\0');
  const int copied = GetWindowTextA(ToHwnd(window), buffer.data(), capacity);
  buffer.resize(static_cast<std::size_t>(std::clamp(copied, 0, capacity - 1)));
  return AnsiToUtf8(buffer);
}

LResult Win32Desktop::SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                  LParam lParam) {
  if (!IsUsable(window))
    return 0;
  if (CarriesPointer(message) && (wParam != 0 || lParam != 0))
    return 0;
  return SendBounded(ToHwnd(window), message, static_cast<WPARAM>(wParam),
                     static_cast<LPARAM>(lParam));
}

LResult Win32Desktop::SendSetText(WindowHandle window, std::string_view text) {
  if (!IsUsable(window))
    return 0;
  const std::string ansi = Utf8ToAnsi(text);
  return SendBounded(ToHwnd(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
}

std::string Win32Desktop::SendGetText(WindowHandle window) {
  if (!IsUsable(window))
    return {};
  const HWND hwnd = ToHwnd(window);
  const LResult length = SendBounded(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0)
    return {};
  const auto capacity = static_cast<std::size_t>(std::min<LResult>(length, kMaxTextBytes)) + 1;
  std::string buffer(capacity, '\0');
  const LResult copied = SendBounded(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                     reinterpret_cast<LPARAM>(buffer.data()));
  // A receiver may claim more than it copied, or more than fits: trust only the buffer.
  const std::size_t claimed =
      static_cast<std::size_t>(std::clamp<LResult>(copied, 0, static_cast<LResult>(capacity - 1)));
  buffer.resize(std::min(claimed, buffer.find('\0')));
  return AnsiToUtf8(buffer);
}

TextReply Win32Desktop::SendGetTextInto(WindowHandle window, std::size_t capacity) {
  TextReply reply;
  if (!IsUsable(window) || capacity == 0)
    return reply;
  capacity = std::min(capacity, static_cast<std::size_t>(kMaxTextBytes) + 1);
  std::string buffer(capacity, '\0');
  DWORD_PTR claimed = 0;
  if (SendMessageTimeoutA(ToHwnd(window), WM_GETTEXT, static_cast<WPARAM>(capacity),
                          reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                          SendTimeoutMs(), &claimed) == 0) {
    return reply;
  }
  reply.answered = true;
  // Across processes only what the receiver said it copied comes back: trust no more, nor more
  // than fits, nor past a terminator.
  std::size_t length = std::min(static_cast<std::size_t>(claimed), capacity - 1);
  length = std::min(length, buffer.find('\0'));
  reply.filled = length >= capacity - 1;
  buffer.resize(length);
  reply.text = AnsiToUtf8(buffer);
  return reply;
}

bool Win32Desktop::PostMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                               LParam lParam) {
  // PostMessageA to no window would queue a message for this thread: handle 0 goes nowhere.
  if (!IsUsable(window))
    return false;
  if (CarriesPointer(message))
    return false;  // posting these is refused by the system as well
  return PostMessageA(ToHwnd(window), message, static_cast<WPARAM>(wParam),
                      static_cast<LPARAM>(lParam)) != 0;
}

std::uint32_t Win32Desktop::GetWindowThreadProcessId(WindowHandle window, ProcessId* processId) {
  DWORD process = 0;
  const DWORD thread = IsUsable(window) ? ::GetWindowThreadProcessId(ToHwnd(window), &process) : 0;
  if (processId != nullptr)
    *processId = thread != 0 ? process : 0;
  return thread;
}

ProcessHandle Win32Desktop::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                        ProcessId processId) {
  const HANDLE process = ::OpenProcess(desiredAccess, inheritHandle ? TRUE : FALSE, processId);
  if (process == nullptr)
    return {};
  return ProcessHandle(this, reinterpret_cast<std::uintptr_t>(process));
}

bool Win32Desktop::ReadProcessMemory(const ProcessHandle& process, RemoteAddress address,
                                     std::span<std::byte> buffer, std::size_t* bytesRead) {
  if (bytesRead != nullptr)
    *bytesRead = 0;
  if (!process)
    return false;
  // An address this system cannot name (past the pointer width, or running past its end) is not
  // truncated onto some other address: the read fails.
  constexpr auto kLastAddress =
      static_cast<RemoteAddress>(std::numeric_limits<std::uintptr_t>::max());
  if (address > kLastAddress || buffer.size() > kLastAddress - address)
    return false;

  // Read into scratch memory first, so that a failed or partial read leaves the caller's buffer
  // as it was.
  std::vector<std::byte> scratch(buffer.size());
  SIZE_T read = 0;
  const BOOL ok =
      ::ReadProcessMemory(reinterpret_cast<HANDLE>(process.raw()),
                          reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                          scratch.data(), scratch.size(), &read);
  if (ok == 0 || read != scratch.size())
    return false;
  std::copy(scratch.begin(), scratch.end(), buffer.begin());
  if (bytesRead != nullptr)
    *bytesRead = read;
  return true;
}

std::string Win32Desktop::DecodeAnsi(std::span<const std::byte> bytes) {
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Win32Desktop::ReleaseCapture() {
  return ::ReleaseCapture() != 0;
}

// --- Window events ---

namespace {

constexpr wchar_t kEventWindowClass[] = L"StormcrestWindowEvents";

// A hook and its handler. The system's WinEventProc carries no pointer of ours: each hook keeps a
// message-only window of this thread, captioned with the hook's handle, that points to it, and
// the proc looks that window up by the handle it is given. An event already queued when the hook
// goes (the system delivers it all the same) finds no window, and is dropped. Made and destroyed
// on the thread whose loop runs the handler.
class Win32WindowEventHook : public WindowEventHook {
 public:
  explicit Win32WindowEventHook(std::function<void(const WindowEvent&)> raised)
      : raised_(std::make_shared<std::function<void(const WindowEvent&)>>(std::move(raised))) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kEventWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly once registered
    window_ = CreateWindowExW(0, kEventWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (window_ != nullptr)
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Win32WindowEventHook() override {
    if (hook_ != nullptr)
      UnhookWinEvent(hook_);
    if (window_ != nullptr)
      DestroyWindow(window_);
  }
  Win32WindowEventHook(const Win32WindowEventHook&) = delete;
  Win32WindowEventHook& operator=(const Win32WindowEventHook&) = delete;

  bool Hook(std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process) {
    if (window_ == nullptr)
      return false;
    hook_ = SetWinEventHook(eventMin, eventMax, nullptr, &Win32WindowEventHook::Proc, process, 0,
                            WINEVENT_OUTOFCONTEXT);
    // No event reaches the proc before this thread next takes its messages: named in time.
    return hook_ != nullptr && SetWindowTextW(window_, Caption(hook_).c_str()) != 0;
  }

 private:
  static void CALLBACK Proc(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                            DWORD /*thread*/, DWORD /*time*/) {
    const Win32WindowEventHook* owner = Find(hook);
    if (owner == nullptr)
      return;
    // The handler may unhook, and so destroy its owner, while it runs: it keeps itself alive.
    const std::shared_ptr<std::function<void(const WindowEvent&)>> raised = owner->raised_;
    try {
      (*raised)(WindowEvent{event, FromHwnd(window), object, child});
    } catch (...) {
      // Nothing may unwind through the system's callback; a missed wake-up is made good by the
      // handler's owner looking again later, and an ending program throws again at its next wait.
    }
  }

  static std::wstring Caption(HWINEVENTHOOK hook) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(hook));
  }

  static const Win32WindowEventHook* Find(HWINEVENTHOOK hook) {
    const HWND window =
        FindWindowExW(HWND_MESSAGE, nullptr, kEventWindowClass, Caption(hook).c_str());
    if (window == nullptr || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
      return nullptr;
    const auto* owner =
        reinterpret_cast<const Win32WindowEventHook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return owner != nullptr && owner->hook_ == hook ? owner : nullptr;
  }

  std::shared_ptr<std::function<void(const WindowEvent&)>> raised_;
  HWND window_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowEventHook> Win32Desktop::HookWindowEvents(
    std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process,
    std::function<void(const WindowEvent&)> raised) {
  if (eventMin > eventMax || !raised)
    return nullptr;
  auto hook = std::make_unique<Win32WindowEventHook>(std::move(raised));
  if (!hook->Hook(eventMin, eventMax, process))
    return nullptr;
  return hook;
}

void Win32Desktop::CloseHandle(std::uintptr_t rawHandle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(rawHandle));
}

}  // namespace stormcrest::win32
