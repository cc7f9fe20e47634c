// The idle announcer beside the stand-in client: its lines, their timing, and what Stop, Start
// and "X" do at every point of the sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "program_fixture.h"

namespace stormcrest::program_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kPrefix = "[grey] ¯¨˜  '*·~-.¸·²°˜";
const std::string B = kPrefix + "Stormcrest² Idle Bot";
const std::string kNowIdle = kPrefix + "Bob22 Is Now Idle";
const std::string kLunch = kPrefix + "Reason:lunch";
const std::string kNoReason = kPrefix + "Reason: Bob22 Didnt Say ";
const std::string kOff = kPrefix + "Stormcrest² Idle Bot Off";
const std::string kBack = kPrefix + "Bob22 Is No Longer Idle";
std::string Minutes(int k) {
  return kPrefix + "Bob22 Is Now Idle For [" + std::to_string(k) + "] Mins";
}

// "T Bob22: LINE" as the transcript shows it.
std::string At(const char* stamp, const std::string& line) {
  return std::string(stamp) + " Bob22: " + line;
}

// The idle window open from 5 s on, the reason typed at 6 s and Start pressed at 10 s.
void StartIdling(ProgramRoom& room, const std::string& reason = "lunch") {
  room.Choose(5, "Idler");
  room.Type(6, form2::kName, form2::kText1, reason);
  room.Click(10, form2::kName, form2::kCommand1);
}

TEST(IdleAnnouncer, OpeningCyclesAndStopFollowTheTimingTable) {
  ProgramRoom room;
  StartIdling(room);
  room.At(13.5, [&] {
    const auto window = room.Window(form2::kName);
    EXPECT_EQ(window->Text(form2::kText1), "");  // the reason box emptied
    EXPECT_EQ(window->Text(form2::kText11), "lunch");
    EXPECT_EQ(window->Text(form2::kText10), "0");
    EXPECT_FALSE(room.Window(form3::kName)->IsVisible());
  });
  room.At(140, [&] { EXPECT_EQ(room.Window(form2::kName)->Text(form2::kText9), "3"); });
  room.Click(150, form2::kName, form2::kCommand2);
  room.Run(200);  // past the banner a further cycle would say at 196 s
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre(At("10.000", B), At("11.000", kNowIdle), At("12.000", kLunch),
                          At("72.000", B), At("73.000", Minutes(1)), At("74.000", kLunch),
                          At("134.000", B), At("135.000", Minutes(2)), At("136.000", kLunch),
                          At("150.000", B), At("151.000", kOff), At("152.000", kBack)));
  EXPECT_EQ(room.Window(form2::kName)->Text(form2::kText10), "3");
}

struct StopCase {
  double stopAt;
  std::vector<std::string> lines;  // from 10 s on
};

// Names each case by its moment in test listings.
void PrintTo(const StopCase& stopCase, std::ostream* out) {
  *out << "Stop at " << stopCase.stopAt << " s";
}

std::vector<std::string> Opening() {
  return {At("10.000", B), At("11.000", kNowIdle), At("12.000", kLunch)};
}
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

class StopDuringThePause : public ::testing::TestWithParam<StopCase> {};

