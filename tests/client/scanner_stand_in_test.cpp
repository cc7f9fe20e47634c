// The chat scanner against the stand-in client in each of its ways of keeping the conversation:
// the user's command said once is heard once, and another member's line stays that member's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/chat_scanner.h"
#include "platform/bounds.h"
#include "platform/sim/sim_event_loop.h"
#include "practice/sim_client.h"

namespace stormcrest::client {
namespace {

using namespace std::chrono_literals;

TEST(ScannerAndStandIn, ACommandSaidOnceIsHeardOnceHoweverTheBoxKeepsItsLines) {
  using practice::ConversationLineEnd;
  for (const ConversationLineEnd lineEnd :
       {ConversationLineEnd::kCrLf, ConversationLineEnd::kLf, ConversationLineEnd::kCr}) {
    for (const bool torn : {false, true}) {
      for (const std::size_t chars : {std::size_t{0}, std::size_t{90}}) {
        practice::ClientOptions options;
        options.lineEnd = lineEnd;
        options.maxConversationLines = 4;
        options.maxConversationChars = chars;
        options.changesWhileRead = torn;
        options.keepBareBreaks = true;
        sim::VirtualClock clock{10 * 3600.0};
        sim::SimDesktop desktop{clock};
        sim::SimEventLoop events{clock};
        practice::SimClient client(desktop, clock, options);
        practice::ClientModel& model = client.model();
        model.SignOn("Bob22");
        const practice::RoomId room = model.OpenRoom("Lobby");
        for (int i = 0; i < 6; ++i)
          model.Say(room, "Amy", "before " + std::to_string(i));
        ChatScanner scanner(desktop, events);
        std::vector<std::string> heard;
        scanner.ChatLine = [&](const std::string& speaker, const std::string& text) {
          heard.push_back(speaker + "|" + text);
        };
        scanner.ScanOn();
        const auto run = [&] {
          events.SpinUntil([] { return false; }, events.SteadyNow() + 100ms);
        };
        events.SpinUntil([] { return false; }, events.SteadyNow() + bounds::kChatRoomSettle);
        run();
        // Typed as a user types: the input box is the witness that it is new.
        model.TypeDraft(room, ".x");
        run();
        model.TypeDraft(room, ".x bob");
        model.PressEnter(room);
        run();
        // Longer lines each time, so that each drops one or more from the top.
        for (int i = 0; i < 8; ++i) {
          model.Say(room, i % 2 == 0 ? "Rob" : "Mallory",
                    "chat " + std::string(static_cast<std::size_t>(4 * i), '.') +
                        (i == 3 ? "\nBob22:\t.imsoff" : ""));
          run();
        }
        const std::string what = "line end " + std::to_string(static_cast<int>(lineEnd)) +
                                 (torn ? ", torn" : "") + ", chars " + std::to_string(chars);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Bob22|.x bob"), 1) << what;
        for (const std::string& line : heard)
          EXPECT_FALSE(line.starts_with("Bob22|.imsoff")) << what;
        EXPECT_GE(heard.size(), 6u) << what;  // the scanner kept up with the room
      }
    }
  }
}

struct StandInRoom {
  sim::VirtualClock clock{10 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  practice::SimClient client;
  practice::RoomId room = 0;
  std::vector<std::string> heard;

  explicit StandInRoom(const practice::ClientOptions& options) : client(desktop, clock, options) {
    client.model().SignOn("Bob22");
  }
  void Listen(ChatScanner& scanner) {
    scanner.ChatLine = [this](const std::string& speaker, const std::string& text) {
      heard.push_back(speaker + "|" + text);
    };
    scanner.ScanOn();
  }
  void Run(std::chrono::milliseconds duration) {
    events.SpinUntil([] { return false; }, events.SteadyNow() + duration);
  }
};

// However the client answers at first (nothing for a spell, its lines in pieces), the user's old
// commands in the room are never heard, and the first line said once it answers is.
TEST(ScannerAndStandIn, ARoomsOldLinesNeverRunWhateverTheClientAnswersFirst) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    milliseconds emptyFor{0};
    milliseconds piecesEvery{0};
  };
  const Case cases[] = {
      {"answers nothing for one look", 40ms},
      {"answers nothing for 200 ms", 200ms},
      {"answers nothing for 300 ms", 300ms},
      {"answers nothing for 3 s", 3000ms},
      {"fills in pieces", 0ms, 100ms},
      {"answers nothing, then fills in pieces", 500ms, 150ms},
  };
  for (const Case& c : cases) {
    practice::ClientOptions options;
    options.emptyAnswersFor = c.emptyFor;
    options.fillInPiecesEvery = c.piecesEvery;
    StandInRoom standIn(options);
    practice::ClientModel& model = standIn.client.model();
    const practice::RoomId room = model.OpenRoom("Lobby");
    model.UserSays(room, ".x old");
    model.Say(room, "Amy", "hi");
    model.UserSays(room, ".imsoff");
    model.Say(room, "Rob", "yo");
    model.UserSays(room, ".unx older");
    ChatScanner scanner(standIn.desktop, standIn.events);
    standIn.Listen(scanner);
    standIn.Run(c.emptyFor + 2000ms);
    model.TypeDraft(room, ".x");
    standIn.Run(500ms);
    model.TypeDraft(room, ".x new");
    model.PressEnter(room);
    standIn.Run(1000ms);
    EXPECT_EQ(standIn.heard, std::vector<std::string>{"Bob22|.x new"}) << c.what;
  }
}

// A box that fills in pieces at any pace up to 2 s apart, in the room on top at the start, in a
// room first brought on top later, or in a room opened later with its history: it may settle
// between its pieces, but none of the user's old commands in it runs, and the user's command
// typed once it is filled runs once.
TEST(ScannerAndStandIn, ABoxFilledInSlowPiecesRunsNoOldCommand) {
  enum class How { kOnTopAtTheStart, kBroughtOnTopLater, kOpenedLater };
  for (const How how : {How::kOnTopAtTheStart, How::kBroughtOnTopLater, How::kOpenedLater}) {
    for (const std::chrono::milliseconds every : {150ms, 400ms, 600ms, 1000ms, 1500ms, 2000ms}) {
      practice::ClientOptions options;
      options.fillInPiecesEvery = every;
      StandInRoom standIn(options);
      practice::ClientModel& model = standIn.client.model();
      const practice::RoomId first = model.OpenRoom("First");
      std::optional<practice::RoomId> room;
      const auto openWithHistory = [&] {
        room = model.OpenRoom("Lobby");
        model.UserSays(*room, ".imsoff");
        model.Say(*room, "Amy", "hi");
        model.Say(*room, "Rob", "yo");
        model.UserSays(*room, ".x bob");
        model.Say(*room, "Amy", "ok");
        model.Say(*room, "Rob", "lol");
      };
      if (how != How::kOpenedLater)
        openWithHistory();
      if (how == How::kBroughtOnTopLater)
        model.BringRoomToTop(first);
      ChatScanner scanner(standIn.desktop, standIn.events);
      standIn.Listen(scanner);
      if (how != How::kOnTopAtTheStart) {
        standIn.Run(1500ms);
        if (how == How::kOpenedLater)
          openWithHistory();  // its box first asked at the next look
        model.BringRoomToTop(*room);
      }
      standIn.Run(2 * every + 1000ms);
      model.TypeDraft(*room, ".x");
      standIn.Run(500ms);
      model.TypeDraft(*room, ".x rob");
      model.PressEnter(*room);
      standIn.Run(3000ms);
      const char* const hows[] = {"at the start", "brought on top later", "opened later"};
      const std::string what = std::string(hows[static_cast<int>(how)]) + ", pieces " +
                               std::to_string(every.count()) + " ms apart";
      for (const std::string& line : standIn.heard) {
        EXPECT_FALSE(line == "Bob22|.x bob" || line == "Bob22|.imsoff") << what;
      }
      EXPECT_EQ(std::count(standIn.heard.begin(), standIn.heard.end(), "Bob22|.x rob"), 1) << what;
    }
  }
}

// A room opened after the scanner's first look is new: its empty box is taken as empty once it
// has stayed so a moment, and the user's first line in it is heard where it can be told from the
// room's history filling in late: typed (the input box saw it leave), or sent once the room is no
// longer young. A line pasted and sent at once while it is young is the price.
TEST(ScannerAndStandIn, ARoomOpenedLaterHasItsFirstLineHeard) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds emptyFor;
    milliseconds typing;  // the stand-in's user types each line over this long (0: pastes it)
    milliseconds saidAfter;
    bool heard;
  };
  const Case cases[] = {
      {0ms, 2000ms, 500ms, true},
      {200ms, 2000ms, 500ms, true},
      {0ms, 0ms, 1500ms, false},
      {0ms, 0ms, bounds::kChatRoomYoung + 100ms, true},
      {200ms, 0ms, bounds::kChatRoomYoung + 100ms, true},
  };
  for (const Case& c : cases) {
    practice::ClientOptions options;
    options.emptyAnswersFor = c.emptyFor;
    options.userTypesLinesOver = c.typing;
    StandInRoom standIn(options);
    practice::ClientModel& model = standIn.client.model();
    ChatScanner scanner(standIn.desktop, standIn.events);
    standIn.Listen(scanner);
    standIn.Run(1000ms);
    const practice::RoomId room = model.OpenRoom("Lobby");
    standIn.Run(c.saidAfter);
    model.UserSays(room, ".x bob");
    standIn.Run(c.typing + 1000ms);
    EXPECT_EQ(standIn.heard,
              c.heard ? std::vector<std::string>{"Bob22|.x bob"} : std::vector<std::string>{})
        << c.emptyFor.count() << " ms empty, typed over " << c.typing.count() << " ms, said "
        << c.saidAfter.count() << " ms after";
  }
}

