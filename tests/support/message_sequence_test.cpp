#include "tests/support/message_sequence.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/messages.h"

namespace stormcrest::test_support {
namespace {

sim::LoggedMessage Sent(std::string className, std::uint32_t message, WParam wParam = 0,
                        LParam lParam = 0, std::string text = "", WindowHandle window = 1) {
  return {false, window, std::move(className), message, wParam, lParam, std::move(text), {}};
}
sim::LoggedMessage Posted(std::string className, std::uint32_t message, WParam wParam = 0) {
  return {true, 1, std::move(className), message, wParam, 0, "", {}};
}

// The chat protocol's shape: the box read, the line set and entered, the window closed.
const MessageLog kLog = {
    Sent("RICHCNTL", wm::kGetTextLength),
    Sent("RICHCNTL", wm::kSetText, 0, 0, "hi"),
    Sent("RICHCNTL", wm::kChar, 13),
    Posted("AOL Child", wm::kClose),
};

TEST(MessageSequence, TakesTheLogItDescribes) {
  EXPECT_TRUE(MatchesSequence(kLog, {
                                        {kSent, "RICHCNTL", wm::kGetTextLength},
                                        {kSent, "RICHCNTL", wm::kSetText, "hi"},
                                        {kSent, "RICHCNTL", wm::kChar, 13},
                                        {kPosted, "AOL Child", wm::kClose},
                                    }));
  EXPECT_TRUE(MatchesSequence({}, {}));
}

TEST(MessageSequence, AnOptionalEntryMayBeThereOrNot) {
  const MessageTable table = {
      {kSent | kOptional, "RICHCNTL", wm::kGetTextLength},
      {kSent, "RICHCNTL", wm::kSetText, "hi"},
      {kSent, "RICHCNTL", wm::kChar, 13},
      {kPosted | kOptional, "AOL Child", wm::kClose},
      {kPosted | kOptional, "AOL Child", wm::kClose},
  };
  EXPECT_TRUE(MatchesSequence(kLog, table));
  EXPECT_TRUE(MatchesSequence({kLog[1], kLog[2]}, table));
  // Not a required one, and an optional one does not stand for a different message.
  EXPECT_FALSE(MatchesSequence({kLog[0], kLog[2], kLog[3]}, table));
  EXPECT_FALSE(MatchesSequence({kLog[1], kLog[2], Posted("AOL Child", wm::kKeyUp)}, table));
  // An optional entry that could take the message the next one needs leaves it to that one.
  EXPECT_TRUE(MatchesSequence({kLog[3]}, {{kPosted | kOptional, "AOL Child", wm::kClose},
                                          {kPosted, "AOL Child", wm::kClose}}));
}

TEST(MessageSequence, SentAndPostedAreTold) {
  const MessageLog posted = {Posted("RICHCNTL", wm::kChar, 13)};
  EXPECT_FALSE(MatchesSequence(posted, {{kSent, "RICHCNTL", wm::kChar, 13}}));
  EXPECT_TRUE(MatchesSequence(posted, {{kPosted, "RICHCNTL", wm::kChar, 13}}));
  EXPECT_FALSE(MatchesSequence({kLog[0]}, {{kPosted, "RICHCNTL", wm::kGetTextLength}}));
  EXPECT_TRUE(MatchesSequence(posted, {{kSent | kPosted, "RICHCNTL", wm::kChar, 13}}));
  // A table entry that says neither is a mistake in the table, not a match for anything.
  EXPECT_FALSE(MatchesSequence(posted, {{0, "RICHCNTL", wm::kChar, 13}}));
}

TEST(MessageSequence, EveryFieldCountsUnlessTheEntrySetsItAside) {
  const sim::LoggedMessage logged = Sent("Edit", wm::kSetText, 5, 6, "text", 9);
  struct Case {
    const char* what;
    ExpectedMessage entry;
    bool matches;
  };
  const Case cases[] = {
      {"all fields", {kSent, "Edit", wm::kSetText, 5, 6, 9}, false},  // no text
      {"class", {kSent | kAnyWParam | kAnyLParam | kAnyText, "RICHCNTL", wm::kSetText}, false},
      {"message", {kSent | kAnyWParam | kAnyLParam | kAnyText, "Edit", wm::kGetText}, false},
      {"wParam", {kSent | kAnyLParam, "Edit", wm::kSetText, "text"}, false},
      {"wParam set aside", {kSent | kAnyWParam | kAnyLParam, "Edit", wm::kSetText, "text"}, true},
      {"lParam", {kSent | kAnyText, "Edit", wm::kSetText, 5, 7}, false},
      {"lParam set aside", {kSent | kAnyText | kAnyLParam, "Edit", wm::kSetText, 5}, true},
      {"text", {kSent | kAnyWParam | kAnyLParam, "Edit", wm::kSetText, "txet"}, false},
      {"text set aside", {kSent | kAnyText, "Edit", wm::kSetText, 5, 6}, true},
      {"window", {kSent | kAnyText, "Edit", wm::kSetText, 5, 6, 8}, false},
      {"the very window", {kSent | kAnyText, "Edit", wm::kSetText, 5, 6, 9}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(MatchesSequence({logged}, {c.entry})), c.matches) << c.what;
  }
}

TEST(MessageSequence, TheWholeLogOrHowItEnds) {
  const MessageTable tail = {{kSent, "RICHCNTL", wm::kChar, 13},
                             {kPosted, "AOL Child", wm::kClose}};
  EXPECT_FALSE(MatchesSequence(kLog, tail, LogPart::kWhole));
  EXPECT_TRUE(MatchesSequence(kLog, tail, LogPart::kEnd));
  // Messages after the table's last entry fail either way.
  const MessageTable head = {{kSent, "RICHCNTL", wm::kGetTextLength},
                             {kSent, "RICHCNTL", wm::kSetText, "hi"}};
  EXPECT_FALSE(MatchesSequence(kLog, head, LogPart::kWhole));
  EXPECT_FALSE(MatchesSequence(kLog, head, LogPart::kEnd));
  // So do messages missing at the end.
  EXPECT_FALSE(MatchesSequence({kLog[0], kLog[1]}, tail, LogPart::kEnd));
  EXPECT_TRUE(MatchesSequence({}, {}, LogPart::kEnd));
}

TEST(MessageSequence, AFailureShowsBothSidesAndWhereTheyParted) {
  const MessageTable table = {
      {kSent | kOptional, "Edit", wm::kGetTextLength},
      {kSent, "RICHCNTL", wm::kGetTextLength},
      {kSent, "RICHCNTL", wm::kSetText, "hi"},
      {kPosted, "RICHCNTL", wm::kChar, 13},
      {kPosted, "AOL Child", wm::kClose},
  };
  const std::string report = MatchesSequence(kLog, table).message();
  // Two entries taken, the optional one shown absent, then the parting row with both sides.
  EXPECT_NE(report.find("   0 optional sent \"Edit\" WM_GETTEXTLENGTH w=0 l=0 (absent)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("| 1 sent \"RICHCNTL\"@1 WM_SETTEXT w=0 l=0 text=\"hi\"\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(">> 3 posted \"RICHCNTL\" WM_CHAR w=13 l=0"), std::string::npos) << report;
  EXPECT_NE(report.find("| 2 sent \"RICHCNTL\"@1 WM_CHAR w=13 l=0\n"), std::string::npos) << report;

  // A log that goes on after the table: the first message too many is marked.
  const std::string longer =
      MatchesSequence(kLog, {{kSent, "RICHCNTL", wm::kGetTextLength}}).message();
  EXPECT_NE(longer.find(">> "), std::string::npos) << longer;
  EXPECT_NE(longer.find("| 1 sent \"RICHCNTL\"@1 WM_SETTEXT"), std::string::npos) << longer;
}

TEST(MessageSequence, ReportsAtTheCaller) {
  EXPECT_NONFATAL_FAILURE(ExpectSequence(kLog, {}), "The log is not the table");
  EXPECT_NONFATAL_FAILURE(ExpectLogEndsWith(kLog, {{kSent, "RICHCNTL", wm::kChar, 13}}),
                          "The log does not end as the table says");
}

TEST(MessageSequence, PostedCountCountsOnlyPostedMessagesOfTheKind) {
  const MessageLog log = {Posted("AOL Child", wm::kClose), Sent("AOL Child", wm::kClose),
                          Posted("_AOL_Icon", wm::kClose), Posted("_AOL_Icon", wm::kKeyUp)};
  EXPECT_EQ(PostedCount(log, wm::kClose), 2);
  EXPECT_EQ(PostedCount(log, wm::kKeyUp), 1);
  EXPECT_EQ(PostedCount(log, wm::kChar), 0);
}

}  // namespace
}  // namespace stormcrest::test_support
