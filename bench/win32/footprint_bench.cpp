// Footprint: the working set of the program after its start-up under Wine (the greeting box
// answered, the main window up), beside an empty windowed program's, which is Wine's own floor.
//   bench_footprint.exe PATH\TO\stormcrest.exe
#include "platform/win32/windows_api.h"

#include <psapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bench/bench_bounds.h"
#include "bench/stats.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

// After start-up, a moment for what the program does right after it (its first chat lines).
constexpr auto kSettle = 1s;

// A process this benchmark started; stopped when it goes, if it is still running.
class Started {
 public:
  explicit Started(const std::string& program) {
    std::string commandLine = "\"" + program + "\"";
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

struct Footprint {
  double workingSetMiB = 0;
  double peakWorkingSetMiB = 0;
  double privateMiB = 0;
};

std::optional<Footprint> Measure(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)) == 0) {
    return std::nullopt;
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  return Footprint{static_cast<double>(counters.WorkingSetSize) / kMiB,
                   static_cast<double>(counters.PeakWorkingSetSize) / kMiB,
                   static_cast<double>(counters.PrivateUsage) / kMiB};
}

// Starts the program, lets `startUp` say when its start-up is over, settles, and measures.
template <typename StartUp>
std::optional<Footprint> AfterStartUp(EventLoop& events, const std::string& program,
                                      StartUp startUp) {
  const Started started(program);
  if (started.process() == nullptr)
    return std::nullopt;
  if (!events.SpinUntil([&] { return startUp(started.processId()); },
                        events.SteadyNow() + bench_bounds::kProgramStart)) {
    return std::nullopt;
  }
  events.SpinUntil([] { return false; }, events.SteadyNow() + kSettle);
  return Measure(started.process());
}

std::string Describe(const std::optional<Footprint>& footprint) {
  if (!footprint)
    return "not measured (did not start up)";
  return Format("%.1f MiB", footprint->workingSetMiB) +
         Format(" (peak %.1f MiB", footprint->peakWorkingSetMiB) +
         Format(", private %.1f MiB)", footprint->privateMiB);
}

std::string Folder(const std::string& path) {
  return path.substr(0, path.find_last_of("\\/") + 1);
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_footprint.exe PATH\\TO\\stormcrest.exe\n");
    return 2;
  }
  const std::string program = argv[1];
  char own[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
  const std::string baseline = Folder(std::string(own, length)) + "bench_empty_window.exe";

  stormcrest::win32::Win32EventLoop events;
  const std::optional<Footprint> floor = AfterStartUp(events, baseline, [](DWORD processId) {
    return FindShownWindow(processId, "Empty window") != nullptr;
  });
  // The program's start-up: the greeting box, answered as its user would, then its main window.
  const std::optional<Footprint> ours = AfterStartUp(events, program, [](DWORD processId) {
    if (const HWND box = FindShownWindow(processId, "Stormcrest")) {
      if (const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr)) {
        PostMessageA(ok, WM_KEYDOWN, VK_SPACE, 0);
        PostMessageA(ok, WM_KEYUP, VK_SPACE, 0);
      }
      return false;
    }
    return FindShownWindow(processId, "Stormcrest\xB2") != nullptr;
  });
  std::printf("working set after start-up: stormcrest.exe %s; empty window program %s\n",
              Describe(ours).c_str(), Describe(floor).c_str());
  std::string ratio;
  if (ours && floor) {
    ratio = "empty Win32 window program " + Format("%.1f MiB", floor->workingSetMiB) +
            Format("; ours adds %.1f MiB", ours->workingSetMiB - floor->workingSetMiB);
  }
  PrintRow("Working set of stormcrest.exe after start-up (wine64)", "≤ 10 MiB",
           ours ? Format("%.1f MiB", ours->workingSetMiB) : std::string("not measured"), ratio);
  return ours ? 0 : 1;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
