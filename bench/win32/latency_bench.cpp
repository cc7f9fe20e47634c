// Seeing the client change: from the moment the stand-in client (a process of its own) opens a
// member window, opens an IM window or says a line, to the moment the program's wait or its chat
// scanner sees it. Then what one chat scanner costs while the room is quiet.
//   bench_latency.exe [--trials N] [--unix-pid N] [--wineserver-pid N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_bounds.h"
#include "bench/stats.h"
#include "bench/win32/cpu_meter.h"
#include "bench/win32/stand_in.h"
#include "client/chat_scanner.h"
#include "client/ignore.h"
#include "client/room.h"
#include "client/windows.h"
#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

constexpr int kRoomEntries = 23;
constexpr std::chrono::seconds kQuietSeconds{5};

// Peers that wait for a window by polling, and how often they look. A change at a random moment
// waits half an interval for them at the median.
struct Peer {
  const char* name;
  double pollMs;
};
constexpr Peer kPeers[] = {{"pywinauto", 90}, {"Eggplant", 100}, {"AutoIt", 250}};

// The first IM window in Z order, complete (message field and send icon), as the IM flow looks
// for it after the keyword.
WindowHandle FindCompleteImWindow(Desktop& desktop) {
  const WindowHandle window = desktop.FindWindowEx(
      client::FindMdiClient(desktop), 0, client::window_class::kChild, client::kImWindowCaption);
  if (window == 0 || client::FindChild(desktop, window, client::window_class::kRichText) == 0) {
    return 0;
  }
  WindowHandle icon = 0;
  for (int position = 1; position <= 9; ++position) {
    icon = client::FindChild(desktop, window, client::window_class::kIcon, icon);
    if (icon == 0)
      return 0;
  }
  return window;
}

struct Trials {
  std::vector<double> latenciesMs;  // from the stand-in's start of the change
  std::vector<double> actingMs;     // the stand-in's own time to make the change
  std::vector<double> afterDoneMs;  // from the stand-in's end of the change (< 0: seen before)
  int missed = 0;                   // not seen within the bound

  void Add(const SharedStimulus& stimulus, std::int64_t seen) {
    latenciesMs.push_back(CounterMilliseconds(seen - stimulus.Counter()));
    const std::int64_t done = stimulus.DoneCounter();
    if (done != 0) {
      actingMs.push_back(CounterMilliseconds(done - stimulus.Counter()));
      afterDoneMs.push_back(CounterMilliseconds(seen - done));
    }
  }
};

class LatencyBench {
 public:
  LatencyBench(SharedStimulus& stimulus, StandInProcess& standIn)
      : stimulus_(stimulus), standIn_(standIn), scanner_(desktop_, events_) {}

  bool WaitForRoom() {
    return events_.SpinUntil(
        [&] {
          return client::UserScreenName(desktop_) == "Bob22" &&
                 client::RoomCount(desktop_) == kRoomEntries;
        },
        events_.SteadyNow() + bench_bounds::kStandInReady);
  }

  // A window the stand-in opens, seen by a wait with the program's goal, then closed.
  Trials WindowTrials(UINT command, int count, const std::function<WindowHandle()>& find,
                      std::chrono::milliseconds bound) {
    Trials trials;
    for (int trial = 0; trial < count; ++trial) {
      const auto number = NextTrial();
      if (!standIn_.Post(command, number))
        break;
      WindowHandle window = 0;
      events_.SpinUntil(
          [&] {
            window = find();
            return window != 0;
          },
          events_.SteadyNow() + bound);
      const std::int64_t seen = CounterNow();
      if (window == 0 || stimulus_.Trial() != number) {
        std::printf("trial %llu missed: %s\n", static_cast<unsigned long long>(number),
                    window == 0 ? "never seen" : "seen before the stand-in began it");
        ++trials.missed;
        continue;
      }
      // Gone means this handle names no window any more: a walk of the client's windows may
      // miss one that is being brought to the top while it walks.
      desktop_.PostMessage(window, wm::kClose, 0, 0);
      events_.SpinUntil([&] { return desktop_.GetWindowThreadProcessId(window, nullptr) == 0; },
                        events_.SteadyNow() + bench_bounds::kWindowGone);
      trials.Add(stimulus_, seen);  // by now the stand-in has long finished its change
    }
    return trials;
  }

