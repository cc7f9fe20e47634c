#pragma once
// The stand-in client's log: what happened in it, as events and as sentences for transcripts.
#include <string>

#include "platform/event_loop.h"

namespace stormcrest::practice {

enum class ClientEventKind {
  kSignedOn,
  kSignedOff,
  kRoomOpened,
  kRoomClosed,
  kMemberJoined,
  kMemberLeft,
  kLineSaid,    // shown in the conversation
  kLineHidden,  // said by an ignored member: not shown
  kEmptyLineDropped,
  kLineNotSaid,  // Enter in the input box while nobody is signed on
  kIgnoreChanged,
  kMemberWindowOpened,
  kMemberWindowClosed,
  kKeyword,
  kImWindowOpened,
  kImWindowClosed,
  kImSent,
  kImSettingChanged,
  kErrorBox,
  kErrorBoxClosed,
};

struct ClientEvent {
  ClientEventKind kind = ClientEventKind::kLineSaid;
  Instant when{0};
  std::string room;
  std::string name;  // speaker, member, IM recipient; "" for all members
  std::string text;  // the line, the IM's message, the keyword, the error's text
  bool on = false;   // kIgnoreChanged: now ignored; kImSettingChanged: now on
};

// One sentence for the event, e.g. "Bobby is now ignored".
std::string DescribeEvent(const ClientEvent& event);

}  // namespace stormcrest::practice
