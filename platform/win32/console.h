#pragma once
// What a console program of ours needs of the system beyond the Desktop: files named in UTF-8
// whatever the code page, output that reads the same in a console and in a file, and a console
// that stays open to be read.
#include <string>
#include <string_view>

namespace stormcrest::win32 {

// Writes UTF-8 text to the standard output (or error). To a console it goes through the console's
// wide-character call, so that "²" shows as such whatever the console's code page (the C runtime's
// bytes show as "Â²" there); into a file or a pipe it goes as it is, UTF-8.
void WriteOut(std::string_view utf8);
void WriteError(std::string_view utf8);
// Writes `content` to the file named `path` (UTF-8), replacing it. False when it cannot.
bool WriteWholeFile(std::string_view path, std::string_view content);
// The file's full path (UTF-8), as the user finds it in Explorer; `path` itself when it has none.
std::string FullPath(std::string_view path);

// Whether a console program should wait for Enter before it ends: only when the console is its
// own (the system made it for this process alone, as for a double-click in Explorer, where the
// window closes with the program) and its input is that console's keyboard. Started from a command
// window (the shell shares the console), or with its input from a pipe or a file, it ends at once.
bool ShouldWaitBeforeClosing(unsigned long processesOnConsole, bool inputIsConsole);
// The same asked of the system for this process.
bool ConsoleClosesWithUs();
// Waits until a line (Enter) or the end of the input comes.
void WaitForEnter();

}  // namespace stormcrest::win32
