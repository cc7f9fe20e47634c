// Snapshots come from users: any file either is refused with a line number or reads into a
// snapshot that writes back as it reads, replays in place of the stand-in and is probed (plain
// and masked) without a fault.
#include <string>
#include <string_view>

#include "practice/snapshot_client.h"
#include "probe/probe.h"
#include "tests/fuzz/fuzz_desktop.h"

using namespace stormcrest;
using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const probe::ParsedSnapshot parsed = probe::ParseSnapshot(source);
  if (parsed.error) {
    Check(parsed.error->line >= 0 && !parsed.error->message.empty());
    return 0;
  }
  const std::string written = probe::WriteSnapshot(parsed.snapshot);
  const probe::ParsedSnapshot again = probe::ParseSnapshot(written);
  Check(!again.error && probe::WriteSnapshot(again.snapshot) == written);

  sim::VirtualClock clock;
  sim::SimDesktop desktop(clock);
  const practice::ReplayedClient replayed =
      practice::ReplaySnapshot(desktop, clock, parsed.snapshot);
  for (const bool mask : {false, true}) {
    probe::ProbeOptions options;
    options.mask = mask;
    options.now = [&clock] { return clock.Now(); };
    const probe::ProbeResult result = probe::RunProbe(desktop, options);
    Check(result.report.find("verdict: ") != std::string::npos);
    const probe::ParsedSnapshot probed = probe::ParseSnapshot(probe::SnapshotFile(result));
    Check(!probed.error);
  }
  return 0;
}
