#include "bench/room_costs.h"

#include <cstdio>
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
  constexpr int kLeastRuns = 5;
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
  // One untimed round of each first: the client may still be busy with the room it just made.
  client::AddRoomToList(
      desktop, [](const std::string&) {}, 0);
  client::IgnoreByName(desktop, events, lastMember, client::IgnoreWanted::kNotIgnored);
  events.SpinUntil([&] { return client::FindMemberWindow(desktop) == 0; },
                   events.SteadyNow() + bounds::kMemberWindowOpen);
  if (betweenRuns)
    betweenRuns();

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

void ReportRoomGrowth(std::string_view where, const MeasureRoom& measure) {
  constexpr int kEntries[] = {23, 100, 1000};
  constexpr int kDocuments[] = {1, 10, 50};
  for (const int documents : kDocuments) {
    std::string reads;
    std::string ignores;
    std::vector<RoomCosts> measured;
    bool sound = true;
    for (const int entries : kEntries) {
      const std::optional<RoomCosts> costs = measure(entries, documents);
      if (!costs) {
        std::printf("%.*s room: %4d entries, %2d documents: could not be set up\n",
                    static_cast<int>(where.size()), where.data(), entries, documents);
        sound = false;
        continue;
      }
      std::printf(
          "%.*s room: %4d entries, %2d documents: AddRoomToList %.2f us/entry, "
          "IgnoreByName %.2f us/entry (%d runs)%s\n",
          static_cast<int>(where.size()), where.data(), entries, documents,
          costs->addRoomPerEntryUs, costs->ignorePerEntryUs, costs->runs,
          costs->sound ? "" : " FAILED: a name or an ignore went wrong");
      std::fflush(stdout);
      sound = sound && costs->sound;
      const std::string separator = reads.empty() ? "" : " · ";
      reads +=
          separator + std::to_string(entries) + ": " + Format("%.2f", costs->addRoomPerEntryUs);
      ignores +=
          separator + std::to_string(entries) + ": " + Format("%.2f", costs->ignorePerEntryUs);
      measured.push_back(*costs);
    }
    const std::string failed = sound ? "" : " (FAILED)";
    const std::string name =
        ", " + std::to_string(documents) + " doc windows (" + std::string(where) + ")";
    std::string readRatio;
    std::string ignoreRatio;
    if (measured.size() == std::size(kEntries)) {
      // The cost of one more entry, from the whole runs of the two larger rooms: a fixed cost
      // (the ignore's member window and clicks) falls out of it.
      const auto marginal = [&](double RoomCosts::*perEntry) {
        const double larger = measured[2].*perEntry * kEntries[2];
        const double smaller = measured[1].*perEntry * kEntries[1];
        return (larger - smaller) / (kEntries[2] - kEntries[1]);
      };
      readRatio =
          Format("1000/23: %.2fx", measured[2].addRoomPerEntryUs / measured[0].addRoomPerEntryUs) +
          Format("; one more entry: %.2f µs", marginal(&RoomCosts::addRoomPerEntryUs));
      ignoreRatio =
          Format("1000/23: %.2fx", measured[2].ignorePerEntryUs / measured[0].ignorePerEntryUs) +
          Format("; one more entry: %.2f µs", marginal(&RoomCosts::ignorePerEntryUs));
    }
    PrintRow("AddRoomToList µs/entry" + name, "flat in entries", reads + failed, readRatio);
    PrintRow("IgnoreByName µs/entry" + name, "flat in entries", ignores + failed, ignoreRatio);
  }
}

}  // namespace stormcrest::bench
