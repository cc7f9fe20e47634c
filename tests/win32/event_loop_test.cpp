// The event loop over this thread's message queue.
#include "platform/win32/win32_event_loop.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"
#include "tests/win32_support/scoped_thread.h"

namespace stormcrest::win32 {
namespace {

using namespace std::chrono_literals;

Instant In(Win32EventLoop& loop, std::chrono::milliseconds delay) {
  return loop.SteadyNow() + delay;
}

// A window of the test whose procedure runs `onMessage` for WM_APP, through the loop's handler
// guard as the toolkit's windows do.
class MessageWindow {
 public:
  MessageWindow(Win32EventLoop& loop, std::function<void()> onMessage)
      : loop_(loop), onMessage_(std::move(onMessage)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StormcrestTestMessages";
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, L"StormcrestTestMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MessageWindow() { DestroyWindow(window_); }
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_APP) {
      self->loop_.RunHandler(self->onMessage_);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  Win32EventLoop& loop_;
  std::function<void()> onMessage_;
  HWND window_ = nullptr;
};

TEST(Win32EventLoop, SpinUntilWakesForAMessagePostedFromAnotherThread) {
  Win32EventLoop loop;
  bool arrived = false;
  MessageWindow target(loop, [&] { arrived = true; });
  ScopedThread poster([&] {
    Sleep(50);
    PostMessageW(target.window(), WM_APP, 0, 0);
  });
  EXPECT_TRUE(loop.SpinUntil([&] { return arrived; }, In(loop, 10s)));
  poster.Join();
}

TEST(Win32EventLoop, SpinUntilReturnsFalseAtTheDeadlineNotBefore) {
  Win32EventLoop loop;
  const Instant deadline = In(loop, 120ms);
  int checks = 0;
  EXPECT_FALSE(loop.SpinUntil([&] { return ++checks < 0; }, deadline));
  EXPECT_GE(loop.SteadyNow(), deadline);
  // It slept between looks: a spinning wait would have looked many thousand times.
  EXPECT_LT(checks, 200);
}

TEST(Win32EventLoop, TimersTickUntilDestroyed) {
  Win32EventLoop loop;
  int ticks = 0;
  auto timer = loop.StartTimer(20ms, [&] { ++ticks; });
  EXPECT_TRUE(loop.SpinUntil([&] { return ticks >= 3; }, In(loop, 10s)));
  timer.reset();
  const int stoppedAt = ticks;
  loop.SpinUntil([] { return false; }, In(loop, 100ms));
  EXPECT_EQ(ticks, stoppedAt);
}

TEST(Win32EventLoop, ATickMayStopItsOwnTimer) {
  Win32EventLoop loop;
  int ticks = 0;
  std::unique_ptr<Timer> timer;
  timer = loop.StartTimer(10ms, [&] {
    ++ticks;
    timer.reset();
  });
  loop.SpinUntil([] { return false; }, In(loop, 100ms));
  EXPECT_EQ(ticks, 1);
}

TEST(Win32EventLoop, TasksRunInOrderAndInsideEachOthersWaits) {
  Win32EventLoop loop;
  std::vector<int> order;
  loop.PostTask([&] {
    order.push_back(1);
    loop.PostTask([&] { order.push_back(3); });
    // The tasks queued behind this one run inside its wait.
    loop.SpinUntil([&] { return order.size() == 3; }, In(loop, 10s));
    order.push_back(4);
  });
  loop.PostTask([&] { order.push_back(2); });
  loop.SpinUntil([&] { return order.size() == 4; }, In(loop, 10s));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Win32EventLoop, ProgramEndedFromAHandlerUnwindsNestedWaitsAndEndsTheLoop) {
  Win32EventLoop loop;
  bool saidMore = false;
  bool innerWaitThrew = false;
  auto ender = loop.StartTimer(30ms, [&] {
    loop.RequestEnd();
    throw ProgramEnded{};
  });
  loop.PostTask([&] {
    try {
      loop.SpinUntil([] { return false; }, kNever);
    } catch (const ProgramEnded&) {
      innerWaitThrew = true;
      throw;
    }
    saidMore = true;
  });
  loop.Run();  // returns once the program has ended
  EXPECT_TRUE(innerWaitThrew);
  EXPECT_FALSE(saidMore);
  EXPECT_TRUE(loop.Ending());
  EXPECT_THROW(loop.ProcessPendingEvents(), ProgramEnded);
  EXPECT_THROW(loop.SpinUntil([] { return true; }, kNever), ProgramEnded);
}

TEST(Win32EventLoop, AnErrorInAWindowProcedureSurfacesAfterDispatch) {
  Win32EventLoop loop;
  MessageWindow target(loop, [] { throw std::runtime_error("handler failed"); });
  PostMessageW(target.window(), WM_APP, 0, 0);
  EXPECT_THROW(loop.ProcessPendingEvents(), std::runtime_error);
  // Thrown once; the loop goes on.
  EXPECT_NO_THROW(loop.ProcessPendingEvents());
}

TEST(Win32EventLoop, ClocksAdvance) {
  Win32EventLoop loop;
  const Instant before = loop.SteadyNow();
  Sleep(30);
  EXPECT_GE(loop.SteadyNow() - before, 25ms);
  const double timeOfDay = loop.TimeOfDay();
  EXPECT_GE(timeOfDay, 0.0);
  EXPECT_LT(timeOfDay, 86400.0);
}

}  // namespace
}  // namespace stormcrest::win32
