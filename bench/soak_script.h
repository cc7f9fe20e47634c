#pragma once
// The soak: a busy room for a long time. Others say a line every 2 s, the user says a command
// every minute, the idle announcer and the link sender run throughout. The same script plays in
// the practice room (virtual time) and in practice-client.exe beside the real program; the
// transcript then shows whether every command ran once.
#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace stormcrest::bench {

inline constexpr std::chrono::seconds kSoakLineEvery{2};
inline constexpr std::chrono::seconds kSoakCommandEvery{60};

// The script for a run of this length (the run ends at its end).
std::string SoakScript(std::chrono::seconds length);

// The commands the user says in turn, each with the transcript's line that shows it done.
struct SoakCommand {
  std::string_view said;
  std::string_view done;
};
inline constexpr std::array<SoakCommand, 4> kSoakCommands = {{
    {".x rob", "* Rob is now ignored"},
    {".unx rob", "* Rob is no longer ignored"},
    {".imsoff", "* instant messages turned off"},
    {".imson", "* instant messages turned on"},
}};

// What a transcript showed, line by line.
class SoakTally {
 public:
  void Take(std::string_view line);
  // Commands said, and done, per kSoakCommands entry; lines the program announced.
  std::array<long, kSoakCommands.size()> said{};
  std::array<long, kSoakCommands.size()> done{};
  long programLines = 0;  // the announcer's, the link sender's and the confirmations
  long othersLines = 0;
  // Every command said was done exactly once (a command done without being said counts too).
  bool EachOnce() const { return said == done; }
  long Said() const;
  std::string Summary() const;
};

}  // namespace stormcrest::bench
