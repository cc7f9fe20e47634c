#pragma once
// Text helpers shared by every layer. Strings are UTF-8 inside the program; a "character" is a
// Unicode code point. Windows-1252 is the ANSI code page of the machines the client runs on.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stormcrest::text {

// Splits UTF-8 into code points. Malformed bytes each become U+FFFD, so nothing is dropped.
std::vector<char32_t> DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(char32_t codePoint);
std::string EncodeUtf8(const std::vector<char32_t>& codePoints);

// Number of characters (code points) in a UTF-8 string.
std::size_t CharacterCount(std::string_view utf8);

// UTF-8 -> Windows-1252 bytes; a character the code page cannot hold becomes '?', as the
// system's own conversion does.
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 bytes -> UTF-8. The five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Lower-cases every letter that Windows-1252 can hold (A-Z, the Latin-1 capitals, Š Œ Ž Ÿ);
// other characters pass unchanged.
std::string ToLower(std::string_view utf8);

}  // namespace stormcrest::text
