// Reading the room and ignoring a member on the simulated desktop, for rooms of 23, 100 and 1000
// entries with 1, 10 and 50 document windows crossed: the processor time per entry, which should
// stay flat as the room grows and rise with the windows the per-entry look for the user's name
// walks. One scene holds every case, as under Wine; the cases take turns.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bench/room_costs.h"
#include "bench/room_scene.h"
#include "client/room.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "practice/client_windows.h"
#include "practice/sim_client.h"

namespace stormcrest::bench {
namespace {

using namespace std::chrono_literals;

std::optional<std::vector<RoomCosts>> MeasureOnSimulatedDesktop(
    const std::vector<RoomCase>& cases) {
  sim::VirtualClock clock{10 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  practice::SimClient client{desktop, clock};
  practice::ClientModel& model = client.model();
  RoomScene scene(model, desktop,
                  {[&](const std::string& caption) {
                     return desktop.CreateWindow(client.process(), model.MdiClientWindow(),
                                                 practice::client_class::kChild, caption);
                   },
                   [&](WindowHandle window) { desktop.BringToTop(window); }},
                  std::vector<int>(std::begin(kRoomSizes), std::end(kRoomSizes)),
                  kDocumentCounts[std::size(kDocumentCounts) - 1]);
  return MeasureInTurns(
      desktop, events, cases,
      [&](std::size_t index) {
        scene.Show(index % std::size(kRoomSizes), cases[index].documents);
        return client::RoomCount(desktop) == cases[index].entries;
      },
      Rounds{5, 30, 3s},
      // Processor time: on a shared machine a long run is cut into time slices with other
      // programs' turns between them, which wall time would count and a short run escapes.
      [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; },
      // The desktop's message log is for tests; left to grow over the runs it would be measured.
      [&desktop] { desktop.ClearMessageLog(); });
}

}  // namespace
}  // namespace stormcrest::bench

int main() {
  stormcrest::bench::ReportRoomGrowth("sim", "CPU µs",
                                      stormcrest::bench::MeasureOnSimulatedDesktop);
  return 0;
}
