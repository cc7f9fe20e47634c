/*
 * Watches one chat room of the client for a bounded time without changing it, and turns what it
 * sees into facts, a list of practice-room switches and a text report. Run finds the room's
 * windows and hooks the window events of the client's process. It then looks at once, on a timer,
 * and again whenever the conversation box raises an event. Each look asks the conversation box for
 * its length and text, then the input box for its text and the member list for its count, all
 * timed. Each new conversation text is compared with the last one, both at its ends and against
 * what client::ConversationFollower heard, to count lines added, dropped, lost or doubled. After
 * the wait, Analyse pairs changes with events and the input box's sends with arriving lines; the
 * kProfileRules table maps the facts to switches, and Render writes the report.
 */
#include "probe/watch.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "client/chat_lines.h"
#include "client/window_locators.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace stormcrest::probe {
namespace {

namespace wc = client::window_class;
using std::chrono::milliseconds;

// A question the client takes this long to answer ends the watch's questions.
constexpr auto kSlowAnswer = bounds::kSendMessage / 2;
// Events and changes kept for the report, at most: a long watch of a busy room stays small.
constexpr std::size_t kMaxEvents = 20'000;
// Beyond this many, changes are still counted in the facts but no longer kept for the report's
// list or for Analyse's event matching.
constexpr std::size_t kMaxChanges = 20'000;
// Caps the user's sends and the conversation's arrived lines. Once arrived_ is full its oldest
// line is erased for each new one, while sends_ just stops growing.
constexpr std::size_t kMaxLinesKept = 2'000;
// Changes, lost lines and event kinds listed one a line in the report, at most.
constexpr std::size_t kListed = 40;
// An event on the box this near a change's look counts as announcing it.
constexpr milliseconds kAnnounceWindow{500};
// A line of the user's arrives this near the box letting it go, or it is not taken for it.
constexpr milliseconds kArrivalWindow{10'000};
// A box that held each whole line at least this long before letting go of it is taken for a
// client that takes its lines late: a person's Enter after the last key comes sooner.
constexpr milliseconds kLateSend{250};
// A first reading's line end: CR LF wherever it stands, else the one bare break it holds.
client::LineEnd GuessLineEnd(std::string_view box) {
  // "a\r\nb" gives CR LF even if bare breaks stand elsewhere. "a\nb" gives LF, "a\rb" gives CR,
  // and a text with both bare kinds, or with no break at all, stays unknown.
  if (box.find("\r\n") != std::string_view::npos)
    return client::LineEnd::kCrLf;
  const bool lf = box.find('\n') != std::string_view::npos;
  const bool cr = box.find('\r') != std::string_view::npos;
  // True only when exactly one of the two bare kinds is present; both or neither leave the guess
  // to a later reading.
  if (lf != cr)
    return lf ? client::LineEnd::kLf : client::LineEnd::kCr;
  return client::LineEnd::kUnknown;
}

// Room left beyond the length the box gave, as the scanner leaves it.
std::size_t RoomToSpare(std::size_t length) {
  // For a length of 1000 this gives 256 + 250 = 506, so Look offers 1000 + 506 + 1 characters.
  // Text that grew between the length question and the text question can then still fit.
  return 256 + length / 4;
}

// duration_cast truncates, so 1999 µs gives 1 ms.
long long Millis(Instant duration) {
  return std::chrono::duration_cast<milliseconds>(duration).count();
}

// 1234 ms since the start prints as "1.234 s".
std::string Seconds(Instant sinceStart) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f s", static_cast<double>(Millis(sinceStart)) / 1000.0);
  return buffer;
}

// kUnknown gives the empty string. Summary and the --line-end rule read that as a line end the
// watch could not tell.
std::string LineEndName(client::LineEnd lineEnd) {
  switch (lineEnd) {
    case client::LineEnd::kCrLf:
      return "crlf";
    case client::LineEnd::kLf:
      return "lf";
    case client::LineEnd::kCr:
      return "cr";
    case client::LineEnd::kUnknown:
      break;
  }
  return "";
}

// Value changes on these parts are the box scrolling, so Analyse leaves them out when it matches
// events to the box's changes.
bool OnScrollBar(const WindowEvent& event) {
  return event.object == win_event::kIdVScroll || event.object == win_event::kIdHScroll;
}

// Anything other than CR LF or LF, kUnknown included, gives a bare CR. Measure checks for kUnknown
// before it asks.
std::string_view LineEndText(client::LineEnd lineEnd) {
  return lineEnd == client::LineEnd::kCrLf ? "\r\n" : lineEnd == client::LineEnd::kLf ? "\n" : "\r";
}

// Known codes come back named with their hex, as "name change (0x800C)". Any other code comes back
// as the hex alone, as "0x8010".
std::string EventName(std::uint32_t event) {
  static const std::map<std::uint32_t, std::string_view> kNames = {
      {0x8000, "create"},
      {0x8001, "destroy"},
      {0x8002, "show"},
      {0x8003, "hide"},
      {0x8004, "reorder"},
      {0x8005, "focus"},
      {0x8006, "selection"},
      {0x8007, "selection add"},
      {0x8008, "selection remove"},
      {0x8009, "selection within"},
      {0x800A, "state change"},
      {0x800B, "location change"},
      {0x800C, "name change"},
      {0x800D, "description change"},
      {0x800E, "value change"},
  };
  const auto found = kNames.find(event);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(event));
  return found == kNames.end() ? std::string(hex) : std::string(found->second) + " (" + hex + ")";
}

// An id outside the table comes back as "object 7".
std::string ObjectName(std::int32_t object) {
  static const std::map<std::int32_t, std::string_view> kNames = {
      {0, "window"},
      {-1, "system menu"},
      {-2, "title bar"},
      {-3, "menu"},
      {-4, "client"},
      {-5, "vertical scroll bar"},
      {-6, "horizontal scroll bar"},
      {-7, "size grip"},
      {-8, "caret"},
      {-9, "cursor"},
      {-10, "alert"},
      {-11, "sound"},
  };
  const auto found = kNames.find(object);
  return found == kNames.end() ? "object " + std::to_string(object) : std::string(found->second);
}

