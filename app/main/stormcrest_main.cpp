// stormcrest.exe: the program on the real window manager.
#include "app/program.h"
#include "app/texts.h"
#include "forms/designs.h"
#include "platform/event_loop.h"
#include "platform/toolkit.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_toolkit.h"

// The name the running copy holds in the session's namespace.
constexpr wchar_t kOneCopyName[] = L"Stormcrest2.Program";

int main() {
  // A second start shows the running copy and ends before greeting or saying anything.
  const stormcrest::win32::SingleInstance instance(kOneCopyName);
  if (!instance.IsFirst()) {
    stormcrest::win32::BringRunningCopyForward(stormcrest::kFormWindowClass,
                                               stormcrest::app::kWindowCaption,
                                               stormcrest::app::kApplicationTitle);
    return 0;
  }
  stormcrest::win32::Win32EventLoop events;
  stormcrest::win32::Win32Desktop desktop;
  stormcrest::win32::Win32Toolkit toolkit(events);
  stormcrest::app::Program program(desktop, events, toolkit);
  try {
    program.Start();
  } catch (const stormcrest::ProgramEnded&) {
    return 0;  // "X" was clicked during the load announcement
  }
  events.Run();
  return 0;
}
