#pragma once
// The program's windows on the simulated desktop, headless. Each form is a window of the
// program's process (so it can be found and its messages are logged); its controls live here.
// The user's side (clicks, typing, the message box's OK, menu choices) is driven by tests and by
// the practice room; each user action runs its handler at once, as a dispatched event would.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/toolkit.h"

namespace stormcrest::sim {

class SimToolkit : public Toolkit {
 public:
  SimToolkit(SimDesktop& desktop, SimEventLoop& events, ProcessId programProcess);
  ~SimToolkit() override;

  // --- Toolkit ---
  std::shared_ptr<Form> LoadForm(const FormSpec& spec) override;
  void MessageBox(std::string_view text, std::string_view caption) override;
  void PopupMenu(Form& owner, std::string_view menuName) override;
  [[noreturn]] void EndProgram() override;

  // --- The user's side ---
  // The loaded, not closed, form of that name; nullptr when none.
  std::shared_ptr<Form> FindForm(std::string_view name) const;
  // A click on a visible control of a visible form ("" clicks the form itself). False when the
  // control cannot be clicked now (form closed or hidden, control hidden, unknown name).
  bool Click(std::string_view form, std::string_view control);
  // A mouse-button press on a control ("" for the form's background).
  bool MouseDown(std::string_view form, std::string_view control);
  // The user types into a text box, replacing its content.
  bool Type(std::string_view form, std::string_view control, std::string_view text);

  bool MessageBoxOpen() const;
  std::string MessageBoxText() const;
  std::string MessageBoxCaption() const;
  // Presses OK on the open message box; false when none is open.
  bool PressOk();

  bool MenuOpen() const;
  // Captions of the open pop-up menu's items, in order.
  std::vector<std::string> MenuItems() const;
  // Chooses the item with that caption; false when no menu is open or no such item.
  bool ChooseMenuItem(std::string_view caption);
  // Closes the open pop-up menu without a choice.
  bool DismissMenu();

  bool Ended() const;

  // Things the user would see happen (a form shown, hidden, minimized, closed, dragged; the
  // message box; the menu), as short sentences, for transcripts and tests.
  std::function<void(const std::string&)> onEvent;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::sim
