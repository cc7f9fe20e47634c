#include "platform/text.h"

#include <gtest/gtest.h>

namespace stormcrest::text {
namespace {

TEST(Cp1252, DecorationCharactersTravelAsSingleBytes) {
  const std::string decoration = "¯¨˜  '*·~-.¸·²°";
  const std::string bytes = Utf8ToCp1252(decoration);
  EXPECT_EQ(bytes, "\xAF\xA8\x98  '*\xB7~-.\xB8\xB7\xB2\xB0");
  EXPECT_EQ(Cp1252ToUtf8(bytes), decoration);
  EXPECT_EQ(CharacterCount(decoration), 15u);
}

TEST(Cp1252, EveryByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte) << "byte " << b;
  }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xAD" "b"), "a?b");  // a CJK character
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");      // an emoji
  EXPECT_EQ(Utf8ToCp1252("\xFF"), "?");                  // malformed UTF-8
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                  // truncated sequence
}

TEST(Cp1252, EuroAndSmallTilde) {
  EXPECT_EQ(Utf8ToCp1252("€˜Ÿ"), "\x80\x98\x9F");
  EXPECT_EQ(Cp1252ToUtf8("\x80\x98\x9F"), "€˜Ÿ");
}

TEST(ToLower, CodePageLetters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"BoB22", "bob22"}, {"ÉCOLE", "école"}, {"ŠŒŽŸ", "šœžÿ"},
      {"ÀÖØÞ", "àöøþ"},   {"×÷ß", "×÷ß"},     {"Jo Ann 22!", "jo ann 22!"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace stormcrest::text
