#pragma once
// Working a member's ignore box through the client's member window.
#include <cstdint>
#include <string_view>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::client {

enum class IgnoreWanted { kIgnored, kNotIgnored };

enum class IgnoreResult {
  kDone,                   // the box was clicked and now shows the wanted state
  kAlreadySo,              // the box already showed the wanted state; nothing clicked
  kNotInRoom,              // no chat room, no readable list, or no entry of that name
  kMemberWindowNeverCame,  // the member window did not open within its bound
  kBoxNeverChanged,        // the box did not reach the wanted state within its bound
};

// True when the member ends in the wanted state.
inline bool Succeeded(IgnoreResult result) {
  return result == IgnoreResult::kDone || result == IgnoreResult::kAlreadySo;
}

// The first member window in the MDI client's Z order; 0 when none.
WindowHandle FindMemberWindow(Desktop& desktop);
IgnoreResult IgnoreByIndex(Desktop& desktop, EventLoop& events, std::int32_t index,
                           IgnoreWanted wanted);
// Looks the name up (case-insensitive, whole name, never the user's own) and works its box.
IgnoreResult IgnoreByName(Desktop& desktop, EventLoop& events, std::string_view screenName,
                          IgnoreWanted wanted);

}  // namespace stormcrest::client
