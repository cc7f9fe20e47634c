// program-stand-in.exe: a process of its own for the practice client to start as the program.
// It holds a window captioned as the program's until the test's event says it may end.
#include "platform/win32/windows_api.h"

#include <memory>
#include <type_traits>

#include "platform/win32/win32_event_loop.h"
#include "tests/win32_practice/program_stand_in.h"

namespace {

struct WindowCloser {
  void operator()(HWND window) const { DestroyWindow(window); }
};
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

int main() {
  using namespace stormcrest::win32;
  const std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser> window(
      CreateWindowExA(0, "STATIC", kProgramCaptionAnsi, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                      nullptr, nullptr, nullptr, nullptr));
  const std::unique_ptr<void, HandleCloser> mayEnd(
      CreateEventW(nullptr, TRUE, FALSE, kStandInMayEnd));
  if (!window || !mayEnd)
    return 1;
  Win32EventLoop loop;
  loop.SpinUntil([&] { return WaitForSingleObject(mayEnd.get(), 0) == WAIT_OBJECT_0; },
                 loop.SteadyNow() + std::chrono::nanoseconds(kStandInLongest));
  return 0;
}
