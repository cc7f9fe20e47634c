#pragma once
// The probe's watch: after its look, the probe follows the chat room for a while as the user
// chats, only reading (the boxes' texts, the member list's count, the window events the client
// raises), and tells how the client behaves where the chat scanner and the sending of lines
// depend on it: how the conversation box changes and ends its lines, which events announce the
// changes, how long a line takes from the input box to the conversation, and whether the
// scanner's line logic, run on the watch's own readings, would have heard every line once. The
// summary ends in a profile: the stand-in's switches that behave as this client did.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/bounds.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "probe/snapshot.h"

namespace stormcrest::probe {

struct WatchOptions {
  std::chrono::milliseconds length = bounds::kProbeWatchDefault;
  // No chat text or screen name in the report (the counts and times stay).
  bool mask = false;
};

// What the watch made of the client, for the summary and the profile.
struct WatchFacts {
  bool roomFound = false;
  std::size_t readings = 0;  // of the conversation box
  std::size_t changes = 0;
  // How the box ends its lines: "crlf", "lf", "cr", or "" when no line end was seen.
  std::string lineEnd;
  bool lastLineEnded = false;  // a line end after the last line too
  // Bare CR or LF inside a line of a CR LF box (or a CR inside a line of an LF box...).
  std::size_t breaksInsideLines = 0;
  std::size_t mostLines = 0, mostChars = 0;  // the most the box held
  std::size_t wholeLineDrops = 0;            // changes that dropped whole lines from the top
  std::size_t characterDrops = 0;            // changes that cut a line at the top
  std::size_t middleChanges = 0;             // changes not at the ends
  std::size_t grownLines = 0;                // changes that lengthened the last line
  std::size_t linesAdded = 0;
  // Changes that added several lines at once to a box that held lines, and the shortest time
  // between two changes: a client that shows lines in bursts changes no more often than that.
  std::size_t severalLinesAdded = 0, changesAddingLines = 0;
  std::optional<std::chrono::milliseconds> leastBetweenChanges;
  std::size_t tornReadings = 0;  // the text's length differed from the length just answered
  std::size_t emptyAnswers = 0;  // an empty text from a box that held lines before and after
  // The longest run of empty answers, from its first to the reading with text after it: between
  // readings with text, or from the watch's first reading when the text then came as several
  // lines at once.
  std::optional<std::chrono::milliseconds> longestEmptySpell;
  bool emptyAtFirst = false;   // the first readings were empty, then several lines came at once
  std::size_t unanswered = 0;  // no answer within the bound
  // The client's events on the conversation box that came with its changes.
  std::size_t announcedChanges = 0;
  std::string announcingEvent;  // the commonest such event and object, in words
  std::optional<std::chrono::milliseconds> eventEarliest, eventLatest;  // from the change's look
  // Announcing events that came before the look ahead of their change: a reading after the
  // event still saw the box unchanged. How early, the middle one (a change near another's event
  // can take that event for its own).
  std::size_t earlyEvents = 0;
  std::optional<std::chrono::milliseconds> earlyBy;
  // Value-change events on the box's scroll bars.
  std::size_t scrollBarEvents = 0;
  std::size_t events = 0;
  // The user's lines: sent from the input box, and how they came into the conversation.
  std::size_t sentLines = 0, arrivedLines = 0, emptiedAfterArrival = 0;
  std::optional<std::chrono::milliseconds> arrivalEarliest, arrivalLatest;  // after the box emptied
  // How long the box held a whole line before it let it go, at the least: the user's pause
  // before Enter, or a client that takes its lines late.
  std::optional<std::chrono::milliseconds> heldAtLeast;
  std::size_t joins = 0, leaves = 0;
  // The scanner's line logic on the watch's readings.
  std::size_t heardOnce = 0, lost = 0, doubled = 0;
};

struct WatchResult {
  WatchFacts facts;
  std::string report;  // what was seen, then the summary in plain words, then the profile
  std::vector<ProfileSwitch> profile;
};

// Watches the chat room the program would find for options.length on `events`' clock.
WatchResult WatchChatRoom(Desktop& desktop, EventLoop& events, const WatchOptions& options);

// The stand-in's switches that behave as the facts say; one table decides them all.
std::vector<ProfileSwitch> ProfileFromFacts(const WatchFacts& facts);

}  // namespace stormcrest::probe
