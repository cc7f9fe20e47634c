#include "bench/room_costs.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "bench/room_scene.h"
#include "bench/stats.h"
#include "client/ignore.h"
#include "client/room.h"
#include "platform/bounds.h"

namespace stormcrest::bench {
namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Describe(client::IgnoreResult result) {
  switch (result) {
    case client::IgnoreResult::kDone:
      return "done";
    case client::IgnoreResult::kAlreadySo:
      return "already so";
    case client::IgnoreResult::kNotInRoom:
      return "not in room";
    case client::IgnoreResult::kMemberWindowNeverCame:
      return "member window never came";
    case client::IgnoreResult::kBoxNeverChanged:
      return "box never changed";
  }
  return "?";
}

}  // namespace

RoomRuns::RoomRuns(int entries, std::string lastMember, CostReading cost)
    : entries_(entries),
      lastMember_(std::move(lastMember)),
      cost_(cost ? std::move(cost) : CostReading(&WallSeconds)) {}

template <typename Run>
RoomRuns::Sample RoomRuns::Measure(Run run) const {
  const double costBefore = cost_();
  const double wallBefore = WallSeconds();
  run();
  return {(cost_() - costBefore) * 1e6, (WallSeconds() - wallBefore) * 1e6};
}

void RoomRuns::Fail(std::string problem) {
  if (sound_)
    problem_ = std::move(problem);
  sound_ = false;
}

void RoomRuns::ReadOnce(Desktop& desktop) {
  int names = 0;
  reads_.push_back(Measure([&] {
    client::AddRoomToList(
        desktop, [&names](const std::string&) { ++names; }, 0);
  }));
  // The user's own entry is left out.
  if (names != entries_ - 1) {
    Fail("AddRoomToList read " + std::to_string(names) + " names of " +
         std::to_string(entries_ - 1));
  }
}

void RoomRuns::IgnoreOnce(Desktop& desktop, EventLoop& events, bool& ignored) {
  client::IgnoreResult result = client::IgnoreResult::kDone;
  const auto wanted = ignored ? client::IgnoreWanted::kNotIgnored : client::IgnoreWanted::kIgnored;
  ignores_.push_back(
      Measure([&] { result = client::IgnoreByName(desktop, events, lastMember_, wanted); }));
  if (result != client::IgnoreResult::kDone)
    Fail("IgnoreByName ended " + Describe(result));
  ignored = !ignored;
  // The member window's close is posted on the way out; the next run must not find it still
  // there (the program's commands pause a second between members, so it never does).
  events.SpinUntil([&] { return client::FindMemberWindow(desktop) == 0; },
                   events.SteadyNow() + bounds::kMemberWindowOpen);
}

void RoomRuns::WarmUp(Desktop& desktop, EventLoop& events) {
  client::AddRoomToList(
      desktop, [](const std::string&) {}, 0);
  client::IgnoreByName(desktop, events, lastMember_, client::IgnoreWanted::kNotIgnored);
  events.SpinUntil([&] { return client::FindMemberWindow(desktop) == 0; },
                   events.SteadyNow() + bounds::kMemberWindowOpen);
}

Spread SpreadOf(const std::vector<double>& samples) {
  if (samples.empty())
    return {};
  return {Median(samples), *std::min_element(samples.begin(), samples.end()),
          Quantile(samples, 0.1), Quantile(samples, 0.9),
          *std::max_element(samples.begin(), samples.end())};
}

std::vector<double> RoomRuns::PerEntry(const std::vector<Sample>& samples,
                                       double Sample::*field) const {
  std::vector<double> values;
  for (const Sample& sample : samples)
    values.push_back(sample.*field / entries_);
  return values;
}

RoomCosts RoomRuns::Costs() const {
  RoomCosts costs;
  costs.addRoomPerEntry = PerEntry(reads_, &Sample::cost);
  costs.ignorePerEntry = PerEntry(ignores_, &Sample::cost);
  costs.addRoomWallPerEntry = PerEntry(reads_, &Sample::wall);
  costs.ignoreWallPerEntry = PerEntry(ignores_, &Sample::wall);
  costs.runs = static_cast<int>(std::min(reads_.size(), ignores_.size()));
  costs.sound = sound_;
  costs.problem = problem_;
  return costs;
}

std::vector<RoomCase> AllRoomCases() {
  std::vector<RoomCase> cases;
  for (const int documents : kDocumentCounts) {
    for (const int size : kRoomSizes)
      cases.push_back({size, documents});
  }
  return cases;
}

std::optional<std::vector<RoomCosts>> MeasureInTurns(Desktop& desktop, EventLoop& events,
                                                     const std::vector<RoomCase>& cases,
                                                     const std::function<bool(std::size_t)>& show,
                                                     Rounds rounds, const CostReading& cost,
                                                     const std::function<void()>& betweenRuns) {
  std::vector<RoomRuns> runs;
  for (const RoomCase& room : cases)
    runs.emplace_back(room.entries, MemberName(room.entries - 2), cost);
  // Whether each room's last member is ignored now, by the room's size: its cases share it.
  std::map<int, bool> ignored;
  const auto after = [&] {
    if (betweenRuns)
      betweenRuns();
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!show(i))
      return std::nullopt;
    runs[i].WarmUp(desktop, events);
    after();
  }
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0;
       round < rounds.most &&
       (round < rounds.least || std::chrono::steady_clock::now() - start < rounds.budget);
       ++round) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!show(i))
        return std::nullopt;
      runs[i].ReadOnce(desktop);
      after();
      runs[i].IgnoreOnce(desktop, events, ignored[cases[i].entries]);
      after();
    }
  }
  std::vector<RoomCosts> costs;
  for (const RoomRuns& room : runs)
    costs.push_back(room.Costs());
  return costs;
}

