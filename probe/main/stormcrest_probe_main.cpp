// stormcrest-probe.exe: looks at the running client the way the program does and writes a
// snapshot with its report. Asks the client only questions; changes nothing in it.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "platform/win32/console.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "probe/probe.h"
#include "probe/watch.h"

namespace {

// Printed for --help, -h or /? to standard output, after which the program exits with 0 without
// probing.
constexpr std::string_view kUsage =
    "usage: stormcrest-probe [--mask] [--out FILE] [--watch [SECONDS]]\n"
    "\n"
    "Run it beside the signed-on client with a chat room open. It prints a short report of what\n"
    "Stormcrest² finds in the client and writes a snapshot (the report at its top) to FILE,\n"
    "by default stormcrest-snapshot.txt, or stormcrest-snapshot-masked.txt with --mask.\n"
    "--mask replaces every screen name and chat text with a placeholder of the same length, so\n"
    "that the snapshot can be shared without sharing the room.\n"
    "--watch then watches the chat room for SECONDS (60; at most 3600) while you chat as usual:\n"
    "say a few lines, let others talk. It only reads the client, and reports how its boxes\n"
    "change, the events it raises, how long your lines take, and whether Stormcrest² would have\n"
    "heard each line once; the snapshot then holds a profile the practice room can play.\n";

// Double-clicked, the console window would close with the program before the report is read.
int Closing(int status) {
  if (stormcrest::win32::ConsoleClosesWithUs()) {
    stormcrest::win32::WriteOut("Press Enter to close this window.");
    stormcrest::win32::WaitForEnter();
  }
  return status;
}

}  // namespace

// wmain (linked with -municode): the arguments whole, whatever the code page can hold.
int wmain(int argc, wchar_t** argv) {
  stormcrest::probe::ProbeOptions options;
  std::string out;
  std::optional<std::chrono::seconds> watch;
  std::vector<std::string> arguments;
  // The arguments are turned into UTF-8 once, without argv[0], so every comparison below works on
  // std::string.
  for (int i = 1; i < argc; ++i)
    arguments.push_back(stormcrest::win32::WideToUtf8(argv[i]));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Help is honoured at any position, but the options before it are checked first: "--bogus
    // --help" ends with the unknown-option error and status 2.
    if (arguments[i] == "--help" || arguments[i] == "-h" || arguments[i] == "/?") {
      stormcrest::win32::WriteOut(kUsage);
      return 0;
    }
    if (arguments[i] == "--mask") {
      options.mask = true;
    } else if (arguments[i] == "--watch") {
      // A bare --watch takes the default. The next argument is its SECONDS only when it is all
      // digits, so "--watch --mask" leaves --mask for the next round.
      watch = stormcrest::bounds::kProbeWatchDefault;
      const std::string next = i + 1 < arguments.size() ? arguments[i + 1] : "";
      if (!next.empty() && next.find_first_not_of("0123456789") == std::string::npos) {
        ++i;
        // More than five digits counts as 0, so std::stol cannot overflow and the range check
        // rejects it. "999999" and "0" both end with status 2.
        const long seconds = next.size() > 5 ? 0 : std::stol(next);
        if (seconds < 1 || seconds > stormcrest::bounds::kProbeWatchLongest.count()) {
          stormcrest::win32::WriteError(
              "stormcrest-probe: --watch takes 1 to " +
              std::to_string(stormcrest::bounds::kProbeWatchLongest.count()) + " seconds\n");
          return 2;
        }
        watch = std::chrono::seconds(seconds);
      }
    } else if (arguments[i] == "--out") {
      // Whatever follows --out is taken as the file name, even another option such as "--mask".
      if (i + 1 >= arguments.size()) {
        stormcrest::win32::WriteError("stormcrest-probe: --out needs a FILE; see --help\n");
        return 2;
      }
      out = arguments[++i];
    } else {
      stormcrest::win32::WriteError("stormcrest-probe: unknown option " + arguments[i] +
                                    "; see --help\n");
      return 2;
    }
  }
  // The default name is chosen after the loop, so --mask anywhere on the line picks the masked
  // name.
  if (out.empty())
    out = options.mask ? "stormcrest-snapshot-masked.txt" : "stormcrest-snapshot.txt";

  // The probe's clock: steady time since the clock's epoch, used by the probe for its run limit
  // and for timing each answer.
  options.now = [] {
    return std::chrono::duration_cast<stormcrest::Instant>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
  stormcrest::win32::Win32Desktop desktop;
  stormcrest::probe::ProbeResult result = stormcrest::probe::RunProbe(desktop, options);
  stormcrest::win32::WriteOut(result.report);
  // The watch runs only after the one-off probe. Its report is appended so the file holds both
  // reports, and its profile goes into the snapshot.
  if (watch) {
    stormcrest::win32::WriteOut("\nwatching the chat room for " + std::to_string(watch->count()) +
                                " s: chat as usual, and send a few lines of your own...\n");
    stormcrest::win32::Win32EventLoop events;
    stormcrest::probe::WatchOptions watching;
    watching.length = *watch;
    watching.mask = options.mask;
    const stormcrest::probe::WatchResult watched =
        stormcrest::probe::WatchChatRoom(desktop, events, watching);
    stormcrest::win32::WriteOut(watched.report);
    result.report += watched.report;
    result.snapshot.profile = watched.profile;
  }
  // Both the write failure (1) and success (0) go through Closing so a double-clicked console
  // waits; usage errors return 2 directly, before any probing.
  if (!stormcrest::win32::WriteWholeFile(out, stormcrest::probe::SnapshotFile(result))) {
    stormcrest::win32::WriteError("stormcrest-probe: cannot write " +
                                  stormcrest::win32::FullPath(out) + "\n");
    return Closing(1);
  }
  stormcrest::win32::WriteOut("snapshot written to " + stormcrest::win32::FullPath(out) + "\n");
  return Closing(0);
}
