// Footprint: the working set of the program after its start-up under Wine (the greeting box
// answered, the main window up), beside an empty windowed program's, which is Wine's own floor.
// Both are started the same way, in turns, several times; the figures are medians.
//
// What the difference is made of: under Wine the working set is the Unix process's resident
// memory (VmRSS), so /proc/PID/smaps (read through Wine's Z: drive) says which mapping holds it:
// each Windows DLL, each Unix library, fonts, and anonymous memory ("[heap]" is the Unix side's
// malloc, FreeType's faces among it; "[anon]" the Windows heaps, stacks, DIB sections and the
// exe, which Wine copies in rather than maps, its sections not being page-aligned in the file).
// Wine leaves psapi's PrivateUsage and GetGuiResources at 0. On Windows the smaps breakdown is
// left out and the counters mean what they say there.
// With --before, an earlier build of the program is started in the same turns, and what each adds
// over the floor is compared.
//   bench_footprint.exe PATH\TO\stormcrest.exe [--before PATH\TO\earlier\stormcrest.exe]
#include "platform/win32/windows_api.h"

#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_bounds.h"
#include "bench/stats.h"
#include "bench/win32/unix_process.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

// After start-up, a moment for what the program does right after it (its first chat lines).
constexpr auto kSettle = 1s;
// Each program is started this many times, in turns.
constexpr int kRounds = 3;
// Mappings whose share differs by less than this are not listed one by one.
constexpr double kListedKiB = 24;

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;

// A process this benchmark started; stopped when it goes, if it is still running. `marker` is
// its only argument (both programs ignore theirs): it finds the process's Unix twin in /proc.
class Started {
 public:
  Started(const std::string& program, const std::string& marker) {
    std::string commandLine = "\"" + program + "\" " + marker;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started) != 0) {
      CloseHandle(started.hThread);
      process_ = started.hProcess;
      processId_ = started.dwProcessId;
    }
  }
  ~Started() {
    if (process_ == nullptr)
      return;
    TerminateProcess(process_, 0);
    WaitForSingleObject(process_, static_cast<DWORD>(bench_bounds::kStandInExit.count()));
    CloseHandle(process_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  HANDLE process() const { return process_; }
  DWORD processId() const { return processId_; }

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

// A visible top-level window of that process with that caption (ANSI), if any.
HWND FindShownWindow(DWORD processId, const char* caption) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, nullptr, caption)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && IsWindowVisible(window) != 0)
      return window;
  }
  return nullptr;
}

// Resident KiB per mapping, by the mapping's file name ("[anon]", "[heap]", "[stack]" for the
// rest), from /proc/PID/smaps.
std::map<std::string, double> ResidentByMapping(unsigned long unixPid) {
  std::map<std::string, double> resident;
  std::ifstream smaps("Z:\\proc\\" + std::to_string(unixPid) + "\\smaps");
  std::string line;
  std::string mapping;
  while (std::getline(smaps, line)) {
    if (line.empty())
      continue;
    if (line.rfind("Rss:", 0) == 0) {
      resident[mapping] += std::strtod(line.c_str() + 4, nullptr);
      continue;
    }
    // A mapping's first line: "start-end perms offset dev inode [path]"; its fields "Name: ...".
    const std::size_t dash = line.find('-');
    if (dash == std::string::npos || line.find(':') < dash)
      continue;
    std::size_t at = 0;
    for (int field = 0; field < 5 && at != std::string::npos; ++field)
      at = line.find_first_not_of(' ', line.find(' ', at));
    std::string path = at == std::string::npos ? "" : line.substr(at);
    if (path.empty())
      path = "[anon]";
    mapping = path.substr(path.find_last_of('/') + 1);
  }
  return resident;
}

struct Footprint {
  double workingSetMiB = 0;
  double peakWorkingSetMiB = 0;
  double privateMiB = 0;
  // Committed address space by kind, MiB: the exe's and DLLs' images, mapped files (fonts,
  // code pages), and private memory (heaps, stacks, DIB sections).
  double imageMiB = 0;
  double mappedMiB = 0;
  double committedPrivateMiB = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  std::map<std::string, double> residentKiB;  // under Wine only
};

void AddAddressSpace(HANDLE process, Footprint& footprint) {
  MEMORY_BASIC_INFORMATION region{};
  const char* at = nullptr;
  while (VirtualQueryEx(process, at, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT) {
      const double mib = static_cast<double>(region.RegionSize) / kMiB;
      if (region.Type == MEM_IMAGE)
        footprint.imageMiB += mib;
      else if (region.Type == MEM_MAPPED)
        footprint.mappedMiB += mib;
      else
        footprint.committedPrivateMiB += mib;
    }
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at)
      break;
    at = next;
  }
}

