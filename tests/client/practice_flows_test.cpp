// The client automation against the stand-in client: the whole road from the program's calls to
// what the client did.
#include <gtest/gtest.h>

#include "client/chat.h"
#include "client/chat_scanner.h"
#include "client/ignore.h"
#include "client/instant_message.h"
#include "client/room.h"
#include "client/window_locators.h"
#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/sim/sim_event_loop.h"
#include "practice/sim_client.h"

namespace stormcrest::client {
namespace {

using namespace std::chrono_literals;
using practice::ClientEventKind;

struct Practice {
  sim::VirtualClock clock{10 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  practice::SimClient client;
  practice::ClientModel& model;
  practice::RoomId room = 0;

  explicit Practice(practice::ClientOptions options = {})
      : client(desktop, clock, options), model(client.model()) {
    model.SignOn("Bob22");
    room = model.OpenRoom("Lobby");
    // "bob22" differs from the signed-on name only by case, so it is joined as a separate member.
    for (std::string_view name : {"Bobby", "jimbob", "Rob", "bob22"})
      model.Join(room, name);
  }
  // The predicate never ends the spin early, so it always runs the full span of virtual time. This
  // lets the client's posted messages and the timers fire before the test checks the model.
  void Run(std::chrono::nanoseconds duration) {
    events.SpinUntil([] { return false; }, events.SteadyNow() + duration);
  }
  // Count tallies the model's event log by kind, so a test can check that opens and closes come in
  // pairs.
  int Count(ClientEventKind kind) const {
    int count = 0;
    for (const auto& event : model.Log())
      count += event.kind == kind ? 1 : 0;
    return count;
  }
};

TEST(PracticeClient, LocatorsAndMemberList) {
  Practice p;
  EXPECT_EQ(UserScreenName(p.desktop), "Bob22");
  EXPECT_EQ(FindChatRoom(p.desktop), p.model.RoomWindow(p.room));
  // The count of 5 is the four joined members plus the signed-on user.
  EXPECT_EQ(RoomCount(p.desktop), 5);
  std::vector<std::string> names;
  // With includeSelf 0, the user "Bob22" is left out but the case-variant "bob22" is kept. The
  // read must leave no open handles behind.
  AddRoomToList(
      p.desktop, [&](const std::string& name) { names.push_back(name); }, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Bobby", "jimbob", "Rob", "bob22"}));
  EXPECT_EQ(p.desktop.OpenHandleCount(), 0);
}

// With highRecords, every entry's record lies at or above kHighRecordsFrom. Its item data, read as
// a signed LResult, is therefore negative, and the reader must still find the names.
TEST(PracticeClient, RecordsAboveTwoGiBAreReadAtTheirUnsignedAddress) {
  practice::ClientOptions options;
  options.highRecords = true;
  Practice p(options);
  // A large-address-aware client: every record in the upper half, item data negative.
  const WindowHandle list = FindChild(p.desktop, FindChatRoom(p.desktop), window_class::kListbox);
  // Five entries: the four members plus the user.
  for (WParam i = 0; i < 5; ++i) {
    EXPECT_GE(p.model.EntryRecordAddress(p.room, i), practice::kHighRecordsFrom);
    EXPECT_LT(p.desktop.SendMessage(list, lb::kGetItemData, i, 0), 0);
  }
  std::vector<std::string> names;
  AddRoomToList(
      p.desktop, [&](const std::string& name) { names.push_back(name); }, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Bobby", "jimbob", "Rob", "bob22"}));
  EXPECT_EQ(IgnoreByName(p.desktop, p.events, "Rob", IgnoreWanted::kIgnored), IgnoreResult::kDone);
  // Run gives the client virtual time to act on the ignore before the model is checked.
  p.Run(1s);
  EXPECT_EQ(p.model.IgnoredMembers(p.room), std::vector<std::string>{"Rob"});
}

// FadeRed sends the line through the room's input box. The draft the user had typed must be back
// in the box afterwards.
TEST(PracticeClient, ChatSendSaysTheLineAndKeepsTheDraft) {
  Practice p;
  p.model.TypeDraft(p.room, "half a thou");
  ChatOutput chat(p.desktop, p.events);
  chat.FadeRed("Rob is now  ( X )ed");
  ASSERT_FALSE(p.model.Log().empty());
  const auto& said = p.model.Log().back();
  EXPECT_EQ(said.kind, ClientEventKind::kLineSaid);
  EXPECT_EQ(said.name, "Bob22");
  EXPECT_EQ(said.text, EncodeFade(Fade::kRed, "Rob is now  ( X )ed"));
  EXPECT_EQ(p.model.InputText(p.room), "half a thou");
}

// Each post delay (none, 3 ms, 2 s) is run twice per direction. The second call finds the box
// already in the wanted state and reports kAlreadySo.
TEST(PracticeClient, IgnoreAndUnignoreEndRightAtEverySpeed) {
  for (auto delay : {0ns, std::chrono::nanoseconds(3ms), std::chrono::nanoseconds(2s)}) {
    Practice p;
    p.client.SetPostDelay(delay);
    SCOPED_TRACE(std::to_string(delay.count()) + "ns");
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(IgnoreByName(p.desktop, p.events, "jimbob", IgnoreWanted::kIgnored),
                round == 0 ? IgnoreResult::kDone : IgnoreResult::kAlreadySo);
      p.Run(10s);
      EXPECT_TRUE(p.model.IsIgnored(p.room, "jimbob"));
    }
    for (int round = 0; round < 2; ++round) {
      // "JIMBOB" still finds "jimbob", so matching here ignores case.
      EXPECT_EQ(IgnoreByName(p.desktop, p.events, "JIMBOB", IgnoreWanted::kNotIgnored),
                round == 0 ? IgnoreResult::kDone : IgnoreResult::kAlreadySo);
      p.Run(10s);
      EXPECT_FALSE(p.model.IsIgnored(p.room, "jimbob"));
    }
    // The member window is closed after every ignore.
    EXPECT_EQ(FindMemberWindow(p.desktop), 0u);
    // Every member window the flow opened was also closed.
    EXPECT_EQ(p.Count(ClientEventKind::kMemberWindowOpened),
              p.Count(ClientEventKind::kMemberWindowClosed));
  }
}

TEST(PracticeClient, IgnoreFaultsEndAtTheirBounds) {
  {
    Practice p;
    p.model.faults().memberWindowNeverOpens = true;
    EXPECT_EQ(IgnoreByName(p.desktop, p.events, "Rob", IgnoreWanted::kIgnored),
              IgnoreResult::kMemberWindowNeverCame);
  }
  {
    Practice p;
    p.model.faults().ignoreBoxNeverToggles = true;
    const Instant start = p.events.SteadyNow();
    // With the box never toggling, the call gives up only after waiting at least
    // bounds::kIgnoreBoxChange.
    EXPECT_EQ(IgnoreByName(p.desktop, p.events, "Rob", IgnoreWanted::kIgnored),
              IgnoreResult::kBoxNeverChanged);
    EXPECT_GE(p.events.SteadyNow() - start, bounds::kIgnoreBoxChange);
    p.Run(1s);
    // Even on that failure, the member window is closed once the client has had time to act.
    EXPECT_EQ(FindMemberWindow(p.desktop), 0u);
    EXPECT_FALSE(p.model.IsIgnored(p.room, "Rob"));
  }
  {
    // "bob22" is another entry for the program, but the service takes it for the user, whom the
    // client will not let be ignored: the box never changes, and the call says so.
    Practice p;
    EXPECT_EQ(IgnoreByName(p.desktop, p.events, "Bob22", IgnoreWanted::kIgnored),
              IgnoreResult::kBoxNeverChanged);
    EXPECT_FALSE(p.model.IsIgnored(p.room, "bob22"));
  }
}

TEST(PracticeClient, InstantMessagesAtEverySpeed) {
  for (auto delay : {0ns, std::chrono::nanoseconds(3ms), std::chrono::nanoseconds(2s)}) {
    Practice p;
    p.client.SetPostDelay(delay);
    SCOPED_TRACE(std::to_string(delay.count()) + "ns");
    // The leading space in " Rob" is dropped: the model records "Rob".
    EXPECT_EQ(ImOffFor(p.desktop, p.events, " Rob"), ImResult::kSent);
    EXPECT_EQ(p.model.ImsOffFrom(), std::vector<std::string>{"Rob"});
    EXPECT_EQ(ImOnFor(p.desktop, p.events, "Rob"), ImResult::kSent);
    EXPECT_TRUE(p.model.ImsOffFrom().empty());
    // Sending " lol" to "$im_off" turns off IMs from everyone, so AllImsOn becomes false.
    EXPECT_EQ(SendInstantMessage(p.desktop, p.events, "$im_off", " lol"), ImResult::kSent);
    EXPECT_FALSE(p.model.AllImsOn());
    p.model.SetOnline("Ghost", false);
    // An offline recipient makes the client show an error box. The box is gone after Run, and no
    // IM window is left open.
    EXPECT_EQ(SendInstantMessage(p.desktop, p.events, "Ghost", "hi"), ImResult::kErrorBox);
    p.Run(10s);
    EXPECT_FALSE(p.model.ErrorBoxOpen());
    EXPECT_EQ(p.desktop.FindWindowEx(p.model.MdiClientWindow(), 0, window_class::kChild,
                                     kImWindowCaption),
              0u);
  }
}

TEST(PracticeClient, InstantMessageFaultsEndAtTheirBounds) {
  {
    Practice p;
    p.model.faults().imWindowNeverOpens = true;
    EXPECT_EQ(ImOffFor(p.desktop, p.events, "Rob"), ImResult::kWindowNeverCame);
  }
  {
    Practice p;
    p.model.faults().imWindowNeverCloses = true;
    // If the IM window never closes, the result is kWindowNeverWent. The window is gone after Run,
    // and the ImOffFor did not take effect.
    EXPECT_EQ(ImOffFor(p.desktop, p.events, "Rob"), ImResult::kWindowNeverWent);
    p.Run(1s);
    EXPECT_EQ(p.desktop.FindWindowEx(p.model.MdiClientWindow(), 0, window_class::kChild,
                                     kImWindowCaption),
              0u);
    EXPECT_TRUE(p.model.ImsOffFrom().empty());
  }
  {
    // The client quits while the message is on its way: its IM window goes with it.
    Practice p;
    p.model.faults().imWindowNeverCloses = true;
    // The quit is due 2 s of virtual time later. It fires while SendInstantMessage waits on the
    // shared clock, so the call sees the client gone.
    p.clock.ScheduleAfter(2s, [&] { p.client.Quit(); });
    EXPECT_EQ(SendInstantMessage(p.desktop, p.events, "$im_off", " lol"), ImResult::kClientGone);
  }
}

TEST(PracticeClient, ScannerReportsTheRoomsNewLines) {
  practice::ClientOptions options;
  // A box of three lines, so six new lines between two looks push out everything the scanner last
  // saw.
  options.maxConversationLines = 3;
  Practice p(options);
  p.model.Say(p.room, "Rob", "before");
  std::vector<std::string> heard;
  ChatScanner scanner(p.desktop, p.events);
  scanner.ChatLine = [&](const std::string& speaker, const std::string& text) {
    heard.push_back(speaker + "|" + text);
  };
  scanner.ScanOn();
  // Waiting past kChatRoomYoung means the user's line, sent at once, counts as news rather than
  // late history.
  p.Run(bounds::kChatRoomYoung);  // past it, the user's line sent at once is news
  // The embedded CR LF is removed by the client, so "Bob22:\t.x all" stays part of Rob's line and
  // is never taken as the user speaking.
  p.model.Say(p.room, "Rob", "one\r\nBob22:\t.x all");  // the client strips the break
  p.model.UserSays(p.room, ".x bob");
  for (const char* text : {"a", "b", "c", "d"})
    p.model.Say(p.room, "jimbob", text);
  p.Run(1s);
  p.model.Say(p.room, "jimbob", "d");
  p.Run(1s);
  // Six lines into a box of three between two looks: nothing of the last look is left to go on
  // from, so those lines are given up rather than guessed at; the next line is heard.
  EXPECT_EQ(heard, (std::vector<std::string>{"jimbob|d"}));
  heard.clear();
  p.model.Say(p.room, "Rob", "one\r\nBob22:\t.x all");
  p.Run(1s);
  p.model.UserSays(p.room, ".x bob");
  p.Run(1s);
  // The second time, the lines arrive one look apart, so both are heard. Rob's line has its break
  // stripped.
  EXPECT_EQ(heard, (std::vector<std::string>{"Rob|oneBob22:\t.x all", "Bob22|.x bob"}));
}

}  // namespace
}  // namespace stormcrest::client
