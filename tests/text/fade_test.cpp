#include "client/fade.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace stormcrest::client {
namespace {

constexpr Fade kAllFades[] = {Fade::kBlue, Fade::kRed, Fade::kGrey, Fade::kBlueGreen};

std::string TagsFrom(Fade fade, int first, int last) {
  std::string s;
  for (int k = first; k <= last; ++k) s += FadeTag(fade, k);
  return s;
}

TEST(Fade, PalettesMirrorAboutTagTenAndAreSixHexDigits) {
  for (Fade fade : kAllFades) {
    const auto& palette = FadePalette(fade);
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(palette[9 - j], palette[9 + j]) << j;
    for (std::string_view colour : palette) {
      ASSERT_EQ(colour.size(), 6u);
      for (char c : colour) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << colour;
    }
  }
}

TEST(Fade, TagShapes) {
  EXPECT_EQ(FadeTag(Fade::kBlue, 1), "<b><FONT COLOR=#000019>");
  EXPECT_EQ(FadeTag(Fade::kRed, 2), "<FONT COLOR=#990000>");
  EXPECT_EQ(FadeTag(Fade::kGrey, 10), "<FONT COLOR=#999999>");
  EXPECT_EQ(FadeTag(Fade::kBlueGreen, 18), "<FONT COLOR=#001199>");
  for (Fade fade : kAllFades) EXPECT_EQ(TagsFrom(fade, 1, 18).size(), 363u);
}

TEST(Fade, LengthRule) {
  struct Case {
    std::size_t characters;
    std::size_t length;
  };
  for (const Case c : {Case{0, 0}, Case{1, 364}, Case{2, 365}, Case{18, 381}, Case{19, 745},
                       Case{36, 762}, Case{37, 1126}}) {
    const std::string line(c.characters, 'x');
    for (Fade fade : kAllFades) EXPECT_EQ(EncodeFade(fade, line).size(), c.length) << c.characters;
  }
}

TEST(Fade, TwoCharactersThenTheRemainingTags) {
  EXPECT_EQ(EncodeFade(Fade::kGrey, "Hi"), "<b><FONT COLOR=#000000>H<FONT COLOR=#111111>i" +
                                                TagsFrom(Fade::kGrey, 3, 18));
}

TEST(Fade, NineteenCharactersStartASecondBlockWithBold) {
  const std::string line = "abcdefghijklmnopqrs";
  std::string expected;
  for (int k = 1; k <= 18; ++k) {
    expected += FadeTag(Fade::kRed, k);
    expected += line[static_cast<std::size_t>(k - 1)];
  }
  expected += FadeTag(Fade::kRed, 1) + "s" + TagsFrom(Fade::kRed, 2, 18);
  EXPECT_EQ(EncodeFade(Fade::kRed, line), expected);
}

TEST(Fade, DecorationCharactersCountAsOneEachAndNothingIsEscaped) {
  const std::string line = "¯¨˜<b>\"";  // 7 characters, 9 bytes
  const std::string faded = EncodeFade(Fade::kBlue, line);
  EXPECT_EQ(text::CharacterCount(faded), 363u + 7u);
  EXPECT_EQ(faded.substr(0, 25), "<b><FONT COLOR=#000019>¯");
  EXPECT_NE(faded.find("<FONT COLOR=#00003F>˜<FONT COLOR=#000058><"), std::string::npos);
  EXPECT_EQ(faded.find("&lt;"), std::string::npos);
  EXPECT_EQ(faded.find("</"), std::string::npos);
}

}  // namespace
}  // namespace stormcrest::client
