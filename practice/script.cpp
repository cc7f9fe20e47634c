/*
 * Parses the practice script text into timed actions. ParseScript reads the source a line at a
 * time and skips blank and '#' lines. It reads the seconds with ParseSeconds, looks the verb up in
 * kVerbs, fills the arguments with ParseArguments, and then checks the program target with
 * CheckTarget. The first problem stops parsing and becomes the script's error with its line
 * number, keeping the actions parsed before it. RunLength then takes the run's length from the
 * actions.
 */
#include "practice/script.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "practice/program_controls.h"

namespace stormcrest::practice {
namespace {

// Nine fraction digits is exactly nanosecond precision.
constexpr int kMostFractionDigits = 9;
// Far beyond any session, and far from overflowing nanoseconds.
constexpr std::int64_t kLongestRunSeconds = 1'000'000'000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Both space and tab count as blank before the seconds and between seconds and verb, but the verb
// and its arguments split only on a space.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

struct Verb {
  std::string_view word;
  ScriptVerb verb;
};
// Lookup is an exact, case-sensitive match, and the unknown-verb message lists the verbs in this
// order.
constexpr Verb kVerbs[] = {
    {"ok", ScriptVerb::kOk},       {"say", ScriptVerb::kSay},       {"draft", ScriptVerb::kDraft},
    {"click", ScriptVerb::kClick}, {"choose", ScriptVerb::kChoose}, {"type", ScriptVerb::kType},
    {"drag", ScriptVerb::kDrag},   {"join", ScriptVerb::kJoin},     {"leave", ScriptVerb::kLeave},
    {"open", ScriptVerb::kOpen},   {"end", ScriptVerb::kEnd},       {"enter", ScriptVerb::kEnter},
};

// Reads a NAME at the front of `rest`: one word, or a double-quoted string. Leaves in `rest`
// what follows it. nullopt with `problem` set when malformed.
std::optional<std::string> TakeName(std::string_view& rest, std::string& problem) {
  // A NAME may not start with a blank, so "say  Rob hi" with two blanks fails: the arguments begin
  // at the second blank.
  if (rest.empty() || IsBlank(rest.front())) {
    problem = "a NAME is missing";
    return std::nullopt;
  }
  if (rest.front() == '"') {
    // There are no escapes: the name runs to the next quote, so "Jo Ann" gives Jo Ann, and ""
    // gives an empty name.
    const auto close = rest.find('"', 1);
    if (close == std::string_view::npos) {
      problem = "the quoted NAME has no closing \"";
      return std::nullopt;
    }
    std::string name(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    // Only the end or a space may follow the closing quote; a tab or "\"Jo\"Ann" fails.
    if (!rest.empty() && rest.front() != ' ') {
      problem = "a blank must follow the quoted NAME";
      return std::nullopt;
    }
    return name;
  }
  // An unquoted name ends at the first space, and `rest` keeps that space for the caller to drop.
  const auto end = rest.find(' ');
  std::string name(rest.substr(0, end));
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return name;
}

// FORM.CONTROL, or FORM alone where `formAlone` allows it.
bool SplitControl(std::string_view target, bool formAlone, ScriptAction& action,
                  std::string& problem) {
  // The split is on the first dot, and a second dot in the control is rejected, so Form3.Label1.x
  // fails.
  const auto dot = target.find('.');
  if (dot == std::string_view::npos) {
    action.form = std::string(target);
    if (formAlone && !target.empty())
      return true;
    problem = "expected FORM.CONTROL, e.g. Form3.Label1";
    return false;
  }
  action.form = std::string(target.substr(0, dot));
  action.control = std::string(target.substr(dot + 1));
  if (action.form.empty() || action.control.empty() ||
      action.control.find('.') != std::string::npos) {
    problem = "expected FORM.CONTROL, e.g. Form3.Label1";
    return false;
  }
  return true;
}

// Fills the action from the arguments (what follows the verb's one blank; nullopt when the
// verb ends the line). Returns an error message, or "" when well-formed.
std::string ParseArguments(std::optional<std::string_view> arguments, ScriptAction& action) {
  std::string problem;
  // With no arguments at all, `rest` is empty, so "say" alone fails in TakeName.
  std::string_view rest = arguments.value_or("");
  // Only a text that runs to the end of the line keeps its trailing blanks.
  const bool keepsText = action.verb == ScriptVerb::kSay || action.verb == ScriptVerb::kDraft ||
                         action.verb == ScriptVerb::kType;
  // Only spaces are trimmed, not tabs, for verbs whose argument is not free text.
  while (!keepsText && rest.ends_with(' '))
    rest.remove_suffix(1);
  const bool none = rest.empty();
  switch (action.verb) {
    case ScriptVerb::kOk:
    case ScriptVerb::kEnd:
    case ScriptVerb::kEnter:
      return none ? "" : "takes no arguments";
    case ScriptVerb::kSay: {
      const auto name = TakeName(rest, problem);
      if (!name)
        return problem;
      action.name = *name;
      // The text is everything after the one blank that follows NAME, kept exactly.
      if (!rest.empty())
        action.text = std::string(rest.substr(1));
      return "";
    }
    case ScriptVerb::kDraft:
    case ScriptVerb::kChoose:
      // For choose an empty text means dismiss. Draft keeps trailing blanks, but choose had them
      // trimmed above.
      action.text = std::string(rest);
      return "";
    case ScriptVerb::kJoin:
    case ScriptVerb::kLeave:
    case ScriptVerb::kOpen: {
      const auto name = TakeName(rest, problem);
      if (!name)
        return problem;
      // Anything at all after the NAME, quoted or not, is an error.
      if (!rest.empty())
        return "takes one NAME only (quote a name that holds blanks)";
      action.name = *name;
      return "";
    }
    case ScriptVerb::kClick:
    case ScriptVerb::kDrag: {
      // Drag allows FORM alone; click requires a control.
      if (rest.find(' ') != std::string_view::npos)
        return "takes one FORM.CONTROL only";
      return SplitControl(rest, action.verb == ScriptVerb::kDrag, action, problem) ? "" : problem;
    }
    case ScriptVerb::kType: {
      // The target runs up to the first space, and the text is everything after that space, kept
      // exactly. With no space the text stays empty.
      const auto blank = rest.find(' ');
      if (!SplitControl(rest.substr(0, blank), false, action, problem))
        return problem;
      if (blank != std::string_view::npos)
        action.text = std::string(rest.substr(blank + 1));
      return "";
    }
  }
  // Reached only for a value outside the enum.
  return "unknown verb";
}

}  // namespace

// Splits on the first dot, so a second dot falls into the fraction and fails the digit check. "1."
// and ".5" are rejected here.
std::optional<std::chrono::nanoseconds> ParseSeconds(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (whole.empty() || (dot != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  if (fraction.size() > kMostFractionDigits)
    return std::nullopt;
  std::int64_t seconds = 0;
  for (char c : whole) {
    if (!IsDigit(c))
      return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked after each digit, so the value never comes near int64 overflow; 1000000000 itself is
    // accepted.
    if (seconds > kLongestRunSeconds)
      return std::nullopt;
  }
  std::int64_t nanos = 0;
  // The fraction is padded with zeros to nine digits: "24.5" reads "5" then eight zeros, giving
  // 500000000 ns and 24.5 s in all.
  for (int i = 0; i < kMostFractionDigits; ++i) {
    const auto digit = static_cast<std::size_t>(i);
    if (digit < fraction.size() && !IsDigit(fraction[digit]))
      return std::nullopt;
    nanos = nanos * 10 + (digit < fraction.size() ? fraction[digit] - '0' : 0);
  }
  return std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos);
}

Script ParseScript(std::string_view source) {
  Script script;
  std::chrono::nanoseconds previous{0};
  int lineNumber = 0;
  // Using `<=` reads a last line that has no newline; a trailing newline yields one more empty
  // line, which is skipped.
  for (std::size_t start = 0; start <= source.size();) {
    ++lineNumber;
    const auto newline = source.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? source.size() : newline;
    std::string_view rest = source.substr(start, end - start);
    start = end + 1;
    if (rest.ends_with('\r'))
      rest.remove_suffix(1);

    // Records the error and returns the script, with the actions parsed so far still in it.
    const auto fail = [&](std::string message) {
      script.error = ScriptError{lineNumber, std::move(message)};
      return script;
    };
    while (!rest.empty() && IsBlank(rest.front()))
      rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#')
      continue;

    const auto afterSeconds = rest.find_first_of(" \t");
    const std::string_view secondsText = rest.substr(0, afterSeconds);
    const std::optional<std::chrono::nanoseconds> at = ParseSeconds(secondsText);
    if (!at)
      // Appended, not a literal + a temporary: GCC 12 warns falsely (-Wrestrict) on that.
      return fail(std::string("\"").append(secondsText).append("\" is not a number of seconds"));
    // Equal times are allowed, and actions at the same time keep their file order.
    if (*at < previous)
      return fail("the time goes back (actions must be in time order)");
    previous = *at;
    if (afterSeconds == std::string_view::npos)
      return fail("a verb is missing after the time");
    rest.remove_prefix(afterSeconds);
    while (!rest.empty() && IsBlank(rest.front()))
      rest.remove_prefix(1);

    // The verb ends only at a space, so a tab after it makes the tab part of the word, which then
    // matches no verb.
    const auto afterVerb = rest.find(' ');
    const std::string_view word = rest.substr(0, afterVerb);
    ScriptAction action;
    action.at = *at;
    action.line = lineNumber;
    const auto* verb = std::ranges::find(kVerbs, word, &Verb::word);
    if (verb == std::end(kVerbs)) {
      std::string verbs;
      for (const Verb& each : kVerbs)
        verbs += (verbs.empty() ? "" : ", ") + std::string(each.word);
      return fail("unknown verb \"" + std::string(word) + "\"; the verbs are " + verbs);
    }
    action.verb = verb->verb;
    std::optional<std::string_view> arguments;
    // Arguments exist, possibly empty, only when a space follows the verb.
    if (afterVerb != std::string_view::npos)
      arguments = rest.substr(afterVerb + 1);
    std::string problem = ParseArguments(arguments, action);
    // The program's controls are checked only once the syntax is well-formed.
    if (problem.empty())
      problem = CheckTarget(action);
    if (!problem.empty())
      return fail(std::string(word) + ": " + problem);
    script.actions.push_back(std::move(action));
  }
  return script;
}

// The first end wins even if actions follow it. Otherwise the run lasts 5 s past the last action,
// so a last action at 290 s gives 295 s, and an empty script gives 5 s.
std::chrono::nanoseconds RunLength(const Script& script) {
  for (const ScriptAction& action : script.actions) {
    if (action.verb == ScriptVerb::kEnd)
      return action.at;
  }
  if (script.actions.empty())
    return kRunAfterLastAction;
  return script.actions.back().at + kRunAfterLastAction;
}

}  // namespace stormcrest::practice
