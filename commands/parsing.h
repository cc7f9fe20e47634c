#pragma once
// Telling chat commands from other lines, and the texts the commands say. Pure functions.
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

// The confirmation of a list command for one member (said faded by the caller).
std::string ListConfirmation(CommandKind kind, std::string_view screenName);
inline constexpr std::string_view kImsOnLine = "¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² -My  Ims are Now On";
// Ends with a blank.
inline constexpr std::string_view kImsOffLine =
    "¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off ";

}  // namespace stormcrest::commands
