#include "client/chat_lines.h"

namespace stormcrest::client {
namespace {

std::string_view Separator(LineEnd lineEnd) {
  switch (lineEnd) {
    case LineEnd::kCrLf:
      return "\r\n";
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCr:
      return "\r";
    case LineEnd::kUnknown:
      break;
  }
  return {};
}

// Whether `at` in `box` is the end of a line or the start of one. The end of the text counts: a
// box that only lost lines off the top has nothing new after it.
bool AtLineBreak(std::string_view box, std::size_t at, std::string_view separator) {
  if (at == box.size())
    return true;
  if (separator.empty())
    return false;
  return box.substr(at).starts_with(separator) ||
         (at >= separator.size() &&
          box.substr(at - separator.size(), separator.size()) == separator);
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view box, LineEnd lineEnd) {
  std::vector<std::string_view> lines;
  const std::string_view separator = Separator(lineEnd);
  if (separator.empty()) {
    if (!box.empty())
      lines.push_back(box);
    return lines;
  }
  while (!box.empty()) {
    const std::size_t end = box.find(separator);
    lines.push_back(box.substr(0, end));
    if (end == std::string_view::npos)
      break;
    box.remove_prefix(end + separator.size());
  }
  return lines;
}

namespace {

// The ends of `before` that begin `now`, longest first, by Knuth-Morris-Pratt: calls `take` with
// each length until it says stop.
template <typename Take>
void ForEachOverlap(std::string_view before, std::string_view now, Take take) {
  if (before.empty() || now.empty())
    return;
  // border[i] is the longest proper prefix of now[0..i] that also ends it.
  std::vector<std::size_t> border(now.size(), 0);
  for (std::size_t i = 1; i < now.size(); ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && now[i] != now[k])
      k = border[k - 1];
    if (now[i] == now[k])
      ++k;
    border[i] = k;
  }
  // The longest beginning of `now` that ends `before`, in one pass over `before`.
  std::size_t matched = 0;
  for (const char c : before) {
    if (matched == now.size())
      matched = border[matched - 1];
    while (matched > 0 && c != now[matched])
      matched = border[matched - 1];
    if (c == now[matched])
      ++matched;
  }
  // Shorter overlaps are the borders of the longest.
  for (; matched > 0; matched = border[matched - 1]) {
    if (!take(matched))
      return;
  }
}

LineEnd BreakAtStart(std::string_view text) {
  if (text.starts_with("\r\n"))
    return LineEnd::kCrLf;
  if (text.starts_with('\n'))
    return LineEnd::kLf;
  if (text.starts_with('\r'))
    return LineEnd::kCr;
  return LineEnd::kUnknown;
}

LineEnd BreakAtEnd(std::string_view text) {
  if (text.ends_with("\r\n"))
    return LineEnd::kCrLf;
  if (text.ends_with('\n'))
    return LineEnd::kLf;
  if (text.ends_with('\r'))
    return LineEnd::kCr;
  return LineEnd::kUnknown;
}

}  // namespace

LineEnd LineEndBetween(std::string_view before, std::string_view now) {
  LineEnd found = LineEnd::kUnknown;
  ForEachOverlap(before, now, [&](std::size_t end) {
    if (end == now.size())
      return true;  // nothing new after it
    found = BreakAtStart(now.substr(end));
    if (found == LineEnd::kUnknown)
      found = BreakAtEnd(now.substr(0, end));
    return found == LineEnd::kUnknown;
  });
  return found;
}

std::optional<std::size_t> LastLookEnd(std::string_view before, std::string_view now,
                                       LineEnd lineEnd) {
  // The first overlap at a line break is the place.
  const std::string_view separator = Separator(lineEnd);
  std::optional<std::size_t> place;
  ForEachOverlap(before, now, [&](std::size_t end) {
    if (AtLineBreak(now, end, separator))
      place = end;
    return !place;
  });
  return place;
}

void ConversationFollower::Restart(std::optional<std::string> reading) {
  lineEnd_ = LineEnd::kUnknown;
  last_ = std::move(reading);
}

ConversationFollower::Step ConversationFollower::Follow(std::string reading) {
  Step step;
  if (reading.empty())
    return step;
  if (reading == last_)
    return step;
  if (last_ && last_->find(reading) != std::string::npos) {
    // What the box showed before, again (a box made anew, or its history shown from the top):
    // the place stays at the end of what was known, for the box to catch up with.
    step.shownAgain = true;
    return step;
  }
  std::optional<std::size_t> from;
  LineEnd splitAt = lineEnd_;
  if (last_ && last_->empty()) {
    // The box was empty: all of it is new. With no line end learnt yet, CR LF breaks are the
    // box's (for this reading only: a member's CR LF in a bare-break box looks the same); a bare
    // break alone may be inside a member's line of a CR LF box, and such a reading is given up.
    if (splitAt == LineEnd::kUnknown && reading.find("\r\n") != std::string::npos)
      splitAt = LineEnd::kCrLf;
    const bool onlyBareBreaks =
        splitAt == LineEnd::kUnknown && reading.find_first_of("\r\n") != std::string::npos;
    if (!onlyBareBreaks)
      from = 0;
  } else if (last_) {
    if (lineEnd_ == LineEnd::kUnknown)
      lineEnd_ = splitAt = LineEndBetween(*last_, reading);
    from = LastLookEnd(*last_, reading, lineEnd_);
  }
  if (!from) {
    step.resynced = true;
    last_ = std::move(reading);
    return step;
  }
  std::string_view rest = std::string_view(reading).substr(*from);
  const std::string_view separator = Separator(splitAt);
  if (!separator.empty() && rest.starts_with(separator))
    rest.remove_prefix(separator.size());
  for (const std::string_view line : SplitLines(rest, splitAt)) {
    step.lines.emplace_back(line);
    step.starts.push_back(static_cast<std::size_t>(line.data() - reading.data()));
  }
  last_ = std::move(reading);
  return step;
}

}  // namespace stormcrest::client
