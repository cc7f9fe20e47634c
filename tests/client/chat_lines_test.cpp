#include "client/chat_lines.h"

#include <gtest/gtest.h>

namespace stormcrest::client {
namespace {

TEST(ChatLines, TheLineEndIsLearntBetweenTheOldTextAndTheNew) {
  struct Case {
    std::string_view before;
    std::string_view now;
    LineEnd learnt;
  };
  const Case cases[] = {
      {"A:\thi", "A:\thi\r\nB:\tyo", LineEnd::kCrLf},
      {"A:\thi", "A:\thi\nB:\tyo", LineEnd::kLf},
      {"A:\thi", "A:\thi\rB:\tyo", LineEnd::kCr},
      {"A:\thi\n", "A:\thi\nB:\tyo\n", LineEnd::kLf},  // every line ended
      {"a\r\nb", "b\r\nc", LineEnd::kCrLf},            // the top dropped
      // Breaks inside the old text or the new one are no line end.
      {"M:\tx\r\ny\nA:\thi", "M:\tx\r\ny\nA:\thi\nB:\tyo\r\nz", LineEnd::kLf},
      {"A:\thi\r", "A:\thi\r\nB:\tyo", LineEnd::kLf},  // a line that ends in a member's CR
      {"A:\thi", "A:\thi", LineEnd::kUnknown},         // nothing new
      {"A:\thi", "A:\thi there", LineEnd::kUnknown},   // no break where the old text ends
      {"a", "b\nc", LineEnd::kUnknown},                // nothing in common
  };
  for (const Case& c : cases)
    EXPECT_EQ(LineEndBetween(c.before, c.now), c.learnt) << ::testing::PrintToString(c.now);
}

TEST(ChatLines, SplitsAtTheLearntLineEndOnly) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines("a\nb\r\nc\rd", LineEnd::kCrLf), (Lines{"a\nb", "c\rd"}));
  EXPECT_EQ(SplitLines("a\nb\r\nc", LineEnd::kLf), (Lines{"a", "b\r", "c"}));
  EXPECT_EQ(SplitLines("a\rb\r", LineEnd::kCr), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\r\n\r\nb", LineEnd::kCrLf), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\nb", LineEnd::kUnknown), (Lines{"a\nb"}));
  EXPECT_EQ(SplitLines("", LineEnd::kCrLf), Lines{});
}

TEST(ChatLines, FindsWhereTheLastLookEnded) {
  struct Case {
    const char* what;
    std::string_view before;
    std::string_view now;
    LineEnd lineEnd;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"a line added", "a\r\nb", "a\r\nb\r\nc", LineEnd::kCrLf, 4},
      {"lines dropped off the top", "a\r\nb\r\nc", "b\r\nc\r\nd", LineEnd::kCrLf, 4},
      {"trimmed inside a line", "Amy:\thello\r\nRob:\tyo", "lo\r\nRob:\tyo\r\nZed:\tnew",
       LineEnd::kCrLf, 11},
      {"only trimmed", "a\r\nb", "b", LineEnd::kCrLf, 1},
      {"the same line again", "x\r\nx", "x\r\nx\r\nx", LineEnd::kCrLf, 4},
      {"again, with the top dropped", "a\r\nx\r\nx", "x\r\nx\r\nx", LineEnd::kCrLf, 4},
      // The longest overlap runs into the new line: a shorter one is the place.
      {"a new line that begins as the last", "x\r\nx", "x\r\nxy", LineEnd::kCrLf, 1},
      {"every line ended", "a\r\nb\r\n", "b\r\nc\r\n", LineEnd::kCrLf, 3},
      {"bare LF ends", "a\nb", "a\nb\nc", LineEnd::kLf, 3},
      {"bare CR ends", "a\rb", "b\rc", LineEnd::kCr, 1},
      {"a bare LF inside a CR LF line", "M:\tx\nB:\t.x", "M:\tx\nB:\t.x\r\nA:\thi", LineEnd::kCrLf,
       10},
      {"an overlap inside a line is no place", "Z:\tfoo\r\nAmy:\thi", "Amy:\thi there\r\nBob:\tx",
       LineEnd::kCrLf, std::nullopt},
      {"nothing in common", "a\r\nb", "c\r\nd", LineEnd::kCrLf, std::nullopt},
      {"no line end known", "a", "a b", LineEnd::kUnknown, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LastLookEnd(c.before, c.now, c.lineEnd), c.end) << c.what;
}

// One room's readings in turn, and what each gives.
struct Look {
  std::string reading;
  std::vector<std::string> lines;
  bool resynced = false;
};

void Follow(ConversationFollower& follower, const std::vector<Look>& looks) {
  for (const Look& look : looks) {
    const ConversationFollower::Step step = follower.Follow(look.reading);
    EXPECT_EQ(step.lines, look.lines) << look.reading;
    EXPECT_EQ(step.resynced, look.resynced) << look.reading;
  }
}

