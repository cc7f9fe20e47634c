#pragma once
// The program's windows as a script names them (FORM.CONTROL): which names exist, what each is,
// and the transcript's words for the user's own actions on them.
#include <string>

#include "practice/script.h"

namespace stormcrest::practice {

// "" when the action's FORM.CONTROL names a control of the program's windows that the verb can
// work (a text box for type); else why not, naming the controls that exist.
std::string CheckTarget(const ScriptAction& action);

// Every form's controls with what they are ("Form2.Command1: Start"), for --help.
std::string ControlsUsage();

// The transcript's line for a user's action on the program ("you click Form2.Command2 (Stop)",
// "you type lunch into Form2.Text1"); "" for the room's verbs, which the room shows itself.
std::string UserActionText(const ScriptAction& action);

}  // namespace stormcrest::practice
