// The options of practice-client.exe.
#include <gtest/gtest.h>

#include "practice/win32/practice_client.h"

namespace stormcrest::practice::win32 {
namespace {

using namespace std::chrono_literals;

TEST(PracticeClientOptions, DefaultsAreThePracticeRoomsOwn) {
  const ParsedOptions parsed = ParseOptions({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.settings.user, "Bob22");
  EXPECT_EQ(parsed.settings.members, (std::vector<std::string>{"Bobby", "jimbob", "Rob"}));
  EXPECT_FALSE(parsed.settings.scriptPath);
  EXPECT_FALSE(parsed.settings.quitAfter);
  EXPECT_FALSE(parsed.settings.render);
}

TEST(PracticeClientOptions, EveryOptionTakesItsValue) {
  const ParsedOptions parsed =
      ParseOptions({"--user", "", "--members", "Ann,Zoë,Two Words", "--room", "Den", "--script",
                    "s.txt", "--log", "l.txt", "--quit-after", "2.5", "--render", "plain"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.settings.user, "");  // nobody signed on
  EXPECT_EQ(parsed.settings.members, (std::vector<std::string>{"Ann", "Zoë", "Two Words"}));
  EXPECT_EQ(parsed.settings.room, "Den");
  EXPECT_EQ(parsed.settings.scriptPath, "s.txt");
  EXPECT_EQ(parsed.settings.logPath, "l.txt");
  EXPECT_EQ(parsed.settings.quitAfter, std::chrono::nanoseconds(2500ms));
  EXPECT_EQ(parsed.settings.render, Render::kPlain);
  EXPECT_TRUE(ParseOptions({"--members", ""}).settings.members.empty());

  const ParsedOptions harness = ParseOptions(
      {"--program", "stormcrest.exe --x", "--delay", "200", "--fault",
       "error-box-always,ignore-box-never-toggles", "--online", "Far,Away", "--offline", "Bobby"});
  ASSERT_EQ(harness.error, "");
  EXPECT_EQ(harness.settings.program, "stormcrest.exe --x");
  EXPECT_EQ(harness.settings.delay, 200ms);
  EXPECT_TRUE(harness.settings.faults.errorBoxAlways);
  EXPECT_TRUE(harness.settings.faults.ignoreBoxNeverToggles);
  EXPECT_FALSE(harness.settings.faults.memberWindowNeverOpens);
  EXPECT_EQ(
      harness.settings.onlineOverrides,
      (std::vector<std::pair<std::string, bool>>{{"Far", true}, {"Away", true}, {"Bobby", false}}));
  EXPECT_TRUE(ParseOptions({"--help"}).help);
}

TEST(PracticeClientOptions, TheClientAsARealOneMayBe) {
  const ParsedOptions parsed = ParseOptions({"--deferred-send", "300", "--records", "high",
                                             "--fault", "enter-never-sends,member-count-nonsense"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.settings.deferredSend, 300ms);
  EXPECT_TRUE(parsed.settings.highRecords);
  EXPECT_TRUE(parsed.settings.faults.enterNeverSends);
  EXPECT_TRUE(parsed.settings.faults.memberCountNonsense);
  const ParsedOptions plain = ParseOptions({"--records", "low"});
  EXPECT_FALSE(plain.settings.highRecords);
  EXPECT_FALSE(plain.settings.deferredSend);
}

TEST(PracticeClientOptions, BadOptionsAreNamed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--user"}, "--user needs a value"},
      {{"--quit-after", "soon"}, "--quit-after takes seconds, e.g. 30 or 2.5"},
      {{"--quit-after", "-1"}, "--quit-after takes seconds, e.g. 30 or 2.5"},
      {{"--render", "colour"}, "--render takes raw, plain, ansi or html"},
      {{"--delay", "1.5"}, "--delay takes whole milliseconds, e.g. 200"},
      {{"--delay", "99999999999"}, "--delay takes whole milliseconds, e.g. 200"},
      {{"--fault", "error-box-always,slow"}, "unknown fault \"slow\""},
      {{"--deferred-send", "soon"}, "--deferred-send takes whole milliseconds, e.g. 300"},
      {{"--records", "above"}, "--records takes low or high"},
      {{"--frobnicate", "1"}, "unknown option \"--frobnicate\""},
      {{"stray"}, "unknown argument \"stray\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseOptions(c.arguments).error, c.error) << c.arguments.front();
}

}  // namespace
}  // namespace stormcrest::practice::win32
