/*
 * Builds the soak's script text and tallies a transcript against it. SoakScript writes fixed setup
 * steps, then the others' lines every two seconds, with the user's commands cycling through
 * kSoakCommands and slotted in between. SoakTally::Take sorts each transcript line into command
 * said, command done, program line or others' line. EachOnce and Summary compare the counts
 * afterwards.
 */
#include "bench/soak_script.h"

#include <cstdio>

namespace stormcrest::bench {

namespace {

constexpr std::string_view kUserPrefix = "Bob22: ";
// Others talk from this second on, after the announcer and the sender are set going.
constexpr long kTalkFrom = 10;
// Odd, like every later command (31, 91, 151...), while the others' lines fall on even seconds, so
// the two never share a second.
constexpr long kFirstCommandAt = 31;

}  // namespace

std::string SoakScript(std::chrono::seconds length) {
  std::string script =
      "# The soak: idle announcer and link sender, others talking, a command a minute.\n"
      "1 ok\n"
      "2 click Form3.Label1\n"
      "2.5 choose Idler\n"
      "3 type Form2.Text1 lunch\n"
      "4 click Form2.Command1\n"
      "5 click Form3.Label1\n"
      "5.5 choose Link sender\n"
      "6 type Form1.Text1 My page\n"
      "6.5 type Form1.Text2 stormcrest.example/\n"
      "7 click Form1.Command2\n";
  const long end = static_cast<long>(length.count());
  const long lineEvery = static_cast<long>(kSoakLineEvery.count());
  const long commandEvery = static_cast<long>(kSoakCommandEvery.count());
  long command = 0;
  long nextCommand = kFirstCommandAt;
  long line = 0;
  // A command due after the last line before `end` is not written, because the loop stops before
  // reaching it.
  for (long at = kTalkFrom; at < end; at += lineEvery) {
    // Commands fall between the others' lines, never on them.
    while (nextCommand < at && nextCommand < end) {
      const SoakCommand& said = kSoakCommands[command++ % kSoakCommands.size()];
      script += std::to_string(nextCommand) + " say Bob22 " + std::string(said.said) + "\n";
      nextCommand += commandEvery;
    }
    script += std::to_string(at) + (line % 2 == 0 ? " say Bobby" : " say jimbob") + " line " +
              std::to_string(line) + " of the day\n";
    ++line;
  }
  script += std::to_string(end) + " end\n";
  return script;
}

void SoakTally::Take(std::string_view line) {
  // "TIME SPEAKER: TEXT" or "TIME * WHAT"
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos)
    return;
  std::string_view content = line.substr(space + 1);
  // Strips trailing CR and LF so that lines with Windows line endings still match exactly.
  while (!content.empty() && (content.back() == '\r' || content.back() == '\n'))
    content.remove_suffix(1);
  // Done lines are checked first; each begins with "* ", so it never carries the user's prefix.
  for (std::size_t k = 0; k < kSoakCommands.size(); ++k) {
    if (content == kSoakCommands[k].done) {
      ++done[k];
      return;
    }
  }
  if (content.starts_with(kUserPrefix)) {
    const std::string_view text = content.substr(kUserPrefix.size());
    for (std::size_t k = 0; k < kSoakCommands.size(); ++k) {
      if (text == kSoakCommands[k].said) {
        ++said[k];
        return;
      }
    }
    // Anything else the user says, such as the announcer's or the link sender's output, counts as
    // the program's.
    ++programLines;
    return;
  }
  if (content.starts_with("Bobby: line ") || content.starts_with("jimbob: line "))
    ++othersLines;
}

long SoakTally::Said() const {
  long total = 0;
  for (const long count : said)
    total += count;
  return total;
}

std::string SoakTally::Summary() const {
  long doneTotal = 0;
  for (const long count : done)
    doneTotal += count;
  // snprintf cuts the summary off at 199 characters if it grows longer.
  char text[200];
  std::snprintf(text, sizeof text,
                "%ld commands said, %ld done%s; %ld lines of the program, %ld of others", Said(),
                doneTotal, EachOnce() ? " (each once)" : " (NOT each once)", programLines,
                othersLines);
  return text;
}

}  // namespace stormcrest::bench
