// The chat commands beside the stand-in client: what is ignored, what is said, when, and in
// which order commands that arrive together run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "program_fixture.h"

namespace stormcrest::program_testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// The confirmation said for each member ignored; whole lines are compared, so its marks and the
// two spaces before ( X ) must match exactly, and the un-ignore line below differs in spacing too.
std::string XedLine(const std::string& name) {
  return "[red] \"˜˜'*·~-.¸·²°˜¨ " + name + " is now  ( X )ed \"";
}
std::string UnxedLine(const std::string& name) {
  return "[blue] \"˜˜  '*·~-.¸·²°˜¨ " + name + " is un ( X )ed \"";
}

TEST(ListCommands, XIgnoresEveryMatchingMemberAndConfirmsEachInRoomOrder) {
  ProgramRoom room;
  // The match ignores case and looks anywhere in the name: bob finds Bobby and jimbob but not Rob,
  // and the user Bob22 is never in the lists. The first confirmation comes 2 s after the command,
  // the next 3 s later.
  room.Say(10, ".x bob");
  room.Run(30);
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre("10.000 Bob22: .x bob", "12.000 Bob22: " + XedLine("Bobby"),
                          "15.000 Bob22: " + XedLine("jimbob")));
  EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre("Bobby", "jimbob"));
  // The lists hold the room without the user, and the matches.
  const auto main = room.Window(form3::kName);
  // kList1 holds the room's members in room order, kList2 the matches, in the same order.
  ASSERT_EQ(main->ListCount(form3::kList1), 3);
  EXPECT_EQ(main->ListItem(form3::kList1, 0), "Bobby");
  EXPECT_EQ(main->ListItem(form3::kList1, 2), "Rob");
  ASSERT_EQ(main->ListCount(form3::kList2), 2);
  EXPECT_EQ(main->ListItem(form3::kList2, 1), "jimbob");
}

TEST(ListCommands, UnxUndoesAndTheSameLineFromAnotherMemberDoesNothing) {
  ProgramRoom room;
  room.Say(10, ".x bob");
  // Only the user's lines are commands; Rob's starts nothing.
  room.At(20, [&] { room.client.model().Say(room.room, "Rob", ".unx bob"); });
  room.Say(30, ".unx BOB");
  room.Run(50);
  EXPECT_THAT(room.Transcript(), ::testing::IsSupersetOf(std::vector<std::string>{
                                     "20.000 Rob: .unx bob", "32.000 Bob22: " + UnxedLine("Bobby"),
                                     "35.000 Bob22: " + UnxedLine("jimbob")}));
  EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre());
  // Rob's line, the user's .unx BOB at 30 and its two confirmations at 32 and 35: nothing answered
  // Rob.
  EXPECT_EQ(room.LinesFrom(20).size(), 4u);
}

TEST(ListCommands, EmptyArgumentMatchesEveryoneButTheUserAndAloneDoesNothing) {
  ProgramRoom room;
  // With nothing after it a command does nothing, while a trailing space gives an empty argument
  // that matches each member but the user, at 14, 17 and 20: 2 s after, then 3 s apart.
  room.Say(10, ".x");
  room.Say(11, ".unx");
  room.Say(12, ".x ");
  room.Run(30);
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre("10.000 Bob22: .x", "11.000 Bob22: .unx", "12.000 Bob22: .x ",
                          "14.000 Bob22: " + XedLine("Bobby"), "17.000 Bob22: " + XedLine("jimbob"),
                          "20.000 Bob22: " + XedLine("Rob")));
  EXPECT_FALSE(room.client.model().IsIgnored(room.room, "Bob22"));
}

// A client whose member list reports 2^30 entries: those past its three read as empty names,
// which are no member, so the empty argument ends after the three and the next command runs.
TEST(ListCommands, EntriesThatReadAsEmptyNamesAreNoMember) {
  ProgramRoom room;
  room.client.model().faults().memberCountNonsense = true;
  room.Say(10, ".x ");
  room.Say(11, ".unx rob");
  room.Run(40);
  // The .unx said at 11 waits for the .x to finish; it confirms Rob 3 s after the last ignore.
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre("10.000 Bob22: .x ", "11.000 Bob22: .unx rob",
                          "12.000 Bob22: " + XedLine("Bobby"), "15.000 Bob22: " + XedLine("jimbob"),
                          "18.000 Bob22: " + XedLine("Rob"), "21.000 Bob22: " + UnxedLine("Rob")));
  // The empty names never reach the list.
  EXPECT_EQ(room.Window(form3::kName)->ListCount(form3::kList1), 3);
}