// The line breaks of a text by kind.
struct Breaks {
  std::size_t crLf = 0, cr = 0, lf = 0;
};
// "a\r\nb\rc\n" gives one CR LF, one bare CR and one bare LF. The ++i skips the LF of a pair so it
// is not counted again as bare.
Breaks CountBreaks(std::string_view text) {
  Breaks breaks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++breaks.crLf;
      ++i;
    } else if (text[i] == '\r') {
      ++breaks.cr;
    } else if (text[i] == '\n') {
      ++breaks.lf;
    }
  }
  return breaks;
}

// The longest end of `before` that begins `now` (Knuth-Morris-Pratt over `now`'s prefixes).
std::size_t EndOverlap(std::string_view before, std::string_view now) {
  // An empty `now` can overlap nothing. Returning early also keeps border and now[matched] from
  // being used at size 0.
  if (now.empty())
    return 0;
  // border[i] is the length of the longest proper prefix of now[0..i] that also ends at i. The
  // search falls back to it on a mismatch instead of starting over.
  std::vector<std::size_t> border(now.size(), 0);
  for (std::size_t i = 1, k = 0; i < now.size(); ++i) {
    while (k > 0 && now[i] != now[k])
      k = border[k - 1];
    if (now[i] == now[k])
      ++k;
    border[i] = k;
  }
  // After each character of `before`, matched is the length of the longest prefix of `now` ending
  // there, so after the loop it is the overlap. For before "abcde" and now "cdex", the result is 3
  // ("cde").
  std::size_t matched = 0;
  for (const char c : before) {
    // Once all of `now` has matched, now[matched] would be past the end, so the search falls back
    // before comparing the next character.
    while (matched > 0 && (matched == now.size() || c != now[matched]))
      matched = border[matched - 1];
    if (c == now[matched])
      ++matched;
  }
  return matched;
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n])
    ++n;
  return n;
}

// Only characters past the common prefix may join the suffix, so the two never overlap. For "aa"
// against "aaa" the prefix is 2 and the suffix 0, not 2.
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t prefix) {
  std::size_t n = 0;
  while (n + prefix < a.size() && n + prefix < b.size() &&
         a[a.size() - 1 - n] == b[b.size() - 1 - n])
    ++n;
  return n;
}

// Smallest and largest of the values added; both stay empty until the first Add.
struct Range {
  std::optional<milliseconds> low, high;
  void Add(milliseconds value) {
    low = low ? std::min(*low, value) : value;
    high = high ? std::max(*high, value) : value;
  }
  std::string Text() const {
    if (!low)
      return "";
    // Prints, for instance, "-120–40 ms", with an en dash between the bounds.
    return std::to_string(low->count()) + "–" + std::to_string(high->count()) + " ms";
  }
};

// Used once per watch: the hook, the timer and the alive_ token exist only while Run waits, and
// every other member collects what the looks and Analyse find for Render.
class Watcher {
 public:
  Watcher(Desktop& desktop, EventLoop& events, const WatchOptions& options)
      : desktop_(desktop), events_(events), options_(options) {}

  WatchResult Run() {
    start_ = events_.SteadyNow();
    lastLook_ = start_;
    // However long the options ask for, the watch never runs past bounds::kProbeWatchLongest.
    const Instant end =
        start_ + std::min<milliseconds>(options_.length, bounds::kProbeWatchLongest);
    FindRoom();
    // With no room found nothing is hooked or read. Analyse still runs and sets roomFound false,
    // so the report says only that no room was found.
    if (room_ != 0) {
      ProcessId process = 0;
      desktop_.GetWindowThreadProcessId(room_, &process);
      // Without the client's process id there is no event hook, and only the timer drives the
      // looks.
      if (process != 0) {
        hook_ =
            desktop_.HookWindowEvents(win_event::kObjectCreate, win_event::kObjectValueChange,
                                      process, [this](const WindowEvent& event) { Raised(event); });
      }
      // Looks posted from Raised hold only a weak reference to this token. A task that runs after
      // the token is reset below finds nothing and does not touch the Watcher.
      alive_ = std::make_shared<Watcher*>(this);
      // The first look is taken at once and gives the baseline every later reading is compared
      // with.
      Look();
      timer_ = events_.StartTimer(bounds::kProbeWatchLook, [this] { Look(); });
      try {
        // The event loop runs the hook's callbacks, the timer and the posted looks until `end`.
        // ProgramEnded cuts the wait short, and the watch is still analysed and reported.
        events_.WaitUntil(end);
      } catch (const ProgramEnded&) {
        notes_.push_back("the watch was ended early, at " + Seconds(events_.SteadyNow() - start_));
      }
      // The timer and hook go first so no new look is started or posted. Then the token goes, so
      // any look still queued does nothing.
      timer_.reset();
      hook_.reset();
      alive_.reset();
    }
    Analyse();
    WatchResult result;
    result.facts = facts_;
    // The profile is worked out from the final facts before rendering, because Render prints it as
    // the report's last line.
    result.profile = ProfileFromFacts(facts_);
    result.report = Render(result.profile);
    return result;
  }

 private:
  // One change of the conversation text as seen by a look. `at` is that look's time, and
  // previousLook is the look before it, which still saw the old text.
  struct Change {
    Instant at{0}, previousLook{0};
    std::size_t chars = 0, lines = 0;
    std::size_t added = 0;         // lines added at the end
    std::size_t droppedChars = 0;  // from the top
    std::size_t droppedLines = 0;  // whole lines among them
    bool cutLine = false;          // the drop cut a line
    bool grew = false;             // the last line grew
    bool middle = false;
    bool torn = false;
  };
  struct Event {
    Instant at{0};
    WindowEvent raised;
  };
  // A line the input box let go of: the text it held, when it came to hold it, and the look that
  // found the box empty.
  struct Send {
    std::string text;
    Instant changed{0}, left{0};
  };
  // A line added at the end of the conversation. `taken` marks it as matched to one send so no
  // other send can claim it.
  struct Arrived {
    Instant at{0};
    std::string line;
    bool taken = false;
  };
  struct Miss {
    Instant at{0};
    std::string what;
  };

  Instant Since(Instant at) const { return at - start_; }

