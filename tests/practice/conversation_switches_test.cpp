// The stand-in's conversation box as a client other than ours may keep it: its line end, a bound
// in characters, bare breaks kept in what is said, and a text that changes between its length and
// its reading.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "practice/sim_client.h"

namespace stormcrest::practice {
namespace {

// A one-room client on a simulated desktop, built afresh for each case. Members are initialised in
// declaration order, so the clock exists before the desktop that runs on it and the desktop before
// the client. The conversation must stay declared after room, because its initialiser looks up
// that room's window.
struct Box {
  sim::VirtualClock clock{10 * 3600.0};
  sim::SimDesktop desktop{clock};
  SimClient client;
  RoomId room;
  WindowHandle conversation;

  // The conversation is the first RICHCNTL child of the room window, matched by class alone. The
  // room's input box is a later child of the same class.
  explicit Box(ClientOptions options)
      : client(desktop, clock, options),
        room(client.model().OpenRoom("Lobby")),
        conversation(desktop.FindWindowEx(client.model().RoomWindow(room), 0, "RICHCNTL", {})) {}
  void Say(std::string_view speaker, std::string_view text) {
    client.model().Say(room, speaker, text);
  }
  // Reads the caption straight from the desktop rather than by sending a message, so it sees what
  // the box holds without counting as a read. The torn-reading case below depends on that.
  std::string Shown() { return desktop.Caption(conversation); }
};

TEST(ConversationSwitches, LineEndsBareBreaksAndTrims) {
  struct Case {
    const char* what;
    ClientOptions options;
    std::string shown;
  };
  // Starts from the default options and lets one lambda change only the fields a case names, so
  // every other switch stays at its default.
  const auto with = [](auto set) {
    ClientOptions options;
    set(options);
    return options;
  };
  // Every case hears the same three lines below. With the defaults, each line is speaker, colon,
  // tab and text, and lines are joined by CR LF. Rob's "a\nb\r\n" loses its breaks and becomes
  // "ab". In the 20-character case, the default text is 31 characters long. Its first 11,
  // "Amy:\thi\r\nRo", go, so the box starts mid-line at "b:\t".
  const Case cases[] = {
      {"as before", {}, "Amy:\thi\r\nRob:\tab\r\nBob22:\t.x bob"},
      {"LF", with([](ClientOptions& o) { o.lineEnd = ConversationLineEnd::kLf; }),
       "Amy:\thi\nRob:\tab\nBob22:\t.x bob"},
      {"CR, bare breaks asked to be kept: none can be in a CR box", with([](ClientOptions& o) {
         o.lineEnd = ConversationLineEnd::kCr;
         o.keepBareBreaks = true;
       }),
       "Amy:\thi\rRob:\tab\rBob22:\t.x bob"},
      {"bare breaks kept in a CR LF box, pairs taken out",
       with([](ClientOptions& o) { o.keepBareBreaks = true; }),
       "Amy:\thi\r\nRob:\ta\nb\r\nBob22:\t.x bob"},
      {"two lines kept", with([](ClientOptions& o) { o.maxConversationLines = 2; }),
       "Rob:\tab\r\nBob22:\t.x bob"},
      {"cut inside a line", with([](ClientOptions& o) { o.maxConversationChars = 20; }),
       "b:\tab\r\nBob22:\t.x bob"},
  };
  // A new box per case, so no line and no option carries over from the case before.
  for (const Case& c : cases) {
    Box box(c.options);
    box.Say("Amy", "hi");
    box.Say("Rob", "a\nb\r\n");
    box.Say("Bob22", ".x bob");
    EXPECT_EQ(box.Shown(), c.shown) << c.what;
    // The model's own copy of the text must match what the window shows, whatever the switches.
    EXPECT_EQ(box.client.model().ConversationText(box.room), c.shown) << c.what;
  }
}

TEST(ConversationSwitches, ACharacterBoundKeepsTheLastCharactersWhateverTheLines) {
  ClientOptions options;
  options.maxConversationChars = 12;
  Box box(options);
  for (int i = 0; i < 50; ++i)
    box.Say("Amy", std::to_string(i));
  // Worked: the last two lines, "Amy:\t48", CR LF and "Amy:\t49", make 16 characters. The bound
  // keeps the last 12, so the cut falls inside "Amy:" and leaves "\t48" at the top.
  EXPECT_EQ(box.Shown(), "\t48\r\nAmy:\t49");
  box.Say("Amy", "a line longer than the bound");
  // The 33-character line overflows the 12-character bound on its own, so only its tail is left,
  // with no speaker and no line end.
  EXPECT_EQ(box.Shown(), "an the bound");
  box.Say("Rob", "x");
  // The 8 characters of CR LF plus "Rob:\tx" push all but the last 4 characters of the long line
  // out.
  EXPECT_EQ(box.Shown(), "ound\r\nRob:\tx");
}

TEST(ConversationSwitches, ATornReadingGetsTheLengthBeforeAndTheTextAfterALineIsShown) {
  ClientOptions options;
  options.maxConversationLines = 2;
  // Lines now wait unshown until the box is read or time passes; both paths are tried below.
  options.changesWhileRead = true;
  Box box(options);
  box.Say("Amy", "one more");
  EXPECT_EQ(box.Shown(), "");  // not shown until the length is asked
  // The length is answered from the text as it stood, which is empty. Only after that is the
  // waiting line shown.
  EXPECT_EQ(box.desktop.SendMessage(box.conversation, wm::kGetTextLength, 0, 0), 0);
  EXPECT_EQ(box.Shown(), "Amy:\tone more");
  // Worked: the text is now "Amy:\tone more", 13 characters long. A full read asks for that length
  // first. The two waiting lines then push the old line out under the two-line bound, and the text
  // read is cut to 13 characters: "Amy:\ttwo\r\nRob".
  box.Say("Amy", "two");
  box.Say("Rob", "a longer line than the first");
  // The top line dropped and a longer one added after the length was answered: a reader that
  // trusts the length gets a line cut off.
  EXPECT_EQ(box.desktop.SendGetText(box.conversation), "Amy:\ttwo\r\nRob");
  EXPECT_EQ(box.Shown(), "Amy:\ttwo\r\nRob:\ta longer line than the first");
  EXPECT_EQ(box.desktop.SendGetText(box.conversation), box.Shown());  // nothing pending now

  // A reader that never asks the length (its start alone, say) still sees the line: a real box's
  // text changes whether it is read or not.
  box.Say("Amy", "three");
  // After 400 ms the waiting line is still unshown. Another 100 ms shows it, and the two-line
  // bound drops "Amy:\ttwo".
  box.clock.AdvanceTo(box.clock.Now() + std::chrono::milliseconds(400));
  box.clock.RunDue();
  EXPECT_EQ(box.Shown(), "Amy:\ttwo\r\nRob:\ta longer line than the first");
  box.clock.AdvanceTo(box.clock.Now() + std::chrono::milliseconds(100));
  box.clock.RunDue();
  EXPECT_EQ(box.Shown(), "Rob:\ta longer line than the first\r\nAmy:\tthree");
}

// After the user's line the client redoes its box as its options say: shown again from the top in
// pieces, emptied, or made anew (a new window first among the room's rich edit boxes).
TEST(ConversationSwitches, TheBoxRedoneAfterTheUsersLine) {
  using std::chrono::milliseconds;
  // Jumps the clock by the whole span in one step and runs what is then due. The spans below are
  // chosen to land between the redo steps.
  const auto run = [](Box& box, milliseconds duration) {
    box.clock.AdvanceTo(box.clock.Now() + duration);
    box.clock.RunDue();
  };
  {
    ClientOptions options;
    // The redo begins 100 ms after the user's line and adds a piece every 150 ms, so the checks at
    // 120, 270 and 420 ms see one, two and three pieces.
    options.showAgainAfter = milliseconds(100);
    options.refillPiecesEvery = milliseconds(150);
    Box box(options);
    box.client.model().SignOn("Bob22");
    for (const char* line : {"one", "two", "three", "four", "five"})
      box.Say("Amy", line);
    box.client.model().UserSays(box.room, "six");
    // The text just after the user's line: six lines in all, which the last piece must give back
    // whole.
    const std::string whole = box.Shown();
    run(box, milliseconds(120));
    EXPECT_EQ(box.Shown(), "Amy:\tone\r\nAmy:\ttwo");  // the first of three pieces
    run(box, milliseconds(150));
    // Six lines in three pieces: each step adds two more lines.
    EXPECT_EQ(box.Shown(), "Amy:\tone\r\nAmy:\ttwo\r\nAmy:\tthree\r\nAmy:\tfour");
    run(box, milliseconds(150));
    EXPECT_EQ(box.Shown(), whole);
  }
  {
    ClientOptions options;
    options.clearBoxAfter = milliseconds(100);
    Box box(options);
    box.client.model().SignOn("Bob22");
    box.Say("Amy", "hi");
    box.client.model().UserSays(box.room, ".x bob");
    run(box, milliseconds(120));
    EXPECT_EQ(box.Shown(), "");
    // The emptied box starts a fresh text; the old lines do not come back.
    box.Say("Amy", "again");
    EXPECT_EQ(box.Shown(), "Amy:\tagain");
  }
  {
    ClientOptions options;
    options.remakeBoxAfter = milliseconds(100);
    Box box(options);
    box.client.model().SignOn("Bob22");
    box.Say("Amy", "hi");
    box.client.model().UserSays(box.room, ".x bob");
    run(box, milliseconds(120));
    const WindowHandle remade =
        box.desktop.FindWindowEx(box.client.model().RoomWindow(box.room), 0, "RICHCNTL", {});
    // The new box is found where the old one was, first of its class, and the old handle no longer
    // names a window. A reader that holds the old handle must find the box again.
    EXPECT_NE(remade, box.conversation);
    EXPECT_FALSE(box.desktop.IsWindow(box.conversation));
    // The new box carries the whole text, including the user's line.
    EXPECT_EQ(box.desktop.Caption(remade), "Amy:\thi\r\nBob22:\t.x bob");
  }
}

TEST(ConversationSwitches, OptionsBothPracticeToolsTake) {
  struct Case {
    const char* option;
    const char* value;
    const char* error;  // "" when taken
  };
  // Values are matched exactly: "lf" is taken but "LF" is refused.
  const Case cases[] = {
      {"--line-end", "lf", ""},
      {"--line-end", "LF", "--line-end takes crlf, lf or cr"},
      {"--keep-lines", "3", ""},
      {"--keep-lines", "0", "--keep-lines takes a number of lines, 1 or more"},
      {"--keep-chars", "500", ""},
      {"--keep-chars", "-1", "--keep-chars takes a number of characters (0: no bound)"},
      {"--bare-breaks", "keep", ""},
      {"--bare-breaks", "yes", "--bare-breaks takes keep or strip"},
      {"--torn-readings", "on", ""},
      {"--torn-readings", "1", "--torn-readings takes on or off"},
      {"--window-events", "on", ""},
      {"--window-events", "yes", "--window-events takes on or off"},
      {"--scroll-events", "on", ""},
      {"--scroll-events", "1", "--scroll-events takes on or off"},
      {"--unreadable-names", "on", ""},
      {"--unreadable-names", "yes", "--unreadable-names takes on or off"},
      {"--burst", "300", ""},
      {"--burst", "3s", "--burst takes a number of milliseconds"},
      {"--empty-spell", "2000", ""},
      {"--empty-spell", "", "--empty-spell takes a number of milliseconds"},
      {"--fill-pieces", "150", ""},
      {"--events-early", "10", ""},
      {"--events-early", "-10", "--events-early takes a number of milliseconds"},
      {"--remake-box", "100", ""},
      {"--clear-box", "200", ""},
      {"--show-again", "300", ""},
      {"--raise-other", "3", ""},
      {"--refill-pieces", "150", ""},
      {"--typing", "2000", ""},
      {"--typing", "2 s", "--typing takes a number of milliseconds"},
      {"--raise-other", "soon", "--raise-other takes a number of milliseconds"},
  };
  ClientOptions options;
  for (const Case& c : cases)
    EXPECT_EQ(ApplyConversationOption(c.option, c.value, options), c.error) << c.option;
  EXPECT_EQ(options.lineEnd, ConversationLineEnd::kLf);
  EXPECT_EQ(options.maxConversationLines, 3u);
  EXPECT_EQ(options.maxConversationChars, 500u);
  EXPECT_TRUE(options.keepBareBreaks);
  // Several switches fill fields with other names: --window-events sets raiseValueChange,
  // --torn-readings sets changesWhileRead, --burst sets burstDelivery and --typing sets
  // userTypesLinesOver.
  EXPECT_TRUE(options.raiseValueChange);
  EXPECT_TRUE(options.changesWhileRead);
  EXPECT_TRUE(options.raiseScrollBarEvents);
  EXPECT_TRUE(options.unreadableNames);
  EXPECT_EQ(options.burstDelivery, std::chrono::milliseconds(300));
  EXPECT_EQ(options.emptyAnswersFor, std::chrono::milliseconds(2000));
  EXPECT_EQ(options.fillInPiecesEvery, std::chrono::milliseconds(150));
  EXPECT_EQ(options.eventsEarlyBy, std::chrono::milliseconds(10));
  EXPECT_EQ(options.remakeBoxAfter, std::chrono::milliseconds(100));
  EXPECT_EQ(options.clearBoxAfter, std::chrono::milliseconds(200));
  EXPECT_EQ(options.showAgainAfter, std::chrono::milliseconds(300));
  EXPECT_EQ(options.raiseOtherRoomAfter, std::chrono::milliseconds(3));
  EXPECT_EQ(options.refillPiecesEvery, std::chrono::milliseconds(150));
  EXPECT_EQ(options.userTypesLinesOver, std::chrono::milliseconds(2000));
  // There are three outcomes: nullopt for an option not known here, an empty string for a value
  // taken, and a message for a value refused.
  EXPECT_EQ(ApplyConversationOption("--delay", "5", options), std::nullopt);
}

}  // namespace
}  // namespace stormcrest::practice
