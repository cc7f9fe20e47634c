// Reading the room and ignoring a member on real windows under Wine, against the stand-in client
// in a process of its own (one per count of document windows, holding a room of each size): the
// cost per entry for rooms of 23, 100 and 1000 entries with 1, 10 and 50 document windows. The
// rooms take turns, so that all sizes see the same machine.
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
#include "client/windows.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

// The stand-in goes on drawing its new windows for a while after they are there, which keeps
// Wine's server busy: that passes first.
constexpr auto kSettle = 2s;
// Rounds go on this long at least.
constexpr auto kBudget = 6s;

std::optional<std::vector<RoomCosts>> MeasureUnderWine(const CpuMeter& meter, int documents) {
  std::string sizes;
  for (const int size : kRoomSizes)
    sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
  const StandInProcess standIn("--rooms " + sizes + " --documents " + std::to_string(documents));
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
      desktop, events,
      [&](std::size_t index) {
        if (client::RoomCount(desktop) == kRoomSizes[index])
          return true;
        return standIn.Post(kShowRoom, index) &&
               events.SpinUntil([&] { return client::RoomCount(desktop) == kRoomSizes[index]; },
                                events.SteadyNow() + bench_bounds::kStandInReady);
      },
      kBudget,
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
  ReportRoomGrowth("wine64", "CPU µs",
                   [&](int documents) { return win32::MeasureUnderWine(meter, documents); });
  return 0;
}
