#pragma once
// Conversions between the program's UTF-8 and the system's ANSI code page (CP_ACP) or UTF-16.
// The seam to other processes speaks ANSI; the program's own controls are Unicode windows, so
// that a user's words survive whatever the code page can hold.
#include <string>
#include <string_view>

namespace stormcrest::win32 {

// A character the code page cannot hold becomes '?' (no "best fit" look-alikes), malformed UTF-8
// becomes '?' too.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// Malformed UTF-8 becomes U+FFFD; unpaired surrogates become U+FFFD on the way back.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace stormcrest::win32