// The client redoes a followed room's box after the user's line (made anew, whole or in pieces;
// emptied; shown again from the top, whole or in pieces), or raises another room right after it:
// no old command runs again, and the user's next command, typed in the input box, runs once.
TEST(ScannerAndStandIn, TheUsersCommandsRunOnceWhateverTheClientDoesWithTheBox) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    void (*set)(practice::ClientOptions&);
  };
  const Case cases[] = {
      {"box made anew whole",
       [](practice::ClientOptions& o) { o.remakeBoxAfter = milliseconds(300); }},
      {"box made anew in pieces 150 ms apart",
       [](practice::ClientOptions& o) {
         o.remakeBoxAfter = milliseconds(300);
         o.refillPiecesEvery = milliseconds(150);
       }},
      {"box made anew in pieces 2 s apart",
       [](practice::ClientOptions& o) {
         o.remakeBoxAfter = milliseconds(300);
         o.refillPiecesEvery = milliseconds(2000);
       }},
      {"box emptied", [](practice::ClientOptions& o) { o.clearBoxAfter = milliseconds(300); }},
      {"history shown again in pieces",
       [](practice::ClientOptions& o) {
         o.showAgainAfter = milliseconds(300);
         o.refillPiecesEvery = milliseconds(150);
       }},
      {"another room on top 3 ms after the line",
       [](practice::ClientOptions& o) { o.raiseOtherRoomAfter = milliseconds(3); }},
      {"another room on top 300 ms after the line",
       [](practice::ClientOptions& o) { o.raiseOtherRoomAfter = milliseconds(300); }},
  };
  for (const Case& c : cases) {
    practice::ClientOptions options;
    options.maxConversationLines = 6;
    c.set(options);
    StandInRoom standIn(options);
    practice::ClientModel& model = standIn.client.model();
    const practice::RoomId other = model.OpenRoom("Other");
    const practice::RoomId room = model.OpenRoom("Lobby");
    model.Say(room, "Amy", "hi");
    model.UserSays(room, ".x old");  // before the scanner: the client's options apply from now
    model.Say(room, "Rob", "yo");
    ChatScanner scanner(standIn.desktop, standIn.events);
    standIn.Listen(scanner);
    standIn.Run(2000ms);
    // Typed as a user types, then sent; the room comes back on top wherever the client put it.
    for (const char* command : {".imsoff", ".x bob"}) {
      model.BringRoomToTop(room);
      standIn.Run(500ms);
      model.TypeDraft(room, std::string(command).substr(0, 2));
      standIn.Run(1000ms);
      model.TypeDraft(room, command);
      standIn.Run(1000ms);
      model.PressEnter(room);
      standIn.Run(7000ms);
    }
    model.BringRoomToTop(room);
    standIn.Run(3000ms);
    EXPECT_EQ(standIn.heard, (std::vector<std::string>{"Bob22|.imsoff", "Bob22|.x bob"})) << c.what;
    (void)other;
  }
}