  // A line the stand-in says, reported by the chat scanner.
  Trials ChatTrials(int count) {
    Trials trials;
    std::string expected;
    std::int64_t seen = 0;
    scanner_.ChatLine = [&](const std::string& speaker, const std::string& text) {
      if (speaker == kStimulusMember && text == expected && seen == 0)
        seen = CounterNow();
    };
    for (int trial = 0; trial < count; ++trial) {
      const auto number = NextTrial();
      expected = TrialLine(number);
      seen = 0;
      if (!standIn_.Post(kSayLine, number))
        break;
      events_.SpinUntil([&] { return seen != 0; },
                        events_.SteadyNow() + bench_bounds::kChatLineSeen);
      if (seen == 0 || stimulus_.Trial() != number) {
        ++trials.missed;
        continue;
      }
      trials.Add(stimulus_, seen);
    }
    scanner_.ChatLine = nullptr;
    return trials;
  }

  void StartScanner() { scanner_.ScanOn(); }

  // Where a scan's time goes: the processor time of its two parts, each repeated.
  void ScanBreakdown(const CpuMeter& meter) {
    constexpr int kRepeats = 200;
    const WindowHandle conversation = client::FindChild(desktop_, client::FindChatRoom(desktop_),
                                                        client::window_class::kRichText);
    const std::size_t length = desktop_.SendGetText(conversation).size();
    const CpuReading start = meter.Read();
    for (int i = 0; i < kRepeats; ++i)
      client::FindChatRoom(desktop_);
    const CpuReading found = meter.Read();
    for (int i = 0; i < kRepeats; ++i)
      desktop_.SendGetText(conversation);
    const CpuReading read = meter.Read();
    const auto perCall = [&](const CpuReading& before, const CpuReading& after) {
      std::string text =
          Format("%.0f µs", (after.processSeconds - before.processSeconds) * 1e6 / kRepeats);
      if (before.serverSeconds && after.serverSeconds) {
        text += Format(" + wineserver %.0f µs",
                       (*after.serverSeconds - *before.serverSeconds) * 1e6 / kRepeats);
      }
      return text;
    };
    std::printf(
        "one scan's parts, processor time per call: FindChatRoom %s; reading the "
        "conversation (%zu bytes) %s\n",
        perCall(start, found).c_str(), length, perCall(found, read).c_str());
  }

  // The program at rest with one chat scanner on a quiet room: its outermost loop.
  CpuShare QuietScannerCost(const CpuMeter& meter) {
    const CpuReading before = meter.Read();
    const std::unique_ptr<Timer> end =
        events_.StartTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kQuietSeconds),
                           [this] { events_.RequestEnd(); });
    events_.Run();  // the loop ends for good here: this comes last
    return CpuMeter::Between(before, meter.Read());
  }

  stormcrest::win32::Win32Desktop& desktop() { return desktop_; }

 private:
  std::uint64_t NextTrial() { return ++lastTrial_; }

  SharedStimulus& stimulus_;
  StandInProcess& standIn_;
  stormcrest::win32::Win32Desktop desktop_;
  stormcrest::win32::Win32EventLoop events_;
  client::ChatScanner scanner_;
  std::uint64_t lastTrial_ = 0;
};

std::string Milliseconds(double value) {
  return Format("%.1f ms", value);
}

