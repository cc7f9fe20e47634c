// Throughput of the work that touches no window: the colour fades and the chat command parser.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/stats.h"
#include "client/fade.h"
#include "commands/parsing.h"

namespace {

using stormcrest::client::EncodeFade;
using stormcrest::client::Fade;
namespace commands = stormcrest::commands;

// A line of `length` characters in the mix the program says: mostly ASCII with some of the
// decoration's two-byte characters.
std::string SampleLine(std::size_t length) {
  constexpr std::string_view kPattern = "¯¨˜ Rob is now ( X )ed · idle for 12 minutes ·²°";
  std::string line;
  std::size_t characters = 0;
  while (characters < length) {
    for (std::size_t i = 0; i < kPattern.size() && characters < length;) {
      const auto lead = static_cast<unsigned char>(kPattern[i]);
      const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      line.append(kPattern.substr(i, width));
      i += width;
      ++characters;
    }
  }
  return line;
}

void BM_EncodeFade(benchmark::State& state) {
  const std::string line = SampleLine(static_cast<std::size_t>(state.range(0)));
  std::size_t produced = 0;
  for (auto _ : state) {
    std::string faded = EncodeFade(Fade::kRed, line);
    produced += faded.size();
    benchmark::DoNotOptimize(faded);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));  // characters faded
  state.SetBytesProcessed(static_cast<std::int64_t>(produced));  // bytes of markup made
}
// A short confirmation, a typical announcement, and the longest line a chat box takes.
BENCHMARK(BM_EncodeFade)->Arg(18)->Arg(60)->Arg(500);

// A room's traffic as both scanners see it: other members' lines, the user's plain lines and
// the user's commands for either scanner.
void BM_TakeLine(benchmark::State& state) {
  struct Line {
    std::string_view speaker;
    std::string_view text;
  };
  static constexpr Line kTraffic[] = {
      {"Rob", "hello all, how is everyone tonight?"},
      {"jimbob", ".x Rob"},
      {"Bob22", "brb, getting coffee"},
      {"Bob22", ".x ob"},
      {"Bob22", ".unx jim"},
      {"Bob22", ".imx Rob"},
      {"Bob22", ".imsoff"},
      {"Bob22", ".xyz not a command"},
  };
  std::int64_t taken = 0;
  for (auto _ : state) {
    for (const Line& line : kTraffic) {
      for (const auto scanner : {commands::Scanner::kChat1, commands::Scanner::kChat2}) {
        const auto command = commands::TakeLine(scanner, line.speaker, "Bob22", line.text);
        taken += command.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(command);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTraffic)));
  state.counters["commands"] =
      benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TakeLine);

// The list command's match over a full room of names.
void BM_NameMatches(benchmark::State& state) {
  std::string names[23];
  for (int i = 0; i < 23; ++i)
    names[i] = "Member" + std::to_string(i * 37) + "Bob";
  for (auto _ : state) {
    int matched = 0;
    for (const std::string& name : names)
      matched += commands::NameMatches(name, "ob") ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * 23);
}
BENCHMARK(BM_NameMatches);

// The console report as usual, keeping each run's throughput for the figures table.
class RowCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto items = run.counters.find("items_per_second");
      if (run.error_occurred || items == run.counters.end())
        continue;
      itemsPerSecond_[run.benchmark_name()] = items->second.value;
      nanosecondsPerIteration_[run.benchmark_name()] =
          run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRows() const {
    using stormcrest::bench::Format;
    using stormcrest::bench::PrintRow;
    for (const char* length : {"18", "60", "500"}) {
      const std::string name = std::string("BM_EncodeFade/") + length;
      if (!itemsPerSecond_.contains(name))
        continue;
      PrintRow(std::string("EncodeFade, ") + length + "-char line (native, CPU)", "-",
               Format("%.1f M chars/s", itemsPerSecond_.at(name) / 1e6) +
                   Format(" (%.2f µs/line)", nanosecondsPerIteration_.at(name) / 1e3));
    }
    if (itemsPerSecond_.contains("BM_TakeLine")) {
      PrintRow("TakeLine, both scanners (native, CPU)", "-",
               Format("%.1f M lines/s", itemsPerSecond_.at("BM_TakeLine") / 1e6));
    }
    if (itemsPerSecond_.contains("BM_NameMatches")) {
      PrintRow("NameMatches (native, CPU)", "-",
               Format("%.1f M names/s", itemsPerSecond_.at("BM_NameMatches") / 1e6));
    }
  }

 private:
  std::map<std::string, double> itemsPerSecond_;
  std::map<std::string, double> nanosecondsPerIteration_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RowCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  collector.PrintRows();
  return 0;
}
