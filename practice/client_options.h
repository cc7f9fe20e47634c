#pragma once
// How the stand-in client behaves where clients may differ (its conversation box, when Enter
// sends, where its records lie), the switches that set that, and the faults it can be given.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stormcrest::practice {

// How the conversation box ends its lines.
enum class ConversationLineEnd { kCrLf, kLf, kCr };

struct ClientOptions {
  // Lines kept in each conversation box; the oldest go first.
  std::size_t maxConversationLines = 100;
  // Enter in the input box (WM_CHAR 13): nullopt says the box's line at once. A delay has the
  // client post itself a message and take the box's text only when it handles that, so long
  // after; whatever the box holds then is said.
  std::optional<std::chrono::milliseconds> deferredSend;
  // Entry and name records at kHighRecordsFrom and above, as a large-address-aware 32-bit client
  // may have them; the member list's item data then reads back negative. The host places them.
  bool highRecords = false;
  // How the conversation box ends its lines.
  ConversationLineEnd lineEnd = ConversationLineEnd::kCrLf;
  // Characters kept in each conversation box (0: no such bound). Beyond it the oldest go, from the
  // middle of a line too, which then shows only in part.
  std::size_t maxConversationChars = 0;
  // A box that ends its lines with CR LF takes only CR LF pairs out of what is said, so a bare CR
  // or LF stays in the line; otherwise every CR and LF is taken out.
  bool keepBareBreaks = false;
  // A line said shows in the box only when its length is next asked for, right after the answer:
  // a reader asking for the length and then the text gets a text changed in between.
  bool changesWhileRead = false;
  // The conversation box raises EVENT_OBJECT_VALUECHANGE each time its text changes, as a box
  // that serves accessibility tools does; off, it raises nothing of its own.
  bool raiseValueChange = false;
  // Lines said show in the box only this long after the first of them, all in one change, as a
  // client behind on the service's lines shows a burst (nullopt: each line at once).
  std::optional<std::chrono::milliseconds> burstDelivery;
  // The conversation box answers WM_GETTEXTLENGTH and WM_GETTEXT with nothing for this long from
  // the first time it is asked (0: it always answers).
  std::chrono::milliseconds emptyAnswersFor{0};
  // From the first time it is asked, the box shows the lines it holds in kFillPieces pieces this
  // far apart, oldest first (0: all at once); lines said meanwhile come after them.
  std::chrono::milliseconds fillInPiecesEvery{0};
  // With raiseValueChange, the event comes this long before the text changes (0: right after).
  std::chrono::milliseconds eventsEarlyBy{0};
  // Every entry record points at a name record the client never mapped (address 0), as a client
  // whose records the program cannot follow: the member list and the client work as always, but
  // no member's name can be read from its memory.
  bool unreadableNames = false;
  // The box's vertical scroll bar raises EVENT_OBJECT_VALUECHANGE each time the box scrolls to a
  // new line, that is while the box still grows; a full box scrolls no further.
  bool raiseScrollBarEvents = false;
  // After each of the user's lines, this long after it is said (nullopt: never): the conversation
  // box is made anew (destroyed, and a new one made in its place showing the same lines); the box
  // is emptied (its lines go); the box shows its lines again from the top; another open room is
  // brought on top.
  std::optional<std::chrono::milliseconds> remakeBoxAfter;
  std::optional<std::chrono::milliseconds> clearBoxAfter;
  std::optional<std::chrono::milliseconds> showAgainAfter;
  std::optional<std::chrono::milliseconds> raiseOtherRoomAfter;
  // A box made anew or shown again shows its lines in kFillPieces pieces this far apart, oldest
  // first (0: all at once).
  std::chrono::milliseconds refillPiecesEvery{0};
  // The user's lines said for the user (UserSays, a script's line of the user's) are typed over
  // this long, as a person types: the first half of the line shows in the input box at once, the
  // whole line and its Enter this long after (0: put in the box and sent at once, as a paste).
  std::chrono::milliseconds userTypesLinesOver{0};
};

// The pieces a box filled in pieces shows its lines in.
inline constexpr std::size_t kFillPieces = 3;

// The conversation switches both practice tools take: --line-end crlf|lf|cr, --keep-lines N,
// --keep-chars N, --bare-breaks keep|strip, --torn-readings on|off, --window-events on|off,
// --burst MS, --empty-spell MS, --fill-pieces MS, --events-early MS, --scroll-events on|off,
// --remake-box MS, --clear-box MS, --show-again MS, --raise-other MS, --refill-pieces MS,
// --typing MS; and
// --unreadable-names on|off, of its memory.
// nullopt: not one of them;
// "" once applied; else what is wrong with the value.
std::optional<std::string> ApplyConversationOption(std::string_view option, std::string_view value,
                                                   ClientOptions& options);
// Their usage lines.
std::string_view ConversationOptionsUsage();

// Ways for the client to misbehave, for tests of the program's bounds.
struct ClientFaults {
  bool memberWindowNeverOpens = false;
  bool ignoreBoxNeverToggles = false;
  bool imWindowNeverOpens = false;
  bool imWindowNeverCloses = false;  // the send icon does nothing
  bool errorBoxAlways = false;       // every send raises the error box
  bool enterNeverSends = false;      // Enter in the input box does nothing: the line stays
  bool memberCountNonsense = false;  // the member list reports 2^30 entries (LB_GETCOUNT)
};

}  // namespace stormcrest::practice
