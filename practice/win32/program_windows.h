#pragma once
// The program's windows as another process sees them: found by caption, class and order as the
// Win32 toolkit makes them, and worked by posting what a person's mouse and keyboard would
// bring. Every call looks the windows up afresh.
#include "platform/win32/windows_api.h"

#include <string>
#include <string_view>

#include "platform/toolkit.h"

namespace stormcrest::practice::win32 {

class ProgramWindows {
 public:
  // Windows of `ownProcess` (the stand-in client's) are never taken for the program's.
  explicit ProgramWindows(DWORD ownProcess);

  // The process of the running program, known by its windows; 0 when none is found.
  DWORD FindProgramProcess() const;

  // Each gives false when the window to act on is not there (or hidden) now.
  // OK on the program's message box (posted space key press and release on its button).
  bool PressOk() const;
  // A click on a control (or, with control "", on the form's background).
  bool Click(std::string_view form, std::string_view control) const;
  // Replaces a text box's text, as typing over it would.
  bool Type(std::string_view form, std::string_view control, std::string_view text) const;
  // A press of the left button; Release lets it go again.
  bool Press(std::string_view form, std::string_view control) const;
  bool Release(std::string_view form, std::string_view control) const;
  // An item of the open pop-up menu by its caption; "" dismisses the menu.
  bool Choose(std::string_view item) const;

  // The window of a control (the form's own with control ""), visible or not; nullptr when the
  // form is not loaded or has no such control.
  HWND FindControl(std::string_view form, std::string_view control) const;
  HWND FindForm(std::string_view form) const;

 private:
  bool IsTheProgram(HWND window) const;
  HWND Usable(std::string_view form, std::string_view control) const;

  DWORD ownProcess_;
};

// The blueprint of one of the program's windows by name ("Form1" ... "Form4"); nullptr if none.
const FormDesign* ProgramFormDesign(std::string_view form);

}  // namespace stormcrest::practice::win32
