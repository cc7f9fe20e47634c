// GoogleTest's Notification over a manual-reset Win32 event (see gtest/internal/custom).
#include "platform/win32/windows_api.h"

#include <stdexcept>

#include "gtest/internal/custom/gtest-port.h"

namespace testing::internal {

Notification::Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) {
    throw std::runtime_error("CreateEvent failed");
  }
}

Notification::~Notification() {
  CloseHandle(event_);
}

void Notification::Notify() {
  SetEvent(event_);
}

// GoogleTest's threads wait here only until the test that made them lets them start.
void Notification::WaitForNotification() {
  WaitForSingleObject(event_, INFINITE);
}

}  // namespace testing::internal

#if defined(__i386__)
// GoogleTest hands every failure and skip to a debugger with OutputDebugStringA, which raises a
// Windows exception. On the 32-bit Wine stage (qemu-user) a raised exception kills the process,
// so a failing or skipped test would end there, its result unwritten. The i686 tests take the
// import's place with a call that does nothing: no debugger watches them.
namespace {
void __stdcall NoDebuggerOutput(const char*) {}
}  // namespace
extern "C" {
extern void(__stdcall* const kOutputDebugStringA)(const char*) __asm__(
    "__imp__OutputDebugStringA@4");
void(__stdcall* const kOutputDebugStringA)(const char*) = NoDebuggerOutput;
}
#endif
