// The probe's watch on the simulated desktop: the stand-in, set by its switches, chats while the
// watch reads; the profile the watch gives names the switches it was set with.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "client/window_locators.h"
#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "practice/client_profile.h"
#include "practice/sim_client.h"
#include "probe/watch.h"

namespace stormcrest::probe {
namespace {

using namespace std::chrono_literals;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::map<std::string, std::string> Switches(const std::vector<ProfileSwitch>& profile) {
  std::map<std::string, std::string> switches;
  for (const ProfileSwitch& s : profile)
    switches[s.option] = s.value;
  return switches;
}

// The stand-in signed on in "Lobby" with three members, a watch beside it on the same clock.
struct WatchedRoom {
  sim::VirtualClock clock;
  sim::SimDesktop desktop{clock};
  practice::SimClient client;
  sim::SimEventLoop loop{clock};
  practice::RoomId room = 0;

  explicit WatchedRoom(const practice::ClientOptions& options = {})
      : client(desktop, clock, options) {
    practice::ClientModel& model = client.model();
    model.SignOn("Bob22");
    room = model.OpenRoom("Lobby");
    for (const char* member : {"Bobby", "jimbob", "Rob"})
      model.Join(room, member);
    // A room already talking: the box shows how it ends its lines before the watch.
    model.Say(room, "jimbob", "hi all");
    model.Say(room, "Rob", "hey");
  }

  void At(double seconds, std::function<void()> action) {
    clock.Schedule(std::chrono::duration_cast<Instant>(std::chrono::duration<double>(seconds)),
                   std::move(action));
  }

  // A chat: members say lines, the user sends a few from the input box (typed, then Enter at
  // once), one member joins and one leaves.
  void Chat(int lines) {
    practice::ClientModel& model = client.model();
    for (int i = 0; i < lines; ++i) {
      At(1.0 + 0.7 * i, [&model, this, i] {
        model.Say(room, i % 2 == 0 ? "Bobby" : "Rob", "line number " + std::to_string(i));
      });
    }
    // Typed a key every 80 ms, Enter 100 ms after the last.
    for (int i = 0; i < 3; ++i) {
      const std::string line = "mine " + std::to_string(i);
      const double typed = 2.35 + 2.0 * i;
      for (std::size_t key = 1; key <= line.size(); ++key) {
        At(typed + 0.08 * static_cast<double>(key),
           [&model, this, part = line.substr(0, key)] { model.TypeDraft(room, part); });
      }
      At(typed + 0.08 * static_cast<double>(line.size()) + 0.1,
         [&model, this] { model.PressEnter(room); });
    }
    At(3.1, [&model, this] { model.Join(room, "Zoë"); });
    At(5.1, [&model, this] { model.Leave(room, "jimbob"); });
  }

