/*
 * Adapts the simulated desktop, event loop and toolkit to the contract cases' World concept. The
 * cases make hidden windows and memory blocks in a second process, and they act as the user only
 * through the toolkit, which runs in the program's own process. All three parts share one virtual
 * clock. User actions on a form first check that the toolkit still maps the form's name to that
 * same Form object.
 */
#pragma once
// The contract cases' world on the simulated desktop: the program's process with its toolkit, and
// another process (the client's part) whose windows and memory the cases make.
#include <memory>
#include <string>
#include <string_view>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"
#include "tests/contract/world.h"

namespace stormcrest::sim {

class ContractWorld {
 public:
  Desktop& desktop() { return desktop_; }
  EventLoop& loop() { return loop_; }
  Toolkit& toolkit() { return toolkit_; }

  // Wraps the optional receiver so the proc hands it only the message, wParam and lParam; without
  // a receiver the proc stays empty. Every window made here belongs to the client process and is
  // hidden right after it is created.
  WindowHandle MakeWindow(WindowHandle parent, std::string_view className, std::string_view caption,
                          contract::Receiver receiver) {
    WindowProc proc;
    if (receiver) {
      proc = [receiver = std::move(receiver)](WindowHandle, const SimMessage& message) {
        return receiver(message.message, message.wParam, message.lParam);
      };
    }
    const WindowHandle window = desktop_.CreateWindow(other_, parent, className, caption, proc);
    desktop_.SetWindowVisible(window, false);
    return window;
  }
  void BringToTop(WindowHandle window) { desktop_.BringToTop(window); }
  void DestroyWindow(WindowHandle window) { desktop_.DestroyWindow(window); }
  ProcessId WindowsProcess() const { return other_; }
  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object,
                        std::int32_t child) {
    desktop_.RaiseWindowEvent(window, event, object, child);
  }

  ProcessId StartProcess() { return desktop_.CreateProcess("contract"); }
  void EndProcess(ProcessId process) { desktop_.EndProcess(process); }
  RemoteAddress PlaceBytes(ProcessId process, std::span<const std::byte> bytes) {
    const RemoteAddress address = desktop_.Allocate(process, bytes.size());
    desktop_.WriteMemory(process, address, bytes);
    return address;
  }

  bool Click(Form& form, std::string_view control) {
    return IsLoaded(form) && toolkit_.Click(form.Design().name, control);
  }
  bool Restore(Form& form) { return IsLoaded(form) && toolkit_.Restore(form.Design().name); }
  bool PressOk(WindowHandle box) {
    // Only a window of the class the toolkit gives its message box counts (the toolkit tests find
    // the open box by that class); any other window is refused before the toolkit is asked.
    return desktop_.ClassName(box) == "#32770" && toolkit_.PressOk();
  }
  // The item is an index into the open menu's captions. A negative index dismisses the menu, an
  // index at or past the end fails, and only a window of class #32768 is accepted.
  bool ChooseMenuItem(WindowHandle menu, int item) {
    if (desktop_.ClassName(menu) != "#32768")
      return false;
    if (item < 0)
      return toolkit_.DismissMenu();
    const std::vector<std::string> items = toolkit_.MenuItems();
    return static_cast<std::size_t>(item) < items.size() &&
           toolkit_.ChooseMenuItem(items[static_cast<std::size_t>(item)]);
  }

 private:
  // The user acts on forms by name: only on this very form.
  bool IsLoaded(const Form& form) const {
    // Compares pointers, so a closed form whose name a newer form has taken is not acted on.
    return toolkit_.FindForm(form.Design().name).get() == &form;
  }

  // Declaration order matters: the clock must exist before the desktop and loop that hold it, and
  // both processes must exist before the toolkit built for program_.
  VirtualClock clock_{10 * 3600.0};
  SimDesktop desktop_{clock_};
  SimEventLoop loop_{clock_};
  ProcessId program_ = desktop_.CreateProcess("stormcrest");
  ProcessId other_ = desktop_.CreateProcess("client");
  SimToolkit toolkit_{desktop_, loop_, program_};
};

// Fails the build if this class stops meeting the contract's World requirements.
static_assert(contract::World<ContractWorld>);

}  // namespace stormcrest::sim
