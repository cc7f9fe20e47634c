#pragma once
// The seam to the window manager and to process access, shaped like the Win32 calls it stands
// for. A handle of 0 flows on unnoticed, exactly as on Windows: lookups under it find nothing and
// messages to it go nowhere.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace stormcrest {

using WindowHandle = std::uint64_t;  // 0: no window
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;
using ProcessId = std::uint32_t;
// An address in another process. The client's records sit at 32-bit addresses; the wider type
// lets "address + offset" go past 4 GiB instead of wrapping onto mapped memory.
using RemoteAddress = std::uint64_t;

class Desktop;

// One event of another process's windows (accessibility events, EVENT_OBJECT_...), as an
// out-of-context WinEventProc gets it.
struct WindowEvent {
  std::uint32_t event = 0;
  WindowHandle window = 0;
  std::int32_t object = 0;  // OBJID_...: the window itself, its client area, its caret...
  std::int32_t child = 0;
};

// A hook on window events; unhooked when it goes out of scope.
class WindowEventHook {
 public:
  virtual ~WindowEventHook() = default;
};

// What one WM_GETTEXT into a buffer of a chosen size brought back.
struct TextReply {
  std::string text;
  bool answered = false;  // the window took the message and answered within the bound
  // The text filled the buffer: the window may hold more than came back.
  bool filled = false;
};

// An open process handle; closed when it goes out of scope.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ProcessHandle(Desktop* owner, std::uintptr_t raw) : owner_(owner), raw_(raw) {}
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ProcessHandle(ProcessHandle&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), raw_(std::exchange(other.raw_, 0)) {}
  ProcessHandle& operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
      Close();
      owner_ = std::exchange(other.owner_, nullptr);
      raw_ = std::exchange(other.raw_, 0);
    }
    return *this;
  }
  ~ProcessHandle() { Close(); }

  explicit operator bool() const { return raw_ != 0; }
  std::uintptr_t raw() const { return raw_; }
  void Close();

 private:
  Desktop* owner_ = nullptr;
  std::uintptr_t raw_ = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // FindWindowA: a top-level window; nullopt matches any class or caption. Case-insensitive.
  virtual WindowHandle FindWindow(std::optional<std::string_view> className,
                                  std::optional<std::string_view> caption) = 0;
  // FindWindowExA: the first child of `parent` after `childAfter` (0: from the first child) in
  // Z order, topmost first. Parent 0 searches the top-level windows.
  virtual WindowHandle FindWindowEx(WindowHandle parent, WindowHandle childAfter,
                                    std::optional<std::string_view> className,
                                    std::optional<std::string_view> caption) = 0;

  // GetWindowTextLengthA: the caption's length in ANSI bytes; 0 for handle 0.
  virtual int GetWindowTextLength(WindowHandle window) = 0;
  // GetWindowTextA into a buffer of `capacity` bytes (terminator included): what was copied,
  // decoded from the ANSI code page.
  virtual std::string GetWindowText(WindowHandle window, int capacity) = 0;
  // GetClassNameA: the window's class name; "" for handle 0 or a window that is gone.
  virtual std::string GetClassName(WindowHandle window) = 0;

  // SendMessageA with numeric parameters; returns the receiver's answer (0 for handle 0). A
  // message that carries a pointer (CarriesPointer) is not sent with numbers other than 0: 0.
  virtual LResult SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                              LParam lParam) = 0;
  // SendMessageA(WM_SETTEXT, 0, text) with the text encoded to the ANSI code page.
  virtual LResult SendSetText(WindowHandle window, std::string_view text) = 0;
  // WM_GETTEXTLENGTH then WM_GETTEXT, sent: the text a control of any process holds.
  virtual std::string SendGetText(WindowHandle window) = 0;
  // WM_GETTEXT alone, sent, into a buffer of `capacity` bytes (terminator included). The window
  // answers it in one go, so a reply that did not fill the buffer is its whole text at one moment.
  virtual TextReply SendGetTextInto(WindowHandle window, std::size_t capacity) = 0;
  // PostMessageA: queued for the receiving thread; false for handle 0 and for a message that
  // carries a pointer.
  virtual bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                           LParam lParam) = 0;

  // GetWindowThreadProcessId: the thread id (0 for handle 0); the process id into *processId.
  virtual std::uint32_t GetWindowThreadProcessId(WindowHandle window, ProcessId* processId) = 0;
  // OpenProcess; an empty handle when it fails.
  virtual ProcessHandle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                    ProcessId processId) = 0;
  // ReadProcessMemory: on failure the buffer is left as it was.
  virtual bool ReadProcessMemory(const ProcessHandle& process, RemoteAddress address,
                                 std::span<std::byte> buffer, std::size_t* bytesRead) = 0;
  // Decodes bytes read from another process from the ANSI code page.
  virtual std::string DecodeAnsi(std::span<const std::byte> bytes) = 0;

  virtual bool ReleaseCapture() = 0;

  // SetWinEventHook(eventMin, eventMax, ..., process, 0, WINEVENT_OUTOFCONTEXT): `raised` runs
  // on this thread's event loop, some time after the process raised an event in the range (a
  // process raises only what it raises: many raise nothing for their own controls). nullptr
  // when the system refuses the hook (eventMin > eventMax). Events wait in this thread's queue
  // until it next takes its messages (a wait of the loop; on Windows possibly also a SendMessage
  // to another program's window), so `raised` should only note the event. It may destroy its own
  // hook; once a hook is gone, no event reaches it, not even one already on its way. The hook is
  // made and destroyed on the thread whose loop runs `raised`.
  [[nodiscard]] virtual std::unique_ptr<WindowEventHook> HookWindowEvents(
      std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process,
      std::function<void(const WindowEvent&)> raised) = 0;

 protected:
  friend class ProcessHandle;
  virtual void CloseHandle(std::uintptr_t rawHandle) = 0;
};

inline void ProcessHandle::Close() {
  if (owner_ != nullptr && raw_ != 0)
    owner_->CloseHandle(raw_);
  owner_ = nullptr;
  raw_ = 0;
}

}  // namespace stormcrest
