#pragma once
// The seam's window handles are the values of HWNDs, widened to 64 bits.
#include "platform/win32/windows_api.h"

#include <cstdint>
#include <limits>

#include "platform/desktop.h"

namespace stormcrest::win32 {

// Whether the value can be an HWND of this build (a 32-bit build has 32-bit handles).
inline bool FitsHwnd(WindowHandle handle) {
  return handle <= static_cast<WindowHandle>(std::numeric_limits<std::uintptr_t>::max());
}

inline HWND ToHwnd(WindowHandle handle) {
  return FitsHwnd(handle) ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)) : nullptr;
}

inline WindowHandle FromHwnd(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// A handle a message may go to: not 0 (that would be the thread's own queue for a post) and not
// HWND_BROADCAST (that would reach every top-level window of the desktop).
inline bool IsUsable(WindowHandle handle) {
  return handle != 0 && FitsHwnd(handle) && ToHwnd(handle) != HWND_BROADCAST;
}

}  // namespace stormcrest::win32
