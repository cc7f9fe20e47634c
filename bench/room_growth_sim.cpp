// Reading the room and ignoring a member on the simulated desktop, for rooms of 23, 100 and 1000
// entries with 1, 10 and 50 document windows: the time per entry, which should stay flat as the
// room grows and rise with the windows the per-entry look for the user's name walks.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/room_costs.h"
#include "bench/room_scene.h"
#include "bench/stats.h"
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
  constexpr int kEntries[] = {23, 100, 1000};
  constexpr int kDocuments[] = {1, 10, 50};
  for (const int documents : kDocuments) {
    std::string reads;
    std::string ignores;
    double readFirst = 0;
    double readLast = 0;
    double ignoreFirst = 0;
    double ignoreLast = 0;
    bool sound = true;
    for (const int entries : kEntries) {
      const RoomCosts costs = MeasureOnSimulatedDesktop(entries, documents);
      std::printf(
          "sim room: %4d entries, %2d documents: AddRoomToList %.2f us/entry, "
          "IgnoreByName %.2f us/entry (%d runs)%s\n",
          entries, documents, costs.addRoomPerEntryUs, costs.ignorePerEntryUs, costs.runs,
          costs.sound ? "" : " FAILED: a name or an ignore went wrong");
      sound = sound && costs.sound;
      const std::string separator = reads.empty() ? "" : " · ";
      reads += separator + std::to_string(entries) + ": " + Format("%.2f", costs.addRoomPerEntryUs);
      ignores +=
          separator + std::to_string(entries) + ": " + Format("%.2f", costs.ignorePerEntryUs);
      if (entries == kEntries[0]) {
        readFirst = costs.addRoomPerEntryUs;
        ignoreFirst = costs.ignorePerEntryUs;
      }
      readLast = costs.addRoomPerEntryUs;
      ignoreLast = costs.ignorePerEntryUs;
    }
    const std::string failed = sound ? "" : " (FAILED)";
    const std::string where = ", " + std::to_string(documents) + " doc windows (sim)";
    PrintRow("AddRoomToList µs/entry" + where, "flat in entries", reads + failed,
             Format("1000/23: %.2fx", readLast / readFirst));
    PrintRow("IgnoreByName µs/entry" + where, "flat in entries", ignores + failed,
             Format("1000/23: %.2fx", ignoreLast / ignoreFirst));
  }
  return 0;
}

}  // namespace
}  // namespace stormcrest::bench

int main() {
  return stormcrest::bench::Run();
}