  // All handles are found again together. Without a room every handle is 0, and the 0 checks in
  // Look and Role then leave those windows out.
  void FindRoom() {
    room_ = client::FindChatRoom(desktop_);
    conversation_ = room_ != 0 ? client::FindChild(desktop_, room_, wc::kRichText) : 0;
    input_ =
        conversation_ != 0 ? client::FindChild(desktop_, room_, wc::kRichText, conversation_) : 0;
    list_ = room_ != 0 ? client::FindChild(desktop_, room_, wc::kListbox) : 0;
    user_ = client::UserScreenName(desktop_);
  }

  // Runs on each hooked event from the client's process, whether or not it is on a watched window.
  void Raised(const WindowEvent& event) {
    ++facts_.events;
    // Caret and mouse-pointer events are counted but never kept, so they take no room under
    // kMaxEvents.
    if (event.object == win_event::kIdCaret || event.object == win_event::kIdCursor) {
      ++caretEvents_;
      return;
    }
    if (events_list_.size() < kMaxEvents)
      events_list_.push_back({events_.SteadyNow(), event});
    // Only the conversation box's scroll bars count here, and only as scroll events.
    if (event.window == conversation_ && conversation_ != 0 && OnScrollBar(event))
      ++facts_.scrollBarEvents;
    // A change the event announces is read at once, as the scanner would.
    if (event.window == conversation_ && conversation_ != 0 && !wakePending_) {
      wakePending_ = true;
      events_.PostTask([weak = std::weak_ptr<Watcher*>(alive_)] {
        if (const std::shared_ptr<Watcher*> watcher = weak.lock())
          (*watcher)->Look();
      });
    }
  }

  // Asks, timed: a slow answer ends all further questions.
  template <typename Answer, typename Ask>
  std::optional<Answer> Timed(Ask ask) {
    // Once stopped, every question of the watch gets no answer, for the rest of the watch.
    if (stoppedAsking_)
      return std::nullopt;
    const Instant before = events_.SteadyNow();
    Answer answer = ask();
    // The slow answer itself is dropped too. A look that gets nullopt returns without using any
    // part of its reading.
    if (events_.SteadyNow() - before >= kSlowAnswer) {
      stoppedAsking_ = true;
      notes_.push_back("the client took " + std::to_string(Millis(events_.SteadyNow() - before)) +
                       " ms to answer at " + Seconds(Since(before)) +
                       ": the watch asked it nothing more");
      return std::nullopt;
    }
    return answer;
  }

  void Look() {
    // Cleared first, so an event that comes while this look runs posts another look.
    wakePending_ = false;
    if (stoppedAsking_)
      return;
    const Instant now = events_.SteadyNow();
    // An empty class name is taken as a conversation box that is gone, or that was never found
    // because its handle is 0. Either way the room's windows are looked up again.
    if (desktop_.GetClassName(conversation_).empty()) {
      const WindowHandle before = room_;
      FindRoom();
      if (room_ != before)
        notes_.push_back("the room's windows changed at " + Seconds(Since(now)) +
                         (room_ == 0 ? ": no room open" : ": another room is followed"));
      if (conversation_ == 0)
        return;
      // Another room's boxes: their first readings are where the watch goes on from.
      last_.reset();
      // With last_ cleared, the next reading restarts the follower and is not compared with the
      // old box's text. lineEnd_, facts_ and the lists carry over from the old room.
      emptySince_.reset();
      emptyFromFirst_ = false;
      lastChangeAt_.reset();
      inputSeen_ = false;
      memberCount_.reset();
    }
    const auto length = Timed<LResult>(
        [&] { return desktop_.SendMessage(conversation_, wm::kGetTextLength, 0, 0); });
    if (!length)
      return;
    // A negative length answer is taken as 0.
    const std::size_t asked = static_cast<std::size_t>(std::max<LResult>(*length, 0));
    const auto reply = Timed<TextReply>(
        [&] { return desktop_.SendGetTextInto(conversation_, asked + RoomToSpare(asked) + 1); });
    if (!reply)
      return;
    // The length is passed along so TakeReading can tell whether the text changed between the two
    // questions.
    TakeReading(now, asked, *reply);
    // The input box and the member list are asked only after the conversation box answered in
    // time. A slow answer there returns before these questions are asked.
    if (input_ != 0) {
      if (const auto text = Timed<std::string>([&] { return desktop_.SendGetText(input_); }))
        TakeInput(now, *text);
    }
    if (list_ != 0) {
      if (const auto count =
              Timed<LResult>([&] { return desktop_.SendMessage(list_, lb::kGetCount, 0, 0); }))
        TakeCount(now, *count);
    }
    // Set only by a look that got a reading. Compare has already used the old value as the
    // change's previousLook.
    lastLook_ = now;
  }

  void TakeReading(Instant at, std::size_t length, const TextReply& reply) {
    // Every reading is counted, including ones without an answer or with a cut-off text.
    ++facts_.readings;
    if (!reply.answered) {
      ++facts_.unanswered;
      return;
    }
    // The text filled the whole buffer, so it may be cut off. It is counted and otherwise not
    // used, and last_ keeps the older text.
    if (reply.filled) {
      ++filled_;
      return;
    }
    const std::string& text = reply.text;
    // The length is compared against the text in CP1252 characters. A length of 10 with text that
    // gives 12 characters marks the reading torn, and it is still used.
    const bool torn = text::Utf8ToCp1252(text).size() != length;
    if (torn)
      ++facts_.tornReadings;
    // An empty answer from a box that showed text is not taken as the box emptying. last_ keeps
    // the old text, and the spell's start is kept until text comes back.
    if (text.empty() && last_ && !last_->empty()) {
      ++facts_.emptyAnswers;
      if (!emptySince_)
        emptySince_ = at;
      return;
    }
    // An empty first reading starts a spell too, but falls through. last_ becomes "" below, so
    // later empty readings return as unchanged.
    if (text.empty() && !last_) {
      emptySince_ = at;
      emptyFromFirst_ = true;
    }
    // As the program learns it, between the old text and the new; a first reading can only be
    // guessed from the breaks it holds.
    const client::LineEnd between =
        last_ ? client::LineEndBetween(*last_, text) : client::LineEnd::kUnknown;
    if (between != client::LineEnd::kUnknown)
      lineEnd_ = between;
    else if (lineEnd_ == client::LineEnd::kUnknown)
      lineEnd_ = GuessLineEnd(text);
    if (emptySince_ && !text.empty()) {
      const auto spell = std::chrono::duration_cast<milliseconds>(at - *emptySince_);
      // An empty first reading is an empty answer only when the lines then come all at once.
      const bool spelled = !emptyFromFirst_ || client::SplitLines(text, lineEnd_).size() >= 2;
      if (spelled) {
        facts_.emptyAtFirst = facts_.emptyAtFirst || emptyFromFirst_;
        facts_.longestEmptySpell =
            facts_.longestEmptySpell ? std::max(*facts_.longestEmptySpell, spell) : spell;
      }
      emptySince_.reset();
      emptyFromFirst_ = false;
    }
    // Measured before the first-reading return, so the baseline text counts towards the most lines
    // and characters.
    Measure(text);
    if (!last_) {
      // The follower starts from the first reading, whose lines are not counted as added, heard or
      // lost.
      follower_.Restart(text);
      last_ = text;
      return;
    }
    // An unchanged text is neither followed nor compared, so it adds no change.
    if (text == *last_)
      return;
    // The follower hears the new text before Compare, which then checks the lines it heard against
    // the lines the ends show were added.
    const client::ConversationFollower::Step heard = follower_.Follow(text);
    Compare(at, *last_, text, torn, heard);
    last_ = text;
  }

