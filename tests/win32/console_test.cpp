// When a console program of ours waits for Enter before it ends.
#include "platform/win32/console.h"

#include <gtest/gtest.h>

namespace stormcrest::win32 {
namespace {

struct ConsoleCase {
  const char* startedFrom;
  unsigned long processesOnConsole;
  bool inputIsConsole;
  bool waits;
};

TEST(Console, WaitsForEnterOnlyOnAConsoleOfItsOwnWithTheKeyboardAsInput) {
  const ConsoleCase cases[] = {
      {"a double-click in Explorer: the system made the console for it", 1, true, true},
      {"a command window: the shell shares the console", 2, true, false},
      {"a batch file started from a command window", 3, true, false},
      {"a console of its own, input from a pipe or a file", 1, false, false},
      {"no console at all (the process list is asked in vain)", 0, false, false},
      {"no console, yet a keyboard handle (cannot be, but must not wait)", 0, true, false},
  };
  for (const ConsoleCase& c : cases) {
    EXPECT_EQ(ShouldWaitBeforeClosing(c.processesOnConsole, c.inputIsConsole), c.waits)
        << c.startedFrom;
  }
}

}  // namespace
}  // namespace stormcrest::win32
