#pragma once
// How the stand-in client treats text: screen names as the service compares them, an IM's
// recipient line, and the conversation's lines.
#include <string>
#include <string_view>

namespace stormcrest::practice {

// The text without its leading and trailing blanks.
std::string TrimBlanks(std::string_view text);

// A screen name as the service compares it: lower-cased, blanks left out.
std::string ScreenNameKey(std::string_view screenName);
bool SameScreenName(std::string_view a, std::string_view b);

// What an instant message to a recipient asks of the client.
struct ImRequest {
  enum class Kind { kMessage, kAllOff, kAllOn, kOffFrom, kOnFrom };
  Kind kind = Kind::kMessage;
  std::string screenName;  // trimmed; for kMessage, kOffFrom and kOnFrom
};
ImRequest ParseImRecipient(std::string_view recipient);

// The conversation box's text: "name:", a tab and the text, lines joined by CR LF.
std::string ConversationLine(std::string_view speaker, std::string_view text);
// CR and LF taken out, as the client does with what is said.
std::string StripLineBreaks(std::string_view text);

}  // namespace stormcrest::practice
