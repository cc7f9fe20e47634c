#pragma once
// The simulated desktop: windows, processes and their memory, following Win32's rules, on a
// virtual clock. Tests and the practice room run the program and the stand-in client here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/sim/virtual_clock.h"

namespace stormcrest::sim {

// A message as a window procedure sees it. `text` holds the ANSI bytes of WM_SETTEXT.
// `textReply` is set for a sent WM_GETTEXT: a proc that answers it itself writes the ANSI text
// there and returns the byte count; the caller keeps at most wParam - 1 bytes, up to the first
// zero byte, as from a buffer of wParam bytes. It is null for every other message.
struct SimMessage {
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::string text;
  std::string* textReply = nullptr;
};

// A window procedure; nullopt asks for the default handling (WM_SETTEXT / WM_GETTEXT keep the
// window's text, everything else answers 0).
using WindowProc = std::function<std::optional<LResult>(WindowHandle self, const SimMessage&)>;

// One sent or posted message, as the log keeps it, at the moment it was sent or posted (a posted
// message is delivered later, or dropped if its window is gone by then). `text` is the WM_SETTEXT
// text in UTF-8, as the receiver gets it (characters the code page lacks are already '?').
// `className` is "" for a handle that names no window.
struct LoggedMessage {
  bool posted = false;
  WindowHandle window = 0;
  std::string className;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::string text;
  Instant when{0};
};

struct OpenProcessRecord {
  ProcessId processId = 0;
  std::uint32_t access = 0;
  bool inheritHandle = false;
  bool succeeded = false;
};

class SimDesktop : public Desktop {
 public:
  explicit SimDesktop(VirtualClock& clock);
  // Process handles must be closed before the desktop goes.
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // --- Processes ---
  ProcessId CreateProcess(std::string_view name);
  // The process ends: its windows are destroyed, its memory is gone, OpenProcess fails for it
  // and reads through handles already open fail.
  void EndProcess(ProcessId process);
  bool ProcessAlive(ProcessId process) const;
  // How long the process takes to handle a posted message (0 by default).
  void SetPostDelay(ProcessId process, std::chrono::nanoseconds delay);

  // --- Memory: each process has its own space of 32-bit addresses ---
  // A zero-filled block below 4 GiB, never at address 0, with unmapped gaps between blocks.
  // Throws std::invalid_argument for a process that is not alive, std::length_error when the
  // space is full.
  RemoteAddress Allocate(ProcessId process, std::size_t size);
  // The range must lie in one live block of the process (else std::out_of_range).
  void WriteMemory(ProcessId process, RemoteAddress address, std::span<const std::byte> bytes);
  // Reads of a freed block fail. `address` is a block's start; freeing in a process that has
  // ended does nothing, any other address throws std::invalid_argument.
  void FreeMemory(ProcessId process, RemoteAddress address);
  // Blocks allocated from now on start at `address` and go up from there (a large-address-aware
  // program's heap above 2 GiB). Below 4 GiB, never 0.
  void PlaceBlocksFrom(ProcessId process, RemoteAddress address);
  // Fault injection: reads for which this answers true fail.
  void SetReadFault(std::function<bool(ProcessId, RemoteAddress)> fails);
  // Fault injection: OpenProcess fails for a live process for which this answers true, as for a
  // program with fewer rights than the process's.
  void SetOpenFault(std::function<bool(ProcessId)> fails);

  // --- Windows ---
  // A child goes to the bottom of its siblings' Z order (creation order), a top-level window
  // (parent 0) to the top. The window is visible; 0 when the owner is not alive or the parent is
  // not a window.
  WindowHandle CreateWindow(ProcessId owner, WindowHandle parent, std::string_view className,
                            std::string_view caption, WindowProc proc = {});
  // Destroys the window and its descendants; later messages to them go nowhere.
  void DestroyWindow(WindowHandle window);
  bool IsWindow(WindowHandle window) const;
  void BringToTop(WindowHandle window);
  void SetWindowVisible(WindowHandle window, bool visible);
  // As IsWindowVisible: the window and all its ancestors are visible.
  bool IsWindowVisible(WindowHandle window) const;
  // The window's text as the default window procedure keeps it (UTF-8 in, ANSI inside).
  void SetCaption(WindowHandle window, std::string_view text);
  std::string Caption(WindowHandle window) const;
  std::string ClassName(WindowHandle window) const;
  WindowHandle Parent(WindowHandle window) const;
  ProcessId OwnerProcess(WindowHandle window) const;
  // Children in Z order, topmost first; parent 0 gives the top-level windows.
  std::vector<WindowHandle> Children(WindowHandle parent) const;

  // --- Window events ---
  // The window's process raises an event (NotifyWinEvent): each hook on that process whose range
  // holds it hears of it through the clock, after the delivery delay, as an out-of-context hook
  // hears it through its message queue. A window's creation raises kObjectCreate by itself, as
  // the system does; nothing else is raised unless the window's owner raises it.
  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object,
                        std::int32_t child);
  void SetWindowEventDelay(std::chrono::nanoseconds delay);
  // Hooks in place now.
  int WindowEventHookCount() const;

  // --- What happened ---
  const std::vector<LoggedMessage>& MessageLog() const;
  void ClearMessageLog();
  const std::vector<OpenProcessRecord>& OpenProcessLog() const;
  // Kept for tests, by default. A long run that only watches (MessageLogged) keeps none: the
  // program's looks at the client add a few dozen messages a second, for as long as it runs.
  void KeepLogs(bool keep);
  // Process handles opened and not yet closed.
  int OpenHandleCount() const;
  // How many times ReleaseCapture was called.
  int ReleaseCaptureCount() const;
  // Called for every logged message as it happens (for transcripts); may be empty.
  std::function<void(const LoggedMessage&)> MessageLogged;

  // --- Desktop ---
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
  std::unique_ptr<WindowEventHook> HookWindowEvents(
      std::uint32_t eventMin, std::uint32_t eventMax, ProcessId process,
      std::function<void(const WindowEvent&)> raised) override;

 protected:
  void CloseHandle(std::uintptr_t rawHandle) override;

 private:
  struct State;
  // Logs the message (`utf8Text` for the log's text) and tells MessageLogged.
  void Log(bool posted, WindowHandle window, const SimMessage& message, std::string utf8Text);
  // Runs the window's proc, then the default handling when the proc leaves it; 0 when the
  // window is gone.
  LResult Deliver(WindowHandle window, const SimMessage& message);

  VirtualClock& clock_;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::sim
