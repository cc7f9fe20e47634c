#include "practice/client_text.h"

#include <string>

#include "platform/text.h"

namespace stormcrest::practice {

std::string TrimBlanks(std::string_view text) {
  // Only the space character counts as a blank; tabs stay. "  a b  " gives "a b", and a string of
  // only spaces gives an empty string.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string ScreenNameKey(std::string_view screenName) {
  std::string key = text::ToLower(screenName);
  // Only spaces are dropped, after lower-casing, so "Bob 22" and "bob22" give the same key.
  std::erase(key, ' ');
  return key;
}

bool SameScreenName(std::string_view a, std::string_view b) {
  return ScreenNameKey(a) == ScreenNameKey(b);
}

ImRequest ParseImRecipient(std::string_view recipient) {
  const std::string key = ScreenNameKey(recipient);
  // The tests run on the key, so "$IM_Off" or "$ im_off" match too. The name is cut from the
  // unaltered recipient so that its case and inner blanks are kept: "$IM_OFF, Rob 22" gives
  // kOffFrom with "Rob 22".
  if (key == "$im_off")
    return {ImRequest::Kind::kAllOff, {}};
  if (key == "$im_on")
    return {ImRequest::Kind::kAllOn, {}};
  // "$IM_OFF, name": the name is what follows the first comma.
  if (key.starts_with("$im_off,") || key.starts_with("$im_on,")) {
    // ScreenNameKey drops only spaces, so the key has a comma only where the recipient has one,
    // and find cannot return npos here.
    const auto comma = recipient.find(',');
    return {key.starts_with("$im_off,") ? ImRequest::Kind::kOffFrom : ImRequest::Kind::kOnFrom,
            TrimBlanks(recipient.substr(comma + 1))};
  }
  return {ImRequest::Kind::kMessage, TrimBlanks(recipient)};
}

std::string ConversationLine(std::string_view speaker, std::string_view text) {
  // No line end is added: "Rob" and "hi" give "Rob:\thi".
  std::string line(speaker);
  line += ":\t";
  line += text;
  return line;
}

std::string StripLineBreaks(std::string_view text) {
  std::string stripped(text);
  std::erase_if(stripped, [](char c) { return c == '\r' || c == '\n'; });
  return stripped;
}

}  // namespace stormcrest::practice
