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
