#pragma once
// The Toolkit over real windows: borderless pop-ups of our own classes, labels we paint
// ourselves (so that a transparent one shows exactly what lies under it), and the system's rich
// edit, list box and button controls. Events of the windows are handed to the event loop as tasks,
// so that handlers never run inside the system's frames or inside a message another program sent.
#include "platform/win32/windows_api.h"

#include <memory>
#include <string_view>
#include <vector>

#include "platform/toolkit.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::win32 {

class Win32Form;

// Screen resolution, for converting twips (1/1440 inch) to pixels.
struct Dpi {
  int x = 96;
  int y = 96;
  int TwipsToPixelsX(int twips) const { return MulDiv(twips, x, 1440); }
  int TwipsToPixelsY(int twips) const { return MulDiv(twips, y, 1440); }
};
Dpi ScreenDpi();

// riched20.dll, which draws the text boxes. Loaded with the first text box that is shown: a hidden
// one keeps its text in a plain window, and the library (with the OLE libraries it pulls in)
// would be most of what the program's first window costs in memory.
class RichEditLibrary {
 public:
  RichEditLibrary() = default;
  ~RichEditLibrary();
  RichEditLibrary(const RichEditLibrary&) = delete;
  RichEditLibrary& operator=(const RichEditLibrary&) = delete;

  // Loads it if it is not yet; false when it cannot be.
  bool Load();

 private:
  HMODULE module_ = nullptr;
};

class Win32Toolkit : public Toolkit {
 public:
  explicit Win32Toolkit(Win32EventLoop& events);
  // Closes the forms it loaded that are still open.
  ~Win32Toolkit() override;
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;

  std::shared_ptr<Form> LoadForm(const FormDesign& design) override;
  void MessageBox(std::string_view text, std::string_view caption) override;
  void PopupMenu(Form& owner, std::string_view menuName) override;
  [[noreturn]] void EndProgram() override;

  const Dpi& dpi() const { return dpi_; }

 private:
  Win32EventLoop& events_;
  Dpi dpi_;
  RichEditLibrary richEdit_;  // freed after the forms are closed
  std::vector<std::weak_ptr<Win32Form>> forms_;
};

// A loaded window. Beyond the Form interface it gives the window handles of its controls.
class Win32Form : public Form, public std::enable_shared_from_this<Win32Form> {
 public:
  Win32Form(Win32EventLoop& events, RichEditLibrary& richEdit, const Dpi& dpi,
            const FormDesign& design);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  const FormDesign& Design() const override;
  WindowHandle Handle() const override;
  void Show() override;
  void Hide() override;
  void Minimize() override;
  void Close() override;
  bool IsVisible() const override;
  bool IsMinimized() const override;
  bool IsClosed() const override;
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  bool ControlVisible(std::string_view control) const override;
  void SetControlVisible(std::string_view control, bool visible) override;
  void ListClear(std::string_view control) override;
  void ListAdd(std::string_view control, std::string_view item) override;
  int ListCount(std::string_view control) const override;
  std::string ListItem(std::string_view control, int index) const override;
  void SetTimerEnabled(std::string_view control, bool enabled) override;
  bool TimerEnabled(std::string_view control) const override;
  void On(std::string_view control, FormEvent event, std::function<void()> handler) override;

  // The control's window (0 for a timer, an unknown name or a closed form).
  WindowHandle ControlHandle(std::string_view control) const;
  // Runs the control's handler now, on the caller's stack (the chosen item of a pop-up menu).
  void RunHandlerNow(std::string_view control, FormEvent event);

  // The window and its controls; reached by the window procedures.
  struct State;

 private:
  friend class Win32Toolkit;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::win32
