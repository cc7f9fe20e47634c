// Reading the room and ignoring a member on the simulated desktop, for rooms of 23, 100 and 1000
// entries with 1, 10 and 50 document windows: the time per entry, which should stay flat as the
// room grows and rise with the windows the per-entry look for the user's name walks.
#include <chrono>
#include <optional>
#include <string>

#include "bench/room_costs.h"
#include "bench/room_scene.h"
#include "platform/sim/sim_desktop.h"
#include "practice/sim_client.h"

namespace stormcrest::bench {
namespace {

using namespace std::chrono_literals;

RoomCosts MeasureOnSimulatedDesktop(int entries, int documents) {
  sim::VirtualClock clock{10 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  practice::SimClient client{desktop, clock};
  practice::ClientModel& model = client.model();
  SetUpRoom(
      model,
      [&](const std::string& caption) {
        const WindowHandle window = desktop.CreateWindow(client.process(), model.MdiClientWindow(),
                                                         practice::client_class::kChild, caption);
        desktop.BringToTop(window);
      },
      entries, documents);
  // The desktop's message log is for tests; left to grow over the runs it would be measured too.
  return MeasureRoomCosts(desktop, events, entries, MemberName(entries - 2), 300ms,
                          [&desktop] { desktop.ClearMessageLog(); });
}

int Run() {
  ReportRoomGrowth("sim", [](int entries, int documents) {
    return std::optional<RoomCosts>(MeasureOnSimulatedDesktop(entries, documents));
  });
  return 0;
}

}  // namespace
}  // namespace stormcrest::bench

int main() {
  return stormcrest::bench::Run();
}
