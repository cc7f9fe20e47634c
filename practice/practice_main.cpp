// stormcrest-practice: the program beside the stand-in client on the simulated desktop, driven by
// a script, printing the room.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "practice/client_profile.h"
#include "practice/practice_room.h"
#include "practice/program_controls.h"
#include "probe/snapshot.h"

namespace {

using stormcrest::practice::Render;

// The exit status for every refused option, file or script line; Fail returns it.
constexpr int kBadInput = 2;

constexpr std::string_view kUsage =
    "usage: stormcrest-practice [--script FILE | --demo] [--user NAME] [--members NAME,NAME,...]\n"
    "                           [--clock HH:MM:SS.mmm] [--delay MS] [--render "
    "raw|plain|ansi|html]\n"
    "                           [--client SNAPSHOT | --profile-only SNAPSHOT] [--probe [--mask]]\n"
    "\n"
    "Plays a script of user and room actions against the program and the stand-in client and\n"
    "prints the room. --script - reads the script from standard input; --demo, or no --script,\n"
    "plays the built-in tour. Defaults: --user Bob22 --members Bobby,jimbob,Rob\n"
    "--clock 12:00:00.000 --delay 0; --render ansi on a terminal (the room's lines on the "
    "client's\n"
    "white box), plain otherwise. An option's value may also follow it after \"=\".\n"
    "--clock sets the time of day at the start: the program's pauses count from the clock's\n"
    "nearest whole second, so its milliseconds move where each pause ends. --delay makes the\n"
    "stand-in client handle each message posted to it that many milliseconds late, as a busy\n"
    "client does.\n"
    "--client plays against the client a snapshot of stormcrest-probe holds (its window tree,\n"
    "captions and member records; the user and the members are the snapshot's). --probe plays\n"
    "nothing: it prints stormcrest-probe's report and snapshot of that client (--mask: masked).\n"
    "A snapshot taken with stormcrest-probe --watch holds a profile, the stand-in's switches that\n"
    "behave as the client did: --client plays it too, and --profile-only plays just the profile\n"
    "on the built-in stand-in (its user and members as the options say).\n"
    "\n"
    "Script: one action a line, \"SECONDS VERB ARGS\" (seconds since the start, in time order);\n"
    "blank lines and lines starting with # are skipped. NAME is one word or a \"quoted string\".\n"
    "  ok                       press OK on the program's message box\n"
    "  say NAME TEXT            NAME says TEXT in the room (the user's lines go through the\n"
    "                           client's input box)\n"
    "  draft TEXT               the user types TEXT into the input box without sending\n"
    "  enter                    the user presses Enter in the input box (the client takes its\n"
    "                           line as a typed Enter has it; a snapshot's profile may make\n"
    "                           that later)\n"
    "  click FORM.CONTROL       e.g. click Form3.Label1, click Form2.Command1\n"
    "  choose [ITEM]            choose Idler / Link sender on the open menu; alone: dismiss it\n"
    "  type FORM.CONTROL TEXT   the user types TEXT into that text box\n"
    "  drag FORM[.CONTROL]      a mouse-button press on the control or the form's background\n"
    "  join NAME, leave NAME    a member enters or leaves the room\n"
    "  open NAME                the user opens that member's window and leaves it open\n"
    "  end                      the run ends here (else 5 seconds after the last action)\n"
    "A FORM.CONTROL or a menu ITEM that does not exist, or an unknown verb, stops the script\n"
    "with its line number (exit status 2); one that exists but cannot be worked at that moment\n"
    "(hidden, its window closed, no menu open) is a line of the room.\n"
    "The transcript shows the user's actions on the program as \"* you ...\".\n"
    "\n";

// render stays empty unless --render is given; main then chooses by whether standard output is a
// terminal.
struct Options {
  std::string scriptFile;  // "" for the demo, "-" for standard input
  stormcrest::practice::RoomSettings settings;
  std::optional<Render> render;
};

int Fail(const std::string& message) {
  std::cerr << "stormcrest-practice: " << message << "\n";
  return kBadInput;
}

// The whole file, or why it cannot be read.
struct FileContents {
  std::string text;
  std::string error;  // "" when read
};

// The file is opened in binary mode and read in 64 KiB chunks, and the Closer closes it on every
// return. errno is cleared first so the message gives the failing call's reason.
FileContents ReadWholeFile(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  FileContents contents;
  errno = 0;
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    contents.error = "cannot read " + path + ": " + std::strerror(errno);
    return contents;
  }
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    contents.text.append(buffer, got);
  // A read error is told apart from end of file only here, after the loop. The text read before
  // the error is kept, but error is set too.
  if (std::ferror(file.get()))
    contents.error = "cannot read " + path + ": " + std::strerror(errno);
  return contents;
}

