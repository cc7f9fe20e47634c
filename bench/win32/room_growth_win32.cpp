// Reading the room and ignoring a member on real windows under Wine, against the stand-in client
// in a process of its own, holding a room of each size and the most document windows any case
// asks for: the cost per entry for rooms of 23, 100 and 1000 entries with 1, 10 and 50 document
// windows crossed. The cases take turns, round after round, so that all of them see the same
// machine, and each is measured many times: the spread says what is noise.
//
// Counted in processor time of this process and of Wine's server: on a shared machine the wall
// time of so many small calls to the server is mostly waiting for a turn on a core (it is
// printed beside).
//   bench_room_win32.exe [--unix-pid N] [--wineserver-pid N]
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_bounds.h"
#include "bench/room_costs.h"
#include "bench/room_scene.h"
#include "bench/win32/cpu_meter.h"
#include "bench/win32/stand_in.h"
#include "client/room.h"
#include "client/window_locators.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

// The stand-in goes on drawing its new windows for a while after they are there, which keeps
// Wine's server busy: that passes first.
constexpr auto kSettle = 2s;
// A round of every case takes some ten seconds of wall time on a quiet machine.
constexpr Rounds kRounds{9, 30, 60s};

// The document windows the look for the user's name crosses: those above Welcome, the room
// among them.
int DocumentsCrossed(Desktop& desktop) {
  const WindowHandle mdiClient = client::FindMdiClient(desktop);
  int crossed = 0;
  for (WindowHandle child = client::FindChild(desktop, mdiClient, client::window_class::kChild);
       child != 0 && crossed <= kDocumentCounts[std::size(kDocumentCounts) - 1];
       child = client::FindChild(desktop, mdiClient, client::window_class::kChild, child)) {
    if (client::WindowText(desktop, child).starts_with(client::kWelcomePrefix))
      return crossed;
    ++crossed;
  }
  return -1;
}

std::optional<std::vector<RoomCosts>> MeasureUnderWine(const CpuMeter& meter,
                                                       const std::vector<RoomCase>& cases) {
  std::string sizes;
  for (const int size : kRoomSizes)
    sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
  const int mostDocuments = kDocumentCounts[std::size(kDocumentCounts) - 1];
  const StandInProcess standIn("--rooms " + sizes + " --documents " +
                               std::to_string(mostDocuments));
  if (!standIn.Started())
    return std::nullopt;
  stormcrest::win32::Win32Desktop desktop;
  stormcrest::win32::Win32EventLoop events;
  const bool ready = events.SpinUntil(
      [&] {
        return client::UserScreenName(desktop) == kUserName &&
               client::RoomCount(desktop) == kRoomSizes[0];
      },
      events.SteadyNow() + bench_bounds::kStandInReady);
  if (!ready)
    return std::nullopt;
  events.SpinUntil([] { return false; }, events.SteadyNow() + kSettle);
  return MeasureInTurns(
      desktop, events, cases,
      [&](std::size_t index) {
        const RoomCase& room = cases[index];
        const auto shown = [&] {
          return client::RoomCount(desktop) == room.entries &&
                 DocumentsCrossed(desktop) == room.documents;
        };
        if (shown())
          return true;
        return standIn.Post(kShowRoom, index % std::size(kRoomSizes), room.documents) &&
               events.SpinUntil(shown, events.SteadyNow() + bench_bounds::kStandInReady);
      },
      kRounds,
      [&] {
        const CpuReading reading = meter.Read();
        return reading.processSeconds + reading.serverSeconds.value_or(0);
      },
      {});
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  using namespace stormcrest::bench;
  const win32::CpuMeter meter = win32::CpuMeter::FromArguments(argc, argv);
  ReportRoomGrowth("wine64", "CPU µs", [&](const std::vector<RoomCase>& cases) {
    return win32::MeasureUnderWine(meter, cases);
  });
  return 0;
}
