// CPU while waiting: Pause(5) on the Win32 event loop beside the busy form of the same wait (a
// loop that processes events without ever sleeping), in turns within one run, so that both see
// the same machine.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "bench/win32/cpu_meter.h"
#include "forms/pause.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

// Each wait lasts kSeconds, and kRounds rounds alternate the two forms; the medians are reported.
constexpr int kSeconds = 5;
constexpr int kRounds = 3;

// The wait the program must not have: events handled in a loop that never sleeps.
void BusyPause(EventLoop& events, int seconds) {
  // Measured on the loop's steady clock, so the busy form runs for the same span as Pause.
  const Instant deadline = events.SteadyNow() + std::chrono::seconds{seconds};
  while (events.SteadyNow() < deadline)
    events.ProcessPendingEvents();
}

std::string Percent(double value) {
  // Precision follows size: 0.05 prints "0.050 %", 3.2 prints "3.20 %", and 45 prints "45 %".
  return Format(value < 0.1 ? "%.3f %%" : value < 10 ? "%.2f %%" : "%.0f %%", value);
}

int Run(int argc, char** argv) {
  const CpuMeter meter = CpuMeter::FromArguments(argc, argv);
  stormcrest::win32::Win32EventLoop events;
  std::vector<double> oursProcess;
  std::vector<double> oursServer;
  std::vector<double> busyProcess;
  std::vector<double> busyServer;
  for (int round = 1; round <= kRounds; ++round) {
    // Three readings per round: Pause is measured from start to paused, and the busy form from
    // paused to busy, right after it.
    const CpuReading start = meter.Read();
    app::Pause(events, kSeconds);
    const CpuReading paused = meter.Read();
    BusyPause(events, kSeconds);
    const CpuReading busy = meter.Read();
    const CpuShare ours = CpuMeter::Between(start, paused);
    const CpuShare spun = CpuMeter::Between(paused, busy);
    std::printf(
        "wait round %d: Pause(%d) %.2f s wall, %s of a core (server %s); busy form %.2f s "
        "wall, %s (server %s)\n",
        round, kSeconds, ours.wallSeconds, Percent(ours.processPercent).c_str(),
        ours.serverPercent ? Percent(*ours.serverPercent).c_str() : "-", spun.wallSeconds,
        Percent(spun.processPercent).c_str(),
        spun.serverPercent ? Percent(*spun.serverPercent).c_str() : "-");
    oursProcess.push_back(ours.processPercent);
    busyProcess.push_back(spun.processPercent);
    // Server shares are kept only when both forms have one, so both lists cover the same rounds.
    if (ours.serverPercent && spun.serverPercent) {
      oursServer.push_back(*ours.serverPercent);
      busyServer.push_back(*spun.serverPercent);
    }
  }
  const double ours = Median(oursProcess);
  const double busy = Median(busyProcess);
  std::string measured = Percent(ours);
  std::string ratio = "busy form " + Percent(busy);
  if (!oursServer.empty()) {
    measured += " + wineserver " + Percent(Median(oursServer));
    ratio += " + wineserver " + Percent(Median(busyServer));
  }
  // For example, ours 0.5 and busy 100 give "1:200". When ours is 0, "0" is printed instead of
  // dividing.
  ratio += "; ours/busy " + (ours > 0 ? Format("1:%.0f", busy / ours) : std::string("0"));
  if (!oursServer.empty()) {
    // The totals add each form's process and server medians.
    const double oursTotal = ours + Median(oursServer);
    const double busyTotal = busy + Median(busyServer);
    ratio += Format(" (with wineserver 1:%.0f)", busyTotal / oursTotal);
  }
  PrintRow("CPU during Pause(5), Win32 under wine64 (median of " + std::to_string(kRounds) + ")",
           "≤ 1 % of a core", measured, ratio);
  return 0;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
