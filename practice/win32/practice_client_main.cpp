// practice-client.exe: the stand-in client as a Windows program.
#include "platform/win32/windows_api.h"

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "practice/win32/practice_client.h"

namespace {

// The arguments as UTF-8: the narrow ones would come in the ANSI code page and lose what it
// cannot hold.
std::vector<std::string> Arguments() {
  // Argument 0, the program's own path, is skipped. If the command line cannot be split, the
  // result is an empty list and the defaults apply.
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(stormcrest::win32::WideToUtf8(wide[i]));
  // CommandLineToArgvW's block is freed with LocalFree.
  LocalFree(wide);
  return arguments;
}

// Converted through UTF-16, so a script path outside the ANSI code page opens.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(stormcrest::win32::Utf8ToWide(utf8));
}

}  // namespace

int main() {
  using namespace stormcrest::practice;
  const std::vector<std::string> arguments = Arguments();
  const win32::ParsedOptions options = win32::ParseOptions(arguments);
  // Help is checked first, so any --help given before an error still prints the usage and exits 0.
  if (options.help) {
    std::cout << win32::Usage();
    return 0;
  }
  if (!options.error.empty()) {
    std::cerr << "practice-client: " << options.error << "\n" << win32::Usage();
    // Status 2 marks a bad command line or script; no window has been made yet.
    return 2;
  }

  Script script;
  if (options.settings.scriptPath) {
    // The script is read in binary mode, whole, so its bytes reach ParseScript unchanged.
    std::ifstream file(PathOf(*options.settings.scriptPath), std::ios::binary);
    if (!file) {
      std::cerr << "practice-client: cannot read " << *options.settings.scriptPath << "\n";
      return 2;
    }
    std::ostringstream source;
    source << file.rdbuf();
    script = ParseScript(source.str());
    if (script.error) {
      std::cerr << *options.settings.scriptPath << ":" << script.error->line << ": "
                << script.error->message << "\n";
      return 2;
    }
  }

  // The transcript is UTF-8; a console shows it so, colours included.
  SetConsoleOutputCP(CP_UTF8);
  // Without virtual terminal processing, the ANSI render's colour codes would show as text. A
  // redirected output fails GetConsoleMode and is left alone.
  if (HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE); console != INVALID_HANDLE_VALUE) {
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) != 0)
      SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  const int status = win32::RunPracticeClient(options.settings, script, std::cout);
  // Flushed so that the end of the transcript reaches a pipe before the process exits.
  std::cout.flush();
  return status;
}
