#pragma once
// A bare client on the simulated desktop for the fuzz targets: the frame, its MDI client and
// document windows made by hand, so that every caption, text and record is the fuzzer's.
#include <cstdlib>
#include <string_view>

#include "client/windows.h"
#include "platform/sim/sim_desktop.h"

namespace stormcrest::fuzzing {

namespace wc = client::window_class;

inline void Check(bool holds) {
  if (!holds)
    std::abort();
}

struct BareClient {
  sim::VirtualClock clock{12 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  ProcessId process = desktop.CreateProcess("client");
  WindowHandle frame = desktop.CreateWindow(process, 0, wc::kFrame, "America Online");
  WindowHandle mdi = desktop.CreateWindow(process, frame, wc::kMdiClient, "");

  WindowHandle Child(WindowHandle parent, std::string_view className, std::string_view caption = "",
                     sim::WindowProc proc = {}) {
    return desktop.CreateWindow(process, parent, className, caption, std::move(proc));
  }

  // A chat room: conversation and input boxes, member list, icon and label.
  struct Room {
    WindowHandle window = 0;
    WindowHandle conversation = 0;
    WindowHandle input = 0;
    WindowHandle list = 0;
  };
  Room AddRoom(sim::WindowProc listProc = {}) {
    Room room;
    room.window = Child(mdi, wc::kChild, "Lobby");
    room.conversation = Child(room.window, wc::kRichText);
    room.input = Child(room.window, wc::kRichText);
    room.list = Child(room.window, wc::kListbox, "", std::move(listProc));
    Child(room.window, wc::kIcon);
    Child(room.window, wc::kStatic);
    return room;
  }
};

}  // namespace stormcrest::fuzzing
