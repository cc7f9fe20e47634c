/*
 * Applies a snapshot's profile to ClientOptions switch by switch, through the same parsing the
 * practice tools use. It also takes --deferred-send, which ApplyConversationOption does not.
 */
#include "practice/client_profile.h"

#include <string>

namespace stormcrest::practice {
namespace {

// What a practice tool takes on its command line beside the conversation switches.
std::optional<std::string> ApplyClientSwitch(std::string_view option, std::string_view value,
                                             ClientOptions& options) {
  // Seven digits at most keep std::stol from overflowing before the hour bound is checked. For
  // example, "300" sets 300 ms and "3600001" is refused; "0" still engages deferredSend instead of
  // leaving it empty.
  if (option == "--deferred-send") {
    // Whole milliseconds up to an hour, as practice-client.exe takes them.
    if (value.empty() || value.size() > 7 ||
        value.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stol(std::string(value)) > 3'600'000) {
      return "--deferred-send takes whole milliseconds, e.g. 300";
    }
    options.deferredSend = std::chrono::milliseconds(std::stol(std::string(value)));
    return "";
  }
  return ApplyConversationOption(option, value, options);
}

}  // namespace

std::optional<probe::SnapshotError> ApplyProfile(const std::vector<probe::ProfileSwitch>& profile,
                                                 ClientOptions& options) {
  // Switches apply in profile order and the loop stops at the first failure, so the switches
  // before it stay set. A refused value's message gets a prefix, e.g. "the profile's --keep-lines
  // takes a number of lines, 1 or more".
  for (const probe::ProfileSwitch& switched : profile) {
    const std::optional<std::string> applied =
        ApplyClientSwitch(switched.option, switched.value, options);
    if (!applied) {
      return probe::SnapshotError{
          switched.line, "the profile's " + switched.option + " is not a switch of the stand-in"};
    }
    if (!applied->empty())
      return probe::SnapshotError{switched.line, "the profile's " + *applied};
  }
  return std::nullopt;
}

}  // namespace stormcrest::practice
