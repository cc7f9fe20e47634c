#include "bench/earlier_chat_scanner.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "client/chat_lines.h"
#include "client/window_locators.h"
#include "platform/messages.h"

namespace stormcrest::bench {
namespace {

using namespace std::chrono_literals;
using client::ConversationFollower;
using client::FindChatRoom;
using client::FindChild;
using client::FindMdiClient;
namespace window_class = client::window_class;

// The pacing as it was.
constexpr std::chrono::milliseconds kScanInterval = 40ms;
constexpr std::chrono::milliseconds kQuietSpell = 2s;
constexpr std::chrono::milliseconds kQuietScanInterval = 80ms;
constexpr std::chrono::milliseconds kWholeReadingInterval = 1s;
constexpr int kEventsTrustedAfter = 3;
constexpr std::chrono::milliseconds kTrustedScanInterval = 2s;
constexpr std::chrono::milliseconds kTrustedWholeReadingInterval = 5s;
constexpr int kReadAttempts = 3;

constexpr std::string_view kSpeakerEnd = ":\t";

// What the client's window events can tell of the room: windows made, destroyed, shown, hidden,
// reordered or focused (a room opened or brought on top), and a text or value changed. Selections,
// states and moves say nothing of it and are not asked for.
constexpr std::pair<std::uint32_t, std::uint32_t> kWakingEvents[] = {
    {win_event::kObjectCreate, win_event::kObjectFocus},
    {win_event::kObjectNameChange, win_event::kObjectValueChange},
};

// How much of the conversation's start is compared when its length is unchanged: a box held at one
// length (trimmed by characters, or a full box whose lines are as long as those they push out)
// loses at its top what a new line adds.
constexpr std::size_t kStartChars = 64;

// Room left in the buffer beyond the length the box gave: a line or two added between the length
// and the text still fits, and the reading is then whole.
std::size_t RoomToSpare(std::size_t length) {
  return 256 + length / 4;
}

std::size_t TextLength(Desktop& desktop, WindowHandle box) {
  return static_cast<std::size_t>(
      std::max<LResult>(desktop.SendMessage(box, wm::kGetTextLength, 0, 0), 0));
}

}  // namespace

struct EarlierChatScanner::State {
  std::shared_ptr<EarlierChatRoomWatch> watch;
  // Tasks already posted to the loop look here before they report: the scanner may be gone.
  std::shared_ptr<EarlierChatScanner*> alive;
  bool on = false;
  std::optional<WindowHandle> room;  // the room followed; nullopt: none taken yet
  ConversationFollower follower;
  // The room's first reading was empty: an empty box, or a client that answered nothing for one
  // full of old lines. Only a second empty reading says which.
  bool emptyUnconfirmed = false;
  Figures figures;

  State(EarlierChatScanner& scanner, std::shared_ptr<EarlierChatRoomWatch> w)
      : watch(std::move(w)), alive(std::make_shared<EarlierChatScanner*>(&scanner)) {}

  // A look's outcome for this scanner: a room it did not follow yet starts from its end.
  void Take(WindowHandle current, const std::optional<std::string>& reading, int rereads,
            EventLoop& events) {
    figures.rereads += static_cast<std::size_t>(rereads);
    if (reading)
      ++figures.readings;
    else
      ++figures.unreadable;
    if (room != current) {
      room = current;
      emptyUnconfirmed = reading && reading->empty();
      follower.Restart(emptyUnconfirmed ? std::nullopt : reading);
      return;
    }
    if (!reading)
      return;  // nothing is known of this look: the next goes on from the last whole reading
    if (std::exchange(emptyUnconfirmed, false) && reading->empty()) {
      follower.Restart(std::string());  // empty twice: all that comes is new
      return;
    }
    ConversationFollower::Step step = follower.Follow(*reading);
    if (step.resynced)
      ++figures.resyncs;
    for (const std::string& line : step.lines)
      Report(line, events);
  }

  // Reported through the loop, one task a line in order, so that a line can arrive inside
  // another handler's wait.
  void Report(const std::string& line, EventLoop& events) {
    if (line.empty())
      return;
    ++figures.lines;
    const std::size_t speakerEnd = line.find(kSpeakerEnd);
    std::string speaker;
    std::string said = line;
    if (speakerEnd != std::string::npos) {
      speaker = line.substr(0, speakerEnd);
      said = line.substr(speakerEnd + kSpeakerEnd.size());
    }
    events.PostTask([weak = std::weak_ptr<EarlierChatScanner*>(alive), speaker = std::move(speaker),
                     said = std::move(said)] {
      const std::shared_ptr<EarlierChatScanner*> scanner = weak.lock();
      if (!scanner)
        return;
      // A copy, so that the handler may replace itself while it runs.
      const auto handler = (*scanner)->ChatLine;
      if (handler)
        handler(speaker, said);
    });
  }
};

struct EarlierChatRoomWatch::State {
  Desktop& desktop;
  EventLoop& events;
  std::vector<EarlierChatScanner::State*> scanners;
  std::unique_ptr<Timer> timer;
  std::chrono::milliseconds pace{0};
  // The room last looked at, and its length and text at the last whole reading.
  WindowHandle mdiClient = 0;
  WindowHandle room = 0;
  std::optional<std::size_t> knownLength;
  std::optional<std::string> lastReading;
  Instant lastWholeReading{0};
  Instant lastChange{0};
  Instant lastLook{0};

