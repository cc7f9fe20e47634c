#include "bench/room_costs.h"

#include <string>
#include <vector>

#include "bench/stats.h"
#include "client/ignore.h"
#include "client/room.h"
#include "platform/bounds.h"

namespace stormcrest::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

template <typename Run>
std::vector<double> Repeat(std::chrono::milliseconds budget, Run run) {
  constexpr int kLeastRuns = 3;
  constexpr int kMostRuns = 30;
  std::vector<double> samples;
  const Clock::time_point start = Clock::now();
  while (samples.size() < kMostRuns &&
         (samples.size() < kLeastRuns || Clock::now() - start < budget)) {
    samples.push_back(run());
  }
  return samples;
}

}  // namespace

RoomCosts MeasureRoomCosts(Desktop& desktop, EventLoop& events, int entries,
                           std::string_view lastMember, std::chrono::milliseconds budget,
                           const std::function<void()>& betweenRuns) {
  RoomCosts costs;
  const std::vector<double> reads = Repeat(budget, [&] {
    int names = 0;
    const Clock::time_point start = Clock::now();
    client::AddRoomToList(
        desktop, [&names](const std::string&) { ++names; }, 0);
    const double elapsed = MicrosecondsSince(start);
    // The user's own entry is left out.
    costs.sound = costs.sound && names == entries - 1;
    if (betweenRuns)
      betweenRuns();
    return elapsed;
  });

  // Each run flips the member's box, so every run clicks and waits for the client.
  bool ignore = true;
  const std::vector<double> ignores = Repeat(budget, [&] {
    const Clock::time_point start = Clock::now();
    const client::IgnoreResult result = client::IgnoreByName(
        desktop, events, lastMember,
        ignore ? client::IgnoreWanted::kIgnored : client::IgnoreWanted::kNotIgnored);
    const double elapsed = MicrosecondsSince(start);
    costs.sound = costs.sound && result == client::IgnoreResult::kDone;
    ignore = !ignore;
    // The member window's close is posted on the way out; the next run must not find it still
    // there (the program's commands pause a second between members, so it never does).
    events.SpinUntil([&] { return client::FindMemberWindow(desktop) == 0; },
                     events.SteadyNow() + bounds::kMemberWindowOpen);
    if (betweenRuns)
      betweenRuns();
    return elapsed;
  });

  costs.addRoomPerEntryUs = Median(reads) / entries;
  costs.ignorePerEntryUs = Median(ignores) / entries;
  costs.runs = static_cast<int>(std::min(reads.size(), ignores.size()));
  return costs;
}

}  // namespace stormcrest::bench
