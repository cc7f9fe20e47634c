#pragma once
// What the stand-in client's model asks of its host: windows, their text, memory for the records,
// the time and its own message queue. The simulated desktop and real Win32 windows each host it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::practice {

// A message to one of the client's windows, as the host hands it to the model.
struct ClientMessage {
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// The host makes the windows, keeps their text, holds the memory and delivers the messages; the
// model does everything else.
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
  // NotifyWinEvent(event, window, object, CHILDID_SELF): tells hooks on the client's window
  // events that the window (OBJID_CLIENT) or a part of it (a scroll bar) changed.
  virtual void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object) = 0;
  // A zero-filled block at an address below 4 GiB; 0 when none can be had.
  virtual RemoteAddress Allocate(std::size_t size) = 0;
  virtual void WriteMemory(RemoteAddress address, std::span<const std::byte> bytes) = 0;
  virtual void FreeMemory(RemoteAddress address) = 0;
  virtual Instant Now() = 0;
  // Has the client's own thread run `handle` when it takes a message it posts itself now, no
  // sooner than `delay` from now. Nothing runs once the client has ended.
  virtual void PostToSelf(std::chrono::milliseconds delay, std::function<void()> handle) = 0;
};

}  // namespace stormcrest::practice