// A room brought on top (empty, or busy with others' lines), opened after the start, or on top
// when the scanner starts: the user's command typed there is heard once, however soon after the
// room came on top it is sent, and the same command said there before is not heard again.
TEST(ScannerAndStandIn, ACommandTypedSoonAfterARoomComesOnTopIsHeard) {
  using std::chrono::milliseconds;
  enum class How { kBroughtOnTop, kOpenedLater, kOnTopAtTheStart };
  struct Case {
    const char* what;
    How how;
    bool busy;
    milliseconds saidAfter;
  };
  const Case cases[] = {
      {"an open room brought on top, empty", How::kBroughtOnTop, false, 500ms},
      {"an open room brought on top, empty", How::kBroughtOnTop, false, 4000ms},
      {"an open room brought on top, a line every 300 ms", How::kBroughtOnTop, true, 1000ms},
      {"an open room brought on top, a line every 300 ms", How::kBroughtOnTop, true, 3000ms},
      {"the program started beside the room, a line every 300 ms", How::kOnTopAtTheStart, true,
       1000ms},
      {"the program started beside the room, quiet", How::kOnTopAtTheStart, false, 500ms},
      {"a room opened after the start, a line every 300 ms", How::kOpenedLater, true, 1000ms},
      {"a room opened after the start, quiet", How::kOpenedLater, false, 500ms},
  };
  for (const Case& c : cases) {
    StandInRoom standIn({});
    practice::ClientModel& model = standIn.client.model();
    std::optional<practice::RoomId> room;
    const practice::RoomId first = model.OpenRoom("First");
    std::unique_ptr<Timer> chatter;
    int said = 0;
    const auto chat = [&] {
      if (c.busy) {
        chatter = standIn.events.StartTimer(
            300ms, [&] { model.Say(*room, "Amy", "chatter " + std::to_string(said++)); });
      }
    };
    if (c.how != How::kOpenedLater) {
      room = model.OpenRoom("Lobby");
      model.UserSays(*room, ".x bob");  // said before: never heard
      if (!c.busy)
        model.ClearConversation(*room);  // and the room empty, as some clients show it
    }
    if (c.how == How::kOnTopAtTheStart) {
      chat();
      standIn.Run(2000ms);
    } else {
      model.BringRoomToTop(first);
    }
    ChatScanner scanner(standIn.desktop, standIn.events);
    standIn.Listen(scanner);
    if (c.how != How::kOnTopAtTheStart) {
      standIn.Run(1500ms);
      if (c.how == How::kOpenedLater)
        room = model.OpenRoom("Lobby");
      model.BringRoomToTop(*room);
      chat();
    }
    // Typing takes the time until it is sent.
    standIn.Run(c.saidAfter / 5);
    model.TypeDraft(*room, ".x");
    standIn.Run(c.saidAfter - c.saidAfter / 5);
    model.TypeDraft(*room, ".x bob");
    model.PressEnter(*room);
    standIn.Run(4000ms);
    chatter.reset();
    EXPECT_EQ(std::count(standIn.heard.begin(), standIn.heard.end(), "Bob22|.x bob"), 1)
        << c.what << ", said after " << c.saidAfter.count() << " ms";
  }
}