TEST(ConversationFollower, ReportsOnlyWhatCameSinceTheLastReading) {
  ConversationFollower follower;
  follower.Restart("A:\told");
  Follow(follower, {
                       {"A:\told\r\nB:\tone", {"B:\tone"}},
                       {"A:\told\r\nB:\tone", {}},
                       {"", {}},  // no answer: nothing, and no replay after it
                       {"B:\tone\r\nB:\tone\r\nC:\tthree", {"B:\tone", "C:\tthree"}},
                       // Trimmed by characters: the first line shows only in part.
                       {"ne\r\nC:\tthree\r\nD:\tfour", {"D:\tfour"}},
                       // Lost: the place is taken again at the end of the box.
                       {"X:\tgarbled", {}, true},
                       {"X:\tgarbled\r\nE:\tfive", {"E:\tfive"}},
                   });
}

TEST(ConversationFollower, AnotherMemberCannotStartALineWithABareBreak) {
  // The user's own line inside another member's, after a bare LF or CR, in a CR LF box.
  ConversationFollower follower;
  follower.Restart("A:\thi\r\nB:\tyo");
  Follow(follower, {{"A:\thi\r\nB:\tyo\r\nM:\tx\nBob22:\t.x all\rBob22:\t.imsoff",
                     {"M:\tx\nBob22:\t.x all\rBob22:\t.imsoff"}}});

  // The room's first line holds a bare LF: the box might end its lines so, or the line might be
  // one of a CR LF box. Nothing is split at it until it is known.
  ConversationFollower fresh;
  fresh.Restart("");
  Follow(fresh, {{"M:\tx\nBob22:\t.x all", {}, true},
                 {"M:\tx\nBob22:\t.x all\r\nA:\tnext", {"A:\tnext"}}});
}

TEST(ConversationFollower, LearnsBareLineEndsFromTheBox) {
  ConversationFollower lf;
  lf.Restart("A:\tone\nB:\ttwo");
  Follow(lf, {{"A:\tone\nB:\ttwo\nBob22:\t.x bob", {"Bob22:\t.x bob"}}});
  ConversationFollower cr;
  cr.Restart("A:\tone\rB:\ttwo");
  Follow(cr, {{"B:\ttwo\rBob22:\t.imsoff\rC:\tok", {"Bob22:\t.imsoff", "C:\tok"}}});
}

// A bare-break box is heard from the first line after the room's first reading; the line end is
// learnt where the box shows it between the old text and the new, so a member's CR LF inside a
// line of an LF or CR box neither teaches CR LF nor deafens the room.
TEST(ConversationFollower, ABareBreakBoxIsHeardFromItsFirstNewLine) {
  ConversationFollower lf;
  lf.Restart("A:\tbefore");
  Follow(lf, {{"A:\tbefore\nBob22:\t.x bob", {"Bob22:\t.x bob"}},
              {"A:\tbefore\nBob22:\t.x bob\nM:\thi\r\nthere", {"M:\thi\r", "there"}},
              {"Bob22:\t.x bob\nM:\thi\r\nthere\nBob22:\t.unx bob", {"Bob22:\t.unx bob"}}});
  ConversationFollower cr;
  cr.Restart("A:\tbefore");
  Follow(cr, {{"A:\tbefore\rBob22:\t.x bob", {"Bob22:\t.x bob"}},
              {"A:\tbefore\rBob22:\t.x bob\rM:\thi\r\nthere", {"M:\thi", "\nthere"}},
              {"Bob22:\t.x bob\rM:\thi\r\nthere\rBob22:\t.unx bob", {"Bob22:\t.unx bob"}}});
  // Old text that holds a member's CR LF teaches nothing either.
  ConversationFollower mixed;
  mixed.Restart("M:\thi\r\nthere\nA:\tyo");
  Follow(mixed, {{"M:\thi\r\nthere\nA:\tyo\nBob22:\t.x bob", {"Bob22:\t.x bob"}}});
}

TEST(ConversationFollower, AnUnreadableStartTakesTheFirstReadingAsTheStart) {
  ConversationFollower follower;
  follower.Restart(std::nullopt);
  Follow(follower, {{"Bob22:\t.x old", {}, true}, {"Bob22:\t.x old\r\nA:\tnew", {"A:\tnew"}}});

  ConversationFollower empty;  // an empty box that answered: all that comes is new
  empty.Restart("");
  Follow(empty, {{"A:\tfirst", {"A:\tfirst"}}, {"A:\tfirst\r\nB:\tsecond", {"B:\tsecond"}}});
}

}  // namespace
}  // namespace stormcrest::client