  // The client's window events: hooks on its process, and what they told since the last look.
  std::vector<std::unique_ptr<WindowEventHook>> hooks;
  ProcessId hookedProcess = 0;
  WindowHandle watchedBox = 0;  // the conversation box last looked at
  int boxEvents = 0;            // events on it since the last look began
  int announcedInARow = 0;
  bool trusted = false;  // its changes come announced: the looks wait for the events
  bool wakePending = false;
  std::unique_ptr<Timer> wakeTimer;
  // Tasks posted to the loop look here first: the watch may be gone when they run.
  std::shared_ptr<State*> alive = std::make_shared<State*>(this);

  State(Desktop& d, EventLoop& e) : desktop(d), events(e) {}

  void Join(EarlierChatScanner::State& scanner) {
    scanners.push_back(&scanner);
    lastChange = events.SteadyNow();
    Look();  // gives the new scanner its start
    if (!scanner.room) {
      // No room now: the first one seen is taken from its end.
      scanner.room = 0;
      scanner.follower.Restart(std::string());
    }
  }

  void Leave(EarlierChatScanner::State& scanner) {
    std::erase(scanners, &scanner);
    if (!scanners.empty())
      return;
    timer.reset();
    wakeTimer.reset();
    wakePending = false;
    hooks.clear();
    hookedProcess = 0;
    room = 0;
    mdiClient = 0;
  }

  // The client's processes raise events of their windows; those of the room's process wake a
  // look. The caret and the mouse pointer say nothing of the conversation.
  void Hook(WindowHandle current) {
    ProcessId process = 0;
    desktop.GetWindowThreadProcessId(current, &process);
    if (process == 0 || (!hooks.empty() && process == hookedProcess))
      return;
    hooks.clear();
    for (const auto& [first, last] : kWakingEvents) {
      std::unique_ptr<WindowEventHook> hook =
          desktop.HookWindowEvents(first, last, process, [this](const WindowEvent& event) {
            if (event.object == win_event::kIdCaret || event.object == win_event::kIdCursor)
              return;
            if (event.window != 0 && event.window == watchedBox)
              ++boxEvents;
            Wake();
          });
      if (hook)
        hooks.push_back(std::move(hook));
    }
    hookedProcess = process;
  }

  // A look at once, or as soon as kChatScanInterval has passed since the last: events that come
  // in a burst bring one look.
  void Wake() {
    if (scanners.empty() || wakePending)
      return;
    wakePending = true;
    const Instant now = events.SteadyNow();
    const Instant due = lastLook + kScanInterval;
    if (due <= now) {
      events.PostTask([weak = std::weak_ptr<State*>(alive)] {
        if (const std::shared_ptr<State*> watch = weak.lock())
          (*watch)->WokenLook();
      });
      return;
    }
    wakeTimer = events.StartTimer(std::chrono::ceil<std::chrono::milliseconds>(due - now),
                                  [this] { WokenLook(); });
  }

  void WokenLook() {
    if (!wakePending)
      return;  // a look came meanwhile
    Look();
  }

  struct Reading {
    std::optional<std::string> text;
    std::size_t length = 0;  // the length the box gave just before the text that came back
    int rereads = 0;
  };

  // The box's whole text at one moment, or none. WM_GETTEXTLENGTH and WM_GETTEXT are two
  // messages, and the client may add and trim lines between them: the text is asked for with room
  // to spare, and a reply that fills the buffer may be cut off, so it is asked for again. A reply
  // that does not fill it is the whole text as the client held it then.
  Reading ReadConversation(WindowHandle box, std::size_t length) {
    Reading reading;
    std::size_t capacity = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      if (attempt > 0)
        ++reading.rereads;
      capacity = std::max(length + RoomToSpare(length), 2 * capacity) + 1;
      TextReply reply = desktop.SendGetTextInto(box, capacity);
      if (!reply.answered)
        break;
      if (!reply.filled) {
        reading.text = std::move(reply.text);
        reading.length = length;
        return reading;
      }
      length = TextLength(desktop, box);
    }
    return reading;
  }

  // Whether the box starts as it did at the last whole reading.
  bool StartUnchanged(WindowHandle box) {
    const TextReply start = desktop.SendGetTextInto(box, kStartChars + 1);
    return start.answered && lastReading && lastReading->starts_with(start.text);
  }