  // The most the box holds, and its line ends.
  void Measure(const std::string& text) {
    const Breaks breaks = CountBreaks(text);
    facts_.mostChars = std::max(facts_.mostChars, text::CharacterCount(text));
    // An empty text would still give one split line, so it is left out of the most lines.
    if (!text.empty())
      facts_.mostLines = std::max(facts_.mostLines, client::SplitLines(text, lineEnd_).size());
    // Each kind keeps its own maximum, possibly taken from different readings.
    breaks_.crLf = std::max(breaks_.crLf, breaks.crLf);
    breaks_.cr = std::max(breaks_.cr, breaks.cr);
    breaks_.lf = std::max(breaks_.lf, breaks.lf);
    // Breaks of a kind other than the line end stand inside lines. With CR LF, "a\rb\r\nc" has one
    // inside. With LF only bare CRs count, because a CR LF pair is counted apart from both.
    std::size_t inside = 0;
    if (lineEnd_ == client::LineEnd::kCrLf)
      inside = breaks.cr + breaks.lf;
    else if (lineEnd_ == client::LineEnd::kLf)
      inside = breaks.cr;
    else if (lineEnd_ == client::LineEnd::kCr)
      inside = breaks.lf;
    facts_.breaksInsideLines = std::max(facts_.breaksInsideLines, inside);
    // Once set, this stays true for the rest of the watch.
    if (lineEnd_ != client::LineEnd::kUnknown && text.ends_with(LineEndText(lineEnd_)))
      facts_.lastLineEnded = true;
  }

  // One change of the box: what the watch sees at its ends, against what the scanner's line
  // logic heard from the same reading.
  void Compare(Instant at, const std::string& before, const std::string& now, bool torn,
               const client::ConversationFollower::Step& heard) {
    ++facts_.changes;
    Change change;
    change.at = at;
    change.previousLook = lastLook_;
    change.chars = text::CharacterCount(now);
    change.torn = torn;
    const std::vector<std::string_view> lines = client::SplitLines(now, lineEnd_);
    // An empty text counts as 0 lines, not one empty line.
    change.lines = now.empty() ? 0 : lines.size();
    const std::size_t overlap = EndOverlap(before, now);
    const std::size_t prefix = CommonPrefix(before, now);
    const std::size_t suffix = CommonSuffix(before, now, prefix);
    std::vector<std::string> added;
    std::optional<std::string> grown;
    // A box that was empty, or whose end the new text begins with (past what changed at both
    // ends), changed at its ends; else in the middle.
    if ((overlap > 0 || before.empty()) && overlap >= prefix + suffix) {
      // What comes before the overlap has left the box from the top. In the example above that is
      // "x\r\n": one whole line, not cut.
      const std::string_view dropped = std::string_view(before).substr(0, before.size() - overlap);
      change.droppedChars = text::CharacterCount(dropped);
      const std::string_view end = LineEndText(lineEnd_);
      std::size_t wholeLines = 0;
      for (std::size_t found = dropped.find(end); found != std::string_view::npos;
           found = dropped.find(end, found + end.size()))
        ++wholeLines;
      change.droppedLines = wholeLines;
      // A drop that does not end on a line end took only part of the line that now stands first.
      change.cutLine = !dropped.empty() && !dropped.ends_with(end);
      for (const std::string_view line : lines) {
        // The lines are views into `now`, so their offsets say where they stand. Before "a\r\nhel"
        // and now "a\r\nhello": the overlap is 6, "a" lies inside it, and "hello" starts at 3 and
        // crosses 6, so it is the old last line grown.
        const auto offset = static_cast<std::size_t>(line.data() - now.data());
        if (offset >= overlap) {
          added.emplace_back(line);
        } else if (offset + line.size() > overlap) {
          grown = std::string(line);
        }
      }
    } else {
      change.middle = true;
    }
    change.added = added.size();
    // Text put into an empty box is not counted as a change adding lines.
    if (!before.empty() && !added.empty()) {
      ++facts_.changesAddingLines;
      facts_.severalLinesAdded += added.size() >= 2 ? 1 : 0;
    }
    if (lastChangeAt_) {
      const auto gap = std::chrono::duration_cast<milliseconds>(at - *lastChangeAt_);
      facts_.leastBetweenChanges =
          facts_.leastBetweenChanges ? std::min(*facts_.leastBetweenChanges, gap) : gap;
    }
    lastChangeAt_ = at;
    change.grew = grown.has_value();
    facts_.linesAdded += added.size();
    // A drop that cut a line counts only as a character drop, even when it also took whole lines.
    facts_.wholeLineDrops += change.droppedLines > 0 && !change.cutLine ? 1 : 0;
    facts_.characterDrops += change.cutLine ? 1 : 0;
    facts_.middleChanges += change.middle ? 1 : 0;
    facts_.grownLines += change.grew ? 1 : 0;
    if (changes_.size() < kMaxChanges)
      changes_.push_back(change);
    for (const std::string& line : added) {
      // Only the newest kMaxLinesKept lines are kept for matching with sends; the oldest is erased
      // first.
      if (arrived_.size() >= kMaxLinesKept)
        arrived_.erase(arrived_.begin());
      arrived_.push_back({at, line, false});
    }

    // Each line the follower heard can match one added line. It is erased when matched, so two
    // equal added lines need two equal heard lines.
    std::vector<std::string> unheard = heard.lines;
    const auto hear = [&](const std::string& line) {
      const auto found = std::ranges::find(unheard, line);
      if (found == unheard.end())
        return false;
      unheard.erase(found);
      return true;
    };
    for (const std::string& line : added) {
      if (hear(line)) {
        ++facts_.heardOnce;
      } else {
        ++facts_.lost;
        // The reason depends on whether the follower lost its place on this reading.
        Missed(lost_, at, line,
               heard.resynced ? "lost: the scanner lost its place and started again at the end"
                              : "lost: not heard");
      }
    }
    // A grown line counts as heard only if the follower gave the whole new line, as "hello" rather
    // than "hel".
    if (grown && !hear(*grown)) {
      ++facts_.lost;
      Missed(lost_, at, *grown, "lost: the line came in pieces, and was heard only in part");
    }
    // Lines the follower heard that no added or grown line accounts for are counted as doubled.
    for (const std::string& line : unheard) {
      if (change.middle) {
        Missed(doubled_, at, line, "heard at a change in the middle of the box");
      } else {
        Missed(doubled_, at, line, "heard again: the box had shown it before");
      }
      ++facts_.doubled;
    }
    if (change.middle && heard.resynced)
      Missed(lost_, at, "", "the scanner lost its place at a change in the middle of the box");
  }

