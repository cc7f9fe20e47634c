#pragma once
// What reading the room and ignoring one member cost per list entry, on whatever desktop runs
// them: the simulated one natively, the real one under Wine.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::bench {

// One case: a room of `entries` list entries shown with `documents` document windows (Welcome
// and the plain ones) between it and the user's name.
struct RoomCase {
  int entries = 0;
  int documents = 0;
};

// Order statistics of per-entry costs over the runs of one case, in the measure's own units.
struct Spread {
  double median = 0;
  double min = 0;
  double p10 = 0;
  double p90 = 0;
  double max = 0;
};
Spread SpreadOf(const std::vector<double>& samples);

struct RoomCosts {
  // Per entry, one value a round, in the rounds' order (so that the cases of one round can be
  // compared with each other).
  std::vector<double> addRoomPerEntry;  // AddRoomToList
  std::vector<double> ignorePerEntry;   // IgnoreByName of the last entry
  // The same in wall time, where the measure is another.
  std::vector<double> addRoomWallPerEntry;
  std::vector<double> ignoreWallPerEntry;
  int runs = 0;         // runs of each
  bool sound = true;    // every run read every name and every ignore ended as wanted
  std::string problem;  // what went wrong first, when not sound
};

// A reading of what the costs are counted in, in seconds: wall time by default; processor time
// where other programs share the machine.
using CostReading = std::function<double()>;

// One case's runs, measured one at a time, so that runs of every case can take turns and see
// the same machine.
class RoomRuns {
 public:
  // `lastMember` is the list's last entry: the ignore looks it up past every other one.
  RoomRuns(int entries, std::string lastMember, CostReading cost = {});

  // One AddRoomToList. The room must be the client's chat room now.
  void ReadOnce(Desktop& desktop);
  // One IgnoreByName, flipping the member's box (`ignored`: whether it is ticked now, shared by
  // the cases of one room), and a wait for its member window to go.
  void IgnoreOnce(Desktop& desktop, EventLoop& events, bool& ignored);
  // Both, unmeasured, leaving the box clear: the client may still be busy with the room it just
  // made.
  void WarmUp(Desktop& desktop, EventLoop& events);

  RoomCosts Costs() const;

 private:
  struct Sample {
    double cost = 0;  // microseconds
    double wall = 0;
  };
  template <typename Run>
  Sample Measure(Run run) const;
  std::vector<double> PerEntry(const std::vector<Sample>& samples, double Sample::*field) const;
  void Fail(std::string problem);

  int entries_;
  std::string lastMember_;
  CostReading cost_;
  std::vector<Sample> reads_;
  std::vector<Sample> ignores_;
  bool sound_ = true;
  std::string problem_;
};

inline constexpr int kRoomSizes[] = {23, 100, 1000};
inline constexpr int kDocumentCounts[] = {1, 10, 50};
// Every size with every count of document windows, sizes varying fastest.
std::vector<RoomCase> AllRoomCases();

// How many rounds, and for how long at least.
struct Rounds {
  int least = 5;
  int most = 30;
  std::chrono::milliseconds budget{1000};  // wall time; rounds go on until it is spent
};

// Runs every case in turns, round after round: in each round every case once, in the cases'
// order (`show` makes case i's room the client's chat room with its document windows and says
// whether it is). Unmeasured, `betweenRuns` (may be empty) runs after each run. nullopt when a
// case could not be shown.
std::optional<std::vector<RoomCosts>> MeasureInTurns(Desktop& desktop, EventLoop& events,
                                                     const std::vector<RoomCase>& cases,
                                                     const std::function<bool(std::size_t)>& show,
                                                     Rounds rounds, const CostReading& cost,
                                                     const std::function<void()>& betweenRuns);

// Measures every case of AllRoomCases() through `measure` (costs in the cases' order, nullopt
// when they could not be set up) and prints, per case, the median per-entry cost with its spread,
// and the figures rows, one per operation and window count: "<operation> <unit>/entry, N doc
// windows (<where>)", with the growth from the smallest to the largest room (the median of the
// rounds' own ratios, with their spread) and the cost of one more entry.
using MeasureRooms =
    std::function<std::optional<std::vector<RoomCosts>>(const std::vector<RoomCase>& cases)>;
void ReportRoomGrowth(std::string_view where, std::string_view unit, const MeasureRooms& measure);

}  // namespace stormcrest::bench
