// Reading the room and ignoring a member on real windows under Wine, against the stand-in client
// in a process of its own (one per room): the time per entry for rooms of 23, 100 and 1000
// entries with 1, 10 and 50 document windows.
#include <chrono>
#include <optional>
#include <string>

#include "bench/bench_bounds.h"
#include "bench/room_costs.h"
#include "bench/room_scene.h"
#include "bench/win32/stand_in.h"
#include "client/room.h"
#include "client/windows.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

std::optional<RoomCosts> MeasureUnderWine(int entries, int documents) {
  const StandInProcess standIn("--entries " + std::to_string(entries) + " --documents " +
                               std::to_string(documents));
  if (!standIn.Started())
    return std::nullopt;
  stormcrest::win32::Win32Desktop desktop;
  stormcrest::win32::Win32EventLoop events;
  const bool ready = events.SpinUntil(
      [&] {
        return client::UserScreenName(desktop) == kUserName &&
               client::RoomCount(desktop) == entries;
      },
      events.SteadyNow() + bench_bounds::kStandInReady);
  if (!ready)
    return std::nullopt;
  return MeasureRoomCosts(desktop, events, entries, MemberName(entries - 2), 1s, nullptr);
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main() {
  stormcrest::bench::ReportRoomGrowth("wine64", stormcrest::bench::win32::MeasureUnderWine);
  return 0;
}
