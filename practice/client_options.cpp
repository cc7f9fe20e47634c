/*
 * Turns one command-line switch and its value into a setting of ClientOptions, and gives the usage
 * text for those switches. ApplyConversationOption answers in three ways: nullopt when the switch
 * is not one of its own, an empty string once the value is stored, or a message saying what the
 * value should be. All numeric values go through one shared digit parser. Each group of switches
 * picks the member to set with a conditional expression, so inside its group the option name is
 * tested a second time.
 */
#include "practice/client_options.h"

#include <cstdint>

namespace stormcrest::practice {

std::optional<std::string> ApplyConversationOption(std::string_view option, std::string_view value,
                                                   ClientOptions& options) {
  // Digits only, up to ten million.
  const auto count = [](std::string_view digits) -> std::optional<std::size_t> {
    // Eight digits at most keep the number below 10^8, so it cannot overflow before the bound is
    // checked. Leading zeros pass, so "007" gives 7.
    if (digits.empty() || digits.size() > 8)
      return std::nullopt;
    std::size_t number = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9')
        return std::nullopt;
      number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    // 10'000'000 itself passes, but "10000001" is refused even though it has only eight digits.
    return number <= 10'000'000 ? std::optional(number) : std::nullopt;
  };
  if (option == "--line-end") {
    if (value == "crlf") {
      options.lineEnd = ConversationLineEnd::kCrLf;
    } else if (value == "lf") {
      options.lineEnd = ConversationLineEnd::kLf;
    } else if (value == "cr") {
      options.lineEnd = ConversationLineEnd::kCr;
    } else {
      return "--line-end takes crlf, lf or cr";
    }
    return "";
  }
  if (option == "--keep-lines") {
    const auto lines = count(value);
    // Zero lines is refused here. --keep-chars is different: there 0 means no bound.
    if (!lines || *lines == 0)
      return "--keep-lines takes a number of lines, 1 or more";
    options.maxConversationLines = *lines;
    return "";
  }
  if (option == "--keep-chars") {
    const auto chars = count(value);
    if (!chars)
      return "--keep-chars takes a number of characters (0: no bound)";
    options.maxConversationChars = *chars;
    return "";
  }
  if (option == "--burst" || option == "--empty-spell" || option == "--fill-pieces" ||
      option == "--events-early") {
    const auto milliseconds = count(value);
    if (!milliseconds)
      return std::string(option) + " takes a number of milliseconds";
    // The value is at most 10'000'000, so it fits the int64 count of the duration.
    const std::chrono::milliseconds span{static_cast<std::int64_t>(*milliseconds)};
    if (option == "--burst") {
      // A zero burst leaves burstDelivery empty, so each line shows at once. For example, --burst
      // 0 gives nullopt and --burst 250 gives 250 ms.
      options.burstDelivery = span.count() > 0 ? std::optional(span) : std::nullopt;
    } else {
      (option == "--empty-spell"   ? options.emptyAnswersFor
       : option == "--fill-pieces" ? options.fillInPiecesEvery
                                   : options.eventsEarlyBy) = span;
    }
    return "";
  }
  if (option == "--remake-box" || option == "--clear-box" || option == "--show-again" ||
      option == "--raise-other" || option == "--refill-pieces" || option == "--typing") {
    const auto milliseconds = count(value);
    if (!milliseconds)
      return std::string(option) + " takes a number of milliseconds";
    // Assigning to one of the optional members engages it even for 0. So --clear-box 0 means right
    // after the user's line, not never; only a switch that is left out keeps nullopt.
    const std::chrono::milliseconds span{static_cast<std::int64_t>(*milliseconds)};
    // The switches are split by member type: refillPiecesEvery and userTypesLinesOver are plain
    // durations, while the other four are optionals. A conditional expression yields an assignable
    // member only when both of its branches have one type.
    if (option == "--refill-pieces" || option == "--typing") {
      (option == "--typing" ? options.userTypesLinesOver : options.refillPiecesEvery) = span;
    } else {
      (option == "--remake-box"   ? options.remakeBoxAfter
       : option == "--clear-box"  ? options.clearBoxAfter
       : option == "--show-again" ? options.showAgainAfter
                                  : options.raiseOtherRoomAfter) = span;
    }
    return "";
  }
  if (option == "--bare-breaks" || option == "--torn-readings" || option == "--window-events" ||
      option == "--scroll-events" || option == "--unreadable-names") {
    const bool bareBreaks = option == "--bare-breaks";
    // Only --bare-breaks takes keep or strip; the other four take on or off. So "--bare-breaks on"
    // is refused with "--bare-breaks takes keep or strip".
    const std::string_view yes = bareBreaks ? "keep" : "on";
    const std::string_view no = bareBreaks ? "strip" : "off";
    if (value != yes && value != no)
      return std::string(option) + " takes " + std::string(yes) + " or " + std::string(no);
    // The member is picked by reference, then set to true for keep or on, and to false for strip
    // or off.
    bool& setting = bareBreaks                    ? options.keepBareBreaks
                    : option == "--torn-readings" ? options.changesWhileRead
                    : option == "--window-events" ? options.raiseValueChange
                    : option == "--scroll-events" ? options.raiseScrollBarEvents
                                                  : options.unreadableNames;
    setting = value == yes;
    return "";
  }
  // The value is never looked at on this path, so any value tells a caller whether the switch is
  // known.
  return std::nullopt;
}

// The view points at a string literal, so it stays valid for the program's whole run.
std::string_view ConversationOptionsUsage() {
  return "The conversation box: --line-end crlf|lf|cr (crlf), --keep-lines N (100), --keep-chars "
         "N\n"
         "(0: no bound; the oldest characters go, from inside a line too), --bare-breaks "
         "keep|strip\n"
         "(strip; keep: a bare CR or LF said stays in its line of a crlf box), --torn-readings "
         "on|off\n"
         "(off; on: a line said shows once the box's length is next asked, right after the\n"
         "answer, or 0.5 s later where none is), --window-events on|off (off; on: the box\n"
         "raises EVENT_OBJECT_VALUECHANGE each time its text changes), --scroll-events on|off\n"
         "(off; on: its scroll bar raises a value change each time it scrolls to a new line),\n"
         "--burst MS (0; lines show together MS after the first), --empty-spell MS (0; the box\n"
         "answers nothing for MS from its first asking),\n"
         "--fill-pieces MS (0; from its first asking it shows its lines in 3 pieces MS apart),\n"
         "--events-early MS (0; the value change comes MS before the text changes).\n"
         "MS after each of the user's lines: --remake-box MS (the box made anew), --clear-box MS\n"
         "(the box emptied), --show-again MS (its lines shown again from the top), --raise-other\n"
         "MS (another open room brought on top); --refill-pieces MS (0; a box made anew or shown\n"
         "again shows its lines in 3 pieces MS apart).\n"
         "The user: --typing MS (0: sent at once, as a paste; the user's scripted lines are typed\n"
         "over MS: half the line shows in the input box, then the whole is sent).\n"
         "Its memory: --unreadable-names on|off (off; on: every entry record points at a name\n"
         "record never mapped, so no member's name can be read from the client's memory).\n";
}

}  // namespace stormcrest::practice
