/*
 * Builds one scene for all the cases: the client signs on, then every plain document window and
 * one room per size are made through the model and host once. Show then only restacks those
 * windows, so cases of every size and window count can take turns without rebuilding anything.
 */
#include "bench/room_scene.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "practice/client_windows.h"

namespace stormcrest::bench {

std::string MemberName(int index) {
  std::string digits = std::to_string(index);
  // Pads the index to four digits, so 7 gives "Member0007", while 12345 keeps all five digits as
  // "Member12345".
  return "Member" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

RoomScene::RoomScene(practice::ClientModel& model, Desktop& desktop, SceneHost host,
                     const std::vector<int>& sizes, int documents)
    : model_(model), host_(std::move(host)) {
  model_.SignOn(kUserName);
  welcome_ = desktop.FindWindowEx(model_.MdiClientWindow(), 0, practice::client_class::kChild,
                                  "Welcome, " + std::string(kUserName) + "!");
  for (int i = 1; i < documents; ++i)
    documents_.push_back(host_.openDocument("Mail " + std::to_string(i)));
  for (const int size : sizes) {
    const practice::RoomId room = model_.OpenRoom("Lobby " + std::to_string(size));
    // Joins only size - 1 members because the user's own entry makes up the rest, so size 23 adds
    // Member0000 through Member0021.
    for (int i = 0; i + 1 < size; ++i)
      model_.Join(room, MemberName(i));
    rooms_.push_back(room);
  }
}

void RoomScene::Show(std::size_t index, int documents) {
  // Counts how many plain windows go above Welcome. With 49 opened and documents 10 this is 9, so
  // the look crosses those 9 windows plus Welcome.
  const std::size_t above =
      documents <= 0 ? documents_.size()
                     : std::min(documents_.size(), static_cast<std::size_t>(documents - 1));
  // Each window brought to the top goes above the ones before it: the last brought is on top.
  for (std::size_t i = 0; i < rooms_.size(); ++i) {
    if (i != index)
      host_.bringToTop(model_.RoomWindow(rooms_[i]));
  }
  for (std::size_t i = above; i < documents_.size(); ++i)
    host_.bringToTop(documents_[i]);
  host_.bringToTop(welcome_);
  for (std::size_t i = 0; i < above; ++i)
    host_.bringToTop(documents_[i]);
  // An index past the last room raises no room.
  if (index < rooms_.size())
    host_.bringToTop(model_.RoomWindow(rooms_[index]));
}

}  // namespace stormcrest::bench
