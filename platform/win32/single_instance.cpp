#include "platform/win32/single_instance.h"

#include <string>

#include "platform/win32/ansi_text.h"

namespace stormcrest::win32 {

SingleInstance::SingleInstance(std::wstring_view name) {
  const std::wstring full = L"Local\\" + std::wstring(name);
  mutex_ = CreateMutexW(nullptr, FALSE, full.c_str());
  // A mutex that cannot be made at all stops nobody: better two copies than none.
  first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (mutex_ != nullptr)
    CloseHandle(mutex_);
}

namespace {

// The first top-level window of another process with this class and caption that shows.
HWND ShownWindowOfAnother(const std::string& windowClass, const std::string& caption) {
  const DWORD self = GetCurrentProcessId();
  for (HWND window = FindWindowExA(nullptr, nullptr, windowClass.c_str(), caption.c_str());
       window != nullptr;
       window = FindWindowExA(nullptr, window, windowClass.c_str(), caption.c_str())) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != self && IsWindowVisible(window) != 0)
      return window;
  }
  return nullptr;
}

}  // namespace

bool BringRunningCopyForward(std::string_view windowClass, std::string_view caption,
                             std::string_view boxCaption) {
  // The copy hides its main window while the Idler or the Link sender is open, and all of them
  // carry one caption: whichever shows is the one the user works with.
  HWND window = ShownWindowOfAnother(Utf8ToAnsi(windowClass), Utf8ToAnsi(caption));
  if (window == nullptr)
    window = ShownWindowOfAnother("#32770", Utf8ToAnsi(boxCaption));
  if (window == nullptr)
    return false;
  if (IsIconic(window) != 0)
    ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

}  // namespace stormcrest::win32