// The figure counts from the moment the change was complete in the stand-in (the window with
// all its controls, the line in the conversation): the stand-in's own time to make it is the
// client's, not the program's, and under a loaded Wine it is the larger part. Both are printed.
void Report(const std::string& figure, const std::string& goal, const Trials& trials) {
  const double median = Median(trials.afterDoneMs);
  const double p99 = Quantile(trials.afterDoneMs, 0.99);
  std::printf(
      "%s: %zu trials, %d missed; after the change: min %.1f ms, median %.1f ms, p90 %.1f "
      "ms, p99 %.1f ms, max %.1f ms; from the change's start: median %.1f ms, p99 %.1f "
      "ms; the stand-in's own change: median %.1f ms, p99 %.1f ms\n",
      figure.c_str(), trials.afterDoneMs.size(), trials.missed, Quantile(trials.afterDoneMs, 0),
      median, Quantile(trials.afterDoneMs, 0.9), p99, Quantile(trials.afterDoneMs, 1),
      Median(trials.latenciesMs), Quantile(trials.latenciesMs, 0.99), Median(trials.actingMs),
      Quantile(trials.actingMs, 0.99));
  std::string ratio;
  for (const Peer& peer : kPeers) {
    ratio += std::string(ratio.empty() ? "" : " · ") + peer.name + " " +
             Format("%.0f ms", peer.pollMs) + Format(" 1:%.0f", peer.pollMs / 2 / median);
  }
  std::string measured = "median " + Milliseconds(median) + ", p99 " + Milliseconds(p99) +
                         " (from the stand-in's start of it: median " +
                         Milliseconds(Median(trials.latenciesMs)) + ")";
  if (trials.missed > 0)
    measured += ", " + std::to_string(trials.missed) + " missed";
  PrintRow(figure + ", " + std::to_string(trials.afterDoneMs.size()) + " trials", goal, measured,
           "median vs peers' half poll interval: " + ratio);
}

int Run(int argc, char** argv) {
  int trials = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--trials") == 0)
      trials = std::max(1, std::atoi(argv[i + 1]));
  }
  const CpuMeter meter = CpuMeter::FromArguments(argc, argv);
  const std::string name = "StormcrestBenchStimulus" + std::to_string(GetCurrentProcessId());
  std::optional<SharedStimulus> stimulus = SharedStimulus::Create(name);
  if (!stimulus) {
    std::fprintf(stderr, "bench_latency: no shared memory\n");
    return 1;
  }
  StandInProcess standIn("--rooms " + std::to_string(kRoomEntries) + " --documents 1 --stimulus " +
                         name);
  if (!standIn.Started()) {
    std::fprintf(stderr, "bench_latency: bench_stand_in.exe did not start\n");
    return 1;
  }
  LatencyBench bench(*stimulus, standIn);
  if (!bench.WaitForRoom()) {
    std::fprintf(stderr, "bench_latency: the stand-in's room never showed\n");
    return 1;
  }
  bench.StartScanner();  // on all along, as in the program

  Desktop& desktop = bench.desktop();
  Report("Member window seen (Win32, wine64)", "median ≤ 25 ms, p99 ≤ 60 ms",
         bench.WindowTrials(
             kOpenMemberWindow, trials, [&] { return client::FindMemberWindow(desktop); },
             bounds::kMemberWindowOpen));
  Report("IM window seen (Win32, wine64)", "median ≤ 25 ms, p99 ≤ 60 ms",
         bench.WindowTrials(
             kOpenImWindow, trials, [&] { return FindCompleteImWindow(desktop); },
             bounds::kImWindowOpen));
  Report("Chat line seen by ChatScanner (Win32, wine64)", "median ≤ 60 ms",
         bench.ChatTrials(trials));

  bench.ScanBreakdown(meter);
  const CpuShare quiet = bench.QuietScannerCost(meter);
  std::printf("quiet room, one chat scanner, %.2f s: %.3f %% of a core (server %s)\n",
              quiet.wallSeconds, quiet.processPercent,
              quiet.serverPercent ? Format("%.3f %%", *quiet.serverPercent).c_str() : "-");
  std::string measured = Format("%.2f %%", quiet.processPercent);
  if (quiet.serverPercent)
    measured += Format(" + wineserver %.2f %%", *quiet.serverPercent);
  PrintRow("CPU of one ChatScanner, quiet room (Win32, wine64)", "≤ 0.5 % of a core", measured);
  return 0;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
