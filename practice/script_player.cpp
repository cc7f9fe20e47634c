/*
 * Performs one parsed script action. PlayAction hands program verbs to the ProgramUser and returns
 * whether the simulated program accepted them. Room verbs go to the client model through
 * PlayRoomAction, count as done, and report their own failures through the stage's report
 * callback. FailureText gives the transcript line when PlayAction returns false.
 */
#include "practice/script_player.h"

namespace stormcrest::practice {
namespace {

// "FORM.CONTROL", or the form alone for its background.
std::string Target(const ScriptAction& action) {
  return action.control.empty() ? action.form : action.form + "." + action.control;
}

void PlayRoomAction(const ScriptAction& action, const ScriptStage& stage) {
  ClientModel& model = stage.model;
  switch (action.verb) {
    case ScriptVerb::kSay:
      // The match on the name is exact. With no user signed on, each say is someone else's.
      if (!stage.user.empty() && action.name == stage.user) {
        model.UserSays(stage.room, action.text);  // typed into the input box, then Enter
      } else {
        model.Say(stage.room, action.name, action.text);
      }
      break;
    case ScriptVerb::kDraft:
      model.TypeDraft(stage.room, action.text);
      break;
    case ScriptVerb::kEnter:
      model.PressEnter(stage.room);
      break;
    case ScriptVerb::kJoin:
      model.Join(stage.room, action.name);
      break;
    case ScriptVerb::kLeave:
      // A leave for someone absent is reported here, and PlayAction still returns true, so no
      // FailureText line follows.
      if (!model.Leave(stage.room, action.name))
        stage.report("leave " + action.name + ": not in the room");
      break;
    case ScriptVerb::kOpen:
      if (!model.OpenMemberWindow(stage.room, action.name))
        stage.report("open " + action.name + ": not in the room");
      break;
    // PlayAction sends only room verbs here.
    default:
      break;
  }
}

}  // namespace

bool PlayAction(const ScriptAction& action, const ScriptStage& stage) {
  ProgramUser& program = stage.program;
  switch (action.verb) {
    case ScriptVerb::kOk:
      return program.PressOk();
    case ScriptVerb::kClick:
      return program.Click(action.form, action.control);
    case ScriptVerb::kChoose:
      return program.Choose(action.text);
    case ScriptVerb::kType:
      return program.Type(action.form, action.control, action.text);
    case ScriptVerb::kDrag:
      return program.Drag(action.form, action.control);
    case ScriptVerb::kSay:
    case ScriptVerb::kDraft:
    case ScriptVerb::kEnter:
    case ScriptVerb::kJoin:
    case ScriptVerb::kLeave:
    case ScriptVerb::kOpen:
      PlayRoomAction(action, stage);
      return true;
    case ScriptVerb::kEnd:
      // End does nothing itself; RunLength has already ended the run at its time.
      return true;
  }
  return true;
}

std::string FailureText(const ScriptAction& action) {
  switch (action.verb) {
    case ScriptVerb::kOk:
      return "ok: no message box is open";
    case ScriptVerb::kClick:
      return "click " + Target(action) + ": cannot be clicked now";
    case ScriptVerb::kChoose:
      return "choose " + action.text + ": no open menu has that item";
    case ScriptVerb::kType:
      return "type " + Target(action) + ": cannot be typed into now";
    case ScriptVerb::kDrag:
      return "drag " + Target(action) + ": cannot be pressed now";
    // Covers the room verbs and end, for which PlayAction never returns false.
    default:
      return Target(action) + ": failed";
  }
}

}  // namespace stormcrest::practice