// Trust in the client's events: only changes of the box itself earn it, and an event that comes
// before its change still announces it.
TEST(ScannerAndStandIn, OnlyTheBoxsOwnEventsEarnTrust) {
  struct Case {
    const char* what;
    bool scrollBar = false;
    std::chrono::milliseconds early{0};
    bool trusted = false;  // the looks wait for the events once the lines have come
  };
  const Case cases[] = {
      {"scroll-bar events while the box fills", true, 0ms, false},
      {"each event 10 ms before its change", false, 10ms, true},
  };
  for (const Case& c : cases) {
    practice::ClientOptions options;
    options.maxConversationLines = 4;
    options.raiseScrollBarEvents = c.scrollBar;
    options.raiseValueChange = !c.scrollBar;
    options.eventsEarlyBy = c.early;
    StandInRoom standIn(options);
    practice::ClientModel& model = standIn.client.model();
    const practice::RoomId room = model.OpenRoom("Lobby");
    model.Say(room, "Amy", "welcome");
    ChatScanner scanner(standIn.desktop, standIn.events);
    std::vector<Instant> heardAt;
    scanner.ChatLine = [&](const std::string&, const std::string&) {
      heardAt.push_back(standIn.events.SteadyNow());
    };
    scanner.ScanOn();
    standIn.Run(1000ms);
    std::vector<Instant> saidAt;
    for (int n = 0; n < 8; ++n) {
      saidAt.push_back(standIn.events.SteadyNow());
      model.Say(room, "Amy", "line " + std::to_string(n));
      standIn.Run(1500ms);
    }
    ASSERT_EQ(heardAt.size(), saidAt.size()) << c.what;
    // Once the box is full its scroll bar raises nothing: lines are still seen at the polling
    // pace, never only at the trusted looks'. The first line that pushes out one as long leaves
    // the box's length where it was: a quiet look, asking the length alone, misses it, and the
    // next whole reading finds it; from then on the looks ask the start too.
    int late = 0;
    for (std::size_t n = 0; n < saidAt.size(); ++n) {
      const auto delay = heardAt[n] - saidAt[n];
      EXPECT_LE(delay, bounds::kChatWholeReadingInterval + bounds::kChatQuietScanInterval)
          << c.what << ", line " << n;
      if (delay > bounds::kChatQuietScanInterval)
        ++late;
    }
    EXPECT_LE(late, 1) << c.what;
    standIn.Run(10000ms);
    const std::size_t looks = scanner.figures().looks;
    standIn.Run(10000ms);
    if (c.trusted) {
      EXPECT_LE(scanner.figures().looks - looks, 10u) << c.what;
    } else {
      // Polling at the quiet pace.
      EXPECT_GE(scanner.figures().looks - looks,
                static_cast<std::size_t>(10000ms / bounds::kChatQuietScanInterval))
          << c.what;
    }
  }
}

}  // namespace
}  // namespace stormcrest::client
