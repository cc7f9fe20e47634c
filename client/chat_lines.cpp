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

LineEnd LearnLineEnd(LineEnd known, std::string_view box) {
  if (known == LineEnd::kCrLf || box.find("\r\n") != std::string_view::npos)
    return LineEnd::kCrLf;
  if (known != LineEnd::kUnknown)
    return known;
  const bool lf = box.find('\n') != std::string_view::npos;
  const bool cr = box.find('\r') != std::string_view::npos;
  if (lf && !cr)
    return LineEnd::kLf;
  if (cr && !lf)
    return LineEnd::kCr;
  return LineEnd::kUnknown;
}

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

std::optional<std::size_t> LastLookEnd(std::string_view before, std::string_view now,
                                       LineEnd lineEnd) {
  if (before.empty() || now.empty())
    return std::nullopt;
  // Knuth-Morris-Pratt: border[i] is the longest proper prefix of now[0..i] that also ends it.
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
  // Shorter overlaps are the borders of the longest; the first at a line break is the place.
  const std::string_view separator = Separator(lineEnd);
  for (; matched > 0; matched = border[matched - 1]) {
    if (AtLineBreak(now, matched, separator))
      return matched;
  }
  return std::nullopt;
}

void ConversationFollower::Restart(std::optional<std::string> reading) {
  lineEnd_ = reading ? LearnLineEnd(LineEnd::kUnknown, *reading) : LineEnd::kUnknown;
  last_ = std::move(reading);
}

ConversationFollower::Step ConversationFollower::Follow(std::string reading) {
  Step step;
  if (reading.empty() || reading == last_)
    return step;
  const LineEnd known = lineEnd_;
  lineEnd_ = LearnLineEnd(known, reading);
  // A bare break seen for the first time may be another member's, inside one line of a box that
  // ends its lines with CR LF: nothing is split at it until a later look.
  const bool firstBareBreak =
      known == LineEnd::kUnknown && (lineEnd_ == LineEnd::kLf || lineEnd_ == LineEnd::kCr);
  std::optional<std::size_t> from;
  if (last_ && last_->empty()) {
    from = 0;  // the box was empty: all of it is new
  } else if (last_) {
    from = LastLookEnd(*last_, reading, lineEnd_);
  }
  if (!from || firstBareBreak) {
    step.resynced = true;
    last_ = std::move(reading);
    return step;
  }
  std::string_view rest = std::string_view(reading).substr(*from);
  const std::string_view separator = Separator(lineEnd_);
  if (!separator.empty() && rest.starts_with(separator))
    rest.remove_prefix(separator.size());
  for (const std::string_view line : SplitLines(rest, lineEnd_)) {
    step.lines.emplace_back(line);
    step.starts.push_back(static_cast<std::size_t>(line.data() - reading.data()));
  }
  last_ = std::move(reading);
  return step;
}

}  // namespace stormcrest::client
