#include "bench/win32/cpu_meter.h"

#include "platform/win32/windows_api.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace stormcrest::bench::win32 {
namespace {

double FileTimeSeconds(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(ticks) / 1e7;  // 100 ns units
}

// The first field of /proc/PID/schedstat: nanoseconds on the processor, counted by the kernel
// as the task runs (the Wine server has one thread). nullopt when it cannot be read.
std::optional<double> SchedulerSeconds(std::uint32_t pid) {
  const std::string path = "Z:\\proc\\" + std::to_string(pid) + "\\schedstat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr)
    return std::nullopt;
  unsigned long long nanoseconds = 0;
  const int read = std::fscanf(file, "%llu", &nanoseconds);
  std::fclose(file);
  if (read != 1)
    return std::nullopt;
  return static_cast<double>(nanoseconds) / 1e9;
}

// Under Wine, the sum over a process's threads of their nanoseconds on the processor, from
// /proc/PID/task/*/schedstat. GetProcessTimes there counts in 10 ms clock ticks, too coarse for
// a share well under 1 % over a few seconds. (Wine's server opens the files, so /proc/self
// would be the server: the process's Unix id has to be given.)
std::optional<double> ThreadSchedulerSeconds(std::uint32_t pid) {
  const std::string tasks = "Z:\\proc\\" + std::to_string(pid) + "\\task\\";
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((tasks + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return std::nullopt;
  double total = 0;
  bool any = false;
  do {
    if (found.cFileName[0] == '.')
      continue;
    const std::string path = tasks + found.cFileName + "\\schedstat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
      continue;  // the thread has ended meanwhile
    unsigned long long nanoseconds = 0;
    if (std::fscanf(file, "%llu", &nanoseconds) == 1) {
      total += static_cast<double>(nanoseconds) / 1e9;
      any = true;
    }
    std::fclose(file);
  } while (FindNextFileA(search, &found) != 0);
  FindClose(search);
  return any ? std::optional<double>(total) : std::nullopt;
}

}  // namespace

CpuMeter::CpuMeter(std::optional<std::uint32_t> unixPid, std::optional<std::uint32_t> wineServerPid)
    : unixPid_(unixPid), wineServerPid_(wineServerPid) {}

CpuMeter CpuMeter::FromArguments(int argc, char** argv) {
  return CpuMeter(PidArgument(argc, argv, "--unix-pid"),
                  PidArgument(argc, argv, "--wineserver-pid"));
}

CpuReading CpuMeter::Read() const {
  CpuReading reading;
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  reading.wallSeconds =
      static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
  const std::optional<double> threads = unixPid_ ? ThreadSchedulerSeconds(*unixPid_) : std::nullopt;
  if (threads) {
    reading.processSeconds = *threads;
  } else {
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user) != 0)
      reading.processSeconds = FileTimeSeconds(kernel) + FileTimeSeconds(user);
  }
  if (wineServerPid_)
    reading.serverSeconds = SchedulerSeconds(*wineServerPid_);
  return reading;
}

CpuShare CpuMeter::Between(const CpuReading& before, const CpuReading& after) {
  CpuShare share;
  share.wallSeconds = after.wallSeconds - before.wallSeconds;
  if (share.wallSeconds <= 0)
    return share;
  share.processPercent = 100.0 * (after.processSeconds - before.processSeconds) / share.wallSeconds;
  if (before.serverSeconds && after.serverSeconds) {
    share.serverPercent =
        100.0 * (*after.serverSeconds - *before.serverSeconds) / share.wallSeconds;
  }
  return share;
}

std::optional<std::uint32_t> PidArgument(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) {
      const unsigned long pid = std::strtoul(argv[i + 1], nullptr, 10);
      if (pid > 0 && pid <= 0xFFFFFFFFul)
        return static_cast<std::uint32_t>(pid);
    }
  }
  return std::nullopt;
}

}  // namespace stormcrest::bench::win32
