#pragma once
// practice-client.exe: the stand-in client on real windows, for the program to drive as it
// drives the real one, with the practice room's script and transcript. It runs until the
// script's end, the --quit-after bound, or a person closing its window.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "practice/script.h"
#include "practice/transcript.h"

namespace stormcrest::practice::win32 {

// The client's own waits, all in one place.
namespace client_bounds {
// How long an action on the program's windows waits for them to be there (the program handles
// its events a little after they come).
inline constexpr std::chrono::milliseconds kProgramWindowWait{3000};
// How often an action that waits for the program's windows looks again.
inline constexpr std::chrono::milliseconds kProgramWindowRetry{50};
// How often the client looks for the program while it knows of none running.
inline constexpr std::chrono::milliseconds kProgramLookTick{200};
// How long a drag holds the button down before letting it go.
inline constexpr std::chrono::milliseconds kDragHold{250};
}  // namespace client_bounds

struct ClientSettings {
  std::string user = "Bob22";  // "" for nobody signed on
  std::vector<std::string> members = {"Bobby", "jimbob", "Rob"};
  std::string room = "Lobby";
  std::optional<std::string> scriptPath;
  std::optional<std::string> logPath;
  // The run ends this long after the start at the latest.
  std::optional<std::chrono::nanoseconds> quitAfter;
  std::optional<Render> render;  // nullopt: ansi on a console, raw otherwise
};

struct ParsedOptions {
  ClientSettings settings;
  bool help = false;
  std::string error;  // "" when the options are good
};
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);
std::string_view Usage();

// Plays the script (empty: none) until the run ends; prints the transcript to `out` (and, raw,
// to the log file). Returns the process's exit status.
int RunPracticeClient(const ClientSettings& settings, const Script& script, std::ostream& out);

}  // namespace stormcrest::practice::win32
