/*
 * Decides whether a chat line is one of the user's commands for a given scanner, extracts its
 * argument, and builds the confirmation texts of the list commands. TakeLine chains the steps:
 * SaidByUser filters by speaker, CommandWord cuts off the first word, CommandTakenBy looks that
 * word up in the SpecOf table for this scanner only, and the kind's ArgumentRule decides how much
 * of the rest of the line becomes the argument. The results depend only on the inputs and the
 * constexpr table.
 */
#include "commands/parsing.h"

#include <algorithm>

#include "platform/text.h"

namespace stormcrest::commands {
bool SaidByUser(std::string_view speaker, std::string_view userScreenName) {
  return !userScreenName.empty() && speaker == userScreenName;
}

std::string_view CommandWord(std::string_view text) {
  // When there is no blank, find gives npos and min turns it into the size, so the whole text is
  // the word; ".x bob" gives ".x".
  return text.substr(0, std::min(text.find(' '), text.size()));
}

std::optional<CommandKind> CommandTakenBy(Scanner scanner, std::string_view word) {
  // A word that belongs to the other scanner is no command here, so each command line is taken by
  // only one of the two scanners.
  for (const CommandKind kind : kCommandKinds) {
    if (SpecOf(kind).word == word && SpecOf(kind).scanner == scanner)
      return kind;
  }
  return std::nullopt;
}

std::optional<ChatCommand> TakeLine(Scanner scanner, std::string_view speaker,
                                    std::string_view userScreenName, std::string_view text) {
  if (!SaidByUser(speaker, userScreenName) || !text.starts_with('.'))
    return std::nullopt;
  const std::string_view word = CommandWord(text);
  const std::optional<CommandKind> kind = CommandTakenBy(scanner, word);
  if (!kind)
    return std::nullopt;
  // The cut falls inside the ASCII command word and its blank, so bytes count as characters.
  switch (SpecOf(*kind).argument) {
    case ArgumentRule::kAfterBlank:
      // Alone, without the blank, there is nothing to look for: no command.
      if (word.size() == text.size())
        return std::nullopt;
      // For ".x bo", the word ".x" has size 2, so the argument starts at index 3 and is "bo". For
      // ".x " the argument is "", and NameMatches finds that in every name.
      return ChatCommand{*kind, std::string(text.substr(word.size() + 1))};
    case ArgumentRule::kAfterWord:
      // For ".imx bob" the argument is " bob", with the leading blank kept.
      return ChatCommand{*kind, std::string(text.substr(word.size()))};
    case ArgumentRule::kNone:
      break;
  }
  return ChatCommand{*kind, std::string()};
}

bool NameMatches(std::string_view screenName, std::string_view argument) {
  // Both sides are lower-cased before the substring search, so "Bob" holds "OB".
  return text::ToLower(screenName).find(text::ToLower(argument)) != std::string::npos;
}

std::string ListConfirmation(CommandKind kind, std::string_view screenName) {
  switch (kind) {
    case CommandKind::kIgnore:
      return std::string("\"˜˜'*·~-.¸·²°˜¨ ") + std::string(screenName) + " is now  ( X )ed \"";
    case CommandKind::kUnignore:
      return std::string("\"˜˜  '*·~-.¸·²°˜¨ ") + std::string(screenName) + " is un ( X )ed \"";
    case CommandKind::kImOff:
    case CommandKind::kImOn:
    case CommandKind::kImsOn:
    case CommandKind::kImsOff:
      // Kinds that are not list commands fall through to the empty result.
      break;
  }
  return {};
}

}  // namespace stormcrest::commands
