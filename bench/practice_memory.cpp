// The practice room's memory over virtual time: the built-in user starts the Idler and leaves it
// announcing for a minute, an hour, a day and a week of virtual time. Each run is a process of its
// own, so that its peak resident set is its own; a day should take the memory of a minute.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "practice/practice_room.h"

namespace {

// A run past this much memory is stopped (reported as such) rather than take the machine's.
constexpr rlim_t kMostMemory = rlim_t{2} << 30;

std::string IdleScript(long seconds) {
  return "0 ok\n"
         "1 click Form3.Label1\n"
         "1.5 choose Idler\n"
         "2 type Form2.Text1 lunch\n"
         "3 click Form2.Command1\n" +
         std::to_string(seconds) + " end\n";
}

// The child: plays the room, prints nothing of it.
[[noreturn]] void PlayIdle(long seconds) {
  const rlimit most{kMostMemory, kMostMemory};
  setrlimit(RLIMIT_AS, &most);
  const stormcrest::practice::Script script =
      stormcrest::practice::ParseScript(IdleScript(seconds));
  if (script.error)
    std::_Exit(3);
  std::ostream nowhere(nullptr);
  stormcrest::practice::TranscriptPrinter printer(nowhere, stormcrest::practice::Render::kPlain);
  try {
    stormcrest::practice::RunPracticeRoom(script, {}, printer);
  } catch (const std::bad_alloc&) {
    std::_Exit(4);
  }
  std::_Exit(0);
}

struct Measured {
  bool finished = false;
  double peakMiB = 0;
  double wallSeconds = 0;
};

Measured Measure(long seconds) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0)
    PlayIdle(seconds);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measured measured;
  measured.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  measured.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  measured.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return measured;
}

std::string Figure(const Measured& measured) {
  char text[96];
  if (measured.finished) {
    std::snprintf(text, sizeof text, "%.1f MiB (%.1f s)", measured.peakMiB, measured.wallSeconds);
  } else {
    std::snprintf(text, sizeof text, "did not finish: past %.1f MiB after %.1f s", measured.peakMiB,
                  measured.wallSeconds);
  }
  return text;
}

}  // namespace

int main() {
  const std::vector<std::pair<const char*, long>> spans = {
      {"1 minute", 60}, {"1 hour", 3600}, {"1 day", 86400}, {"1 week", 7 * 86400}};
  std::string measured;
  double minute = 0;
  double day = 0;
  for (const auto& [name, seconds] : spans) {
    const Measured run = Measure(seconds);
    std::printf("idle announcing for %s of virtual time: peak resident %s\n", name,
                Figure(run).c_str());
    std::fflush(stdout);
    if (seconds == 60)
      minute = run.peakMiB;
    if (seconds == 86400)
      day = run.finished ? run.peakMiB : 0;
    if (!measured.empty())
      measured += " · ";
    measured += std::string(name) + ": " + Figure(run);
  }
  char ratio[64] = "a day did not finish";
  if (day > 0 && minute > 0)
    std::snprintf(ratio, sizeof ratio, "1 day / 1 minute: %.2fx", day / minute);
  std::printf(
      "row\tPeak memory of the practice room, idle announcing (virtual time, native)\t"
      "a day as a minute\t%s\t%s\n",
      measured.c_str(), ratio);
  return 0;
}
