#include "commands/parsing.h"

#include <gtest/gtest.h>

#include <optional>

namespace stormcrest::commands {
namespace {

struct LineCase {
  const char* what;
  Scanner scanner;
  const char* speaker;
  const char* text;
  std::optional<ChatCommand> expected;
};

TEST(TakeLine, DecidesCommandWordArgumentAndHandler) {
  const char* user = "Bob22";
  const LineCase cases[] = {
      {"list command on Chat2", Scanner::kChat2, user, ".x bob",
       ChatCommand{CommandKind::kIgnore, "bob"}},
      {".x is not Chat1's", Scanner::kChat1, user, ".x bob", std::nullopt},
      {".unx on Chat1", Scanner::kChat1, user, ".unx bob",
       ChatCommand{CommandKind::kUnignore, "bob"}},
      {".unx is not Chat2's", Scanner::kChat2, user, ".unx bob", std::nullopt},
      {"another member", Scanner::kChat2, "Rob", ".x bob", std::nullopt},
      {"speaker test is case-sensitive", Scanner::kChat2, "bob22", ".x bob", std::nullopt},
      {"capital X", Scanner::kChat2, user, ".X bob", std::nullopt},
      {"no blank", Scanner::kChat2, user, ".xbob", std::nullopt},
      {"a tab is no blank", Scanner::kChat2, user, ".x\tbob", std::nullopt},
      {"no leading full stop", Scanner::kChat2, user, "x bob", std::nullopt},
      {"blank before the full stop", Scanner::kChat2, user, " .x bob", std::nullopt},
      {"one blank, empty argument", Scanner::kChat2, user, ".x ",
       ChatCommand{CommandKind::kIgnore, ""}},
      {"second blank belongs to the argument", Scanner::kChat2, user, ".x  bob",
       ChatCommand{CommandKind::kIgnore, " bob"}},
      {"trailing blanks kept", Scanner::kChat1, user, ".unx bob  ",
       ChatCommand{CommandKind::kUnignore, "bob  "}},
      {".x alone does nothing", Scanner::kChat2, user, ".x", std::nullopt},
      {".unx alone does nothing", Scanner::kChat1, user, ".unx", std::nullopt},
      {".imx keeps the blank", Scanner::kChat2, user, ".imx bob",
       ChatCommand{CommandKind::kImOff, " bob"}},
      {".imx alone", Scanner::kChat2, user, ".imx", ChatCommand{CommandKind::kImOff, ""}},
      {".imunx keeps the blank", Scanner::kChat2, user, ".imunx Jo Ann",
       ChatCommand{CommandKind::kImOn, " Jo Ann"}},
      {".imunx alone", Scanner::kChat2, user, ".imunx", ChatCommand{CommandKind::kImOn, ""}},
      {".imx is not Chat1's", Scanner::kChat1, user, ".imx bob", std::nullopt},
      {".imson ignores what follows", Scanner::kChat2, user, ".imson please",
       ChatCommand{CommandKind::kImsOn, ""}},
      {".imsoff", Scanner::kChat2, user, ".imsoff", ChatCommand{CommandKind::kImsOff, ""}},
      {"unknown word", Scanner::kChat2, user, ".xx bob", std::nullopt},
      {"argument beyond ASCII", Scanner::kChat2, user, ".x Bøb²",
       ChatCommand{CommandKind::kIgnore, "Bøb²"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(TakeLine(c.scanner, c.speaker, user, c.text), c.expected) << c.what;
  }
}

TEST(TakeLine, NobodySignedOnTakesNoLine) {
  // A line without a speaker must not pass for the user's own when nobody is signed on.
  EXPECT_EQ(TakeLine(Scanner::kChat2, "", "", ".x bob"), std::nullopt);
  EXPECT_FALSE(SaidByUser("", ""));
  EXPECT_TRUE(SaidByUser("Jo Ann 22", "Jo Ann 22"));
}

TEST(CommandWord, UpToTheFirstBlank) {
  EXPECT_EQ(CommandWord(".x bob"), ".x");
  EXPECT_EQ(CommandWord(".imson"), ".imson");
  EXPECT_EQ(CommandWord(""), "");
  EXPECT_EQ(CommandWord(" .x"), "");
}

TEST(NameMatches, LowerCasedSubstring) {
  struct Case {
    const char* name;
    const char* argument;
    bool matches;
  };
  const Case cases[] = {
      {"Bobby", "bob", true},    {"jimbob", "bob", true}, {"Rob", "bob", false},
      {"Bob22", "BOB", true},    {"Rob", "", true},       {"jim bob", " bob", true},
      {"jimbob", " bob", false}, {"ÉLAN", "él", true},    {"Bo", "bob", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameMatches(c.name, c.argument), c.matches) << c.name << " / " << c.argument;
  }
}

}  // namespace
}  // namespace stormcrest::commands
