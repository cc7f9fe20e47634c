// bench_empty_window.exe: a Win32 program that only shows one window and waits, built the same
// way as the program. Its working set is what Wine itself costs a windowed program, the floor
// under the program's own.
#include "platform/win32/windows_api.h"

namespace {

constexpr char kClassName[] = "StormcrestBenchEmptyWindow";

}  // namespace

int main() {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExA(&windowClass) == 0)
    return 1;
  const HWND window =
      CreateWindowExA(0, kClassName, "Empty window", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                      nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr)
    return 1;
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
