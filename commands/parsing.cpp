#include "commands/parsing.h"

#include <algorithm>

#include "platform/text.h"

namespace stormcrest::commands {
namespace {

// Characters cut from the front of the line to give the argument: the command word and, for
// the list commands, the blank after it.
std::size_t ArgumentStart(CommandKind kind) {
  switch (kind) {
    case CommandKind::kIgnore:
      return 3;
    case CommandKind::kUnignore:
      return 5;
    case CommandKind::kImOff:
      return 4;
    case CommandKind::kImOn:
      return 6;
    case CommandKind::kImsOn:
    case CommandKind::kImsOff:
      break;
  }
  return 0;
}

}  // namespace

bool SaidByUser(std::string_view speaker, std::string_view userScreenName) {
  return !userScreenName.empty() && speaker == userScreenName;
}

std::string_view CommandWord(std::string_view text) {
  return text.substr(0, std::min(text.find(' '), text.size()));
}

std::optional<CommandKind> CommandTakenBy(Scanner scanner, std::string_view word) {
  if (scanner == Scanner::kChat1) {
    if (word == ".unx")
      return CommandKind::kUnignore;
    return std::nullopt;
  }
  if (word == ".x")
    return CommandKind::kIgnore;
  if (word == ".imx")
    return CommandKind::kImOff;
  if (word == ".imunx")
    return CommandKind::kImOn;
  if (word == ".imson")
    return CommandKind::kImsOn;
  if (word == ".imsoff")
    return CommandKind::kImsOff;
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
  switch (*kind) {
    case CommandKind::kIgnore:
    case CommandKind::kUnignore:
      // Alone, without the blank, there is nothing to look for: no command.
      if (word.size() == text.size())
        return std::nullopt;
      break;
    case CommandKind::kImOff:
    case CommandKind::kImOn:
    case CommandKind::kImsOn:
    case CommandKind::kImsOff:
      break;
  }
  // The cut falls inside the ASCII command word and its blank, so bytes count as characters.
  const std::size_t start = std::min(ArgumentStart(*kind), text.size());
  const bool takesArgument = *kind != CommandKind::kImsOn && *kind != CommandKind::kImsOff;
  return ChatCommand{*kind, takesArgument ? std::string(text.substr(start)) : std::string()};
}

bool NameMatches(std::string_view screenName, std::string_view argument) {
  return text::ToLower(screenName).find(text::ToLower(argument)) != std::string::npos;
}

std::string ListConfirmation(CommandKind kind, std::string_view screenName) {
  if (kind == CommandKind::kUnignore) {
    return std::string("\"˜˜  '*·~-.¸·²°˜¨ ") + std::string(screenName) + " is un ( X )ed \"";
  }
  return std::string("\"˜˜'*·~-.¸·²°˜¨ ") + std::string(screenName) + " is now  ( X )ed \"";
}

}  // namespace stormcrest::commands
