#include "bench/room_scene.h"

namespace stormcrest::bench {

std::string MemberName(int index) {
  std::string digits = std::to_string(index);
  return "Member" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

practice::RoomId SetUpRoom(practice::ClientModel& model, const OpenDocumentOnTop& openDocument,
                           int entries, int documents) {
  model.SignOn(kUserName);
  // Each new window is brought above the ones before it, which leaves Welcome at the bottom.
  for (int i = 1; i < documents; ++i)
    openDocument("Mail " + std::to_string(i));
  const practice::RoomId room = model.OpenRoom("Lobby");
  for (int i = 0; i + 1 < entries; ++i)
    model.Join(room, MemberName(i));
  return room;
}

}  // namespace stormcrest::bench