std::optional<Footprint> Measure(HANDLE process, const std::string& marker) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof(counters)) == 0) {
    return std::nullopt;
  }
  Footprint footprint;
  footprint.workingSetMiB = static_cast<double>(counters.WorkingSetSize) / kMiB;
  footprint.peakWorkingSetMiB = static_cast<double>(counters.PeakWorkingSetSize) / kMiB;
  footprint.privateMiB = static_cast<double>(counters.PrivateUsage) / kMiB;
  AddAddressSpace(process, footprint);
  footprint.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  footprint.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  if (const std::optional<unsigned long> unixPid =
          UnixPidWhere([&](const std::string& commandLine) {
            return commandLine.find(marker) != std::string::npos;
          }))
    footprint.residentKiB = ResidentByMapping(*unixPid);
  return footprint;
}

// Starts the program, lets `startUp` say when its start-up is over, settles, and measures.
template <typename StartUp>
std::optional<Footprint> AfterStartUp(EventLoop& events, const std::string& program,
                                      const std::string& marker, StartUp startUp) {
  const Started started(program, marker);
  if (started.process() == nullptr)
    return std::nullopt;
  if (!events.SpinUntil([&] { return startUp(started.processId()); },
                        events.SteadyNow() + bench_bounds::kProgramStart)) {
    return std::nullopt;
  }
  events.SpinUntil([] { return false; }, events.SteadyNow() + kSettle);
  return Measure(started.process(), marker);
}

// The median of one figure over the rounds that measured.
template <typename Figure>
double MedianOf(const std::vector<Footprint>& rounds, Figure figure) {
  std::vector<double> values;
  for (const Footprint& round : rounds)
    values.push_back(figure(round));
  return Median(std::move(values));
}

double MedianResident(const std::vector<Footprint>& rounds, const std::string& mapping) {
  return MedianOf(rounds, [&](const Footprint& round) {
    const auto found = round.residentKiB.find(mapping);
    return found == round.residentKiB.end() ? 0.0 : found->second;
  });
}

// Which kind of memory a mapping is, for the subtotals.
std::string KindOf(const std::string& mapping) {
  const auto endsWith = [&](std::string_view end) {
    return mapping.size() >= end.size() &&
           std::equal(end.rbegin(), end.rend(), mapping.rbegin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  };
  if (mapping == "[anon]" || mapping == "[heap]" || mapping == "[stack]")
    return "anonymous (heaps, stacks, DIB sections)";
  if (endsWith(".exe"))
    return "the exe's image";
  if (endsWith(".dll") || endsWith(".drv"))
    return "Windows DLLs";
  if (endsWith(".ttf") || endsWith(".ttc") || endsWith(".fon") || endsWith(".otf"))
    return "font files";
  if (mapping.find(".so") != std::string::npos)
    return "Unix libraries";
  return "other files (code pages, themes, locale)";
}

void PrintBreakdown(const std::vector<Footprint>& ours, const std::vector<Footprint>& floor,
                    const char* oursName = "stormcrest.exe",
                    const char* floorName = "empty window program") {
  std::printf(
      "medians, %s | %s | difference:\n"
      "  working set %.2f | %.2f | %+.2f MiB (peak %.2f | %.2f)\n"
      "  private usage %.2f | %.2f | %+.2f MiB (psapi's; Wine fills in 0)\n"
      "  committed image %.2f | %.2f | %+.2f MiB, mapped files %.2f | %.2f | %+.2f MiB, "
      "private %.2f | %.2f | %+.2f MiB (address space, resident or not)\n"
      "  GDI objects %.0f | %.0f, USER objects %.0f | %.0f (Wine counts none: 0)\n",
      oursName, floorName, MedianOf(ours, [](const Footprint& f) { return f.workingSetMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.workingSetMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.workingSetMiB; }) -
          MedianOf(floor, [](const Footprint& f) { return f.workingSetMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.peakWorkingSetMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.peakWorkingSetMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.privateMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.privateMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.privateMiB; }) -
          MedianOf(floor, [](const Footprint& f) { return f.privateMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.imageMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.imageMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.imageMiB; }) -
          MedianOf(floor, [](const Footprint& f) { return f.imageMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.mappedMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.mappedMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.mappedMiB; }) -
          MedianOf(floor, [](const Footprint& f) { return f.mappedMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.committedPrivateMiB; }),
      MedianOf(floor, [](const Footprint& f) { return f.committedPrivateMiB; }),
      MedianOf(ours, [](const Footprint& f) { return f.committedPrivateMiB; }) -
          MedianOf(floor, [](const Footprint& f) { return f.committedPrivateMiB; }),
      MedianOf(ours, [](const Footprint& f) { return double(f.gdiObjects); }),
      MedianOf(floor, [](const Footprint& f) { return double(f.gdiObjects); }),
      MedianOf(ours, [](const Footprint& f) { return double(f.userObjects); }),
      MedianOf(floor, [](const Footprint& f) { return double(f.userObjects); }));

  std::map<std::string, bool> mappings;
  for (const auto* side : {&ours, &floor}) {
    for (const Footprint& round : *side) {
      for (const auto& [mapping, kib] : round.residentKiB)
        mappings[mapping] = true;
    }
  }
  if (mappings.empty()) {
    std::printf("  resident memory by mapping: not available (not under Wine?)\n");
    return;
  }
  struct Share {
    std::string mapping;
    double ours = 0;
    double floor = 0;
  };
  std::vector<Share> shares;
  std::map<std::string, std::pair<double, double>> kinds;
  for (const auto& [mapping, unused] : mappings) {
    const Share share{mapping, MedianResident(ours, mapping), MedianResident(floor, mapping)};
    auto& kind = kinds[KindOf(mapping)];
    kind.first += share.ours;
    kind.second += share.floor;
    shares.push_back(share);
  }
  std::printf("  resident KiB by kind (smaps), %s | %s | difference:\n", oursName, floorName);
  for (const auto& [kind, sides] : kinds) {
    std::printf("    %-42s %7.0f | %7.0f | %+7.0f\n", kind.c_str(), sides.first, sides.second,
                sides.first - sides.second);
  }
  std::sort(shares.begin(), shares.end(),
            [](const Share& a, const Share& b) { return (a.ours - a.floor) > (b.ours - b.floor); });
  std::printf("  resident KiB by mapping where they differ by %.0f KiB or more:\n", kListedKiB);
  for (const Share& share : shares) {
    const double difference = share.ours - share.floor;
    if (difference >= kListedKiB || difference <= -kListedKiB) {
      std::printf("    %-42s %7.0f | %7.0f | %+7.0f\n", share.mapping.c_str(), share.ours,
                  share.floor, difference);
    }
  }
}

std::string Folder(const std::string& path) {
  return path.substr(0, path.find_last_of("\\/") + 1);
}

// The program's start-up: the greeting box, answered as its user would, then its main window.
bool ProgramStartedUp(DWORD processId) {
  if (const HWND box = FindShownWindow(processId, "Stormcrest")) {
    if (const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr)) {
      PostMessageA(ok, WM_KEYDOWN, VK_SPACE, 0);
      PostMessageA(ok, WM_KEYUP, VK_SPACE, 0);
    }
    return false;
  }
  return FindShownWindow(processId, "Stormcrest\xB2") != nullptr;
}

