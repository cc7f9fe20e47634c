// practice-client.exe takes the conversation switches as stormcrest-practice does.
#include <gtest/gtest.h>

#include "practice/win32/practice_client.h"

namespace stormcrest::practice::win32 {
namespace {

// Checks three separate argument lists (conversation shape, delivery faults, window redo timings)
// and that Usage() names the switches, so each group's error must be empty before its fields are
// read.
TEST(PracticeClientOptions, TakeTheConversationSwitches) {
  const ParsedOptions parsed =
      ParseOptions({"--line-end", "cr", "--keep-lines", "3", "--keep-chars", "800", "--bare-breaks",
                    "keep", "--torn-readings", "on", "--window-events", "on", "--user", "Ann"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.settings.conversation.lineEnd, ConversationLineEnd::kCr);
  EXPECT_EQ(parsed.settings.conversation.maxConversationLines, 3u);
  EXPECT_EQ(parsed.settings.conversation.maxConversationChars, 800u);
  EXPECT_TRUE(parsed.settings.conversation.keepBareBreaks);
  EXPECT_TRUE(parsed.settings.conversation.changesWhileRead);
  EXPECT_TRUE(parsed.settings.conversation.raiseValueChange);
  // With no arguments raiseValueChange stays false, so the true above comes from "--window-events
  // on" and not from a default.
  EXPECT_FALSE(ParseOptions({}).settings.conversation.raiseValueChange);
  // Only "on" and "off" are taken; any other word gives an error naming the switch and its two
  // allowed values.
  EXPECT_EQ(ParseOptions({"--window-events", "yes"}).error, "--window-events takes on or off");
  EXPECT_EQ(parsed.settings.user, "Ann");
  // The value is matched whole: "crlf" followed by a newline is not taken as crlf and gives the
  // error listing crlf, lf and cr.
  EXPECT_EQ(ParseOptions({"--line-end", "crlf\n"}).error, "--line-end takes crlf, lf or cr");
  EXPECT_NE(Usage().find("--torn-readings"), std::string_view::npos);
  EXPECT_NE(Usage().find("--window-events on|off"), std::string_view::npos);
  // Number values become millisecond durations, so "300" for --burst must come back as
  // std::chrono::milliseconds(300) in burstDelivery.
  const ParsedOptions faults =
      ParseOptions({"--burst", "300", "--empty-spell", "500", "--fill-pieces", "100",
                    "--events-early", "10", "--scroll-events", "on"});
  ASSERT_EQ(faults.error, "");
  EXPECT_EQ(faults.settings.conversation.burstDelivery, std::chrono::milliseconds(300));
  EXPECT_EQ(faults.settings.conversation.emptyAnswersFor, std::chrono::milliseconds(500));
  EXPECT_EQ(faults.settings.conversation.fillInPiecesEvery, std::chrono::milliseconds(100));
  EXPECT_EQ(faults.settings.conversation.eventsEarlyBy, std::chrono::milliseconds(10));
  EXPECT_TRUE(faults.settings.conversation.raiseScrollBarEvents);
  EXPECT_NE(Usage().find("--burst MS"), std::string_view::npos);
  const ParsedOptions redone =
      ParseOptions({"--remake-box", "50", "--clear-box", "60", "--show-again", "70",
                    "--raise-other", "3", "--refill-pieces", "150"});
  ASSERT_EQ(redone.error, "");
  EXPECT_EQ(redone.settings.conversation.remakeBoxAfter, std::chrono::milliseconds(50));
  EXPECT_EQ(redone.settings.conversation.clearBoxAfter, std::chrono::milliseconds(60));
  EXPECT_EQ(redone.settings.conversation.showAgainAfter, std::chrono::milliseconds(70));
  // "--raise-other 3" is read as 3 milliseconds, the same unit as the other timings here.
  EXPECT_EQ(redone.settings.conversation.raiseOtherRoomAfter, std::chrono::milliseconds(3));
  EXPECT_EQ(redone.settings.conversation.refillPiecesEvery, std::chrono::milliseconds(150));
  EXPECT_NE(Usage().find("--remake-box MS"), std::string_view::npos);
}

}  // namespace
}  // namespace stormcrest::practice::win32
