#pragma once
// Telling chat commands from other lines, and the texts the commands say. Pure functions.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stormcrest::commands {

// The two chat scanners of the main window; each takes its own share of the command words.
enum class Scanner { kChat1, kChat2 };

enum class CommandKind {
  kIgnore,    // ".x NAMEPART"
  kUnignore,  // ".unx NAMEPART"
  kImOff,     // ".imx NAME"
  kImOn,      // ".imunx NAME"
  kImsOn,     // ".imson"
  kImsOff,    // ".imsoff"
};

// How a command's line gives its argument.
enum class ArgumentRule {
  kAfterBlank,  // the text after the word and its blank; the word alone is no command
  kAfterWord,   // the text after the word, the blank after it kept
  kNone,        // none: words after the command word are not used
};

// Everything decided by a command's kind, but for its handler's work (ChatCommands::Run).
struct CommandSpec {
  std::string_view word;              // what the user says first; "" for no kind
  Scanner scanner = Scanner::kChat2;  // the one chat scanner that takes it: a line runs once
  ArgumentRule argument = ArgumentRule::kNone;
  bool waitsItsTurn = false;  // a list command: runs only when no other command runs
};

// The one table of command kinds. No `default:`: a kind without its case fails to compile in
// every build (-Werror=switch, top-level CMakeLists.txt).
constexpr CommandSpec SpecOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::kIgnore:
      return {".x", Scanner::kChat2, ArgumentRule::kAfterBlank, true};
    case CommandKind::kUnignore:
      return {".unx", Scanner::kChat1, ArgumentRule::kAfterBlank, true};
    case CommandKind::kImOff:
      return {".imx", Scanner::kChat2, ArgumentRule::kAfterWord, false};
    case CommandKind::kImOn:
      return {".imunx", Scanner::kChat2, ArgumentRule::kAfterWord, false};
    case CommandKind::kImsOn:
      return {".imson", Scanner::kChat2, ArgumentRule::kNone, false};
    case CommandKind::kImsOff:
      return {".imsoff", Scanner::kChat2, ArgumentRule::kNone, false};
  }
  return {};  // a number that is no kind
}

namespace detail {
// The enumerators keep their implicit values 0, 1, ...: the first number SpecOf has no word for
// ends them.
constexpr std::size_t CountCommandKinds() {
  std::size_t count = 0;
  while (!SpecOf(static_cast<CommandKind>(count)).word.empty())
    ++count;
  return count;
}
}  // namespace detail

// Every kind, in the enumeration's order.
inline constexpr auto kCommandKinds = [] {
  std::array<CommandKind, detail::CountCommandKinds()> kinds{};
  for (std::size_t i = 0; i < kinds.size(); ++i)
    kinds[i] = static_cast<CommandKind>(i);
  return kinds;
}();

static_assert(
    [] {
      for (const CommandKind a : kCommandKinds) {
        if (!SpecOf(a).word.starts_with('.') || SpecOf(a).word.find(' ') != std::string_view::npos)
          return false;
        for (const CommandKind b : kCommandKinds) {
          if (a != b && SpecOf(a).word == SpecOf(b).word)
            return false;
        }
      }
      return true;
    }(),
    "each command's word starts with '.', has no blank and is its own");

struct ChatCommand {
  CommandKind kind = CommandKind::kIgnore;
  std::string argument;
  friend bool operator==(const ChatCommand&, const ChatCommand&) = default;
};

// The user's own line: exact, case-sensitive. Nobody signed on ("") is nobody's speaker.
bool SaidByUser(std::string_view speaker, std::string_view userScreenName);
// The text up to, and without, its first blank; the whole text when it has none.
std::string_view CommandWord(std::string_view text);
// The command that scanner handles under that word, if any.
std::optional<CommandKind> CommandTakenBy(Scanner scanner, std::string_view word);
// Everything a scanner's handler decides about a reported line before it acts on it: nullopt
// when the line is no command for this scanner.
std::optional<ChatCommand> TakeLine(Scanner scanner, std::string_view speaker,
                                    std::string_view userScreenName, std::string_view text);

// Does a room member's name hold the list command's argument? Both lower-cased; "" is in
// every name.
bool NameMatches(std::string_view screenName, std::string_view argument);

// The confirmation of a list command for one member (said faded by the caller); "" for a
// command that is no list command.
std::string ListConfirmation(CommandKind kind, std::string_view screenName);
inline constexpr std::string_view kImsOnLine = "¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² -My  Ims are Now On";
// Ends with a blank.
inline constexpr std::string_view kImsOffLine =
    "¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off ";

}  // namespace stormcrest::commands
