// The soak in the practice room: a day of a busy room in virtual time (others say a line every
// 2 s, the user says a command a minute, the idle announcer and the link sender run throughout),
// the program and the stand-in on the simulated desktop. At 1 h, 6 h and 24 h (the same shares
// of a shorter run) it prints the heap in use, the resident set and the desktop's open handles
// and hooks: after the first hour they should stay where they are. At the end, whether every
// command ran once.
//   bench_soak_virtual [--hours H]   (default 24)
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/soak_script.h"
#include "practice/practice_room.h"

namespace {

using namespace stormcrest;

// Takes the transcript line by line into the tally, keeping none of it.
class TallyBuffer : public std::streambuf {
 public:
  explicit TallyBuffer(bench::SoakTally& tally) : tally_(tally) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof())
      return traits_type::not_eof(c);
    if (c == '\n') {
      tally_.Take(line_);
      line_.clear();
    } else {
      line_.push_back(static_cast<char>(c));
    }
    return c;
  }

 private:
  bench::SoakTally& tally_;
  std::string line_;
};

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double HeapInUseMiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
}

std::string Hours(std::chrono::nanoseconds at) {
  char text[32];
  const double hours = std::chrono::duration<double, std::ratio<3600>>(at).count();
  if (hours >= 1)
    std::snprintf(text, sizeof text, "%g h", hours);
  else
    std::snprintf(text, sizeof text, "%g min", hours * 60);
  return text;
}

struct Mark {
  std::chrono::nanoseconds at{};
  double heapMiB = 0;
  double residentMiB = 0;
  practice::DesktopCounts counts;
};

}  // namespace

int main(int argc, char** argv) {
  double hours = 24;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--hours")
      hours = std::strtod(argv[++i], nullptr);
  }
  if (!(hours > 0)) {
    std::fprintf(stderr, "usage: bench_soak_virtual [--hours H]\n");
    return 2;
  }
  const auto length = std::chrono::seconds(static_cast<long>(hours * 3600));
  const practice::Script script = practice::ParseScript(bench::SoakScript(length));
  if (script.error) {
    std::fprintf(stderr, "soak script line %d: %s\n", script.error->line,
                 script.error->message.c_str());
    return 1;
  }

  bench::SoakTally tally;
  TallyBuffer buffer(tally);
  std::ostream transcript(&buffer);
  practice::TranscriptPrinter printer(transcript, practice::Render::kRaw);

  // What the run starts with: the script, held whole for the run, is most of it.
  const double heapBeforeMiB = HeapInUseMiB();
  std::printf("before the run (the script parsed): heap in use %.2f MiB\n", heapBeforeMiB);
  std::vector<Mark> marks;
  practice::RoomSettings settings;
  settings.bookActionsInTurn = true;
  // A day's 1, 6 and 24 hours, or the same shares of the run.
  for (const int share : {1, 6, 24})
    settings.observeAt.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(length) *
                                     share / 24 -
                                 std::chrono::seconds(1));
  settings.observe = [&](std::chrono::nanoseconds at, const practice::DesktopCounts& counts) {
    marks.push_back({at + std::chrono::seconds(1), HeapInUseMiB(), ResidentMiB(), counts});
    const Mark& mark = marks.back();
    std::printf(
        "%s of virtual time: heap in use %.2f MiB, resident %.2f MiB, %d open handles, "
        "%d hooks (%s)\n",
        Hours(mark.at).c_str(), mark.heapMiB, mark.residentMiB, mark.counts.openHandles,
        mark.counts.windowEventHooks, tally.Summary().c_str());
    std::fflush(stdout);
  };
  const auto start = std::chrono::steady_clock::now();
  practice::RunPracticeRoom(script, settings, printer);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s\n", tally.Summary().c_str());

  char before[80];
  std::snprintf(before, sizeof before, "before (the script parsed): heap %.2f MiB", heapBeforeMiB);
  std::string measured = before;
  for (const Mark& mark : marks) {
    char text[160];
    std::snprintf(text, sizeof text, "%s%s: heap %.2f MiB, resident %.2f MiB, %d handles, %d hooks",
                  " · ", Hours(mark.at).c_str(), mark.heapMiB, mark.residentMiB,
                  mark.counts.openHandles, mark.counts.windowEventHooks);
    measured += text;
  }
  char ratio[96] = "";
  if (marks.size() == 3 && marks[0].heapMiB > 0) {
    std::snprintf(ratio, sizeof ratio, "last / first heap: %.2fx; %.0f s of wall time; ",
                  marks[2].heapMiB / marks[0].heapMiB, wall);
  }
  std::printf(
      "row\tA busy room for %s of virtual time in the practice room (native)\t"
      "memory and handles flat after the first hour; every command once\t%s\t%s%s\n",
      Hours(length).c_str(), measured.c_str(), ratio, tally.Summary().c_str());
  return tally.EachOnce() && tally.Said() > 0 ? 0 : 1;
}
