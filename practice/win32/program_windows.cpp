/*
 * Works the program's windows from outside, as a person would. A form is found among top-level
 * windows by its caption and confirmed against its design from the forms library. A control is
 * located by its position among its parent's children, counted in design order. Input goes as
 * posted mouse and key messages, or as a WM_SETTEXT with a time bound. Windows of the client's own
 * process are skipped throughout, and each operation returns false when its target cannot be found
 * or a message cannot be sent.
 */
#include "practice/win32/program_windows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "forms/designs.h"
#include "platform/bounds.h"
#include "platform/win32/ansi_text.h"

namespace stormcrest::practice::win32 {
namespace {

using stormcrest::win32::Utf8ToAnsi;
using stormcrest::win32::Utf8ToWide;

constexpr char kMessageBoxClass[] = "#32770";
constexpr char kPopupMenuClass[] = "#32768";
constexpr char kButtonClass[] = "Button";
// The program's greeting box, and the menu its Options label pops up.
constexpr std::string_view kGreetingCaption = "Stormcrest";
constexpr std::string_view kMenuForm = "Form4";
constexpr std::string_view kOptionsMenu = "file";

constexpr LPARAM kSpaceKeyDown = 0x00390001;  // repeat 1, scan code of the space bar
constexpr LPARAM kSpaceKeyUp = static_cast<LPARAM>(0xC0390001u);
constexpr LPARAM kKeyDown = 1;

std::string CaptionOf(HWND window) {
  // A caption longer than the buffer comes back cut short, and then it no longer matches its
  // design.
  std::array<char, 512> text{};
  const int length = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  // GetWindowTextA returns 0 on failure; the max keeps any other value from reaching the size.
  return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// The controls that are windows directly in `container` ("" for the form), in the order the
// toolkit makes them, which is their order among the window's children.
std::vector<const ControlDesign*> WindowsIn(const FormDesign& blueprint,
                                            std::string_view container) {
  std::vector<const ControlDesign*> controls;
  for (const ControlDesign& control : blueprint.controls) {
    // Timers have no window, so they are left out; positions then count only controls that are
    // windows.
    if (control.kind != ControlKind::kTimer && control.container == container)
      controls.push_back(&control);
  }
  return controls;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr); child != nullptr;
       child = FindWindowExA(parent, child, nullptr, nullptr)) {
    children.push_back(child);
  }
  return children;
}

// Whether the window's children are those of the blueprint: as many, with the same captions on the
// labels and buttons.
bool LooksLike(HWND window, const FormDesign& blueprint) {
  const std::vector<const ControlDesign*> designed = WindowsIn(blueprint, "");
  const std::vector<HWND> children = ChildrenOf(window);
  // A window with the same caption but a different number of children is taken for a different
  // window.
  if (children.size() != designed.size())
    return false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ControlDesign& control = *designed[i];
    // Only labels and buttons are compared by caption; other controls' text can change as the
    // program runs.
    const bool captioned =
        control.kind == ControlKind::kLabel || control.kind == ControlKind::kCommandButton;
    if (captioned && CaptionOf(children[i]) != Utf8ToAnsi(control.caption))
      return false;
  }
  return true;
}

LPARAM CentreOf(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  // These are client coordinates, as mouse messages take them. For example, a 200 by 100 area
  // gives (100, 50).
  return MAKELPARAM(area.right / 2, area.bottom / 2);
}

}  // namespace

const FormDesign* ProgramFormDesign(std::string_view form) {
  // The designs are built once, on the first call, so the returned pointers stay valid.
  static const std::array<FormDesign, 4> kSpecs = {app::Form1Design(), app::Form2Design(),
                                                   app::Form3Design(), app::Form4Design()};
  const auto found =
      std::find_if(kSpecs.begin(), kSpecs.end(),
                   [form](const FormDesign& blueprint) { return blueprint.name == form; });
  return found == kSpecs.end() ? nullptr : &*found;
}

ProgramWindows::ProgramWindows(DWORD ownProcess) : ownProcess_(ownProcess) {}

