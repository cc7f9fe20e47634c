// Every line the program says, checked as the bytes the client receives (Windows-1252), so that
// a look-alike character (a plain "~" for the small tilde, a missing blank) cannot slip through.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "commands/parsing.h"
#include "forms/designs.h"
#include "idle/idle_texts.h"
#include "link/link_texts.h"
#include "platform/text.h"

namespace stormcrest {
namespace {

// "¯¨˜  '*·~-.¸·²°" in Windows-1252.
const std::string kDeco = "\xAF\xA8\x98  '*\xB7~-.\xB8\xB7\xB2\xB0";

// One line to check; `what` names the case in failure messages, so a broken line is found without
// counting entries.
struct TextCase {
  const char* what;
  std::string line;      // as the program makes it (UTF-8)
  std::string expected;  // Windows-1252 bytes
};

TEST(Texts, EveryLineByteForByte) {
  // Where a hex escape is followed by text that starts with a hex digit, as \x98 before Bob22, the
  // literal is split in two, because a hex escape takes every hex digit that follows and would
  // swallow the B into one wrong byte.
  const TextCase cases[] = {
      {"greeting", std::string(app::kGreeting),
       "Welcome to Stormcrest\xB2 the xer is always on so if u know how to use a xer in a c-com "
       "thats how you use mine "},
      {"caption", std::string(app::kWindowCaption), "Stormcrest\xB2"},
      {"title", std::string(app::kApplicationTitle), "Stormcrest"},
      {"load 1", std::string(app::kLoadLine1), kDeco + "\x98\xA8Stormcrest\xB2 by Qorvane"},
      {"load 2", app::LoadLine2("Bob22"), kDeco + "\x98 loaded By \"Bob22\""},
      {"load 2, nobody", app::LoadLine2(""), kDeco + "\x98 loaded By \"\""},
      {"home page", app::HomePageLine("http://h.example/"),
       kDeco + "\x98\xA8\"< a href= \"http://h.example/>\"Get It Here\"</a>\""},
      {"unload 1", std::string(app::kUnloadLine1), kDeco + "\x98\xA8Stormcrest\xB2  by Qorvane"},
      {"unload 2", app::UnloadLine2("Bob22"), kDeco + "\x98 Un-loaded By \"Bob22\""},
      {".x", commands::ListConfirmation(commands::CommandKind::kIgnore, "jimbob"),
       "\"\x98\x98'*\xB7~-.\xB8\xB7\xB2\xB0\x98\xA8 jimbob is now  ( X )ed \""},
      {".unx", commands::ListConfirmation(commands::CommandKind::kUnignore, "jimbob"),
       "\"\x98\x98  '*\xB7~-.\xB8\xB7\xB2\xB0\x98\xA8 jimbob is un ( X )ed \""},
      {".imson", std::string(commands::kImsOnLine),
       kDeco + "\x98\xA8\"Stormcrest\xB2 -My  Ims are Now On"},
      {".imsoff", std::string(commands::kImsOffLine),
       kDeco + "\x98\xA8\"Stormcrest\xB2 - My  Ims Are Now off "},
      {"idle banner", std::string(idle::kBannerLine), kDeco + "\x98Stormcrest\xB2 Idle Bot"},
      {"now idle", idle::NowIdleLine("Bob22"),
       kDeco + "\x98"
               "Bob22 Is Now Idle"},
      {"now idle, nobody", idle::NowIdleLine(""), kDeco + "\x98 Is Now Idle"},
      {"reason", idle::ReasonLine("lunch", "Bob22"), kDeco + "\x98Reason:lunch"},
      {"reason of blanks", idle::ReasonLine("  ", "Bob22"), kDeco + "\x98Reason:  "},
      {"no reason", idle::ReasonLine("", "Bob22"), kDeco + "\x98Reason: Bob22 Didnt Say "},
      {"minutes", idle::MinutesLine("Bob22", "12"),
       kDeco + "\x98"
               "Bob22 Is Now Idle For [12] Mins"},
      {"banner off", std::string(idle::kBannerOffLine), kDeco + "\x98Stormcrest\xB2 Idle Bot Off"},
      {"back", idle::BackLine("Bob22"),
       kDeco + "\x98"
               "Bob22 Is No Longer Idle"},
      {"link", link::LinkLine("x.example/a", "Mine"), "< a href= \"http://x.example/a>Mine</a>"},
      {"link, empty fields", link::LinkLine("", ""), "< a href= \"http://></a>"},
      {"link, own scheme and markup kept", link::LinkLine("http://x\"<", "<b>\""),
       "< a href= \"http://http://x\"<><b>\"</a>"},
      {"decorated link", link::DecoratedLinkLine("x.example", "Mine"),
       kDeco + "< a href= \"http://x.example>Mine</a>"},
      {"activated", std::string(link::kActivatedLine), kDeco + "Stormcrest link sender activated"},
      {"de-activated", std::string(link::kDeactivatedLine),
       kDeco + "Stormcrest link sender De-activated"},
  };
  // Each case is compared as the bytes the client receives, so the expected strings are written in
  // Windows-1252 and the program's UTF-8 text is converted before comparing.
  for (const TextCase& c : cases) {
    EXPECT_EQ(text::Utf8ToCp1252(c.line), c.expected) << c.what;
    // Nothing in these lines falls outside the code page.
    EXPECT_EQ(text::Cp1252ToUtf8(text::Utf8ToCp1252(c.line)), c.line) << c.what;
  }
}

// Checks only the shape of the address: an http scheme and a host under the .example domain, which
// is reserved for examples, ending in a slash.
TEST(Texts, HomePageIsAnAddressUnderTheReservedDomain) {
  const std::string_view page = app::kHomePage;
  EXPECT_TRUE(page.starts_with("http://"));
  EXPECT_TRUE(page.ends_with(".example/"));
}

// NextMinuteCount reads the counter as decimal text and returns the next value as decimal text.
TEST(MinuteCounter, CountsUpAsDecimalText) {
  struct Case {
    const char* counter;
    const char* next;
  };
  // The cases trace the parsing: an empty or non-digit counter counts as zero and becomes 1;
  // leading digits are read and the rest dropped, so 12abc becomes 13; a number past 64 bits stops
  // at the largest unsigned 64-bit value, 18446744073709551615, instead of wrapping.
  const Case cases[] = {{"1", "2"},
                        {"9", "10"},
                        {"99", "100"},
                        {"", "1"},
                        {"abc", "1"},
                        {"12abc", "13"},
                        {"99999999999999999999999", "18446744073709551615"}};
  // The input counter is printed on failure, so the failing case is named.
  for (const Case& c : cases)
    EXPECT_EQ(idle::NextMinuteCount(c.counter), c.next) << c.counter;
}

}  // namespace
}  // namespace stormcrest
