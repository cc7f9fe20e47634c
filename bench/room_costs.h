#pragma once
// What reading the room and ignoring one member cost per list entry, on whatever desktop runs
// them: the simulated one natively, the real one under Wine.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::bench {

struct RoomCosts {
  double addRoomPerEntryUs = 0;  // AddRoomToList, median run over the entry count
  double ignorePerEntryUs = 0;   // IgnoreByName of the last entry, likewise
  int runs = 0;                  // runs of each behind the medians
  bool sound = true;             // every run read every name and every ignore ended as wanted
};

// Runs each operation at least five times and until `budget` is spent on it (at most 30 runs).
// `lastMember` is the list's last entry: the ignore looks it up past every other one.
// `betweenRuns` (may be empty) runs untimed after every run.
RoomCosts MeasureRoomCosts(Desktop& desktop, EventLoop& events, int entries,
                           std::string_view lastMember, std::chrono::milliseconds budget,
                           const std::function<void()>& betweenRuns);

// Measures every room of 23, 100 and 1000 entries with 1, 10 and 50 document windows through
// `measure` (nullopt: that room could not be set up), and prints the figures rows, one per
// operation and window count, named with `where`.
using MeasureRoom = std::function<std::optional<RoomCosts>(int entries, int documents)>;
void ReportRoomGrowth(std::string_view where, const MeasureRoom& measure);

}  // namespace stormcrest::bench