  WatchResult Watch(std::chrono::seconds length, bool mask = false) {
    WatchOptions options;
    options.length = length;
    options.mask = mask;
    return WatchChatRoom(desktop, loop, options);
  }
};

TEST(Watch, TheProfileNamesTheSwitchesTheStandInWasSetWith) {
  struct Case {
    std::string name;
    practice::ClientOptions options;
    std::map<std::string, std::string> expected;  // "*": any value
    std::vector<std::string> absent;
    // The room's two lines from before the watch count as added when the box first showed
    // nothing.
    std::size_t linesAdded = 17;
  };
  practice::ClientOptions fewLines;
  fewLines.maxConversationLines = 6;
  practice::ClientOptions otherWays;
  otherWays.lineEnd = practice::ConversationLineEnd::kLf;
  otherWays.maxConversationChars = 200;
  otherWays.raiseValueChange = true;
  otherWays.deferredSend = 300ms;
  practice::ClientOptions torn;
  torn.lineEnd = practice::ConversationLineEnd::kCr;
  torn.changesWhileRead = true;
  practice::ClientOptions bursts;
  bursts.burstDelivery = 2000ms;
  bursts.raiseScrollBarEvents = true;
  practice::ClientOptions lateBox;
  lateBox.emptyAnswersFor = 1500ms;
  lateBox.raiseValueChange = true;
  lateBox.eventsEarlyBy = 200ms;
  const std::vector<Case> cases = {
      {"the stand-in's defaults, 6 lines kept",
       fewLines,
       {{"--line-end", "crlf"},
        {"--keep-lines", "6"},
        {"--torn-readings", "off"},
        {"--window-events", "off"}},
       {"--keep-chars", "--deferred-send", "--bare-breaks", "--burst", "--empty-spell",
        "--events-early", "--scroll-events"}},
      {"LF, 200 characters kept, value-change events, lines taken 300 ms late",
       otherWays,
       {{"--line-end", "lf"},
        {"--keep-chars", "200"},
        {"--torn-readings", "off"},
        {"--window-events", "on"},
        {"--deferred-send", "*"}},
       {"--keep-lines", "--burst", "--empty-spell", "--events-early", "--scroll-events"}},
      {"CR, readings torn between length and text",
       torn,
       {{"--line-end", "cr"}, {"--torn-readings", "on"}, {"--window-events", "off"}},
       {"--deferred-send", "--burst", "--empty-spell", "--events-early", "--scroll-events"}},
      {"lines in bursts 2 s apart, scroll-bar events (and none of the box's own)",
       bursts,
       {{"--burst", "*"}, {"--scroll-events", "on"}, {"--window-events", "off"}},
       {"--empty-spell", "--events-early"},
       19},
      {"empty answers for 1.5 s, value-change events 200 ms before the change",
       lateBox,
       {{"--empty-spell", "*"}, {"--window-events", "on"}, {"--events-early", "*"}},
       {"--burst", "--scroll-events"},
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedRoom watched(c.options);
    watched.Chat(14);
    const WatchResult result = watched.Watch(15s);
    const std::map<std::string, std::string> switches = Switches(result.profile);
    for (const auto& [option, value] : c.expected) {
      ASSERT_TRUE(switches.contains(option)) << option << "\n" << result.report;
      if (value != "*") {
        EXPECT_EQ(switches.at(option), value) << option << "\n" << result.report;
      }
    }
    for (const std::string& option : c.absent)
      EXPECT_FALSE(switches.contains(option)) << option << "\n" << result.report;
    if (c.options.deferredSend) {
      const int late = std::stoi(switches.at("--deferred-send"));
      // The user's 100 ms before Enter are in it: the watch cannot see the key.
      EXPECT_GE(late, 360) << result.report;
      EXPECT_LE(late, 420) << result.report;
    }
    // Each span as the watch can bound it: a burst no longer than the least time between two
    // changes (the next line is said a while after a burst shows), the others to a reading.
    const auto within = [&](const std::string& option, std::chrono::milliseconds set,
                            std::chrono::milliseconds slack) {
      const int seen = std::stoi(switches.at(option));
      EXPECT_GE(seen, set.count()) << option << "\n" << result.report;
      EXPECT_LE(seen, (set + slack).count()) << option << "\n" << result.report;
    };
    if (c.options.burstDelivery)
      within("--burst", *c.options.burstDelivery, 750ms);
    if (c.options.emptyAnswersFor > 0ms)
      within("--empty-spell", c.options.emptyAnswersFor, 30ms);
    if (c.options.eventsEarlyBy > 0ms)
      within("--events-early", c.options.eventsEarlyBy, 30ms);
    // Only questions: the length and text of a box, the member list's count.
    for (const sim::LoggedMessage& message : watched.desktop.MessageLog()) {
      EXPECT_FALSE(message.posted) << message.message;
      EXPECT_TRUE(message.message == wm::kGetTextLength || message.message == wm::kGetText ||
                  message.message == lb::kGetCount)
          << message.className << " " << message.message;
    }
    EXPECT_FALSE(watched.desktop.MessageLog().empty());
    // The user's three lines left the box and arrived; the member list moved twice.
    EXPECT_EQ(result.facts.sentLines, 3u) << result.report;
    EXPECT_EQ(result.facts.arrivedLines, 3u) << result.report;
    EXPECT_EQ(result.facts.joins, 1u);
    EXPECT_EQ(result.facts.leaves, 1u);
    // On the stand-in the scanner's line logic hears every line once.
    EXPECT_EQ(result.facts.linesAdded, c.linesAdded) << result.report;
    EXPECT_EQ(result.facts.heardOnce, c.linesAdded) << result.report;
    EXPECT_EQ(result.facts.lost + result.facts.doubled, 0u) << result.report;
    EXPECT_TRUE(Contains(result.report, "would have heard each of the " +
                                            std::to_string(c.linesAdded) + " lines once"))
        << result.report;

    // The profile, through a snapshot file, sets the stand-in as it was set.
    Snapshot snapshot;
    snapshot.profile = result.profile;
    const ParsedSnapshot parsed = ParseSnapshot(WriteSnapshot(snapshot));
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    practice::ClientOptions played;
    ASSERT_FALSE(practice::ApplyProfile(parsed.snapshot.profile, played));
    EXPECT_EQ(played.lineEnd, c.options.lineEnd);
    EXPECT_EQ(played.maxConversationChars, c.options.maxConversationChars);
    EXPECT_EQ(played.maxConversationLines, c.options.maxConversationLines);
    EXPECT_EQ(played.changesWhileRead, c.options.changesWhileRead);
    EXPECT_EQ(played.raiseValueChange, c.options.raiseValueChange);
    EXPECT_EQ(played.deferredSend.has_value(), c.options.deferredSend.has_value());
    EXPECT_EQ(played.burstDelivery.has_value(), c.options.burstDelivery.has_value());
    EXPECT_EQ(played.emptyAnswersFor > 0ms, c.options.emptyAnswersFor > 0ms);
    EXPECT_EQ(played.eventsEarlyBy > 0ms, c.options.eventsEarlyBy > 0ms);
    EXPECT_EQ(played.raiseScrollBarEvents, c.options.raiseScrollBarEvents);
  }
}

TEST(Watch, AProfileSwitchTheStandInDoesNotHaveOrRefusesIsAnErrorAtItsLine) {
  const ParsedSnapshot parsed = ParseSnapshot(
      "stormcrest-snapshot 2\nprofile --line-end lf\nprofile --deferred-send 300\n"
      "profile --keep-lines 0\nprofile --telepathy on\nend\n");
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  practice::ClientOptions played;
  const auto refused = practice::ApplyProfile(parsed.snapshot.profile, played);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->line, 4);
  EXPECT_TRUE(Contains(refused->message, "--keep-lines takes")) << refused->message;
  EXPECT_EQ(played.lineEnd, practice::ConversationLineEnd::kLf);
  EXPECT_EQ(played.deferredSend, 300ms);
  std::vector<ProfileSwitch> unknown = {{"--telepathy", "on", 5}};
  const auto notASwitch = practice::ApplyProfile(unknown, played);
  ASSERT_TRUE(notASwitch);
  EXPECT_EQ(notASwitch->line, 5);
  EXPECT_TRUE(Contains(notASwitch->message, "not a switch of the stand-in"));
}

// A box that shows a line in two pieces: the watch sees the last line grow, and the scanner's
// line logic, run on the same readings, loses its place: the report says where.
TEST(Watch, WhereTheScannerWouldLoseALineTheReportSaysSoAndMasksItsText) {
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "masked" : "plain");
    WatchedRoom watched;
    const WindowHandle room = client::FindChatRoom(watched.desktop);
    const WindowHandle box = client::FindChild(watched.desktop, room, "RICHCNTL");
    ASSERT_NE(box, 0u);
    watched.desktop.SetCaption(box, "Rob:\thello");
    watched.At(1, [&] { watched.desktop.SetCaption(box, "Rob:\thello\r\nBobby:\tpart"); });
    watched.At(2, [&] {
      watched.desktop.SetCaption(box, "Rob:\thello\r\nBobby:\tpart two\r\nRob:\tsecret next");
    });
    watched.At(3, [&] {
      watched.desktop.SetCaption(
          box, "Rob:\thello\r\nBobby:\tpart two\r\nRob:\tsecret next\r\nRob:\tlast");
    });
    const WatchResult result = watched.Watch(5s, mask);
    EXPECT_EQ(result.facts.grownLines, 1u) << result.report;
    EXPECT_EQ(result.facts.linesAdded, 3u) << result.report;
    EXPECT_EQ(result.facts.heardOnce, 2u) << result.report;  // the first piece and the last
    EXPECT_EQ(result.facts.lost, 2u) << result.report;       // the grown line and the one after
    EXPECT_TRUE(Contains(result.report, "came in pieces")) << result.report;
    EXPECT_TRUE(Contains(result.report, "would have lost 2")) << result.report;
    EXPECT_EQ(Contains(result.report, "secret"), !mask) << result.report;
  }
}

TEST(Watch, WithoutARoomItSaysSoAndNamesNoSwitch) {
  WatchedRoom watched;
  watched.client.model().CloseRoom(watched.room);
  const WatchResult result = watched.Watch(2s);
  EXPECT_FALSE(result.facts.roomFound);
  EXPECT_TRUE(result.profile.empty());
  EXPECT_TRUE(Contains(result.report, "no chat room was found")) << result.report;
}

}  // namespace
}  // namespace stormcrest::probe