bool ProgramWindows::IsTheProgram(HWND window) const {
  DWORD process = 0;
  // GetWindowThreadProcessId returns 0 for a window that is gone, so a vanished window does not
  // count.
  return window != nullptr && GetWindowThreadProcessId(window, &process) != 0 &&
         process != ownProcess_;
}

DWORD ProgramWindows::FindProgramProcess() const {
  // The search is first for Form3's caption in any class, then for the greeting box. The first
  // window in a process other than the client's gives the answer, and 0 means that none was found.
  const std::string caption = Utf8ToAnsi(ProgramFormDesign("Form3")->caption);
  const std::string greeting(kGreetingCaption);
  for (const auto& [className, text] :
       {std::pair<const char*, const std::string*>{nullptr, &caption},
        std::pair<const char*, const std::string*>{kMessageBoxClass, &greeting}}) {
    for (HWND window = FindWindowExA(nullptr, nullptr, className, text->c_str()); window != nullptr;
         window = FindWindowExA(nullptr, window, className, text->c_str())) {
      DWORD process = 0;
      if (GetWindowThreadProcessId(window, &process) != 0 && process != ownProcess_)
        return process;
    }
  }
  return 0;
}

HWND ProgramWindows::FindForm(std::string_view form) const {
  const FormDesign* blueprint = ProgramFormDesign(form);
  if (blueprint == nullptr)
    return nullptr;
  const std::string caption = Utf8ToAnsi(blueprint->caption);
  for (HWND window = FindWindowExA(nullptr, nullptr, nullptr, caption.c_str()); window != nullptr;
       window = FindWindowExA(nullptr, window, nullptr, caption.c_str())) {
    if (IsTheProgram(window) && LooksLike(window, *blueprint))
      return window;
  }
  return nullptr;
}

// An empty control returns the form itself. For a control in a container, the container is found
// first, recursively; then, for example, the third windowed control in design order is the
// parent's third child.
HWND ProgramWindows::FindControl(std::string_view form, std::string_view control) const {
  const HWND window = FindForm(form);
  if (window == nullptr || control.empty())
    return window;
  const FormDesign& blueprint = *ProgramFormDesign(form);
  const auto design = std::find_if(blueprint.controls.begin(), blueprint.controls.end(),
                                   [control](const ControlDesign& c) { return c.name == control; });
  if (design == blueprint.controls.end() || design->kind == ControlKind::kTimer)
    return nullptr;
  const HWND parent = design->container.empty() ? window : FindControl(form, design->container);
  if (parent == nullptr)
    return nullptr;
  const std::vector<const ControlDesign*> siblings = WindowsIn(blueprint, design->container);
  const auto position = std::find(siblings.begin(), siblings.end(), &*design) - siblings.begin();
  const std::vector<HWND> children = ChildrenOf(parent);
  // Fewer children than designed, as while the form is still being built, gives null.
  if (static_cast<std::size_t>(position) >= children.size())
    return nullptr;
  return children[static_cast<std::size_t>(position)];
}

HWND ProgramWindows::Usable(std::string_view form, std::string_view control) const {
  const HWND window = FindControl(form, control);
  // A person reaches only what shows: the control and every window it sits in.
  return window != nullptr && IsWindowVisible(window) != 0 ? window : nullptr;
}

// Only the first greeting box of the program that has a button is tried. The space key goes down
// and up on that button, as a press of the space bar.
bool ProgramWindows::PressOk() const {
  const std::string caption(kGreetingCaption);
  for (HWND box = FindWindowExA(nullptr, nullptr, kMessageBoxClass, caption.c_str());
       box != nullptr; box = FindWindowExA(nullptr, box, kMessageBoxClass, caption.c_str())) {
    if (!IsTheProgram(box))
      continue;
    const HWND button = FindWindowExA(box, nullptr, kButtonClass, nullptr);
    if (button == nullptr)
      continue;
    return PostMessageA(button, WM_KEYDOWN, VK_SPACE, kSpaceKeyDown) != 0 &&
           PostMessageA(button, WM_KEYUP, VK_SPACE, kSpaceKeyUp) != 0;
  }
  return false;
}

