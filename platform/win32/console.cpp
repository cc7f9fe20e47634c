#include "platform/win32/console.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <memory>

#include "platform/win32/ansi_text.h"

namespace stormcrest::win32 {
namespace {

struct CloseFile {
  void operator()(HANDLE file) const { CloseHandle(file); }
};
using OwnedFile = std::unique_ptr<void, CloseFile>;

}  // namespace

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
}

bool WriteWholeFile(std::string_view path, std::string_view content) {
  const std::wstring widePath = Utf8ToWide(path);
  const HANDLE created = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE)
    return false;
  const OwnedFile file(created);
  bool written = true;
  while (!content.empty() && written) {
    DWORD wrote = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 20));
    written = WriteFile(file.get(), content.data(), chunk, &wrote, nullptr) != 0 && wrote > 0;
    content.remove_prefix(wrote);
  }
  return written;
}

}  // namespace stormcrest::win32
