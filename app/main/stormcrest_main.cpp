// stormcrest.exe: the program on the real window manager.
#include "app/program.h"
#include "platform/event_loop.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_toolkit.h"

int main() {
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
