#pragma once
// The colour fades: every character of a line wrapped in a font-colour tag from a fixed 18-tag
// palette. Pure functions; sending the result is chat.h's work.
#include <array>
#include <string>
#include <string_view>

namespace stormcrest::client {

enum class Fade { kBlue, kRed, kGrey, kBlueGreen };

// The 18 colours of a palette as six upper-case hex digits, tag 1 first.
const std::array<std::string_view, 18>& FadePalette(Fade fade);
// Tag k (1..18) of a palette; tag 1 carries "<b>" in front.
std::string FadeTag(Fade fade, int k);
// The faded form of a line: 363 * ceil(n / 18) + n characters for a line of n characters.
std::string EncodeFade(Fade fade, std::string_view line);

}  // namespace stormcrest::client