  void Missed(std::vector<Miss>& misses, Instant at, const std::string& line,
              const std::string& why) {
    // Each list keeps at most kListed entries; the counts in facts_ keep rising past that.
    if (misses.size() >= kListed)
      return;
    std::string what = why;
    if (!line.empty()) {
      // With mask on, only the line's length in characters is shown. Otherwise its first 80 bytes
      // are shown, quoted.
      what += options_.mask
                  ? " (a line of " + std::to_string(text::CharacterCount(line)) + " characters)"
                  : ": " + QuoteString(line.substr(0, 80));
    }
    misses.push_back({at, what});
  }

  void TakeInput(Instant at, const std::string& text) {
    // The first reading is only the starting text and is not taken as a send.
    if (!inputSeen_) {
      inputSeen_ = true;
      input_text_ = text;
      inputChanged_ = at;
      return;
    }
    if (text == input_text_)
      return;
    // The box going from text to empty is taken as a send of the text it held. changed is when it
    // came to hold that text, and `at` is the look that found it empty.
    if (text.empty() && sends_.size() < kMaxLinesKept)
      sends_.push_back({input_text_, inputChanged_, at});
    input_text_ = text;
    inputChanged_ = at;
  }

  void TakeCount(Instant at, LResult count) {
    if (!memberCount_) {
      memberCount_ = count;
      return;
    }
    if (count == *memberCount_)
      return;
    // Only the net difference between two looks is counted: 12 then 9 adds 3 leaves, and a join
    // and a leave between two looks cancel.
    if (count > *memberCount_)
      facts_.joins += static_cast<std::size_t>(count - *memberCount_);
    else
      facts_.leaves += static_cast<std::size_t>(*memberCount_ - count);
    if (memberChanges_.size() < kListed) {
      memberChanges_.push_back(Seconds(Since(at)) + "  " + std::to_string(*memberCount_) + " -> " +
                               std::to_string(count));
    }
    memberCount_ = count;
  }

  // --- After the watch ---

  void Analyse() {
    facts_.roomFound = room_ != 0;
    facts_.lineEnd = LineEndName(lineEnd_);
    // The events on the box beside each change.
    std::map<std::string, std::size_t> announcers;
    // The box's value changes, in the order they came (so in time order).
    std::vector<const Event*> onBox;
    std::vector<milliseconds> early;
    // Only the box's own value changes are kept, in arrival order. That order is time order, which
    // the lower_bound below needs.
    for (const Event& event : events_list_) {
      if (event.raised.window == conversation_ &&
          event.raised.event == win_event::kObjectValueChange && !OnScrollBar(event.raised))
        onBox.push_back(&event);
    }
    for (const Change& change : changes_) {
      std::optional<Instant> nearest;
      std::string kind;
      // The search runs from kAnnounceWindow before the previous look to kAnnounceWindow after the
      // change's look, and keeps the event nearest the change's look.
      auto event = std::ranges::lower_bound(onBox, change.previousLook - kAnnounceWindow, {},
                                            [](const Event* e) { return e->at; });
      for (; event != onBox.end() && (*event)->at <= change.at + kAnnounceWindow; ++event) {
        const Instant offset = (*event)->at - change.at;
        if (!nearest || std::chrono::abs(offset) < std::chrono::abs(*nearest)) {
          nearest = offset;
          kind = EventName((*event)->raised.event) + " on its " +
                 ObjectName((*event)->raised.object) + " object";
        }
      }
      if (nearest) {
        // A look after the event, and before the change, still saw the old text.
        if (change.at + *nearest < change.previousLook) {
          ++facts_.earlyEvents;
          early.push_back(std::chrono::duration_cast<milliseconds>(-*nearest));
        }
        ++facts_.announcedChanges;
        ++announcers[kind];
        eventOffsets_.Add(std::chrono::duration_cast<milliseconds>(*nearest));
      }
    }
    // On a tie the kind first in the map's alphabetical order stays.
    std::size_t most = 0;
    for (const auto& [kind, count] : announcers) {
      if (count > most) {
        most = count;
        facts_.announcingEvent = kind;
      }
    }
    if (!early.empty()) {
      // The middle element after nth_element: for {30, 10, 20, 40}, index 2 gives 30, the upper of
      // the two middle values.
      const auto middle = early.begin() + static_cast<std::ptrdiff_t>(early.size() / 2);
      std::ranges::nth_element(early, middle);
      facts_.earlyBy = *middle;
    }
    facts_.eventEarliest = eventOffsets_.low;
    facts_.eventLatest = eventOffsets_.high;

    // The user's lines: each one the input box let go of, and where it arrived.
    for (const Send& send : sends_) {
      ++facts_.sentLines;
      const milliseconds held = std::chrono::duration_cast<milliseconds>(send.left - send.changed);
      // The shortest hold of any send. A client that takes lines late shows it on every send,
      // while a person's pause shows on only some.
      facts_.heldAtLeast = facts_.heldAtLeast ? std::min(*facts_.heldAtLeast, held) : held;
      std::string said;
      // Line breaks the box held are left out, since the conversation line will not contain them.
      for (const char c : send.text) {
        if (c != '\r' && c != '\n')
          said += c;
      }
      Arrived* best = nullptr;
      // An arrived line matches when it is not yet taken, ends with the sent text, lies within
      // kArrivalWindow of the box letting go, and, when the user's name is known, starts with it.
      // The nearest in time is taken.
      for (Arrived& line : arrived_) {
        if (line.taken || said.empty() || !line.line.ends_with(said))
          continue;
        if (line.at < send.left - kArrivalWindow || line.at > send.left + kArrivalWindow)
          continue;
        if (!user_.empty() && !line.line.starts_with(user_))
          continue;
        if (best == nullptr ||
            std::chrono::abs(line.at - send.left) < std::chrono::abs(best->at - send.left))
          best = &line;
      }
      if (best == nullptr)
        continue;
      best->taken = true;
      ++facts_.arrivedLines;
      // The line showed in the conversation before the look that found the box empty.
      if (best->at < send.left)
        ++facts_.emptiedAfterArrival;
      arrivals_.Add(std::chrono::duration_cast<milliseconds>(best->at - send.left));
      sendLines_.push_back(Seconds(Since(send.left)) + "  the box let go of a line " +
                           (best->at < send.left ? "after it arrived (" : "and it arrived ") +
                           std::to_string(Millis(best->at - send.left)) + " ms" +
                           (best->at < send.left ? ")" : " later") + "; the box held it " +
                           std::to_string(held.count()) + " ms");
    }
    facts_.arrivalEarliest = arrivals_.low;
    facts_.arrivalLatest = arrivals_.high;
  }

