#pragma once
// The program's windows on the simulated desktop, headless. Each form is a hidden top-level
// window of class kFormWindowClass in the program's process (so it can be found and its
// messages are logged); its controls live here. The form's window answers WM_SYSCOMMAND (the drag)
// by reporting it, and WM_CLOSE (the system closing it) by running the form's kSystemClose
// handler, or closing the form when there is none. While open, a message box is a top-level
// "#32770" window with a "Button" child and a pop-up menu a "#32768" window, as on Windows.
//
// The user's side (clicks, typing, the message box's OK, menu choices) is driven by tests and by
// the practice room; each user action runs its handler at once, as a dispatched event would.
// While a message box or a pop-up menu is open it takes all mouse and key input: clicks and typing
// on the forms are refused until it is answered.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/toolkit.h"

namespace stormcrest::sim {

class SimToolkit : public Toolkit {
 public:
  SimToolkit(SimDesktop& desktop, SimEventLoop& events, ProcessId programProcess);
  ~SimToolkit() override;

  // --- Toolkit ---
  std::shared_ptr<Form> LoadForm(const FormDesign& design) override;
  void MessageBox(std::string_view text, std::string_view caption) override;
  void PopupMenu(Form& owner, std::string_view menuName) override;
  [[noreturn]] void EndProgram() override;

  // --- The user's side ---
  // The loaded, not closed, form of that name; nullptr when none.
  std::shared_ptr<Form> FindForm(std::string_view name) const;
  // A click on a visible control of a visible form ("" clicks the form itself). False when the
  // control cannot be clicked now (form closed, hidden or minimized; control hidden or in a
  // hidden picture box; a timer or a menu item; unknown name; a modal box or menu open). A click
  // on a control without a handler does nothing and is true.
  bool Click(std::string_view form, std::string_view control);
  // The user restores a minimized form from the taskbar; false when it is not shown minimized
  // (a hidden window has no place there) or a modal box or menu is open.
  bool Restore(std::string_view form);
  // A mouse-button press on a control ("" for the form's background).
  bool MouseDown(std::string_view form, std::string_view control);
  // The user types into a text box, replacing its content. False as for Click, and for a control
  // that is not a text box.
  bool Type(std::string_view form, std::string_view control, std::string_view text);

  bool MessageBoxOpen() const;
  std::string MessageBoxText() const;
  std::string MessageBoxCaption() const;
  // Presses OK on the open message box (the newest, when boxes nest); false when none is open.
  // The box's MessageBox call returns at the loop's next goal check.
  bool PressOk();

  bool MenuOpen() const;
  // Captions of the open pop-up menu's items, in order.
  std::vector<std::string> MenuItems() const;
  // Chooses the item with that caption; false when no menu is open or no such item. The item's
  // kClick handler on the owner form runs inside PopupMenu, before it returns.
  bool ChooseMenuItem(std::string_view caption);
  // Closes the open pop-up menu without a choice.
  bool DismissMenu();

  bool Ended() const;

  // Things the user would see happen, as short sentences, for transcripts and tests:
  //   "Form3 shown"     (not repeated while already shown; a minimized form shows minimized)
  //   "Form3 hidden"    "Form3 minimized"    "Form3 restored"    "Form2 closed"    "Form3 dragged"
  //   "message box \"Stormcrest\": TEXT"    (as the box opens)
  //   "menu file: Idler, Link sender"       (the menu's name, then its item captions)
  //   "program ended"                       (EndProgram; its windows go without a line each)
  std::function<void(const std::string&)> Happened;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::sim
