#pragma once
// The seam to the windowing toolkit: the program's own small windows, described as data, with
// their events. Handlers run on the one user-interface thread; every wait inside a handler lets
// other events through, so handlers nest.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace stormcrest {

// The window class of the program's forms on either desktop. The class is ours: the program's
// windows must not pass for another program's.
inline constexpr std::string_view kFormWindowClass = "StormcrestForm";

enum class ControlKind { kLabel, kTextBox, kListBox, kCommandButton, kPictureBox, kTimer };
enum class CursorShape { kDefault, kMove, kUpArrow };  // kMove: the four-headed arrow
enum class TextAlignment { kLeft, kCenter, kRight };

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kDarkBlue{0, 0, 192};
inline constexpr Rgb kWhite{255, 255, 255};

struct Font {
  std::string face;
  double points = 0;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// Places and sizes are in twips (1/1440 inch; 15 twips a pixel at 96 DPI).
struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::kLabel;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption;           // a label's or button's caption, a text box's initial text
  std::optional<Font> font;      // nullopt: the form's font
  std::optional<Rgb> backColor;  // nullopt: the system's default for the kind
  std::optional<Rgb> foreColor;  // nullopt: the default text colour
  bool transparent = false;      // a label drawn without its own background
  TextAlignment alignment = TextAlignment::kLeft;
  CursorShape cursor = CursorShape::kDefault;
  bool visible = true;
  std::string container;      // "" for the form; else the name of the picture box it sits in
  int timerIntervalMs = 0;    // timers only
  bool timerEnabled = false;  // timers only
};

struct MenuItemDesign {
  std::string name;
  std::string caption;
};

struct MenuDesign {
  std::string name;
  std::string caption;
  std::vector<MenuItemDesign> items;
};

struct FormDesign {
  std::string name;
  std::string caption;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool borderless = true;
  Rgb backColor = kDarkBlue;
  std::optional<Font> font;
  CursorShape cursor = CursorShape::kDefault;
  bool backgroundPicture = false;  // the 250 x 250 picture drawn from the top-left
  bool icon = false;
  std::vector<ControlDesign> controls;
  std::vector<MenuDesign> menus;
};

// kSystemClose: the system asked the form to close (task list, Alt+F4), not the program. With no
// handler the form closes.
enum class FormEvent { kLoad, kClick, kMouseDown, kTimer, kSystemClose };

// Throws std::invalid_argument, naming the form and the name, unless `control` is "" (the form
// itself), one of the design's controls or one of its menu items. Every call that takes a control's
// name checks it first, in both toolkits: a misspelt name fails at once instead of leaving a dead
// button.
void RequireKnownControl(const FormDesign& design, std::string_view control);
// The same for the name of one of the design's menus.
void RequireKnownMenu(const FormDesign& design, std::string_view menu);

// A loaded window of the program. Control names are those of its FormDesign; "" names the form
// itself (its background, for kMouseDown). Menu items are controls too, for kClick. Any other name
// is refused (RequireKnownControl), also once the form has closed.
class Form {
 public:
  virtual ~Form() = default;

  virtual const FormDesign& Design() const = 0;
  virtual WindowHandle Handle() const = 0;

  // Show makes the window visible and leaves its minimized state alone, as ShowWindow(SW_SHOW)
  // does: a minimized window shows minimized, and only the user restores it.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Minimizing a hidden window keeps it hidden; it shows minimized.
  virtual void Minimize() = 0;
  // Unloads the window: it goes, and its controls' state is discarded. Handlers of it that are
  // still waiting find IsClosed() true when their wait returns.
  virtual void Close() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsClosed() const = 0;

  // A text box's text or a label's, button's or picture box's caption; "" names the form's own
  // caption. List boxes and timers have no text: "" and ignored.
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  // Timers have no visibility: false, and ignored.
  virtual bool ControlVisible(std::string_view control) const = 0;
  virtual void SetControlVisible(std::string_view control, bool visible) = 0;

  // List boxes used as ordered lists of strings; every other kind of control is left alone.
  virtual void ListClear(std::string_view control) = 0;
  virtual void ListAdd(std::string_view control, std::string_view item) = 0;
  virtual int ListCount(std::string_view control) const = 0;
  virtual std::string ListItem(std::string_view control, int index) const = 0;

  // Timers: while enabled, kTimer fires every interval; enabling, even an enabled timer,
  // restarts the interval.
  virtual void SetTimerEnabled(std::string_view control, bool enabled) = 0;
  virtual bool TimerEnabled(std::string_view control) const = 0;

  // One handler per control and event; setting it again replaces it.
  virtual void On(std::string_view control, FormEvent event, std::function<void()> handler) = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Creates the window hidden, with its controls at their design values. kLoad is the
  // caller's to run.
  virtual std::shared_ptr<Form> LoadForm(const FormDesign& design) = 0;
  // A modal message box with an OK button only and no icon; returns once dismissed. Events of
  // other windows are still handled meanwhile.
  virtual void MessageBox(std::string_view text, std::string_view caption) = 0;
  // Pops up `owner`'s menu `menuName` at the mouse pointer, left-aligned, chosen with the left
  // button; returns once it is dismissed, after the chosen item's kClick handler has run. A name
  // the owner's design lacks is refused (RequireKnownMenu).
  virtual void PopupMenu(Form& owner, std::string_view menuName) = 0;
  // Ends the program at once: every window goes and no handler runs again. Throws
  // ProgramEnded to unwind the handlers on the stack.
  [[noreturn]] virtual void EndProgram() = 0;
};

}  // namespace stormcrest
