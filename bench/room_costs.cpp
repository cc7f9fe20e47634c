#include "bench/room_costs.h"

#include <cstdio>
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

void RoomRuns::IgnoreOnce(Desktop& desktop, EventLoop& events) {
  client::IgnoreResult result = client::IgnoreResult::kDone;
  const auto wanted = ignore_ ? client::IgnoreWanted::kIgnored : client::IgnoreWanted::kNotIgnored;
  ignores_.push_back(
      Measure([&] { result = client::IgnoreByName(desktop, events, lastMember_, wanted); }));
  if (result != client::IgnoreResult::kDone)
    Fail("IgnoreByName ended " + Describe(result));
  ignore_ = !ignore_;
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

int RoomRuns::Runs() const {
  return static_cast<int>(std::min(reads_.size(), ignores_.size()));
}

double RoomRuns::MedianOf(const std::vector<Sample>& samples, double Sample::*field) {
  std::vector<double> values;
  for (const Sample& sample : samples)
    values.push_back(sample.*field);
  return Median(std::move(values));
}

RoomCosts RoomRuns::Costs() const {
  RoomCosts costs;
  costs.addRoomPerEntryUs = MedianOf(reads_, &Sample::cost) / entries_;
  costs.ignorePerEntryUs = MedianOf(ignores_, &Sample::cost) / entries_;
  costs.addRoomWallPerEntryUs = MedianOf(reads_, &Sample::wall) / entries_;
  costs.ignoreWallPerEntryUs = MedianOf(ignores_, &Sample::wall) / entries_;
  costs.runs = Runs();
  costs.sound = sound_;
  costs.problem = problem_;
  return costs;
}

std::optional<std::vector<RoomCosts>> MeasureInTurns(Desktop& desktop, EventLoop& events,
                                                     const std::function<bool(std::size_t)>& show,
                                                     std::chrono::milliseconds budget,
                                                     const CostReading& cost,
                                                     const std::function<void()>& betweenRuns) {
  constexpr int kLeastRounds = 5;
  constexpr int kMostRounds = 30;
  std::vector<RoomRuns> runs;
  for (const int size : kRoomSizes)
    runs.emplace_back(size, MemberName(size - 2), cost);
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
  for (int round = 0; round < kMostRounds &&
                      (round < kLeastRounds || std::chrono::steady_clock::now() - start < budget);
       ++round) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!show(i))
        return std::nullopt;
      runs[i].ReadOnce(desktop);
      after();
      runs[i].IgnoreOnce(desktop, events);
      after();
    }
  }
  std::vector<RoomCosts> costs;
  for (const RoomRuns& room : runs)
    costs.push_back(room.Costs());
  return costs;
}

void ReportRoomGrowth(std::string_view where, std::string_view unit, const MeasureRooms& measure) {
  constexpr std::size_t kSizes = std::size(kRoomSizes);
  const std::string whereText(where);
  const std::string unitText(unit);
  for (const int documents : kDocumentCounts) {
    const std::string name = ", " + std::to_string(documents) + " doc windows (" + whereText + ")";
    const std::string perEntry = " " + unitText + "/entry";
    const std::optional<std::vector<RoomCosts>> measured = measure(documents);
    if (!measured || measured->size() != kSizes) {
      std::printf("%s rooms with %d documents could not be set up\n", whereText.c_str(), documents);
      PrintRow("AddRoomToList" + perEntry + name, "flat in entries", "not measured");
      PrintRow("IgnoreByName" + perEntry + name, "flat in entries", "not measured");
      continue;
    }
    std::string reads;
    std::string ignores;
    bool sound = true;
    for (std::size_t i = 0; i < kSizes; ++i) {
      const RoomCosts& costs = (*measured)[i];
      std::printf(
          "%s room: %4d entries, %2d documents: AddRoomToList %.2f %s/entry (wall %.2f "
          "µs), IgnoreByName %.2f %s/entry (wall %.2f µs); %d runs%s\n",
          whereText.c_str(), kRoomSizes[i], documents, costs.addRoomPerEntryUs, unitText.c_str(),
          costs.addRoomWallPerEntryUs, costs.ignorePerEntryUs, unitText.c_str(),
          costs.ignoreWallPerEntryUs, costs.runs,
          costs.sound ? "" : (" FAILED: " + costs.problem).c_str());
      sound = sound && costs.sound;
      const std::string separator = i == 0 ? "" : " · ";
      reads += separator + std::to_string(kRoomSizes[i]) + ": " +
               Format("%.2f", costs.addRoomPerEntryUs);
      ignores +=
          separator + std::to_string(kRoomSizes[i]) + ": " + Format("%.2f", costs.ignorePerEntryUs);
    }
    std::fflush(stdout);
    // The cost of one more entry, from the whole runs of the two larger rooms: a fixed cost
    // (the ignore's member window and clicks) falls out of it.
    const auto growth = [&](double RoomCosts::*field) {
      const RoomCosts& smallest = measured->front();
      const RoomCosts& larger = (*measured)[kSizes - 2];
      const RoomCosts& largest = measured->back();
      const double oneMore =
          (largest.*field * kRoomSizes[kSizes - 1] - larger.*field * kRoomSizes[kSizes - 2]) /
          (kRoomSizes[kSizes - 1] - kRoomSizes[kSizes - 2]);
      return std::to_string(kRoomSizes[kSizes - 1]) + "/" + std::to_string(kRoomSizes[0]) + ": " +
             Format("%.2fx", largest.*field / smallest.*field) +
             Format("; one more entry: %.2f ", oneMore) + unitText;
    };
    const std::string failed = sound ? "" : " (FAILED)";
    PrintRow("AddRoomToList" + perEntry + name, "flat in entries", reads + failed,
             growth(&RoomCosts::addRoomPerEntryUs));
    PrintRow("IgnoreByName" + perEntry + name, "flat in entries", ignores + failed,
             growth(&RoomCosts::ignorePerEntryUs));
  }
}

}  // namespace stormcrest::bench