// "HH:MM:SS" or "HH:MM:SS.mmm" -> seconds since midnight.
std::optional<double> ParseClock(std::string_view text) {
  // Only these two lengths are accepted. "12:00:00.000" gives 43200.0, and "7:00:00" is refused
  // for its length.
  if (text.size() != 8 && text.size() != 12)
    return std::nullopt;
  const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto hours = digits(0, 2);
  const auto minutes = digits(3, 2);
  const auto seconds = digits(6, 2);
  const auto millis = text.size() == 12 ? digits(9, 3) : std::optional<int>(0);
  // The digits are parsed before the separators are checked; positions 2, 5 and 8 are never read
  // as digits.
  if (text[2] != ':' || text[5] != ':' || (text.size() == 12 && text[8] != '.'))
    return std::nullopt;
  // Hours run from 0 to 23, minutes and seconds from 0 to 59. Three digits of milliseconds cannot
  // go past 999, so they need no bound.
  if (!hours || !minutes || !seconds || !millis || *hours > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  return *hours * 3600.0 + *minutes * 60.0 + *seconds + *millis / 1000.0;
}

std::optional<std::chrono::milliseconds> ParseMilliseconds(std::string_view text) {
  // An hour is far more than any client takes to handle a message.
  constexpr long kLongest = 3'600'000;
  // Seven digits at most keep value within a long before the bound is tested. "0" passes, but
  // "3600001" does not.
  if (text.empty() || text.size() > 7)
    return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kLongest)
    return std::nullopt;
  return std::chrono::milliseconds(value);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool demo = false;
  bool probeOnly = false;
  bool maskNames = false;
  // "--option=value" is taken as "--option value".
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only the first '=' splits, so "--user=a=b" gives --user with "a=b". An argument that does
    // not start with "--", such as a value holding '=', is kept whole.
    const auto equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string_view::npos) {
      args.push_back(arg.substr(0, equals));
      args.push_back(arg.substr(equals + 1));
    } else {
      args.push_back(arg);
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage << stormcrest::practice::ControlsUsage() << "\n"
                << stormcrest::practice::ConversationOptionsUsage();
      return 0;
    }
    if (option == "--demo") {
      demo = true;
      continue;
    }
    if (option == "--probe" || option == "--mask") {
      (option == "--probe" ? probeOnly : maskNames) = true;
      continue;
    }
    // A throwaway ClientOptions tests whether this is a conversation switch. Every such switch
    // refuses an empty value with a message, while an unknown switch gives nullopt, so the test
    // leaves the real options untouched.
    if (stormcrest::practice::ClientOptions probe;
        stormcrest::practice::ApplyConversationOption(option, "", probe)) {
      if (i + 1 >= args.size())
        return Fail(std::string(option) + " needs a value; see --help");
      // applied is engaged because the switch was just found to be known. --deferred-send is not a
      // conversation switch, so here it falls through to "unknown option" below.
      const auto applied = stormcrest::practice::ApplyConversationOption(
          option, args[++i], options.settings.conversation);
      if (!applied->empty())
        return Fail(*applied);
      continue;
    }
    constexpr std::string_view kWithValue[] = {"--script", "--user",        "--members",
                                               "--clock",  "--delay",       "--render",
                                               "--client", "--profile-only"};
    // A switch that is neither handled above nor in this list is refused before its value is
    // looked for.
    if (std::ranges::find(kWithValue, option) == std::end(kWithValue)) {
      return Fail("unknown option " + std::string(option) + "; see --help");
    }
    if (i + 1 >= args.size())
      return Fail(std::string(option) + " needs a value; see --help");
    const std::string_view value = args[++i];
    if (option == "--script") {
      options.scriptFile = value;
    } else if (option == "--client" || option == "--profile-only") {
      const FileContents contents = ReadWholeFile(std::string(value));
      if (!contents.error.empty())
        return Fail(contents.error);
      stormcrest::probe::ParsedSnapshot parsed = stormcrest::probe::ParseSnapshot(contents.text);
      // The profile is checked here: --client plays it with the snapshot's client, --profile-only
      // with the built-in stand-in.
      stormcrest::practice::ClientOptions played = options.settings.conversation;
      // The profile is applied to a copy of the conversation switches given so far. A parse error
      // in the snapshot comes first, and then the profile is not applied; either error is reported
      // as file:line: message.
      if (!parsed.error)
        parsed.error = stormcrest::practice::ApplyProfile(parsed.snapshot.profile, played);
      if (parsed.error) {
        return Fail(std::string(value) + ":" + std::to_string(parsed.error->line) + ": " +
                    parsed.error->message);
      }
      // With --client the copy is dropped and the snapshot is kept. With --profile-only the copy
      // replaces the conversation options, and conversation switches later on the command line
      // still apply over it.
      if (option == "--client")
        options.settings.client = std::move(parsed.snapshot);
      else
        options.settings.conversation = played;
    } else if (option == "--user") {
      options.settings.user = value;
    } else if (option == "--members") {
      options.settings.members = stormcrest::practice::SplitNameList(value);
    } else if (option == "--clock") {
      const auto seconds = ParseClock(value);
      if (!seconds)
        return Fail("--clock wants HH:MM:SS.mmm, not \"" + std::string(value) + "\"");
      options.settings.clockSeconds = *seconds;
    } else if (option == "--delay") {
      const auto delay = ParseMilliseconds(value);
      if (!delay)
        return Fail("--delay wants whole milliseconds, not \"" + std::string(value) + "\"");
      options.settings.delay = *delay;
    } else {  // --render
      options.render = stormcrest::practice::ParseRender(value);
      if (!options.render)
        return Fail("--render wants raw, plain, ansi or html");
    }
  }
  // These checks run after the whole loop, so the order of switches does not matter. The demo flag
  // is used only in this check, since an empty scriptFile already plays the demo.
  if (demo && !options.scriptFile.empty())
    return Fail("--script and --demo exclude each other");
  // --mask only affects the --probe path, so giving it alone is refused.
  if (maskNames && !probeOnly)
    return Fail("--mask goes with --probe");
  if (probeOnly) {
    const stormcrest::probe::ProbeResult result =
        stormcrest::practice::ProbePracticeClient(options.settings, maskNames);
    std::cout << stormcrest::probe::SnapshotFile(result);
    return 0;
  }

  std::string source;
  std::string scriptName = "demo";
  if (options.scriptFile.empty()) {
    source = stormcrest::practice::DemoScript();
  } else if (options.scriptFile == "-") {
    // Standard input is read to its end before parsing.
    source.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    scriptName = "stdin";
  } else {
    FileContents contents = ReadWholeFile(options.scriptFile);
    if (!contents.error.empty())
      return Fail(contents.error);
    source = std::move(contents.text);
    scriptName = options.scriptFile;
  }

  const stormcrest::practice::Script script = stormcrest::practice::ParseScript(source);
  // A script error stops the run before anything is printed to standard output. The message gives
  // the script's name and line, e.g. "stdin:4: ...", and the exit status is 2.
  if (script.error) {
    return Fail(scriptName + ":" + std::to_string(script.error->line) + ": " +
                script.error->message);
  }
  // Without --render, the choice is made at run time: ansi when standard output is a terminal,
  // plain otherwise.
  const Render render =
      options.render.value_or(isatty(STDOUT_FILENO) ? Render::kAnsi : Render::kPlain);
  stormcrest::practice::TranscriptPrinter printer(std::cout, render);
  // Once the script has parsed, the exit status is 0 whatever happens in the run.
  stormcrest::practice::RunPracticeRoom(script, options.settings, printer);
  return 0;
}