TEST(ListCommands, NoMatchSaysNothingAndMakesNoWait) {
  ProgramRoom room;
  room.Say(10, ".x zzz");
  room.Say(10, ".imsoff");  // comes right behind it: runs at once, no wait before it
  room.Run(20);
  // The no-match command ends at once, so the IM switch's line comes at 10.020, right behind both
  // commands said at 10.
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre("10.000 Bob22: .x zzz", "10.000 Bob22: .imsoff",
                          "10.020 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off "));
}

TEST(ListCommands, ConfirmOnlyWhatHappened) {
  {
    SCOPED_TRACE("a member who left before the ignore");
    ProgramRoom room;
    room.Say(10, ".x bob");
    // jimbob leaves between Bobby's confirmation at 12 and his own turn at 15, so he gets no line.
    room.At(12.5, [&] { room.client.model().Leave(room.room, "jimbob"); });
    room.Run(30);
    EXPECT_THAT(room.LinesFrom(10),
                ElementsAre("10.000 Bob22: .x bob", "12.000 Bob22: " + XedLine("Bobby")));
  }
  {
    SCOPED_TRACE("an ignore box that never changes");
    ProgramRoom room;
    room.client.model().faults().ignoreBoxNeverToggles = true;
    room.Say(10, ".x bob");
    room.Say(40, ".imsoff");
    room.Run(60);
    // Nothing confirmed; the waits stay as they are, the next command runs after them.
    const auto lines = room.LinesFrom(10);
    // The .x bob, the .imsoff at 40 and the IM switch's line that follows it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "10.000 Bob22: .x bob");
    EXPECT_EQ(lines[1], "40.000 Bob22: .imsoff");
    EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre());
  }
  {
    SCOPED_TRACE("already as wanted");
    ProgramRoom room;
    // Rob is not ignored to begin with, yet the unignore is confirmed: a member already as wanted
    // counts as done.
    room.Say(10, ".unx rob");
    room.Run(20);
    EXPECT_THAT(room.LinesFrom(10),
                ElementsAre("10.000 Bob22: .unx rob", "12.000 Bob22: " + UnxedLine("Rob")));
  }
}

// Counts ignore changes in the client's event log, so a command run twice would show as extra
// changes.
int IgnoreChanges(ProgramRoom& room) {
  int changes = 0;
  for (const auto& event : room.client.model().Log())
    changes += event.kind == practice::ClientEventKind::kIgnoreChanged ? 1 : 0;
  return changes;
}

TEST(Nesting, ImsOffDuringXRunsAtOnceAndListCommandsWaitTheirTurn) {
  ProgramRoom room;
  room.Say(10, ".x bob");
  room.Say(11.3, ".x rob");   // inside the first one's waits: must not empty its lists
  room.Say(11.5, ".imsoff");  // runs at once, inside the first one's wait
  room.Say(11.9, ".unx jim");
  std::vector<std::string> listsInTheMiddle;
  // Halfway through the first command, its matches must still be listed, not replaced by the
  // second command's.
  room.At(14.5, [&] {
    const auto main = room.Window(form3::kName);
    for (int i = 0; i < main->ListCount(form3::kList2); ++i)
      listsInTheMiddle.push_back(main->ListItem(form3::kList2, i));
  });
  room.Run(60);
  // The .imsoff line at 11.600 falls between the first command's lines; the queued commands then
  // run in the order said: .x rob confirms Rob at 18, .unx jim frees jimbob at 21.
  EXPECT_THAT(room.LinesFrom(11.5),
              ElementsAre("11.500 Bob22: .imsoff",
                          "11.600 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off ",
                          "11.900 Bob22: .unx jim", "12.000 Bob22: " + XedLine("Bobby"),
                          "15.000 Bob22: " + XedLine("jimbob"), "18.000 Bob22: " + XedLine("Rob"),
                          "21.000 Bob22: " + UnxedLine("jimbob")));
  EXPECT_THAT(listsInTheMiddle, ElementsAre("Bobby", "jimbob"));
  EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre("Bobby", "Rob"));
  // Each ran once: one ignore change per member and command, one IM setting.
  EXPECT_EQ(IgnoreChanges(room), 4);
  EXPECT_FALSE(room.client.model().AllImsOn());
}

