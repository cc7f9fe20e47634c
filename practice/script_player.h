#pragma once
// The script's verbs, played the same way by every host of the stand-in client: the room's verbs
// on the client's model, the user's verbs on the program's windows through the host's hands.
#include <functional>
#include <string>
#include <string_view>

#include "practice/client_model.h"
#include "practice/script.h"

namespace stormcrest::practice {

// The user at the program's windows. Each is false when it cannot be done now.
class ProgramUser {
 public:
  virtual ~ProgramUser() = default;
  // OK on the program's message box.
  virtual bool PressOk() = 0;
  // A click on a control ("" for the form's background).
  virtual bool Click(std::string_view form, std::string_view control) = 0;
  // An item of the open pop-up menu by its caption; "" dismisses the menu.
  virtual bool Choose(std::string_view item) = 0;
  // Typing over a text box's text.
  virtual bool Type(std::string_view form, std::string_view control, std::string_view text) = 0;
  // A drag: the mouse button pressed on a control ("" for the form's background).
  virtual bool Drag(std::string_view form, std::string_view control) = 0;
};

// Where a script plays: the stand-in's room, the user signed on there and the program.
struct ScriptStage {
  ClientModel& model;
  RoomId room = 0;
  // Lines of this name are typed into the input box and sent; "" for nobody.
  std::string user;
  ProgramUser& program;
  // Told when a room verb names a member who is not in the room.
  std::function<void(const std::string&)> report;
};

// Plays one action; false when the program's windows did not let it be done now (FailureText
// says so). "end" does nothing here: each host ends its run in its own way.
bool PlayAction(const ScriptAction& action, const ScriptStage& stage);

// The transcript's line for an action on the program that could not be done.
std::string FailureText(const ScriptAction& action);

}  // namespace stormcrest::practice
