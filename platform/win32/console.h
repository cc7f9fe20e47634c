#pragma once
// What a console program of ours needs of the system beyond the Desktop: files named in UTF-8
// whatever the code page, a console that shows UTF-8, and one that stays open to be read.
#include <string>
#include <string_view>

namespace stormcrest::win32 {

// The console (if any) shows UTF-8 output as such.
void UseUtf8Console();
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
