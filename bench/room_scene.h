#pragma once
// The rooms the growth benchmarks work on, built through the stand-in client's model so that the
// simulated and the Win32 host hold the same windows and records: one room per size, all open at
// once, so that runs on every size can take turns.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "practice/client_model.h"

namespace stormcrest::bench {

inline constexpr std::string_view kUserName = "Bob22";

// The name of member `index` (0 is the first one to join).
std::string MemberName(int index);

// What the scene needs of the host beside the model: a plain document window of the client's
// ("AOL Child" with that caption), and moving a window to the top of its siblings.
struct SceneHost {
  std::function<WindowHandle(const std::string& caption)> openDocument;
  std::function<void(WindowHandle)> bringToTop;
};

class RoomScene {
 public:
  // Signs on, opens `documents - 1` plain document windows (the most any Show asks for) and a
  // room per size, each with that
  // many list entries (the user's own first, then MemberName(0), MemberName(1)...). `desktop`
  // finds the Welcome window.
  RoomScene(practice::ClientModel& model, Desktop& desktop, SceneHost host,
            const std::vector<int>& sizes, int documents);

  // Makes room `index` the client's chat room: on top, then `documents - 1` of the plain
  // document windows, then Welcome, then the other plain ones and the other rooms. The per-entry
  // look for the user's name crosses exactly `documents` windows besides the room. (0: all the
  // plain ones above Welcome.)
  void Show(std::size_t index, int documents = 0);

 private:
  practice::ClientModel& model_;
  SceneHost host_;
  WindowHandle welcome_ = 0;
  std::vector<WindowHandle> documents_;
  std::vector<practice::RoomId> rooms_;
};

}  // namespace stormcrest::bench
