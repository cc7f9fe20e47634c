#pragma once
// Whether a process built as this one is can hold memory at 2 GiB and above: any 64-bit process,
// or a large-address-aware 32-bit one on 64-bit Windows. The i686 builds are not
// large-address-aware, and the 32-bit Wine stage gives a guest of only a little over 2 GiB; the
// tests that place records up there say so and skip.
#include "platform/win32/windows_api.h"

#include <cstdint>

namespace stormcrest::win32 {

inline bool ReachesAboveTwoGiB() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress) >= 0x80000000u;
}

}  // namespace stormcrest::win32

// For a test whose process, or whose stand-in client built as it is, needs memory above 2 GiB.
#define STORMCREST_SKIP_UNLESS_ABOVE_TWO_GIB()                                                  \
  if (!::stormcrest::win32::ReachesAboveTwoGiB())                                               \
  GTEST_SKIP() << "records above 2 GiB: this build's processes end at 2 GiB (a 32-bit program " \
                  "that is not large-address-aware)"