  // The room on top is the room still: one lookup instead of the walk. Anything else (another
  // window on top, the room closed, the frame gone and its MDI client with it) takes the walk.
  WindowHandle FindRoom() {
    if (room != 0 && mdiClient != 0 && FindChild(desktop, mdiClient, window_class::kChild) == room)
      return room;
    mdiClient = FindMdiClient(desktop);
    return FindChatRoom(desktop);
  }

  void Look() {
    const Instant now = events.SteadyNow();
    const bool woken = wakePending;
    wakePending = false;
    wakeTimer.reset();
    lastLook = now;
    // Events that come while this look asks the client count for it and for the next.
    const int eventsBefore = std::exchange(boxEvents, 0);
    // No room for now: keep the last readings, so that the same room coming back goes on where
    // it was.
    const WindowHandle current = FindRoom();
    if (current == 0) {
      Pace(now);
      return;
    }
    for (EarlierChatScanner::State* scanner : scanners) {
      ++scanner->figures.looks;
      if (woken)
        ++scanner->figures.wokenLooks;
    }
    if (current != room) {
      // A room that came on top unannounced may hide others that will: the events are trusted
      // again only once this room's changes come announced.
      trusted = false;
      announcedInARow = 0;
      Hook(current);
      room = current;
      knownLength.reset();
      lastReading.reset();
      lastChange = now;
    }
    // A scanner new to the room, or unsure whether its box is empty, needs a whole reading.
    const bool someoneNeedsAWholeReading =
        std::ranges::any_of(scanners, [&](const EarlierChatScanner::State* scanner) {
          return scanner->room != current || scanner->emptyUnconfirmed;
        });
    // The cheap test: the length, then the start. Under Wine each message to another process is a
    // round trip through the server, and the whole text costs more than its first characters.
    const WindowHandle box = FindChild(desktop, current, window_class::kRichText);
    watchedBox = box;
    const std::size_t length = TextLength(desktop, box);
    // An event on the box says it changed, in ways the cheap test may not show.
    const bool announced = trusted && eventsBefore > 0;
    const std::chrono::milliseconds wholeReadingInterval =
        trusted ? kTrustedWholeReadingInterval : kWholeReadingInterval;
    const bool due = someoneNeedsAWholeReading || announced || knownLength != length ||
                     now - lastWholeReading >= wholeReadingInterval || !StartUnchanged(box);
    if (!due) {
      Pace(now);
      return;
    }
    Reading reading = ReadConversation(box, length);
    lastWholeReading = now;
    if (reading.text) {
      if (lastReading && *reading.text != *lastReading) {
        lastChange = now;
        Judge(eventsBefore > 0 || boxEvents > 0);
      }
      knownLength = reading.length;
      lastReading = reading.text;
    } else {
      knownLength.reset();
    }
    // A copy: the list must not move under the loop.
    const std::vector<EarlierChatScanner::State*> taking = scanners;
    for (EarlierChatScanner::State* scanner : taking)
      scanner->Take(current, reading.text, reading.rereads, events);
    Pace(now);
  }

  // A change the look found: did an event on the box announce it? Only changes that keep coming
  // announced let the looks wait for the events.
  void Judge(bool announced) {
    if (!announced) {
      announcedInARow = 0;
      trusted = false;
      return;
    }
    if (++announcedInARow >= kEventsTrustedAfter)
      trusted = true;
  }

  // Waiting for the client's events once they can be trusted, else polling: the fast pace while
  // lines come, the slow one after a quiet spell.
  void Pace(Instant now) {
    const std::chrono::milliseconds wanted = trusted ? kTrustedScanInterval
                                             : now - lastChange >= kQuietSpell ? kQuietScanInterval
                                                                               : kScanInterval;
    if (timer && wanted == pace)
      return;
    pace = wanted;
    timer = events.StartTimer(pace, [this] { Look(); });
  }
};

EarlierChatRoomWatch::EarlierChatRoomWatch(Desktop& desktop, EventLoop& events)
    : state_(std::make_unique<State>(desktop, events)) {}

EarlierChatRoomWatch::~EarlierChatRoomWatch() = default;

EarlierChatScanner::EarlierChatScanner(Desktop& desktop, EventLoop& events)
    : EarlierChatScanner(std::make_shared<EarlierChatRoomWatch>(desktop, events)) {}

EarlierChatScanner::EarlierChatScanner(std::shared_ptr<EarlierChatRoomWatch> watch)
    : state_(std::make_unique<State>(*this, std::move(watch))) {}

EarlierChatScanner::~EarlierChatScanner() {
  if (state_->on)
    state_->watch->state_->Leave(*state_);
}

void EarlierChatScanner::ScanOn() {
  if (state_->on)
    return;
  state_->on = true;
  state_->watch->state_->Join(*state_);
}

const EarlierChatScanner::Figures& EarlierChatScanner::figures() const {
  return state_->figures;
}

}  // namespace stormcrest::bench
