#pragma once
// The practice room's script: one user or room action a line, "SECONDS VERB ARGS", seconds since
// the start. Blank lines and lines starting with '#' are skipped.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stormcrest::practice {

enum class ScriptVerb {
  kOk,      // ok                    press OK on the program's message box
  kSay,     // say NAME TEXT         NAME says TEXT in the room
  kDraft,   // draft TEXT            the user types TEXT into the input box, unsent
  kEnter,   // enter                 the user presses Enter in the input box
  kClick,   // click FORM.CONTROL
  kChoose,  // choose [ITEM]         an item of the open pop-up menu; alone: dismiss it
  kType,    // type FORM.CONTROL TEXT
  kDrag,    // drag FORM[.CONTROL]   a mouse-button press
  kJoin,    // join NAME
  kLeave,   // leave NAME
  kOpen,    // open NAME             the user opens that member's window and leaves it open
  kEnd,     // end                   the run ends here
};

struct ScriptAction {
  std::chrono::nanoseconds at{0};
  ScriptVerb verb = ScriptVerb::kOk;
  std::string name;     // say, join, leave, open
  std::string form;     // click, type, drag
  std::string control;  // click, type, drag ("" for a form's background)
  std::string text;     // say, draft, type, choose
  int line = 0;         // in the script, from 1
};

struct ScriptError {
  int line = 0;
  std::string message;
};

struct Script {
  std::vector<ScriptAction> actions;
  std::optional<ScriptError> error;  // set when the script is malformed; actions then unusable
};

Script ParseScript(std::string_view source);

// When the run ends: at "end", else this long after the last action.
inline constexpr std::chrono::seconds kRunAfterLastAction{5};
std::chrono::nanoseconds RunLength(const Script& script);

// "1.5" -> 1.5 s exactly; nullopt unless digits with an optional fraction of up to 9 digits.
std::optional<std::chrono::nanoseconds> ParseSeconds(std::string_view text);

}  // namespace stormcrest::practice
