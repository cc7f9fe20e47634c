#pragma once
// The link sender's lines. Title and address go in unchanged, unescaped; the quote opened before
// "http://" is never closed. Pure.
#include <string>
#include <string_view>

namespace stormcrest::link {

inline constexpr std::string_view kActivatedLine =
    "¯¨˜  '*·~-.¸·²°Stormcrest link sender activated";
inline constexpr std::string_view kDeactivatedLine =
    "¯¨˜  '*·~-.¸·²°Stormcrest link sender De-activated";

std::string LinkLine(std::string_view address, std::string_view title);
std::string DecoratedLinkLine(std::string_view address, std::string_view title);

}  // namespace stormcrest::link