void PrintStarts(const char* name, const std::vector<Footprint>& rounds) {
  std::printf("  %s, %zu of %d starts:", name, rounds.size(), kRounds);
  for (const Footprint& f : rounds)
    std::printf(" %.2f", f.workingSetMiB);
  std::printf(" MiB\n");
}

int Run(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_footprint.exe PATH\\TO\\stormcrest.exe [--before PATH]\n");
    return 2;
  }
  const std::string program = argv[1];
  std::string before;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--before")
      before = argv[i + 1];
  }
  char own[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
  const std::string baseline = Folder(std::string(own, length)) + "bench_empty_window.exe";

  stormcrest::win32::Win32EventLoop events;
  std::vector<Footprint> floor;
  std::vector<Footprint> ours;
  std::vector<Footprint> earlier;
  for (int round = 0; round < kRounds; ++round) {
    const std::string marker =
        "footprint-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(round);
    if (const auto measured =
            AfterStartUp(events, baseline, marker + "-floor", [](DWORD processId) {
              return FindShownWindow(processId, "Empty window") != nullptr;
            })) {
      floor.push_back(*measured);
    }
    if (const auto measured = AfterStartUp(events, program, marker + "-ours", ProgramStartedUp))
      ours.push_back(*measured);
    if (!before.empty()) {
      if (const auto measured =
              AfterStartUp(events, before, marker + "-before", ProgramStartedUp)) {
        earlier.push_back(*measured);
      }
    }
  }
  const auto workingSet = [](const Footprint& f) { return f.workingSetMiB; };
  std::printf("working set after start-up:\n");
  PrintStarts("stormcrest.exe", ours);
  PrintStarts("empty window program", floor);
  std::string ratio;
  if (!ours.empty() && !floor.empty()) {
    PrintBreakdown(ours, floor);
    const double added = MedianOf(ours, workingSet) - MedianOf(floor, workingSet);
    ratio = "empty Win32 window program " + Format("%.1f MiB", MedianOf(floor, workingSet)) +
            Format("; ours adds %.2f MiB (goal: at most 2 MiB)", added);
    if (!earlier.empty()) {
      PrintStarts("the earlier build", earlier);
      const double addedBefore = MedianOf(earlier, workingSet) - MedianOf(floor, workingSet);
      std::printf("earlier build vs this one:\n");
      PrintBreakdown(earlier, ours, "earlier build", "this build");
      ratio += Format("; the earlier build added %.2f MiB", addedBefore) +
               Format(": now %.2fx of it", added / addedBefore);
    }
  }
  std::fflush(stdout);
  PrintRow(
      "Working set of stormcrest.exe after start-up (wine64)", "≤ 10 MiB",
      ours.empty() ? std::string("not measured") : Format("%.1f MiB", MedianOf(ours, workingSet)),
      ratio);
  return ours.empty() ? 1 : 0;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
