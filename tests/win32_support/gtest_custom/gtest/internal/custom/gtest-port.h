#pragma once
// GoogleTest's customisation point for the Windows test builds. GCC's win32 thread model, kept so
// that the programs start on XP, has no std::mutex or std::condition_variable, on which
// GoogleTest's own Notification is built: this one waits on a Win32 event (notification.cpp), and
// the header stays free of <windows.h> as GoogleTest's own headers are.
#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

 private:
  void* event_;
};

}  // namespace testing::internal
