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

// The command table as the user's guide tells it, written apart from commands::SpecOf so that
// the two are held to each other.
struct Expected {
  const char* word;
  bool firstScanner;  // taken by chat scanner 1 (only .unx)
  std::size_t cut;    // characters cut from the line for its argument; 0 for none
  bool needsBlank;    // the list commands: the word alone is no command
};

Expected ExpectedOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::kIgnore:
      return {".x", false, 3, true};
    case CommandKind::kUnignore:
      return {".unx", true, 5, true};
    case CommandKind::kImOff:
      return {".imx", false, 4, false};
    case CommandKind::kImOn:
      return {".imunx", false, 6, false};
    case CommandKind::kImsOn:
      return {".imson", false, 0, false};
    case CommandKind::kImsOff:
      return {".imsoff", false, 0, false};
  }
  std::abort();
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
  const Expected expected = ExpectedOf(taken->kind);
  Check(CommandWord(text) == expected.word);
  Check(one.has_value() == expected.firstScanner);
  if (expected.cut == 0) {
    Check(taken->argument.empty());
  } else {
    // The list commands need their blank; the IM commands keep it in the argument.
    Check(text.size() >= expected.cut || !expected.needsBlank);
    Check(taken->argument ==
          (text.size() > expected.cut ? text.substr(expected.cut) : std::string()));
  }
  if (expected.needsBlank) {
    // The confirmation names the member as given, and the empty argument matches everyone.
    const std::string name = speaker + taken->argument;
    Check(ListConfirmation(taken->kind, name).find(name) != std::string::npos);
    Check(NameMatches(name, ""));
    Check(NameMatches(taken->argument, taken->argument));
  }
  return 0;
}