TEST(Nesting, OneInstantMessageAtATimeAndAListCommandWaitsForIt) {
  ProgramRoom room;
  // The IM window of the first command never comes: it waits out its bound.
  room.client.model().faults().imWindowNeverOpens = true;
  room.Say(10, ".imsoff");
  room.Say(11, ".x rob");  // waits for the instant message to be over
  room.Say(12, ".imson");  // so does this one, and it runs first
  // Opening IM windows again at 15 lets the .imson, which runs once the first message's wait is
  // over, send its message.
  room.At(15, [&] { room.client.model().faults().imWindowNeverOpens = false; });
  room.Run(40);
  // From 12.5 the first switch line never shows, since its message never went out; the .imson said
  // last speaks at 20.020, before the .x rob said earlier, which confirms at 22.
  EXPECT_THAT(room.LinesFrom(12.5),
              ElementsAre("20.020 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² -My  Ims are Now On",
                          "22.000 Bob22: " + XedLine("Rob")));
  EXPECT_EQ(IgnoreChanges(room), 1);
  EXPECT_TRUE(room.client.model().AllImsOn());
}

TEST(Nesting, AClientThatTakesItsLinesLaterHearsTheConfirmationsAndKeepsTheDraft) {
  for (const std::optional<std::chrono::milliseconds> deferred :
       {std::optional<std::chrono::milliseconds>{}, std::optional{400ms}}) {
    SCOPED_TRACE(deferred ? "Enter takes the line 400 ms later" : "Enter takes the line at once");
    practice::ClientOptions options = ProgramRoom::ShortConversation();
    options.deferredSend = deferred;
    ProgramRoom room("Bob22", {"Bobby", "jimbob", "Rob"}, options);
    room.Say(10, ".x bob");
    room.At(10.5, [&] { room.client.model().TypeDraft(room.room, "half a thought"); });
    room.Run(30);
    // A client that takes its lines later moves each confirmation by the same 400 ms.
    const std::string late = deferred ? ".400" : ".000";
    EXPECT_THAT(room.LinesFrom(10),
                ElementsAre("10.000 Bob22: .x bob", "12" + late + " Bob22: " + XedLine("Bobby"),
                            "15" + late + " Bob22: " + XedLine("jimbob")));
    // The draft typed at 10.5, inside the command's waits, is still in the input box after the
    // program's lines went out.
    EXPECT_EQ(room.client.model().InputText(room.room), "half a thought");
  }
}

// Whether the client announces its conversation's changes with window events or raises none,
// the commands are heard alike, after a long quiet spell too.
TEST(Nesting, CommandsAreHeardAlikeWhetherTheClientRaisesWindowEventsOrNot) {
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised ? "the box raises value changes" : "the box raises nothing");
    practice::ClientOptions options = ProgramRoom::ShortConversation();
    options.raiseValueChange = raised;
    ProgramRoom room("Bob22", {"Bobby", "jimbob", "Rob"}, options);
    // Four lines, then nearly 300 s of quiet before the command.
    room.Say(10, "hello");
    room.Say(11, "anyone here?");
    room.Say(12, "hm");
    room.Say(13, "ok");
    room.Say(300, ".x bob");
    room.Run(320);
    EXPECT_THAT(room.LinesFrom(300),
                ElementsAre("300.000 Bob22: .x bob", "302.000 Bob22: " + XedLine("Bobby"),
                            "305.000 Bob22: " + XedLine("jimbob")));
  }
}

