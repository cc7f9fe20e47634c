#include "idle/idle_texts.h"

#include <cstdint>
#include <limits>

namespace stormcrest::idle {
namespace {

constexpr std::string_view kPrefix = "¯¨˜  '*·~-.¸·²°˜";

}  // namespace

std::string NowIdleLine(std::string_view screenName) {
  return std::string(kPrefix) + std::string(screenName) + " Is Now Idle";
}

std::string ReasonLine(std::string_view reason, std::string_view screenName) {
  if (reason.empty()) {
    return std::string(kPrefix) + "Reason: " + std::string(screenName) + " Didnt Say ";
  }
  return std::string(kPrefix) + "Reason:" + std::string(reason);
}

std::string MinutesLine(std::string_view screenName, std::string_view minuteCounter) {
  return std::string(kPrefix) + std::string(screenName) + " Is Now Idle For [" +
         std::string(minuteCounter) + "] Mins";
}

std::string BackLine(std::string_view screenName) {
  return std::string(kPrefix) + std::string(screenName) + " Is No Longer Idle";
}

std::string NextMinuteCount(std::string_view minuteCounter) {
  // Leading digits only, as a number would be read from the box; stops growing at the top of
  // the range instead of wrapping (a century of cycles is far below it).
  std::uint64_t count = 0;
  for (char c : minuteCounter) {
    if (c < '0' || c > '9')
      break;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      count = std::numeric_limits<std::uint64_t>::max() - 1;
      break;
    }
    count = count * 10 + digit;
  }
  return std::to_string(count + 1);
}

}  // namespace stormcrest::idle