namespace {

std::string DescribeSpread(const Spread& spread) {
  return Format("%.2f", spread.median) + Format(" (min %.2f", spread.min) +
         Format(", p10-p90 %.2f", spread.p10) + Format("-%.2f", spread.p90) +
         Format(", max %.2f)", spread.max);
}

// The rounds' own ratios of one case's per-entry cost to another's, round by round.
std::vector<double> RatiosByRound(const std::vector<double>& numerator,
                                  const std::vector<double>& denominator) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(numerator.size(), denominator.size()); ++i) {
    if (denominator[i] > 0)
      ratios.push_back(numerator[i] / denominator[i]);
  }
  return ratios;
}

}  // namespace

void ReportRoomGrowth(std::string_view where, std::string_view unit, const MeasureRooms& measure) {
  constexpr std::size_t kSizes = std::size(kRoomSizes);
  const std::string whereText(where);
  const std::string unitText(unit);
  const std::vector<RoomCase> cases = AllRoomCases();
  const std::optional<std::vector<RoomCosts>> measured = measure(cases);
  for (std::size_t d = 0; d < std::size(kDocumentCounts); ++d) {
    const int documents = kDocumentCounts[d];
    const std::string name = ", " + std::to_string(documents) + " doc windows (" + whereText + ")";
    const std::string perEntry = " " + unitText + "/entry";
    if (!measured || measured->size() != cases.size()) {
      std::printf("%s rooms with %d documents could not be set up\n", whereText.c_str(), documents);
      PrintRow("AddRoomToList" + perEntry + name, "flat in entries", "not measured");
      PrintRow("IgnoreByName" + perEntry + name, "flat in entries", "not measured");
      continue;
    }
    const auto of = [&](std::size_t size) -> const RoomCosts& {
      return (*measured)[d * kSizes + size];
    };
    std::string reads;
    std::string ignores;
    bool sound = true;
    for (std::size_t i = 0; i < kSizes; ++i) {
      const RoomCosts& costs = of(i);
      std::printf("%s room: %4d entries, %2d documents, %d runs, per entry in %s:%s\n",
                  whereText.c_str(), kRoomSizes[i], documents, costs.runs, unitText.c_str(),
                  costs.sound ? "" : (" FAILED: " + costs.problem).c_str());
      std::printf("  AddRoomToList %s; wall µs %s\n",
                  DescribeSpread(SpreadOf(costs.addRoomPerEntry)).c_str(),
                  DescribeSpread(SpreadOf(costs.addRoomWallPerEntry)).c_str());
      std::printf("  IgnoreByName  %s; wall µs %s\n",
                  DescribeSpread(SpreadOf(costs.ignorePerEntry)).c_str(),
                  DescribeSpread(SpreadOf(costs.ignoreWallPerEntry)).c_str());
      sound = sound && costs.sound;
      const std::string separator = i == 0 ? "" : " · ";
      reads += separator + std::to_string(kRoomSizes[i]) + ": " +
               Format("%.2f", SpreadOf(costs.addRoomPerEntry).median);
      ignores += separator + std::to_string(kRoomSizes[i]) + ": " +
                 Format("%.2f", SpreadOf(costs.ignorePerEntry).median);
    }
    // The growth from the smallest room to the largest, as the rounds measured it side by side,
    // and the cost of one more entry from the whole runs of the two larger rooms (a fixed cost,
    // the ignore's member window and clicks, falls out of it).
    const auto growth = [&](std::vector<double> RoomCosts::*field, const char* operation) {
      const RoomCosts& smallest = of(0);
      const RoomCosts& larger = of(kSizes - 2);
      const RoomCosts& largest = of(kSizes - 1);
      const Spread ratio = SpreadOf(RatiosByRound(largest.*field, smallest.*field));
      const double oneMore = (SpreadOf(largest.*field).median * kRoomSizes[kSizes - 1] -
                              SpreadOf(larger.*field).median * kRoomSizes[kSizes - 2]) /
                             (kRoomSizes[kSizes - 1] - kRoomSizes[kSizes - 2]);
      std::printf("  %s %d/%d entries, round by round: %s\n", operation, kRoomSizes[kSizes - 1],
                  kRoomSizes[0], DescribeSpread(ratio).c_str());
      return std::to_string(kRoomSizes[kSizes - 1]) + "/" + std::to_string(kRoomSizes[0]) + ": " +
             Format("%.2fx", ratio.median) + Format(" (p10-p90 %.2f", ratio.p10) +
             Format("-%.2fx)", ratio.p90) + Format("; one more entry: %.2f ", oneMore) + unitText;
    };
    const std::string addGrowth = growth(&RoomCosts::addRoomPerEntry, "AddRoomToList");
    const std::string ignoreGrowth = growth(&RoomCosts::ignorePerEntry, "IgnoreByName ");
    std::fflush(stdout);
    const std::string failed = sound ? "" : " (FAILED)";
    PrintRow("AddRoomToList" + perEntry + name, "flat in entries", reads + failed, addGrowth);
    PrintRow("IgnoreByName" + perEntry + name, "flat in entries", ignores + failed, ignoreGrowth);
  }
}

}  // namespace stormcrest::bench
