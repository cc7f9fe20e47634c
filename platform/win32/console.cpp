/*
 * Writes UTF-8 to the standard streams and to files, resolves full paths, and decides whether a
 * console program keeps its window open. A real console is written wide, while a file or pipe gets
 * the raw bytes through WriteBytes, which WriteWholeFile shares. ConsoleClosesWithUs gathers facts
 * for ShouldWaitBeforeClosing, and WaitForEnter then blocks.
 */
#include "platform/win32/console.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/win32/ansi_text.h"

namespace stormcrest::win32 {
namespace {

// Lets OwnedFile close the handle on every return path of WriteWholeFile.
struct CloseFile {
  void operator()(HANDLE file) const { CloseHandle(file); }
};
using OwnedFile = std::unique_ptr<void, CloseFile>;

bool WriteBytes(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD wrote = 0;
    // At most 1 MiB goes in each call, looping on partial writes; a zero-byte write counts as
    // failure, so the loop cannot spin.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 20));
    if (WriteFile(file, content.data(), chunk, &wrote, nullptr) == 0 || wrote == 0)
      return false;
    content.remove_prefix(wrote);
  }
  return true;
}

void WriteTo(DWORD which, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return;
  DWORD mode = 0;
  // A character device that refuses GetConsoleMode, such as NUL, is not a console and gets bytes.
  if (GetFileType(handle) != FILE_TYPE_CHAR || GetConsoleMode(handle, &mode) == 0) {
    WriteBytes(handle, utf8);
    return;
  }
  const std::wstring wide = Utf8ToWide(utf8);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD wrote = 0;
    // Older consoles take a few thousand characters a call.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 4096));
    if (WriteConsoleW(handle, rest.data(), chunk, &wrote, nullptr) == 0 || wrote == 0)
      return;
    rest.remove_prefix(wrote);
  }
}

}  // namespace

void WriteOut(std::string_view utf8) {
  WriteTo(STD_OUTPUT_HANDLE, utf8);
}

void WriteError(std::string_view utf8) {
  WriteTo(STD_ERROR_HANDLE, utf8);
}

bool WriteWholeFile(std::string_view path, std::string_view content) {
  const std::wstring widePath = Utf8ToWide(path);
  const HANDLE created = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_ALWAYS truncates an existing file; share mode 0 keeps others out meanwhile.
  if (created == INVALID_HANDLE_VALUE)
    return false;
  const OwnedFile file(created);
  return WriteBytes(file.get(), content);
}

std::string FullPath(std::string_view path) {
  const std::wstring wide = Utf8ToWide(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0)
    return std::string(path);
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // A length at or above the buffer size means the path's size changed between the calls, so the
  // input comes back unchanged.
  if (length == 0 || length >= needed)
    return std::string(path);
  full.resize(length);
  return WideToUtf8(full);
}

bool ShouldWaitBeforeClosing(unsigned long processesOnConsole, bool inputIsConsole) {
  return processesOnConsole == 1 && inputIsConsole;
}

bool ConsoleClosesWithUs() {
  // Two are enough to tell "only us" from "us and a shell".
  std::array<DWORD, 2> processes{};
  // The count is 1 when this process is alone and the full number (even past the buffer) when
  // others share the console. It is 0 on failure, which means no wait.
  const DWORD count = GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool inputIsConsole = input != nullptr && input != INVALID_HANDLE_VALUE &&
                              GetFileType(input) == FILE_TYPE_CHAR &&
                              GetConsoleMode(input, &mode) != 0;
  return ShouldWaitBeforeClosing(count, inputIsConsole);
}

void WaitForEnter() {
  // The console hands over a line at a time: one read returns with Enter (or when the input ends).
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::array<char, 256> line{};
  DWORD read = 0;
  // The result is ignored: a line, an error or the end of input all end the wait.
  ReadFile(input, line.data(), static_cast<DWORD>(line.size()), &read, nullptr);
}

}  // namespace stormcrest::win32
