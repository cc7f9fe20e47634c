#pragma once
// The practice room: the program and the stand-in client together on the simulated desktop, a
// script of user and room actions played on the virtual clock, and the room printed as it goes.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "practice/client_options.h"
#include "practice/script.h"
#include "practice/transcript.h"
#include "probe/probe.h"
#include "probe/snapshot.h"

namespace stormcrest::practice {

// What the simulated desktop holds at a moment of the run, for a benchmark's look.
struct DesktopCounts {
  int openHandles = 0;       // process handles opened and not yet closed
  int windowEventHooks = 0;  // window-event hooks in place
};

struct RoomSettings {
  std::string user = "Bob22";  // "" for nobody signed on
  std::vector<std::string> members = {"Bobby", "jimbob", "Rob"};
  double clockSeconds = 12 * 3600.0;   // the time of day at the start
  std::chrono::milliseconds delay{0};  // the client's delay in handling posted messages
  // How the stand-in's conversation box shows and trims what is said (ApplyConversationOption).
  ClientOptions conversation;
  // A client rebuilt from a snapshot in place of the stand-in's own; user and members then come
  // from the snapshot.
  std::optional<probe::Snapshot> client;
  // Called at each of these times since the start, between the run's events (a benchmark's look
  // at the run as it goes: a day's memory at its hours).
  std::vector<std::chrono::nanoseconds> observeAt;
  std::function<void(std::chrono::nanoseconds, const DesktopCounts&)> observe;
  // The script's actions are booked one at a time, each as the one before it falls due, rather
  // than all at the start: a long script then holds no memory on the clock that shrinks as it
  // plays (a benchmark's memory over a day). An action then falls after the program's events due
  // at the same instant, which all-at-the-start booking puts it before.
  bool bookActionsInTurn = false;
};

// Plays a well-formed script to its end, then prints the final state: "T * input: TEXT" and
// "T * ignored: NAME, NAME".
void RunPracticeRoom(const Script& script, const RoomSettings& settings,
                     TranscriptPrinter& printer);

// The probe's look at the client the settings give (the stand-in, or a snapshot's client), as
// stormcrest-probe takes it of a real one.
probe::ProbeResult ProbePracticeClient(const RoomSettings& settings, bool mask);

// The built-in tour of every feature.
std::string_view DemoScript();

}  // namespace stormcrest::practice
