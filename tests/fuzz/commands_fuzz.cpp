// The chat command decision on any speaker, user and line: a command only for the user's own
// line, never for both scanners, with the argument cut as the command table says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "commands/parsing.h"

namespace {

using namespace stormcrest::commands;

void Check(bool holds) {
  if (!holds)
    std::abort();
}

// Characters cut from the line for each command's argument.
std::size_t Cut(CommandKind kind) {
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

const char* WordOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::kIgnore:
      return ".x";
    case CommandKind::kUnignore:
      return ".unx";
    case CommandKind::kImOff:
      return ".imx";
    case CommandKind::kImOn:
      return ".imunx";
    case CommandKind::kImsOn:
      return ".imson";
    case CommandKind::kImsOff:
      return ".imsoff";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string user = input.ConsumeRandomLengthString(24);
  // Often the user's own name, so that the paths past the speaker test get exercised.
  const std::string speaker = input.ConsumeBool() ? user : input.ConsumeRandomLengthString(24);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::optional<ChatCommand> one = TakeLine(Scanner::kChat1, speaker, user, text);
  const std::optional<ChatCommand> two = TakeLine(Scanner::kChat2, speaker, user, text);
  // Each command runs once: no line is a command for both scanners.
  Check(!(one && two));
  const std::optional<ChatCommand>& taken = one ? one : two;
  if (!taken)
    return 0;

  // Only the user's own line, compared exactly, and never for nobody signed on.
  Check(!user.empty() && speaker == user);
  Check(text.starts_with('.'));
  Check(CommandWord(text) == WordOf(taken->kind));
  Check(one ? taken->kind == CommandKind::kUnignore : taken->kind != CommandKind::kUnignore);
  const std::size_t cut = Cut(taken->kind);
  if (cut == 0) {
    Check(taken->argument.empty());
  } else {
    // The list commands need their blank; the IM commands keep it in the argument.
    Check(text.size() >= cut || taken->kind == CommandKind::kImOff ||
          taken->kind == CommandKind::kImOn);
    Check(taken->argument == (text.size() > cut ? text.substr(cut) : std::string()));
  }
  if (taken->kind == CommandKind::kIgnore || taken->kind == CommandKind::kUnignore) {
    // The confirmation names the member as given, and the empty argument matches everyone.
    const std::string name = speaker + taken->argument;
    Check(ListConfirmation(taken->kind, name).find(name) != std::string::npos);
    Check(NameMatches(name, ""));
    Check(NameMatches(taken->argument, taken->argument));
  }
  return 0;
}