  std::string Render(const std::vector<ProfileSwitch>& profile) const {
    std::string out;
    const auto line = [&](const std::string& text) { out += text + "\n"; };
    line("");
    line("Stormcrest² watch of the chat room (" +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options_.length).count()) +
         " s, reading every " + std::to_string(bounds::kProbeWatchLook.count()) +
         " ms and at once on the client's events on the conversation box; nothing sent that "
         "changes the client)");
    // Without a room there is nothing more to report.
    if (!facts_.roomFound) {
      line("no chat room was found: open one, chat, and watch again");
      return out;
    }
    line("conversation box: " + std::to_string(facts_.readings) + " readings, " +
         std::to_string(facts_.changes) + " changes, " + std::to_string(facts_.linesAdded) +
         " lines added");
    // Only the first kListed changes are listed, followed by a count of the rest.
    for (std::size_t i = 0; i < changes_.size() && i < kListed; ++i) {
      const Change& c = changes_[i];
      std::string what;
      if (c.middle) {
        what = "a change in the middle";
      } else {
        what = "+" + std::to_string(c.added) + " line(s) at the end";
        if (c.grew)
          what += ", the last line grew";
        if (c.droppedChars > 0) {
          what += c.cutLine ? ", " + std::to_string(c.droppedChars) +
                                  " characters dropped from the top (a line cut)"
                            : ", " + std::to_string(c.droppedLines) +
                                  " whole line(s) dropped from the top";
        }
      }
      if (c.torn)
        what += "; the text differed from the length just answered";
      line("  " + Seconds(Since(c.at)) + "  " + what + "; now " + std::to_string(c.lines) +
           " lines, " + std::to_string(c.chars) + " characters");
    }
    if (changes_.size() > kListed)
      line("  ... and " + std::to_string(changes_.size() - kListed) + " more changes");
    line("line ends (the most in one reading): CR LF " + std::to_string(breaks_.crLf) +
         ", bare CR " + std::to_string(breaks_.cr) + ", bare LF " + std::to_string(breaks_.lf) +
         "; inside lines " + std::to_string(facts_.breaksInsideLines));
    line("the box held at most " + std::to_string(facts_.mostLines) + " lines and " +
         std::to_string(facts_.mostChars) + " characters");
    line("readings whose text differed from the length just answered: " +
         std::to_string(facts_.tornReadings) + "; empty answers: " +
         std::to_string(facts_.emptyAnswers) + "; no answer: " + std::to_string(facts_.unanswered) +
         (filled_ > 0 ? "; cut off: " + std::to_string(filled_) : ""));

    line("window events from the client's process: " + std::to_string(facts_.events) + " (" +
         std::to_string(caretEvents_) + " of the caret and the mouse pointer, not listed)");
    std::map<std::string, std::size_t> kinds;
    // Caret and pointer events were never kept, so they appear only in the count above.
    for (const Event& event : events_list_) {
      ++kinds[EventName(event.raised.event) + " on the " + Role(event.raised.window) + ", " +
              ObjectName(event.raised.object) + " object"];
    }
    std::size_t listed = 0;
    // Kinds are listed in the map's alphabetical order, and those past kListed are left out.
    for (const auto& [kind, count] : kinds) {
      if (++listed > kListed)
        break;
      line("  " + std::to_string(count) + " x " + kind);
    }
    if (facts_.announcedChanges > 0) {
      line("changes with a value-change event on the box within " +
           std::to_string(kAnnounceWindow.count()) +
           " ms: " + std::to_string(facts_.announcedChanges) + " of " +
           std::to_string(changes_.size()) + "; the event came " + eventOffsets_.Text() +
           " from the look that found the change (below 0: before it)");
    }

    line("the input box: " + std::to_string(facts_.sentLines) + " line(s) left it, " +
         std::to_string(facts_.arrivedLines) + " of them found in the conversation");
    for (std::size_t i = 0; i < sendLines_.size() && i < kListed; ++i)
      line("  " + sendLines_[i]);
    line("the member list: " + std::to_string(facts_.joins) + " join(s), " +
         std::to_string(facts_.leaves) + " leave(s)");
    for (const std::string& change : memberChanges_)
      line("  " + change);

    line("the program's chat scanner on these readings: " + std::to_string(facts_.heardOnce) +
         " of " + std::to_string(facts_.linesAdded) + " lines heard once, " +
         std::to_string(facts_.lost) + " lost, " + std::to_string(facts_.doubled) + " doubled");
    for (const Miss& miss : lost_)
      line("  " + Seconds(Since(miss.at)) + "  " + miss.what);
    for (const Miss& miss : doubled_)
      line("  " + Seconds(Since(miss.at)) + "  " + miss.what);
    for (const std::string& note : notes_)
      line("note: " + note);

    line("summary:");
    for (const std::string& sentence : Summary())
      line("  " + sentence);
    std::string switches;
    for (const ProfileSwitch& s : profile)
      switches += " " + s.option + " " + s.value;
    line("profile (the practice room's switches for this client):" +
         (switches.empty() ? std::string(" none could be told") : switches));
    return out;
  }

  // A handle of 0 never matches a watched window. Any other window is named by its class, and a
  // window whose class can no longer be read is called gone.
  std::string Role(WindowHandle window) const {
    if (window == conversation_ && window != 0)
      return "conversation box";
    if (window == input_ && window != 0)
      return "input box";
    if (window == list_ && window != 0)
      return "member list";
    if (window == room_ && window != 0)
      return "room window";
    const std::string className = desktop_.GetClassName(window);
    return className.empty() ? "a window now gone" : QuoteString(className) + " window";
  }

  // One sentence for each fact worth telling, in a fixed order.
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    const WatchFacts& f = facts_;
    if (f.changes == 0) {
      out.push_back("the conversation did not change during the watch: chat while it watches");
    }
    if (!f.lineEnd.empty()) {
      // facts_.lineEnd holds only "crlf", "lf" or "cr" here, since the empty case is skipped.
      const std::string name = f.lineEnd == "crlf" ? "CR LF" : f.lineEnd == "lf" ? "LF" : "CR";
      out.push_back(
          "lines end in " + name +
          (f.lastLineEnded ? ", the last line too" : ", between lines (none after the last)") +
          (f.breaksInsideLines > 0 ? "; bare breaks stand inside lines" : ""));
    }
    // Cut lines win over whole-line drops, the same way the --keep-chars and --keep-lines rules
    // decide.
    if (f.characterDrops > 0) {
      out.push_back("the box keeps about " + std::to_string(f.mostChars) +
                    " characters and cuts the top line to do so");
    } else if (f.wholeLineDrops > 0) {
      out.push_back("the box keeps about " + std::to_string(f.mostLines) +
                    " lines and drops whole lines from the top");
    } else if (f.changes > 0) {
      out.push_back("the box dropped nothing from its top (it held up to " +
                    std::to_string(f.mostLines) + " lines): how much it keeps was not seen");
    }
    if (f.middleChanges > 0)
      out.push_back(std::to_string(f.middleChanges) + " change(s) in the middle of the box");
    if (f.grownLines > 0)
      out.push_back(std::to_string(f.grownLines) +
                    " time(s) the last line grew: lines come in pieces");
    if (f.severalLinesAdded > 0) {
      out.push_back(std::to_string(f.severalLinesAdded) + " of " +
                    std::to_string(f.changesAddingLines) +
                    " change(s) that added lines added several at once");
    }
    if (f.earlyEvents > 0) {
      out.push_back(std::to_string(f.earlyEvents) +
                    " event(s) came before a reading that still saw the old text: the box "
                    "announces its changes before making them");
    }
    if (f.scrollBarEvents > 0) {
      out.push_back(std::to_string(f.scrollBarEvents) +
                    " value-change event(s) on the box's scroll bars (not taken for its changes)");
    }
    if (f.changes > 0) {
      if (f.announcedChanges > 0) {
        out.push_back("the box raises a " + f.announcingEvent + " " + eventOffsets_.Text() +
                      " from the look that found each change, for " +
                      std::to_string(f.announcedChanges) + " of " + std::to_string(f.changes) +
                      " changes");
      } else {
        out.push_back(
            "the box raises no value-change event when it changes: the program looks "
            "at its own pace");
      }
    }
    if (f.tornReadings > 0) {
      out.push_back(std::to_string(f.tornReadings) +
                    " reading(s) changed between the length and the text");
    }
    if (f.emptyAnswers > 0)
      out.push_back(std::to_string(f.emptyAnswers) + " empty answer(s) from a box holding lines");
    if (f.emptyAtFirst) {
      out.push_back(
          "the box answered empty at first, then with several lines at once: it "
          "answers nothing for a while");
    }
    if (f.longestEmptySpell) {
      out.push_back("the longest run of empty answers lasted " +
                    std::to_string(f.longestEmptySpell->count()) + " ms");
    }
    if (f.arrivedLines > 0) {
      out.push_back("a line of yours shows " + arrivals_.Text() +
                    " after the input box lets go of it" +
                    (f.emptiedAfterArrival > 0 ? " (" + std::to_string(f.emptiedAfterArrival) +
                                                     " time(s) the box emptied only after)"
                                               : ""));
    } else if (f.sentLines == 0) {
      out.push_back("no line of yours left the input box: send a few while it watches");
    }
    // The same threshold as the --deferred-send rule, so the sentence shows exactly when that
    // switch is set.
    if (f.heldAtLeast && *f.heldAtLeast >= kLateSend) {
      out.push_back("the input box held each line at least " +
                    std::to_string(f.heldAtLeast->count()) +
                    " ms before letting go: the client takes lines late (or you paused before "
                    "Enter)");
    }
    if (f.joins + f.leaves > 0) {
      out.push_back(std::to_string(f.joins) + " join(s) and " + std::to_string(f.leaves) +
                    " leave(s) in the member list");
    }
    if (f.linesAdded > 0) {
      out.push_back(f.lost == 0 && f.doubled == 0
                        ? "the program would have heard each of the " +
                              std::to_string(f.linesAdded) + " lines once"
                        : "the program would have lost " + std::to_string(f.lost) +
                              " and doubled " + std::to_string(f.doubled) + " of " +
                              std::to_string(f.linesAdded) + " lines: share this report");
    }
    return out;
  }

  Desktop& desktop_;
  EventLoop& events_;
  const WatchOptions& options_;
  // lastLook_ is the time of the last look that got a reading, and it starts at the watch's start.
  Instant start_{0}, lastLook_{0};
  WindowHandle room_ = 0, conversation_ = 0, input_ = 0, list_ = 0;
  std::string user_;
  std::unique_ptr<WindowEventHook> hook_;
  std::unique_ptr<Timer> timer_;
  // The token posted looks check before they run; it exists only during Run's wait.
  std::shared_ptr<Watcher*> alive_;
  bool wakePending_ = false;
  // Set by the first slow answer and never cleared: the watch asks nothing more.
  bool stoppedAsking_ = false;

  WatchFacts facts_;
  // Set by the first reading's guess or by the line end learned from a pair of readings, and kept
  // across a change of room.
  client::LineEnd lineEnd_ = client::LineEnd::kUnknown;
  client::ConversationFollower follower_;
  // The last text taken from the conversation box; empty until the first usable reading and after
  // a change of room.
  std::optional<std::string> last_;
  std::optional<Instant> emptySince_;  // the first empty answer of the spell now running
  bool emptyFromFirst_ = false;        // the spell began with the box's first reading
  std::optional<Instant> lastChangeAt_;
  Breaks breaks_;
  // Readings that filled the whole buffer and were set aside as possibly cut off.
  std::size_t filled_ = 0;
  std::vector<Change> changes_;
  std::vector<Event> events_list_;
  std::size_t caretEvents_ = 0;
  Range eventOffsets_, arrivals_;
  bool inputSeen_ = false;
  // The input box's last text and when it came to hold it, compared by TakeInput on each look.
  std::string input_text_;
  Instant inputChanged_{0};
  std::vector<Send> sends_;
  std::vector<Arrived> arrived_;
  std::vector<std::string> sendLines_;
  // Empty until the first count; later counts are compared with it.
  std::optional<LResult> memberCount_;
  std::vector<std::string> memberChanges_;
  std::vector<Miss> lost_, doubled_;
  std::vector<std::string> notes_;
};

