/*
 * Finds the Unix process behind a command line by listing Wine's Z:\proc and reading the cmdline
 * file of each numeric entry. It stops at the first match.
 */
#include "bench/win32/unix_process.h"

#include "platform/win32/windows_api.h"

#include <fstream>
#include <iterator>

namespace stormcrest::bench::win32 {

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened yields an empty range and so "".
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<unsigned long> UnixPidWhere(
    const std::function<bool(const std::string& commandLine)>& matches) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::optional<unsigned long> pid;
  do {
    const std::string name = found.cFileName;
    // Only all-digit names are process entries. Other names are skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (matches(ReadWhole("Z:\\proc\\" + name + "\\cmdline")))
      pid = std::stoul(name);
  } while (!pid && FindNextFileA(search, &found) != 0);
  FindClose(search);
  return pid;
}

}  // namespace stormcrest::bench::win32
