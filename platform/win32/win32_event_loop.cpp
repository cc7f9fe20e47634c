#include "platform/win32/win32_event_loop.h"

#include <algorithm>
#include <utility>

#include "platform/bounds.h"

namespace stormcrest::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"StormcrestEventLoop";
constexpr UINT kRunTaskMessage = WM_APP + 1;

void RegisterLoopClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly when a second loop registers it again
}

}  // namespace

class Win32EventLoop::TimerImpl : public Timer {
 public:
  TimerImpl(Win32EventLoop& loop, UINT_PTR id) : loop_(loop), id_(id) {}
  ~TimerImpl() override {
    KillTimer(loop_.window_, id_);
    loop_.timers_.erase(id_);
  }
  TimerImpl(const TimerImpl&) = delete;
  TimerImpl& operator=(const TimerImpl&) = delete;

 private:
  Win32EventLoop& loop_;
  UINT_PTR id_;
};

Win32EventLoop::Win32EventLoop() {
  RegisterLoopClass(&Win32EventLoop::WindowProc);
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  counterFrequency_ = std::max<std::int64_t>(frequency.QuadPart, 1);
}

Win32EventLoop::~Win32EventLoop() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK Win32EventLoop::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (loop != nullptr) {
    // Reached from a modal loop of the system (a message box, a menu, a window being moved):
    // tasks and ticks run there too, so the program keeps working while one is open.
    if (message == kRunTaskMessage) {
      loop->RunHandler([loop] { loop->RunOneTask(); });
      return 0;
    }
    if (message == WM_TIMER) {
      loop->RunHandler([loop, wParam] { loop->Tick(wParam); });
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32EventLoop::RunHandler(const std::function<void()>& handler) {
  if (ending_)
    return;  // nothing runs once the program is ending
  try {
    handler();
  } catch (...) {
    if (!pending_)
      pending_ = std::current_exception();
  }
}

void Win32EventLoop::ThrowIfInterrupted() {
  if (pending_) {
    std::exception_ptr pending = std::exchange(pending_, nullptr);
    // Once the program is ending, every later wait throws ProgramEnded again by itself.
    std::rethrow_exception(pending);
  }
  if (ending_)
    throw ProgramEnded{};
}

void Win32EventLoop::RunOneTask() {
  taskMessagePosted_ = false;
  if (tasks_.empty())
    return;
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  // The next task gets its message before this one runs, so that it can run inside this one's
  // waits, as any other event does.
  PostTaskMessage();
  task();
}

void Win32EventLoop::PostTaskMessage() {
  // One message at a time stands for the whole queue: the system's queue holds a limited number.
  if (!tasks_.empty() && !taskMessagePosted_) {
    taskMessagePosted_ = PostMessageW(window_, kRunTaskMessage, 0, 0) != 0;
  }
}

void Win32EventLoop::Tick(UINT_PTR id) {
  const auto found = timers_.find(id);
  if (found == timers_.end())
    return;
  // The tick may stop its own timer: keep the function alive until it returns.
  const std::shared_ptr<std::function<void()>> tick = found->second;
  (*tick)();
}

void Win32EventLoop::ProcessPendingEvents() {
  ThrowIfInterrupted();
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      // Someone asked the thread to quit: the program ends.
      RequestEnd();
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    ThrowIfInterrupted();
  }
  ThrowIfInterrupted();
}

void Win32EventLoop::WaitForInput(DWORD timeoutMs) {
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool Win32EventLoop::SpinUntil(const std::function<bool()>& goal, Instant deadline) {
  for (;;) {
    ProcessPendingEvents();
    if (goal())
      return true;
    const Instant now = SteadyNow();
    if (now >= deadline)
      return false;
    // A goal may watch another program's windows, whose changes wake nothing here: look again
    // after a short tick at the latest.
    const Instant left = deadline - now;
    const auto sleep = std::min<Instant>(left, bounds::kWindowPollTick);
    // Rounded up, so that the wait never ends just before the deadline and turns into a spin.
    WaitForInput(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(sleep).count()));
  }
}

void Win32EventLoop::WaitUntil(Instant deadline) {
  // Only time and our own events matter here: sleep until one of them, with no polling tick. The
  // deadline is looked at before any event runs: one already reached lets nothing through.
  ThrowIfInterrupted();
  for (Instant now = SteadyNow(); now < deadline; now = SteadyNow()) {
    WaitForInput(
        static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
    ProcessPendingEvents();
  }
}

void Win32EventLoop::Run() {
  try {
    for (;;) {
      ProcessPendingEvents();
      WaitForInput(INFINITE);
    }
  } catch (const ProgramEnded&) {
  }
}

Instant Win32EventLoop::SteadyNow() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const std::int64_t ticks = counter.QuadPart;
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const std::int64_t seconds = ticks / counterFrequency_;
  const std::int64_t rest = ticks % counterFrequency_;
  return std::chrono::seconds{seconds} + Instant{rest * 1'000'000'000 / counterFrequency_};
}

double Win32EventLoop::TimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + local.wMilliseconds / 1000.0;
}

std::unique_ptr<Timer> Win32EventLoop::StartTimer(std::chrono::milliseconds interval,
                                                  std::function<void()> tick) {
  const UINT_PTR id = nextTimerId_++;
  timers_[id] = std::make_shared<std::function<void()>>(std::move(tick));
  const auto clamped = std::clamp<std::chrono::milliseconds::rep>(
      interval.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  SetTimer(window_, id, static_cast<UINT>(clamped), nullptr);
  return std::make_unique<TimerImpl>(*this, id);
}

void Win32EventLoop::PostTask(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  PostTaskMessage();
}

void Win32EventLoop::RequestEnd() {
  ending_ = true;
}

bool Win32EventLoop::Ending() const {
  return ending_;
}

}  // namespace stormcrest::win32
