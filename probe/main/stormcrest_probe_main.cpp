// stormcrest-probe.exe: looks at the running client the way the program does and writes a
// snapshot with its report. Asks the client only questions; changes nothing in it.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "platform/win32/console.h"
#include "platform/win32/win32_desktop.h"
#include "probe/probe.h"

namespace {

constexpr std::string_view kUsage =
    "usage: stormcrest-probe [--mask] [--out FILE]\n"
    "\n"
    "Run it beside the signed-on client with a chat room open. It prints a short report of what\n"
    "Stormcrest² finds in the client and writes a snapshot (the report at its top) to FILE,\n"
    "by default stormcrest-snapshot.txt, or stormcrest-snapshot-masked.txt with --mask.\n"
    "--mask replaces every screen name and chat text with a placeholder of the same length, so\n"
    "that the snapshot can be shared without sharing the room.\n";

}  // namespace

// wmain (linked with -municode): the arguments whole, whatever the code page can hold.
int wmain(int argc, wchar_t** argv) {
  stormcrest::win32::UseUtf8Console();
  stormcrest::probe::ProbeOptions options;
  std::string out;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(stormcrest::win32::WideToUtf8(argv[i]));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h" || arguments[i] == "/?") {
      std::cout << kUsage;
      return 0;
    }
    if (arguments[i] == "--mask") {
      options.mask = true;
    } else if (arguments[i] == "--out") {
      if (i + 1 >= arguments.size()) {
        std::cerr << "stormcrest-probe: --out needs a FILE; see --help\n";
        return 2;
      }
      out = arguments[++i];
    } else {
      std::cerr << "stormcrest-probe: unknown option " << arguments[i] << "; see --help\n";
      return 2;
    }
  }
  if (out.empty())
    out = options.mask ? "stormcrest-snapshot-masked.txt" : "stormcrest-snapshot.txt";

  options.now = [] {
    return std::chrono::duration_cast<stormcrest::Instant>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
  stormcrest::win32::Win32Desktop desktop;
  const stormcrest::probe::ProbeResult result = stormcrest::probe::RunProbe(desktop, options);
  std::cout << result.report;
  if (!stormcrest::win32::WriteWholeFile(out, stormcrest::probe::SnapshotFile(result))) {
    std::cerr << "stormcrest-probe: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "snapshot written to " << out << "\n";
  return 0;
}