// Each switch of the stand-in with the facts that set it: a new switch is one more row. A row
// gives nothing when the watch could not tell.
struct ProfileRule {
  std::string_view option;
  // Returns the switch's value, or nullopt to leave the switch out.
  std::optional<std::string> (*decide)(const WatchFacts& facts);
};

// Too few changes tell nothing of what comes with every change.
constexpr std::size_t kChangesToTell = 3;

// Two lines may come between two readings by chance; most changes several lines is not.
bool ShowsBursts(const WatchFacts& f) {
  // With 3 of 5 line-adding changes adding several lines, 3 ≥ 2 and 6 ≥ 5, so this shows bursts.
  // The gap between changes must also be known, because --burst prints it.
  return f.severalLinesAdded >= 2 && 2 * f.severalLinesAdded >= f.changesAddingLines &&
         f.leastBetweenChanges.has_value();
}

// Rounded down: the watch reads every few milliseconds, and sees the box late, not early.
std::string RoundedMillis(milliseconds value) {
  // 257 ms gives "250".
  return std::to_string(value.count() / 10 * 10);
}

const ProfileRule kProfileRules[] = {
    {"--line-end",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (f.lineEnd.empty())
         return std::nullopt;
       return f.lineEnd;
     }},
    {"--keep-lines",
     [](const WatchFacts& f) -> std::optional<std::string> {
       // Set only when whole lines were dropped and no line was ever cut, so it never comes
       // together with --keep-chars.
       if (f.wholeLineDrops == 0 || f.characterDrops > 0)
         return std::nullopt;
       return std::to_string(f.mostLines);
     }},
    {"--keep-chars",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (f.characterDrops == 0)
         return std::nullopt;
       return std::to_string(f.mostChars);
     }},
    {"--bare-breaks",
     [](const WatchFacts& f) -> std::optional<std::string> {
       // Inside breaks are told apart only when lines end in CR LF.
       if (f.lineEnd != "crlf" || f.breaksInsideLines == 0)
         return std::nullopt;
       return "keep";
     }},
    {"--torn-readings",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (f.changes < kChangesToTell)
         return std::nullopt;
       // One torn reading may be a line that came between the two questions by chance.
       return f.tornReadings >= 2 && 4 * f.tornReadings >= f.changes ? "on" : "off";
     }},
    {"--window-events",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (f.changes < kChangesToTell)
         return std::nullopt;
       // "on" when at least half the changes had an event on the box near them.
       return 2 * f.announcedChanges >= f.changes ? "on" : "off";
     }},
    {"--deferred-send",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (!f.heldAtLeast || *f.heldAtLeast < kLateSend)
         return std::nullopt;
       return RoundedMillis(*f.heldAtLeast);
     }},
    {"--burst",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (!ShowsBursts(f))
         return std::nullopt;
       // A burst shows no sooner than this after the one before: the longest it can have waited.
       return RoundedMillis(*f.leastBetweenChanges);
     }},
    {"--empty-spell",
     [](const WatchFacts& f) -> std::optional<std::string> {
       if (!f.longestEmptySpell)
         return std::nullopt;
       // Empty at first, then lines at once, is a burst too when bursts are the box's way.
       if (f.emptyAnswers == 0 && ShowsBursts(f))
         return std::nullopt;
       return RoundedMillis(*f.longestEmptySpell);
     }},
    {"--events-early",
     [](const WatchFacts& f) -> std::optional<std::string> {
       // Needs enough changes, at least half of them announced, at least two early events, and
       // early events for at least half of the announced changes.
       if (f.changes < kChangesToTell || 2 * f.announcedChanges < f.changes || f.earlyEvents < 2 ||
           2 * f.earlyEvents < f.announcedChanges || !f.earlyBy)
         return std::nullopt;
       return RoundedMillis(*f.earlyBy);
     }},
    {"--scroll-events",
     [](const WatchFacts& f) -> std::optional<std::string> {
       // A single scroll event is not enough to set the switch.
       if (f.scrollBarEvents < 2)
         return std::nullopt;
       return "on";
     }},
};

}  // namespace

std::vector<ProfileSwitch> ProfileFromFacts(const WatchFacts& facts) {
  std::vector<ProfileSwitch> profile;
  for (const ProfileRule& rule : kProfileRules) {
    if (std::optional<std::string> value = rule.decide(facts))
      profile.push_back({std::string(rule.option), std::move(*value), 0});
  }
  return profile;
}

WatchResult WatchChatRoom(Desktop& desktop, EventLoop& events, const WatchOptions& options) {
  // A fresh Watcher for each call, so no state is carried from one watch to the next.
  return Watcher(desktop, events, options).Run();
}

}  // namespace stormcrest::probe
