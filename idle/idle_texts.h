#pragma once
// The idle announcer's lines (all said with the grey fade) and its minute counter. Pure.
#include <string>
#include <string_view>

namespace stormcrest::idle {

inline constexpr std::string_view kBannerLine = "¯¨˜  '*·~-.¸·²°˜Stormcrest² Idle Bot";
inline constexpr std::string_view kBannerOffLine = "¯¨˜  '*·~-.¸·²°˜Stormcrest² Idle Bot Off";

std::string NowIdleLine(std::string_view screenName);
// A reason is present unless it is exactly ""; blanks alone are a reason.
std::string ReasonLine(std::string_view reason, std::string_view screenName);
std::string MinutesLine(std::string_view screenName, std::string_view minuteCounter);
std::string BackLine(std::string_view screenName);

// The counter's text plus one, as decimal digits. Whatever is not a number counts as 0.
std::string NextMinuteCount(std::string_view minuteCounter);

}  // namespace stormcrest::idle
