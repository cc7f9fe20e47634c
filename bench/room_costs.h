#pragma once
// What reading the room and ignoring one member cost per list entry, on whatever desktop runs
// them: the simulated one natively, the real one under Wine.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::bench {

struct RoomCosts {
  // Medians over the runs, divided by the entry count, in the measure's own units.
  double addRoomPerEntryUs = 0;  // AddRoomToList
  double ignorePerEntryUs = 0;   // IgnoreByName of the last entry
  // The same in wall time, where the measure is another.
  double addRoomWallPerEntryUs = 0;
  double ignoreWallPerEntryUs = 0;
  int runs = 0;         // runs of each behind the medians
  bool sound = true;    // every run read every name and every ignore ended as wanted
  std::string problem;  // what went wrong first, when not sound
};

// A reading of what the costs are counted in, in seconds: wall time by default; processor time
// where other programs share the machine.
using CostReading = std::function<double()>;

// One room's runs, measured one at a time, so that runs on rooms of several sizes can take
// turns and see the same machine.
class RoomRuns {
 public:
  // `lastMember` is the list's last entry: the ignore looks it up past every other one.
  RoomRuns(int entries, std::string lastMember, CostReading cost = {});

  // One AddRoomToList. The room must be the client's chat room now.
  void ReadOnce(Desktop& desktop);
  // One IgnoreByName, flipping the member's box, and a wait for its member window to go.
  void IgnoreOnce(Desktop& desktop, EventLoop& events);
  // Both, unmeasured: the client may still be busy with the room it just made.
  void WarmUp(Desktop& desktop, EventLoop& events);

  int Runs() const;
  RoomCosts Costs() const;

 private:
  struct Sample {
    double cost = 0;  // microseconds
    double wall = 0;
  };
  template <typename Run>
  Sample Measure(Run run) const;
  static double MedianOf(const std::vector<Sample>& samples, double Sample::*field);
  void Fail(std::string problem);

  int entries_;
  std::string lastMember_;
  CostReading cost_;
  bool ignore_ = true;
  std::vector<Sample> reads_;
  std::vector<Sample> ignores_;
  bool sound_ = true;
  std::string problem_;
};

// The rooms of every size for one count of document windows, in the sizes' order; nullopt when
// they could not be set up.
inline constexpr int kRoomSizes[] = {23, 100, 1000};
inline constexpr int kDocumentCounts[] = {1, 10, 50};
using MeasureRooms = std::function<std::optional<std::vector<RoomCosts>>(int documents)>;

// Runs on the rooms of every size in turns (`show` makes room i the client's chat room and says
// whether it is), round after round: at least five rounds and until `budget` (wall time) is
// spent, at most 30. Unmeasured, `betweenRuns` (may be empty) runs after each run. nullopt when
// a room could not be shown.
std::optional<std::vector<RoomCosts>> MeasureInTurns(Desktop& desktop, EventLoop& events,
                                                     const std::function<bool(std::size_t)>& show,
                                                     std::chrono::milliseconds budget,
                                                     const CostReading& cost,
                                                     const std::function<void()>& betweenRuns);

// Measures the rooms for every count of document windows through `measure` and prints the
// figures rows, one per operation and window count: "<operation> <unit>/entry, N doc windows
// (<where>)", with the growth from the smallest to the largest room and the cost of one more
// entry.
void ReportRoomGrowth(std::string_view where, std::string_view unit, const MeasureRooms& measure);

}  // namespace stormcrest::bench