bool ProgramWindows::Click(std::string_view form, std::string_view control) const {
  const HWND target = Usable(form, control);
  if (target == nullptr)
    return false;
  const FormDesign& blueprint = *ProgramFormDesign(form);
  const auto design = std::find_if(blueprint.controls.begin(), blueprint.controls.end(),
                                   [control](const ControlDesign& c) { return c.name == control; });
  // Command buttons get BM_CLICK. Any other control gets a left press and release at its centre.
  if (design != blueprint.controls.end() && design->kind == ControlKind::kCommandButton)
    return PostMessageA(target, BM_CLICK, 0, 0) != 0;
  const LPARAM centre = CentreOf(target);
  return PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, centre) != 0 &&
         PostMessageA(target, WM_LBUTTONUP, 0, centre) != 0;
}

bool ProgramWindows::Type(std::string_view form, std::string_view control,
                          std::string_view text) const {
  const FormDesign* blueprint = ProgramFormDesign(form);
  if (blueprint == nullptr)
    return false;
  const auto design = std::find_if(blueprint->controls.begin(), blueprint->controls.end(),
                                   [control](const ControlDesign& c) { return c.name == control; });
  // The design is checked before the window is searched, so a control that is not a text box fails
  // at once.
  if (design == blueprint->controls.end() || design->kind != ControlKind::kTextBox)
    return false;
  const HWND target = Usable(form, control);
  if (target == nullptr)
    return false;
  // The program's text boxes are Unicode: the words go over whole.
  const std::wstring wide = Utf8ToWide(text);
  DWORD_PTR result = 0;
  // SMTO_ABORTIFHUNG and the time bound keep a hung program from stalling the client's loop.
  return SendMessageTimeoutW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                             SMTO_ABORTIFHUNG, static_cast<UINT>(bounds::kSendMessage.count()),
                             &result) != 0;
}

bool ProgramWindows::Press(std::string_view form, std::string_view control) const {
  const HWND target = Usable(form, control);
  return target != nullptr &&
         PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(target)) != 0;
}

bool ProgramWindows::Release(std::string_view form, std::string_view control) const {
  // FindControl is used rather than Usable, so the button is still let go if the control was
  // hidden during the hold.
  const HWND target = FindControl(form, control);
  return target != nullptr && PostMessageA(target, WM_LBUTTONUP, 0, CentreOf(target)) != 0;
}

bool ProgramWindows::Choose(std::string_view item) const {
  HWND menu = nullptr;
  for (HWND candidate = FindWindowExA(nullptr, nullptr, kPopupMenuClass, nullptr);
       candidate != nullptr;
       candidate = FindWindowExA(nullptr, candidate, kPopupMenuClass, nullptr)) {
    // Only a visible popup menu of the program counts; the first one found is used.
    if (IsTheProgram(candidate) && IsWindowVisible(candidate) != 0) {
      menu = candidate;
      break;
    }
  }
  if (menu == nullptr)
    return false;
  // An empty item presses Escape, closing the menu without a choice.
  if (item.empty())
    return PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, kKeyDown) != 0;
  const FormDesign* blueprint = ProgramFormDesign(kMenuForm);
  const auto options = std::find_if(blueprint->menus.begin(), blueprint->menus.end(),
                                    [](const MenuDesign& m) { return m.name == kOptionsMenu; });
  if (options == blueprint->menus.end())
    return false;
  const auto chosen =
      std::find_if(options->items.begin(), options->items.end(),
                   [item](const MenuItemDesign& menuItem) { return menuItem.caption == item; });
  if (chosen == options->items.end())
    return false;
  // Nothing is highlighted when the menu opens: one step down per item reaches it.
  const auto steps = chosen - options->items.begin() + 1;
  for (std::ptrdiff_t i = 0; i < steps; ++i) {
    if (PostMessageA(menu, WM_KEYDOWN, VK_DOWN, kKeyDown) == 0)
      return false;
  }
  return PostMessageA(menu, WM_KEYDOWN, VK_RETURN, kKeyDown) != 0;
}

}  // namespace stormcrest::practice::win32
