#pragma once
// A second thread for a test, joined when it goes out of scope. The Windows builds use GCC's win32
// thread model (winpthreads would keep the program off XP), which has no std::thread.
#include "platform/win32/windows_api.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace stormcrest::win32 {

class ScopedThread {
 public:
  explicit ScopedThread(std::function<void()> body) : body_(std::move(body)) {
    thread_ = CreateThread(nullptr, 0, &ScopedThread::Run, this, 0, nullptr);
    if (thread_ == nullptr) {
      throw std::runtime_error("CreateThread failed");
    }
  }
  ScopedThread(const ScopedThread&) = delete;
  ScopedThread& operator=(const ScopedThread&) = delete;
  ~ScopedThread() { Join(); }

  // Sleeps until the body has returned; the body bounds its own waits.
  void Join() {
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
  }

 private:
  // An exception escaping the body ends the process, as it would from a std::thread.
  static DWORD WINAPI Run(void* self) noexcept {
    static_cast<ScopedThread*>(self)->body_();
    return 0;
  }

  std::function<void()> body_;
  HANDLE thread_ = nullptr;
};

}  // namespace stormcrest::win32
