/*
 * Turns chat lines written in the client's markup into transcript text in four renders, and prints
 * them with time stamps. ParseMarkup walks a line once and splits it into StyledRuns that carry
 * the bold, italic, underline, colour and link state at each point. RenderPlain, RenderAnsi and
 * RenderHtml each reparse the line and draw its runs. TranscriptPrinter flushes after each line or
 * event it writes; for HTML it writes the page head before the first output and the tail once, on
 * Finish. The remaining helpers format the run's final state lines and split a command-line name
 * list.
 */
#include "practice/transcript.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/text.h"

namespace stormcrest::practice {
namespace {

// ASCII letters only, so a tag name ends at its first digit: <h1> reads as H and is dropped.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII only, and other bytes pass through unchanged, so offsets in the result match offsets in
// the input.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The value of attribute `name` inside a tag's body, quoted or not; nullopt when absent.
std::optional<std::string> Attribute(std::string_view body, std::string_view name) {
  // The search runs upper-cased so it ignores case; offsets carry over to body because Upper keeps
  // the length.
  const std::string upperBody = Upper(body);
  const std::string key = Upper(name);
  for (std::size_t at = upperBody.find(key); at != std::string::npos;
       at = upperBody.find(key, at + 1)) {
    // A hit counts only at the body's start or after a blank, so "color" does not match inside
    // "bgcolor".
    const bool wordStart = at == 0 || upperBody[at - 1] == ' ';
    std::size_t next = at + key.size();
    while (next < body.size() && body[next] == ' ')
      ++next;
    // Not a whole name followed by '=': try the next occurrence.
    if (!wordStart || next >= body.size() || body[next] != '=')
      continue;
    ++next;
    while (next < body.size() && body[next] == ' ')
      ++next;
    // A quote with no closing quote takes the rest of the body.
    if (next < body.size() && (body[next] == '"' || body[next] == '\'')) {
      const char quote = body[next];
      const auto close = body.find(quote, next + 1);
      return std::string(body.substr(
          next + 1, close == std::string_view::npos ? std::string_view::npos : close - next - 1));
    }
    // An unquoted value ends at the next blank or at the tag's end: color=red size=2 gives "red".
    const auto end = body.find(' ', next);
    return std::string(body.substr(next, end == std::string_view::npos ? end : end - next));
  }
  return std::nullopt;
}

// "#00FF7f" or "00ff7f" -> "00FF7F"; nullopt for anything else.
std::optional<std::string> HexColor(std::string_view value) {
  if (value.starts_with('#'))
    value.remove_prefix(1);
  if (value.size() != 6 || !std::ranges::all_of(value, IsHexDigit))
    return std::nullopt;
  return Upper(value);
}

// The text is not compared, so adjacent pieces with the same look merge into one run.
bool SameLook(const StyledRun& a, const StyledRun& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.color == b.color && a.link == b.link;
}

// The client's conversation box: black on white, whatever the terminal's own colours.
constexpr std::string_view kAnsiWhiteBox = "\x1b[48;2;255;255;255m\x1b[38;2;0;0;0m";
// Each run starts from the box: no bold, italic or underline, black unless it has a colour.
constexpr std::string_view kAnsiPlainRun = "\x1b[22;23;24m";
constexpr std::string_view kAnsiBlack = "\x1b[38;2;0;0;0m";
constexpr std::string_view kAnsiReset = "\x1b[0m";

// Two hex digits give 0..255; callers pass only slices of a colour that HexColor accepted.
int HexByte(std::string_view two) {
  return std::stoi(std::string(two), nullptr, 16);
}

}  // namespace

std::optional<Render> ParseRender(std::string_view name) {
  if (name == "raw")
    return Render::kRaw;
  if (name == "plain")
    return Render::kPlain;
  if (name == "ansi")
    return Render::kAnsi;
  if (name == "html")
    return Render::kHtml;
  return std::nullopt;
}

std::vector<StyledRun> ParseMarkup(std::string_view line) {
  std::vector<StyledRun> runs;
  StyledRun style;
  // Each open FONT pushes its colour, or the enclosing colour if its own is unreadable, and each
  // close pops. After </font> the enclosing colour is back; a close with nothing open is ignored.
  std::vector<std::optional<std::string>> colors;  // the font tags still open
  auto append = [&](std::string_view piece) {
    if (piece.empty())
      return;
    // A new run starts only when the look has changed since the last text, so "a<b></b>b" gives
    // the single run "ab".
    if (runs.empty() || !SameLook(runs.back(), style)) {
      runs.push_back(style);
      runs.back().text.clear();
    }
    runs.back().text += piece;
  };

  std::size_t at = 0;
  while (at < line.size()) {
    const auto open = line.find('<', at);
    if (open == std::string_view::npos) {
      append(line.substr(at));
      break;
    }
    const bool tagStart =
        open + 1 < line.size() && (IsLetter(line[open + 1]) || line[open + 1] == '/');
    const auto close = tagStart ? line.find('>', open) : std::string_view::npos;
    // A "<" that starts no tag, or has no ">", is text: only the "<" is appended, and scanning
    // resumes just after it so a later tag still parses. "<b" alone gives the text "<b".
    if (close == std::string_view::npos) {
      append(line.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    append(line.substr(at, open - at));
    at = close + 1;

    std::string_view body = line.substr(open + 1, close - open - 1);
    const bool closing = body.starts_with('/');
    if (closing)
      body.remove_prefix(1);
    const auto nameEnd = std::ranges::find_if_not(body, IsLetter) - body.begin();
    // The tag's name is its leading letters, upper-cased; any attributes follow it in body.
    const std::string name = Upper(body.substr(0, static_cast<std::size_t>(nameEnd)));
    // These flags are flat state, not a stack: in <b><b>x</b>y, the y is already plain.
    if (name == "B" || name == "STRONG") {
      style.bold = !closing;
    } else if (name == "I" || name == "EM") {
      style.italic = !closing;
    } else if (name == "U") {
      style.underline = !closing;
    } else if (name == "A") {
      // A closing </a>, or an <a> without href, clears the link.
      style.link = closing ? "" : Attribute(body, "href").value_or("");
    } else if (name == "FONT") {
      if (closing) {
        if (!colors.empty())
          colors.pop_back();
      } else {
        const auto value = Attribute(body, "color");
        // A font tag without a colour we can read keeps the colour it stands in.
        std::optional<std::string> color = value ? HexColor(*value) : std::nullopt;
        if (!color && !colors.empty())
          color = colors.back();
        colors.push_back(color);
      }
      // Recomputed from the stack top after every font tag, opening or closing.
      style.color = colors.empty() ? std::nullopt : colors.back();
    }
  }
  return runs;
}

std::string RenderPlain(std::string_view line) {
  std::string plain;
  for (const StyledRun& run : ParseMarkup(line))
    plain += run.text;
  return plain;
}

std::string RenderAnsi(std::string_view line) {
  std::string out(kAnsiWhiteBox);
  for (const StyledRun& run : ParseMarkup(line)) {
    // The previous run's attributes may still be on, so each run first clears bold, italic and
    // underline.
    out += kAnsiPlainRun;
    if (run.bold)
      out += "\x1b[1m";
    if (run.italic)
      out += "\x1b[3m";
    // Links are drawn underlined, as this render has no other look for them.
    if (run.underline || !run.link.empty())
      out += "\x1b[4m";
    if (run.color) {
      const std::string& hex = *run.color;
      // Colour 00FF7F gives the parameters 38;2;0;255;127.
      out += "\x1b[38;2;" + std::to_string(HexByte(hex.substr(0, 2))) + ";" +
             std::to_string(HexByte(hex.substr(2, 2))) + ";" +
             std::to_string(HexByte(hex.substr(4, 2))) + "m";
    } else {
      out += kAnsiBlack;
    }
    out += run.text;
  }
  out += kAnsiReset;
  return out;
}

// Escapes the four characters that could end text or a double-quoted attribute value.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RenderHtml(std::string_view line) {
  std::string out;
  // Each run gets its own span and link, closed within the run, so the output stays balanced
  // however the line's tags nest.
  for (const StyledRun& run : ParseMarkup(line)) {
    std::string style;
    if (run.bold)
      style += "font-weight:bold;";
    if (run.italic)
      style += "font-style:italic;";
    if (run.underline)
      style += "text-decoration:underline;";
    if (run.color)
      style += "color:#" + *run.color + ";";
    std::string piece = EscapeHtml(run.text);
    if (!style.empty())
      piece = "<span style=\"" + style + "\">" + piece + "</span>";
    if (!run.link.empty())
      piece = "<a href=\"" + EscapeHtml(run.link) + "\">" + piece + "</a>";
    out += piece;
  }
  return out;
}

std::string FormatSeconds(std::chrono::nanoseconds since) {
  // Cut toward zero: 1.2345 s becomes 1234 ms, printed "1.234"; %03lld pads, so 5007 ms prints
  // "5.007".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld", static_cast<long long>(millis / 1000),
                static_cast<long long>(millis % 1000));
  return buffer;
}

TranscriptPrinter::TranscriptPrinter(std::ostream& out, Render render)
    : out_(out), render_(render) {}

void TranscriptPrinter::Begin() {
  // std::exchange sets begun_ and returns the old value, so the head is written once, and only for
  // HTML. Every output method calls Begin first, so even a run with no lines gets both head and
  // tail.
  if (std::exchange(begun_, true) || render_ != Render::kHtml)
    return;
  out_ << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
          "<title>Stormcrest\xC2\xB2 practice room</title>\n<style>\n"
          "body { background: #fff; color: #000; font-family: Arial, sans-serif; }\n"
          ".time { color: #888; font-family: monospace; }\n"
          ".event { color: #666; font-style: italic; }\n"
          ".name { font-weight: bold; }\n"
          "</style>\n</head>\n<body>\n<div class=\"room\">\n";
}

void TranscriptPrinter::Line(std::chrono::nanoseconds at, std::string_view speaker,
                             std::string_view said) {
  Begin();
  const std::string time = FormatSeconds(at);
  switch (render_) {
    case Render::kRaw:
      out_ << time << ' ' << speaker << ": " << said << '\n';
      break;
    case Render::kPlain:
      out_ << time << ' ' << speaker << ": " << RenderPlain(said) << '\n';
      break;
    case Render::kAnsi:
      // The white box starts before the speaker so the name also shows on the client's colours.
      // RenderAnsi ends with a reset, so the next time stamp uses the terminal's own colours.
      out_ << time << ' ' << kAnsiWhiteBox << speaker << ": " << RenderAnsi(said) << '\n';
      break;
    case Render::kHtml:
      out_ << "<div class=\"line\"><span class=\"time\">" << time << "</span> <span class=\"name\">"
           << EscapeHtml(speaker) << ":</span> " << RenderHtml(said) << "</div>\n";
      break;
  }
  out_.flush();
}

void TranscriptPrinter::Event(std::chrono::nanoseconds at, std::string_view what) {
  Begin();
  const std::string time = FormatSeconds(at);
  if (render_ == Render::kHtml) {
    out_ << "<div class=\"event\"><span class=\"time\">" << time << "</span> * " << EscapeHtml(what)
         << "</div>\n";
  } else {
    // Events in the other renders print their text as it is, with no markup handling.
    out_ << time << " * " << what << '\n';
  }
  out_.flush();
}

void TranscriptPrinter::Finish() {
  Begin();
  // A second Finish writes nothing; Begin comes first so an HTML run with no output still gets a
  // page to close.
  if (std::exchange(finished_, true) || render_ != Render::kHtml)
    return;
  out_ << "</div>\n</body>\n</html>\n";
  out_.flush();
}

namespace {

// ("input:", "") gives "input:" with no trailing blank.
std::string Labelled(std::string_view label, std::string_view value) {
  std::string line(label);
  if (!value.empty()) {
    line += ' ';
    line += value;
  }
  return line;
}

}  // namespace

std::string InputStateLine(std::string_view input) {
  return Labelled("input:", input);
}

// An empty list gives "ignored:".
std::string IgnoredStateLine(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty())
      joined += ", ";
    joined += name;
  }
  return Labelled("ignored:", joined);
}

// Names are not trimmed, and empty ones are kept: "a,,b" gives "a", "", "b", and "a," gives "a",
// "".
std::vector<std::string> SplitNameList(std::string_view list) {
  std::vector<std::string> names;
  if (list.empty())
    return names;
  for (std::size_t start = 0;;) {
    const auto comma = list.find(',', start);
    // For the last name comma is npos, and npos - start still reaches the end of the list.
    names.emplace_back(list.substr(start, comma - start));
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  return names;
}

}  // namespace stormcrest::practice
