#pragma once
// The practice room's transcript: the room's lines and the events around them, in time order,
// rendered for a terminal, a file or a browser.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace stormcrest::practice {

enum class Render {
  kRaw,    // the markup as it was sent
  kPlain,  // tags removed
  kAnsi,   // colours, bold and underline as terminal escapes (24-bit colour), on white
  kHtml,   // a whole HTML page of the room
};
std::optional<Render> ParseRender(std::string_view name);

// A stretch of a chat line's text with the look the client's markup gives it.
struct StyledRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<std::string> color;  // six upper-case hex digits
  std::string link;                  // the href of an open <a>, "" when none
  friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// Splits a line at its tags. A tag is "<" then a letter or "/", up to the next ">"; anything
// else (such as "< a") is text. Tags the client does not draw are dropped.
std::vector<StyledRun> ParseMarkup(std::string_view line);
std::string RenderPlain(std::string_view line);
// On the client's white box, black where the line sets no colour: the dark fades stay readable
// on a dark terminal. Ends with the terminal's own colours back.
std::string RenderAnsi(std::string_view line);
// Balanced HTML: unclosed tags of the line cannot leak into the next.
std::string RenderHtml(std::string_view line);
std::string EscapeHtml(std::string_view text);

// "12.345": seconds with three decimals, cut (not rounded) to the millisecond.
std::string FormatSeconds(std::chrono::nanoseconds since);

// The run's final state, with nothing after the colon when there is nothing to show.
std::string InputStateLine(std::string_view input);
// "ignored: NAME, NAME" in the room list's order.
std::string IgnoredStateLine(const std::vector<std::string>& names);
// A command-line name list: "a,b,c" gives three names, "" none.
std::vector<std::string> SplitNameList(std::string_view list);

class TranscriptPrinter {
 public:
  TranscriptPrinter(std::ostream& out, Render render);
  // A line the room shows: "T NAME: TEXT".
  void Line(std::chrono::nanoseconds at, std::string_view speaker, std::string_view text);
  // Anything else: "T * WHAT".
  void Event(std::chrono::nanoseconds at, std::string_view what);
  Render render() const { return render_; }
  // Closes the HTML page; nothing for the other renders.
  void Finish();

 private:
  void Begin();
  std::ostream& out_;
  Render render_;
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace stormcrest::practice
