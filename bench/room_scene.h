#pragma once
// The room the growth benchmarks work on, built through the stand-in client's model so that the
// simulated and the Win32 host hold the same windows and records.
#include <functional>
#include <string>

#include "practice/client_model.h"

namespace stormcrest::bench {

inline constexpr std::string_view kUserName = "Bob22";

// The name of member `index` (0 is the first one to join).
std::string MemberName(int index);

// Makes a document window of the client's (a plain "AOL Child" with that caption) on top of
// the others.
using OpenDocumentOnTop = std::function<void(const std::string& caption)>;

// Signs on, opens `documents` document windows besides the room (the Welcome window last in Z
// order, so that the per-entry look for the user's name crosses all of them), and opens the room
// on top with `entries` list entries, the user's own first.
practice::RoomId SetUpRoom(practice::ClientModel& model, const OpenDocumentOnTop& openDocument,
                           int entries, int documents);

}  // namespace stormcrest::bench