// Each case runs on past the banner that a further cycle would say (at 134 s or later).
TEST_P(StopDuringThePause, StopLinesAtOnceAndTheSequenceEndsAtItsNextFlagTest) {
  ProgramRoom room;
  StartIdling(room);
  room.Click(GetParam().stopAt, form2::kName, form2::kCommand2);
  room.Run(140);
  EXPECT_THAT(room.LinesFrom(10), ElementsAreArray(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    IdleAnnouncer, StopDuringThePause,
    ::testing::Values(
        // After the banner: the stop lines first, then the opening goes on, late, and cycle 1.
        StopCase{10.5,
                 {At("10.000", B), At("10.500", B), At("11.000", kOff), At("12.000", kBack),
                  At("12.000", kNowIdle), At("13.000", kLunch), At("73.000", B),
                  At("74.000", Minutes(1)), At("75.000", kLunch)}},
        StopCase{11.5,
                 {At("10.000", B), At("11.000", kNowIdle), At("11.500", B), At("13.000", kOff),
                  At("14.000", kBack), At("14.000", kLunch), At("74.000", B),
                  At("75.000", Minutes(1)), At("76.000", kLunch)}},
        StopCase{12.5, Then(Opening(),
                            {At("12.500", B), At("13.000", kOff), At("14.000", kBack),
                             At("73.000", B), At("74.000", Minutes(1)), At("75.000", kLunch)})},
        // Within the first minute: cycle 1 is still said.
        StopCase{
            30, Then(Opening(), {At("30.000", B), At("31.000", kOff), At("32.000", kBack),
                                 At("72.000", B), At("73.000", Minutes(1)), At("74.000", kLunch)})},
        // After cycle 1's banner: its minutes and reason lines still follow.
        StopCase{72.5, Then(Opening(),
                            {At("72.000", B), At("72.500", B), At("73.000", kOff),
                             At("74.000", kBack), At("74.000", Minutes(1)), At("75.000", kLunch)})},
        StopCase{73.5,
                 Then(Opening(), {At("72.000", B), At("73.000", Minutes(1)), At("73.500", B),
                                  At("75.000", kOff), At("76.000", kBack), At("76.000", kLunch)})},
        // In the 60-second pause: nothing of the sequence follows.
        StopCase{100,
                 Then(Opening(), {At("72.000", B), At("73.000", Minutes(1)), At("74.000", kLunch),
                                  At("100.000", B), At("101.000", kOff), At("102.000", kBack)})}));

TEST(IdleAnnouncer, StartAgainWhileAnnouncingNestsASecondSequence) {
  ProgramRoom room;
  StartIdling(room);
  room.Click(30, form2::kName, form2::kCommand1);  // the reason box is empty by now
  room.Click(100, form2::kName, form2::kCommand2);
  room.Run(220);  // past the banner a further cycle of the first would say at 216 s
  EXPECT_THAT(room.LinesFrom(10),
              ElementsAre(At("10.000", B), At("11.000", kNowIdle), At("12.000", kLunch),
                          At("30.000", B), At("31.000", kNowIdle), At("32.000", kNoReason),
                          At("92.000", B), At("93.000", Minutes(1)), At("94.000", kNoReason),
                          At("100.000", B), At("101.000", kOff), At("102.000", kBack),
                          // The second ends at its flag test; the first then finishes one cycle.
                          At("154.000", B), At("155.000", Minutes(2)), At("156.000", kNoReason)));
}

TEST(IdleAnnouncer, XStopsSaysTheStopLinesAndNothingOfTheSequenceFollows) {
  for (const double closeAt : {30.0, 72.5}) {
    SCOPED_TRACE(closeAt);
    ProgramRoom room;
    StartIdling(room);
    room.Click(closeAt, form2::kName, form2::kLabel3);
    room.At(closeAt + 3, [&] {
      EXPECT_FALSE(room.Window(form2::kName));
      EXPECT_TRUE(room.Window(form3::kName)->IsVisible());
    });
    // Opened again: fresh state.
    room.Choose(closeAt + 10, "Idler");
    room.At(closeAt + 11, [&] {
      const auto window = room.Window(form2::kName);
      ASSERT_TRUE(window);
      EXPECT_EQ(window->Text(form2::kText9), "1");
      EXPECT_EQ(window->Text(form2::kText10), "0");
      EXPECT_EQ(window->Text(form2::kText11), "");
      EXPECT_EQ(window->Text(form2::kText1), "");
    });
    room.Run(90);  // past the lines the sequence would have gone on with
    const auto lines = room.LinesFrom(closeAt);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(
        std::vector<std::string>(lines.end() - 3, lines.end()),
        ElementsAre(::testing::EndsWith(B), ::testing::EndsWith(kOff), ::testing::EndsWith(kBack)));
    EXPECT_THAT(lines.back(), ::testing::StartsWith(closeAt == 30.0 ? "32.000" : "74.000"));
  }
}

TEST(IdleAnnouncer, StopAndXWithNothingRunningStillSayTheStopLines) {
  ProgramRoom room("");  // nobody signed on: the name is empty
  room.Choose(5, "Idler");
  room.Click(10, form2::kName, form2::kCommand2);
  room.Click(20, form2::kName, form2::kLabel3);
  room.Run(40);
  EXPECT_THAT(room.Entered(),
              ::testing::IsSupersetOf(std::vector<std::string>{
                  "10.000 " + B, "11.000 " + kOff, "12.000 " + kPrefix + " Is No Longer Idle",
                  "20.000 " + B, "21.000 " + kOff, "22.000 " + kPrefix + " Is No Longer Idle"}));
  EXPECT_TRUE(room.Window(form3::kName)->IsVisible());
  EXPECT_FALSE(room.Window(form2::kName));
}

}  // namespace
}  // namespace stormcrest::program_testing
