#pragma once
// What a console program of ours needs of the system beyond the Desktop: files named in UTF-8
// whatever the code page, and a console that shows UTF-8.
#include <string>
#include <string_view>

namespace stormcrest::win32 {

// The console (if any) shows UTF-8 output as such.
void UseUtf8Console();
// Writes `content` to the file named `path` (UTF-8), replacing it. False when it cannot.
bool WriteWholeFile(std::string_view path, std::string_view content);

}  // namespace stormcrest::win32