// A client behind on the service's lines shows several in one change: the commands found in one
// look run in the order said, whichever scanner takes each.
TEST(Nesting, CommandsFoundInOneLookRunInTheOrderSaid) {
  practice::ClientOptions options = ProgramRoom::ShortConversation();
  // Lines reach the box in groups, so both commands can show in one change.
  options.burstDelivery = 300ms;
  ProgramRoom room("Bob22", {"Bobby", "jimbob", "Rob"}, options);
  room.Say(10, ".x bob");
  room.Say(10.1, ".unx bob");
  room.Run(40);
  std::vector<std::string> confirmations;
  for (const std::string& line : room.LinesFrom(10)) {
    // Only the text after the time is compared: the order, not the moments, is what counts here.
    if (line.find("( X )ed") != std::string::npos)
      confirmations.push_back(line.substr(line.find(' ') + 1));
  }
  EXPECT_THAT(confirmations,
              ElementsAre("Bob22: " + XedLine("Bobby"), "Bob22: " + XedLine("jimbob"),
                          "Bob22: " + UnxedLine("Bobby"), "Bob22: " + UnxedLine("jimbob")));
  EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre());
}

TEST(ImCommands, OffAndOnForOneMemberThroughTheHandOverBox) {
  ProgramRoom room;
  room.Say(10, ".imx Bobby");
  room.Say(12, ".imunx");
  room.Run(20);
  // Neither IM command says a line of its own.
  EXPECT_THAT(room.LinesFrom(10), ElementsAre("10.000 Bob22: .imx Bobby", "12.000 Bob22: .imunx"));
  // The hand-over box is empty again once both have run.
  EXPECT_EQ(room.Window(form3::kName)->Text(form3::kText13), "");
  std::vector<std::string> keywords;
  for (const auto& event : room.client.model().Log()) {
    if (event.kind == practice::ClientEventKind::kImSent ||
        event.kind == practice::ClientEventKind::kImWindowOpened) {
      keywords.push_back(practice::DescribeEvent(event));
    }
  }
  // The keyword carries two spaces before the name; in the bare .imunx the name is empty.
  EXPECT_THAT(keywords, ::testing::Contains(::testing::HasSubstr("$IM_OFF,  Bobby")));
  EXPECT_THAT(keywords, ::testing::Contains(::testing::HasSubstr("$IM_ON, ")));
  // ".imunx" alone names nobody: Bobby stays off.
  EXPECT_THAT(room.client.model().ImsOffFrom(), ElementsAre("Bobby"));
}

TEST(ImCommands, SwitchLinesOnlyWhenTheMessageWentOut) {
  ProgramRoom room;
  room.Say(10, ".imsoff");
  room.Say(12, ".imson please");
  // From 14 IM windows never open, so the .imsoff at 15 sends nothing and says no switch line.
  room.At(14, [&] { room.client.model().faults().imWindowNeverOpens = true; });
  room.Say(15, ".imsoff");
  room.Run(40);
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre("10.000 Bob22: .imsoff",
                          "10.020 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off ",
                          "12.000 Bob22: .imson please",
                          "12.000 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² -My  Ims are Now On",
                          "15.000 Bob22: .imsoff"));
  // IMs stay on since the last switch never went out.
  EXPECT_TRUE(room.client.model().AllImsOn());
}

TEST(ShutDown, NothingIsSaidAfterXEvenByACommandWaitingBelowIt) {
  ProgramRoom room;
  room.Say(10, ".x bob");
  // Clicking kLabel3 at 12.5 falls after Bobby's confirmation and before jimbob's turn at 15.
  room.Click(12.5, form3::kName, form3::kLabel3);
  EXPECT_TRUE(room.Run(60));
  const auto lines = room.LinesFrom(12.5);
  // Only the three lines the click brings; jimbob is never confirmed or ignored.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("Stormcrest²  by Qorvane"));
  EXPECT_THAT(lines[2], ::testing::HasSubstr("Get It Here"));
  EXPECT_THAT(room.client.model().IgnoredMembers(room.room), ElementsAre("Bobby"));
}

}  // namespace
}  // namespace stormcrest::program_testing
