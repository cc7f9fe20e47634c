#pragma once
// practice-client.exe: the stand-in client on real windows, for the program to drive as it
// drives the real one, with the practice room's script and transcript. It runs until the
// script's end, the --quit-after bound, or a person closing its window.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice/client_options.h"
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
// How long a program the client started is given to end when the run is over and it still runs.
inline constexpr std::chrono::milliseconds kProgramStops{5000};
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
  // A command line the client starts once its windows are up (the program, for a test harness);
  // the script's times then count from that moment. "" for none.
  std::string program;
  // How long the client takes to handle a message posted to it.
  std::chrono::milliseconds delay{0};
  // Enter in the input box takes the line this long later (ClientOptions::deferredSend).
  std::optional<std::chrono::milliseconds> deferredSend;
  // The members' records at 0x80000000 and above (ClientOptions::highRecords).
  bool highRecords = false;
  // Ways to misbehave, for tests of the program's bounds.
  ClientFaults faults;
  // How the conversation box shows and trims what is said (ApplyConversationOption).
  ClientOptions conversation;
  // Online (true) or offline (false) for instant messages, beside the room's members.
  std::vector<std::pair<std::string, bool>> onlineOverrides;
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
