/*
 * Checks and describes a script's FORM.CONTROL targets against the program's form designs. The
 * windows a user can work come from the Form3, Form2 and Form1 designs, rebuilt on each call to
 * ProgramWindows, while Form4's menus are consulted only for choose. CheckTarget turns a bad
 * target into a message that lists what does exist, ControlsUsage lists the same controls for
 * help, and UserActionText words a user's action for the transcript, looking up a clicked
 * control's caption. Timers, list boxes and hidden text boxes are left out of both listings.
 */
#include "practice/program_controls.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "forms/designs.h"

namespace stormcrest::practice {
namespace {

// A window as a script names it: `design.name` is the FORM of FORM.CONTROL, and `what` is the
// wording used for it in help and error messages.
struct ProgramWindow {
  std::string_view what;
  FormDesign design;
};

// The windows a user can see (Form4 only carries the menu, which "choose" works).
std::vector<ProgramWindow> ProgramWindows() {
  // This order is the order of every listing in help and errors; each call builds fresh designs,
  // which is why FindWindow can move out of the returned vector.
  return {{"the main window", app::Form3Design()},
          {"the Idler", app::Form2Design()},
          {"the Link sender", app::Form1Design()}};
}

// Controls only the program itself uses: timers, lists and text boxes that are never shown.
bool ProgramsOwn(const ControlDesign& control) {
  return control.kind == ControlKind::kTimer || control.kind == ControlKind::kListBox ||
         (control.kind == ControlKind::kTextBox && !control.visible);
}

// Labels and buttons are shown by their caption, other kinds by a fixed wording; a hidden control
// gets " (hidden at first)" appended, so a hidden label captioned Go reads "Go (hidden at first)".
std::string Describe(const ControlDesign& control) {
  std::string what;
  switch (control.kind) {
    case ControlKind::kTextBox:
      what = "text box";
      break;
    case ControlKind::kPictureBox:
      what = "the bar the window is dragged by";
      break;
    case ControlKind::kLabel:
    case ControlKind::kCommandButton:
      what = control.caption;
      break;
    case ControlKind::kListBox:
    case ControlKind::kTimer:
      what = "the program's own";
      break;
  }
  if (!control.visible)
    what += " (hidden at first)";
  return what;
}

// Gives comma-joined "NAME (description)" entries, e.g. "Text1 (text box), Command1 (Go)",
// skipping the program's own controls; it is empty for a form with none.
std::string ControlsOf(const FormDesign& design) {
  std::string names;
  for (const ControlDesign& control : design.controls) {
    if (ProgramsOwn(control))
      continue;
    if (!names.empty())
      names += ", ";
    names += control.name + " (" + Describe(control) + ")";
  }
  return names;
}

// The match on the design name is exact and case-sensitive. Moving the element out is fine because
// the loop owns a temporary vector.
std::optional<ProgramWindow> FindWindow(std::string_view form) {
  for (ProgramWindow& window : ProgramWindows()) {
    if (window.design.name == form)
      return std::move(window);
  }
  return std::nullopt;
}

const ControlDesign* FindControl(const FormDesign& design, std::string_view name) {
  // The returned pointer points into `design`, so it stays valid only while that design lives.
  const auto found = std::ranges::find(design.controls, name, &ControlDesign::name);
  return found == design.controls.end() ? nullptr : &*found;
}

bool WorksOnControls(ScriptVerb verb) {
  return verb == ScriptVerb::kClick || verb == ScriptVerb::kType || verb == ScriptVerb::kDrag;
}

// "" when `caption` is an item of the program's menus (or "", which dismisses the menu).
std::string CheckMenuItem(std::string_view caption) {
  // An empty caption always passes, since choose with no item dismisses the menu.
  if (caption.empty())
    return "";
  // Captions are gathered during the search, so when nothing matches the message lists every item
  // of every Form4 menu, in menu order.
  std::string items;
  for (const MenuDesign& menu : app::Form4Design().menus) {
    for (const MenuItemDesign& item : menu.items) {
      if (item.caption == caption)
        return "";
      items += (items.empty() ? "" : ", ") + item.caption;
    }
  }
  return "the menu has no item " + std::string(caption) + "; its items are " + items;
}

}  // namespace

// The checks run in this order: menu item for choose, then form, then control, then the kind for
// type. An empty control passes once the form exists, which only drag's FORM-alone form allows,
// because SplitControl rejects it for click and type.
std::string CheckTarget(const ScriptAction& action) {
  if (action.verb == ScriptVerb::kChoose)
    return CheckMenuItem(action.text);
  if (!WorksOnControls(action.verb))
    return "";
  const std::optional<ProgramWindow> window = FindWindow(action.form);
  if (!window) {
    std::string forms;
    for (const ProgramWindow& each : ProgramWindows())
      forms += (forms.empty() ? "" : ", ") + each.design.name + " (" + std::string(each.what) + ")";
    return "no form " + action.form + "; the forms are " + forms;
  }
  // An empty control is the form's background.
  if (action.control.empty())
    return "";
  const ControlDesign* control = FindControl(window->design, action.control);
  if (!control) {
    return action.form + " has no " + action.control + "; its controls are " +
           ControlsOf(window->design);
  }
  // Only type checks the control's kind. For example, "type Form2.Command1 x" finds both the form
  // and the control, then fails here.
  if (action.verb == ScriptVerb::kType && control->kind != ControlKind::kTextBox) {
    return action.form + "." + action.control + " is not a text box; " + action.form +
           "'s controls are " + ControlsOf(window->design);
  }
  return "";
}

std::string ControlsUsage() {
  std::string usage = "The program's windows and their controls (FORM.CONTROL):\n";
  for (const ProgramWindow& window : ProgramWindows()) {
    usage += "  " + window.design.name + ", " + std::string(window.what) + "\n";
    for (const ControlDesign& control : window.design.controls) {
      if (!ProgramsOwn(control))
        usage += "    " + window.design.name + "." + control.name + ": " + Describe(control) + "\n";
    }
  }
  return usage;
}

// The text of a `target` is FORM.CONTROL, or FORM alone for a drag on the background.
std::string UserActionText(const ScriptAction& action) {
  const std::string target =
      action.control.empty() ? action.form : action.form + "." + action.control;
  switch (action.verb) {
    case ScriptVerb::kOk:
      return "you press OK";
    case ScriptVerb::kChoose:
      return action.text.empty() ? "you dismiss the menu" : "you choose " + action.text;
    case ScriptVerb::kDrag:
      return "you drag " + target;
    case ScriptVerb::kType:
      return "you type " + action.text + " into " + target;
    case ScriptVerb::kDraft:
      return "you type " + action.text + " into the room's input box";
    case ScriptVerb::kEnter:
      return "you press Enter in the room's input box";
    // Labels and buttons add their caption; a control captioned Stop gives "you click
    // Form2.Command2 (Stop)".
    case ScriptVerb::kClick: {
      const std::optional<ProgramWindow> window = FindWindow(action.form);
      const ControlDesign* control = window ? FindControl(window->design, action.control) : nullptr;
      if (control &&
          (control->kind == ControlKind::kLabel || control->kind == ControlKind::kCommandButton)) {
        return "you click " + target + " (" + control->caption + ")";
      }
      return "you click " + target;
    }
    // Room verbs give "", and Perform then prints no user line for them.
    case ScriptVerb::kSay:
    case ScriptVerb::kJoin:
    case ScriptVerb::kLeave:
    case ScriptVerb::kOpen:
    case ScriptVerb::kEnd:
      return "";
  }
  return "";
}

}  // namespace stormcrest::practice
