#pragma once
// The EventLoop over the thread's Windows message queue. Tasks and timers go through a hidden
// message-only window; waits sleep in MsgWaitForMultipleObjectsEx.
#include "platform/win32/windows_api.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include "platform/event_loop.h"

namespace stormcrest::win32 {

class Win32EventLoop : public EventLoop {
 public:
  Win32EventLoop();
  ~Win32EventLoop() override;
  Win32EventLoop(const Win32EventLoop&) = delete;
  Win32EventLoop& operator=(const Win32EventLoop&) = delete;

  void ProcessPendingEvents() override;
  bool SpinUntil(const std::function<bool()>& goal, Instant deadline) override;
  void WaitUntil(Instant deadline) override;
  Instant SteadyNow() override;
  double TimeOfDay() override;
  // Timers must not outlive the loop.
  [[nodiscard]] std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                                  std::function<void()> tick) override;
  void PostTask(std::function<void()> task) override;
  void RequestEnd() override;
  bool Ending() const override;

  // The outermost loop: handles events, sleeping while none come, until the program ends.
  void Run();

  // Runs a handler from inside a window procedure. Exceptions (ProgramEnded above all) must not
  // cross the system's own frames: it is caught here, kept, and thrown again by the loop once the
  // system has handed control back (after DispatchMessage, or after a modal loop of the system).
  void RunHandler(const std::function<void()>& handler);
  // Throws what a handler left behind, if anything, and ProgramEnded once the program is ending.
  void ThrowIfInterrupted();

 private:
  class TimerImpl;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunOneTask();
  void PostTaskMessage();
  void Tick(UINT_PTR id);
  // Sleeps until input arrives for the thread or `timeoutMs` passes (INFINITE: no timeout).
  static void WaitForInput(DWORD timeoutMs);

  HWND window_ = nullptr;
  bool ending_ = false;
  std::exception_ptr pending_;
  std::deque<std::function<void()>> tasks_;
  bool taskMessagePosted_ = false;
  std::map<UINT_PTR, std::shared_ptr<std::function<void()>>> timers_;
  UINT_PTR nextTimerId_ = 1;
  std::int64_t counterFrequency_ = 1;
};

}  // namespace stormcrest::win32
