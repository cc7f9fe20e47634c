/*
 * Turns each logged client event into the one sentence that transcripts show. The event's kind
 * decides which fields go in: the name, the room, the text, or the on flag. An instant-message
 * setting with an empty name reads as covering all members. A kind outside the listed enumerators
 * gives an empty string.
 */
#include "practice/client_events.h"

namespace stormcrest::practice {

// The room field is used only by the room opened and room closed sentences. Every other kind names
// a member or shows text, so a transcript line does not say which room a member event happened in.
std::string DescribeEvent(const ClientEvent& event) {
  switch (event.kind) {
    case ClientEventKind::kSignedOn:
      return event.name + " signed on";
    case ClientEventKind::kSignedOff:
      return event.name + " signed off";
    case ClientEventKind::kRoomOpened:
      return "room " + event.room + " opened";
    case ClientEventKind::kRoomClosed:
      return "room " + event.room + " closed";
    case ClientEventKind::kMemberJoined:
      return event.name + " joined the room";
    case ClientEventKind::kMemberLeft:
      return event.name + " left the room";
    case ClientEventKind::kLineSaid:
      return event.name + ": " + event.text;
    case ClientEventKind::kLineHidden:
      return "line from " + event.name + " hidden (ignored)";
    case ClientEventKind::kEmptyLineDropped:
      return "empty line from " + event.name + " not said";
    case ClientEventKind::kLineNotSaid:
      return "line not said (nobody is signed on): " + event.text;
    case ClientEventKind::kIgnoreChanged:
      // Here `on` means "now ignored". For example, { kIgnoreChanged, name "Bobby", on false }
      // reads "Bobby is no longer ignored".
      return event.name + (event.on ? " is now ignored" : " is no longer ignored");
    case ClientEventKind::kMemberWindowOpened:
      return "member window of " + event.name + " opened";
    case ClientEventKind::kMemberWindowClosed:
      return "member window of " + event.name + " closed";
    case ClientEventKind::kKeyword:
      return "keyword \"" + event.text + "\"";
    case ClientEventKind::kImWindowOpened:
      return "IM window to " + event.name + " opened";
    case ClientEventKind::kImWindowClosed:
      return "IM window to " + event.name + " closed unsent";
    case ClientEventKind::kImSent:
      return "IM to " + event.name + ": " + event.text;
    case ClientEventKind::kImSettingChanged:
      // An empty name means the setting was changed for all members at once, not for one sender.
      if (event.name.empty()) {
        return std::string("instant messages turned ") + (event.on ? "on" : "off");
      }
      return "instant messages from " + event.name + " turned " + (event.on ? "on" : "off");
    case ClientEventKind::kErrorBox:
      return "error box: " + event.text;
    case ClientEventKind::kErrorBoxClosed:
      return "error box dismissed";
  }
  // Reached only for a value that matches none of the enumerators, since every case above returns.
  return {};
}

}  // namespace stormcrest::practice
