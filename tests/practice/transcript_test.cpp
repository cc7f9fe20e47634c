/*
 * Checks the transcript renderers on chat-line markup. RenderPlain strips only complete tags.
 * ParseMarkup turns nested bold, font and link tags into styled runs, and RenderAnsi and
 * RenderHtml draw those runs for a terminal and for a page. TranscriptPrinter is then driven
 * through Line, Event and Finish in each Render mode, and its output is compared either whole or
 * by the pieces that mode must contain.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "practice/transcript.h"

namespace stormcrest::practice {
namespace {

using namespace std::chrono_literals;

// Each case pairs a raw line with what RenderPlain must leave: a '<' followed by a blank or a
// digit, or one never closed by '>', stays as text, and characters beyond ASCII pass through
// unchanged.
TEST(Transcript, PlainTakesTheTagsOutAndKeepsWhatIsNoTag) {
  struct Case {
    std::string line;
    std::string plain;
  };
  const Case cases[] = {
      {"<b><FONT COLOR=#000019>H<FONT COLOR=#000026>i<FONT COLOR=#00003F>", "Hi"},
      // The link sender's markup: "< a" is no tag, "</a>" is.
      {"< a href= \"http://x.example/>title</a>", "< a href= \"http://x.example/>title"},
      {"a < b > c", "a < b > c"},
      {"1<2", "1<2"},
      {"unclosed <b", "unclosed <b"},
      {"<i>¯¨˜</i>²", "¯¨˜²"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RenderPlain(c.line), c.plain) << c.line;
}

TEST(Transcript, MarkupGivesColoursBoldAndLinks) {
  // The runs split wherever the style changes: </b> ends bold inside the green font, and </font>
  // falls back to the outer red font, so fonts nest like a stack rather than being cleared.
  const auto runs = ParseMarkup(
      "<b><font color=\"#ff0000\">R<FONT COLOR=#00ff00>g</b>G</font>r<a href=\"h\">l</a>");
  ASSERT_EQ(runs.size(), 5u);
  // Colours come out upper-cased without the '#', and the last field, the link target, stays empty
  // outside <a>.
  EXPECT_EQ(runs[0], (StyledRun{"R", true, false, false, "FF0000", ""}));
  EXPECT_EQ(runs[1], (StyledRun{"g", true, false, false, "00FF00", ""}));
  EXPECT_EQ(runs[2], (StyledRun{"G", false, false, false, "00FF00", ""}));
  EXPECT_EQ(runs[3], (StyledRun{"r", false, false, false, "FF0000", ""}));  // the outer font again
  EXPECT_EQ(runs[4], (StyledRun{"l", false, false, false, "FF0000", "h"}));
  // A colour that is not six hex digits keeps the colour around it.
  EXPECT_EQ(ParseMarkup("<FONT COLOR=#bad>q").front().color, std::nullopt);
  // Inside a valid outer font, the invalid "red" leaves 112233 in force, while "#bad" with no
  // outer font gives no colour at all.
  EXPECT_EQ(ParseMarkup("<FONT COLOR=#112233><FONT COLOR=red>q").front().color, "112233");
}

TEST(Transcript, AnsiLinesSitOnTheClientsWhiteBox) {
  // The box is a 24-bit white background with black text, and every ANSI line opens with it.
  const std::string box = "\x1b[48;2;255;255;255m\x1b[38;2;0;0;0m";
  // SGR 22, 23 and 24 clear bold, italic and underline, so no run inherits the attributes of the
  // run before.
  const std::string run = "\x1b[22;23;24m";
  // A dark fade stays dark on white; each run starts from the box again, without the bold before.
  EXPECT_EQ(RenderAnsi("<FONT COLOR=#0A0B0C>x</FONT><b>y"),
            box + run + "\x1b[38;2;10;11;12mx" + run + "\x1b[1m\x1b[38;2;0;0;0my\x1b[0m");
  // Even an empty line emits the box and the final reset.
  EXPECT_EQ(RenderAnsi(""), box + "\x1b[0m");
  std::ostringstream out;
  TranscriptPrinter printer(out, Render::kAnsi);
  printer.Line(std::chrono::seconds(2), "Rob", "<FONT COLOR=#000080>hi");
  printer.Event(std::chrono::seconds(3), "Rob left the room");
  // The name too is in the box; the time and the events keep the terminal's colours.
  EXPECT_EQ(out.str(), "2.000 " + box + "Rob: " + box + run + "\x1b[38;2;0;0;128mhi\x1b[0m\n" +
                           "3.000 * Rob left the room\n");
}

TEST(Transcript, HtmlLinesAreBalancedAndEscaped) {
  // The open tags become one balanced span whose style lists bold before colour, and &, " and < in
  // the text become entities.
  EXPECT_EQ(RenderHtml("<b><FONT COLOR=#00FF00>a&\"<"),
            "<span style=\"font-weight:bold;color:#00FF00;\">a&amp;&quot;&lt;</span>");
  std::ostringstream page;
  TranscriptPrinter printer(page, Render::kHtml);
  // The speaker's name is escaped as well, and 1500ms is printed as 1.500.
  printer.Line(1500ms, "Rob<", "<b>hi");
  printer.Event(2s, "Rob & co left");
  // Finish closes the page, which is why the output ends with </html>.
  printer.Finish();
  const std::string html = page.str();
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html;
  EXPECT_NE(html.find("<span class=\"time\">1.500</span> <span class=\"name\">Rob&lt;:</span> "
                      "<span style=\"font-weight:bold;\">hi</span></div>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("2.000</span> * Rob &amp; co left</div>"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with("</html>\n")) << html;
}

// FormatSeconds truncates to milliseconds and never wraps whole seconds, so 3723 s stays 3723 and
// is not turned into hours.
TEST(Transcript, TextLinesCarryTimeWithThreeDecimals) {
  EXPECT_EQ(FormatSeconds(0ns), "0.000");
  EXPECT_EQ(FormatSeconds(62999999ns), "0.062");  // cut, not rounded
  EXPECT_EQ(FormatSeconds(3723s + 45ms), "3723.045");
  std::ostringstream out;
  // kRaw keeps the line's markup untouched, unlike the other modes.
  TranscriptPrinter printer(out, Render::kRaw);
  printer.Line(1s, "Bob22", "<b>hi");
  printer.Event(2s, "program ended");
  printer.Finish();
  EXPECT_EQ(out.str(), "1.000 Bob22: <b>hi\n2.000 * program ended\n");
}

}  // namespace
}  // namespace stormcrest::practice
