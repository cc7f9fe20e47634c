#pragma once
// Processor time spent by this process, and by Wine's server when the benchmark runs under Wine
// (much of what a Windows kernel would do for the process happens there, in a process of its
// own), read against the wall clock.
#include <cstdint>
#include <optional>

namespace stormcrest::bench::win32 {

struct CpuReading {
  double wallSeconds = 0;
  double processSeconds = 0;            // user and kernel time of every thread of this process
  std::optional<double> serverSeconds;  // the Wine server's time on the processor
};

// The share of one core used between two readings, in percent.
struct CpuShare {
  double wallSeconds = 0;
  double processPercent = 0;
  std::optional<double> serverPercent;
};

class CpuMeter {
 public:
  // Under Wine, `unixPid` is this process's Unix process id and `wineServerPid` the Wine
  // server's: their time is read from /proc through Wine's Z: drive. Without `unixPid` the
  // process's time comes from GetProcessTimes; without `wineServerPid` the server is left out.
  CpuMeter(std::optional<std::uint32_t> unixPid, std::optional<std::uint32_t> wineServerPid);
  // From the arguments "--unix-pid N" and "--wineserver-pid N", where given.
  static CpuMeter FromArguments(int argc, char** argv);

  CpuReading Read() const;
  static CpuShare Between(const CpuReading& before, const CpuReading& after);

 private:
  std::optional<std::uint32_t> unixPid_;
  std::optional<std::uint32_t> wineServerPid_;
};

// The number after `option` among the arguments, if there.
std::optional<std::uint32_t> PidArgument(int argc, char** argv, const char* option);

}  // namespace stormcrest::bench::win32
