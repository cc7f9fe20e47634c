#pragma once
// The Desktop over the real window manager and process access of Windows. Every message sent to
// another program is bounded (bounds::kSendMessage) and abandoned when the receiver hangs.
#include "platform/desktop.h"

namespace stormcrest::win32 {

class Win32Desktop : public Desktop {
 public:
  WindowHandle FindWindow(std::optional<std::string_view> className,
                          std::optional<std::string_view> caption) override;
  WindowHandle FindWindowEx(WindowHandle parent, WindowHandle childAfter,
                            std::optional<std::string_view> className,
                            std::optional<std::string_view> caption) override;
  int GetWindowTextLength(WindowHandle window) override;
  std::string GetWindowText(WindowHandle window, int capacity) override;
  std::string GetClassName(WindowHandle window) override;
  LResult SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                      LParam lParam) override;
  LResult SendSetText(WindowHandle window, std::string_view text) override;
  std::string SendGetText(WindowHandle window) override;
  TextReply SendGetTextInto(WindowHandle window, std::size_t capacity) override;
  bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                   LParam lParam) override;
  std::uint32_t GetWindowThreadProcessId(WindowHandle window, ProcessId* processId) override;
  ProcessHandle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                            ProcessId processId) override;
  bool ReadProcessMemory(const ProcessHandle& process, RemoteAddress address,
                         std::span<std::byte> buffer, std::size_t* bytesRead) override;
  std::string DecodeAnsi(std::span<const std::byte> bytes) override;
  bool ReleaseCapture() override;
  // Out of context: the system queues each event for this thread, and the handler runs while the
  // thread's loop takes its messages.
  std::unique_ptr<WindowEventHook> HookWindowEvents(
      std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process,
      std::function<void(const WindowEvent&)> raised) override;

  // The longest text taken from a window (a caption or a control's text). A window that claims
  // more is cut there rather than let it make the program allocate without bound.
  static constexpr int kMaxTextBytes = 16 * 1024 * 1024;

 protected:
  void CloseHandle(std::uintptr_t rawHandle) override;
};

}  // namespace stormcrest::win32
