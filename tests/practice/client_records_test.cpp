#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "practice/client_records.h"
#include "practice/client_text.h"

namespace stormcrest::practice {
namespace {

std::string NameField(const std::array<std::byte, kNameRecordSize>& record) {
  std::string field;
  for (std::size_t i = 0; i < kScreenNameBytes; ++i) {
    field += static_cast<char>(record[kScreenNameOffset + i]);
  }
  return field;
}

TEST(ClientRecords, EntryRecordHoldsTheNameRecordAddressLittleEndianAtOffset24) {
  const auto record = EntryRecordBytes(0x12345678u);
  EXPECT_EQ(record[24], std::byte{0x78});
  EXPECT_EQ(record[25], std::byte{0x56});
  EXPECT_EQ(record[26], std::byte{0x34});
  EXPECT_EQ(record[27], std::byte{0x12});
  // The skipped bytes are not zero, so a reader at the wrong offset reads garbage, not 0.
  EXPECT_NE(record[20], std::byte{0});
}

TEST(ClientRecords, NameFieldIsSixteenBytesTerminatedOnlyWhenShorter) {
  struct Case {
    std::string name;
    std::string field;
  };
  const Case cases[] = {
      {"Bob", std::string("Bob") + std::string(13, '\0')},
      {"FifteenCharName", "FifteenCharName" + std::string(1, '\0')},
      {"SixteenCharsName", "SixteenCharsName"},
      {"SeventeenCharName", "SeventeenCharNam"},
      {"", std::string(16, '\0')},
  };
  for (const Case& c : cases) {
    const auto record = NameRecordBytes(c.name);
    EXPECT_EQ(NameField(record), c.field) << c.name;
    // Past the field lies no terminator: a reader that reads a 17th byte gets a letter.
    EXPECT_EQ(record[kScreenNameOffset + kScreenNameBytes], std::byte{'X'}) << c.name;
  }
}

TEST(ClientScreenNames, CompareAsTheServiceDoes) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  const Case cases[] = {
      {"Bob22", "bob22", true}, {"Jo Ann 22", "joann22", true}, {"  Bob ", "BOB", true},
      {"ÉLAN", "élan", true},   {"Bob", "Bobby", false},        {"Bob1", "Bob 2", false},
      {"", "   ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameScreenName(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(ClientScreenNames, ImRecipientsAreCommandsOrMembers) {
  using Kind = ImRequest::Kind;
  struct Case {
    std::string_view recipient;
    Kind kind;
    std::string_view screenName;
  };
  const Case cases[] = {
      {"$IM_OFF, Bob", Kind::kOffFrom, "Bob"},
      {"$IM_OFF,  Bob ", Kind::kOffFrom, "Bob"},  // the blank of ".imx bob" and the keyword's
      {"$IM_ON, Jo Ann", Kind::kOnFrom, "Jo Ann"},
      {"$im_off", Kind::kAllOff, ""},
      {"$im_on ", Kind::kAllOn, ""},
      {"$IM_OFF, ", Kind::kOffFrom, ""},
      {"Bobby ", Kind::kMessage, "Bobby"},
      {"$im_offer", Kind::kMessage, "$im_offer"},
  };
  for (const Case& c : cases) {
    const ImRequest request = ParseImRecipient(c.recipient);
    EXPECT_EQ(request.kind, c.kind) << c.recipient;
    EXPECT_EQ(request.screenName, c.screenName) << c.recipient;
  }
}

TEST(ClientConversation, LineBreaksAreStrippedFromWhatIsSaid) {
  EXPECT_EQ(StripLineBreaks("a\r\nb\rc\nd"), "abcd");
  EXPECT_EQ(StripLineBreaks("\t x \t"), "\t x \t");
  EXPECT_EQ(ConversationLine("Bob22", "hi there"), "Bob22:\thi there");
}

}  // namespace
}  // namespace stormcrest::practice
