#pragma once
// A client built by hand on the simulated desktop: the frame, its MDI client, document windows
// and chat rooms, each made of only the windows the program looks for, with window procedures
// small enough to read in the test or fuzz target that gives them. Free of GoogleTest, so that
// the fuzz targets share it with the tests.
#include <string>
#include <string_view>
#include <utility>

#include "client/window_locators.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"

namespace stormcrest::test_support {

namespace wc = client::window_class;

class HandBuiltClient {
 public:
  explicit HandBuiltClient(double startTimeOfDaySeconds = 12 * 3600.0)
      : clock(startTimeOfDaySeconds), desktop(clock), events(clock) {}

  sim::VirtualClock clock;
  sim::SimDesktop desktop;
  sim::SimEventLoop events;
  ProcessId process = desktop.CreateProcess("client");
  WindowHandle frame = 0;  // 0 until StartClient
  WindowHandle mdi = 0;

  // The client's main window and the MDI client its documents live in.
  void StartClient() {
    frame = desktop.CreateWindow(process, 0, wc::kFrame, "America Online");
    mdi = desktop.CreateWindow(process, frame, wc::kMdiClient, "");
  }

  WindowHandle Child(WindowHandle parent, std::string_view className, std::string_view caption = "",
                     sim::WindowProc proc = {}) {
    return desktop.CreateWindow(process, parent, className, caption, std::move(proc));
  }
  WindowHandle Document(std::string_view caption = "", sim::WindowProc proc = {}) {
    return Child(mdi, wc::kChild, caption, std::move(proc));
  }
  WindowHandle SignOn(std::string_view name) {
    return Document("Welcome, " + std::string(name) + "!");
  }

  // What answers the messages of a room's boxes; none: the desktop's default handling.
  struct RoomProcs {
    sim::WindowProc conversation;
    sim::WindowProc input;
    sim::WindowProc list;
  };
  struct RoomWindows {
    WindowHandle window = 0;
    WindowHandle conversation = 0;
    WindowHandle input = 0;
    WindowHandle list = 0;
  };
  // A chat room as the program finds one: conversation and input boxes, member list, icon and
  // label, in the client's order.
  RoomWindows BuildRoom(RoomProcs procs = {}, std::string_view caption = "Lobby") {
    RoomWindows room;
    room.window = Document(caption);
    room.conversation = Child(room.window, wc::kRichText, "", std::move(procs.conversation));
    room.input = Child(room.window, wc::kRichText, "", std::move(procs.input));
    room.list = Child(room.window, wc::kListbox, "", std::move(procs.list));
    Child(room.window, wc::kIcon);
    Child(room.window, wc::kStatic);
    return room;
  }
};

}  // namespace stormcrest::test_support
