#include "platform/win32/win32_toolkit.h"

#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/resource_ids.h"

namespace stormcrest::win32 {
namespace {

// Forms and their picture boxes share one class and one window procedure. (The name is a literal,
// so its characters end in a zero.)
constexpr const char* kFormClass = kFormWindowClass.data();
constexpr wchar_t kLabelClass[] = L"StormcrestLabel";
// The rich edit control of riched20.dll, which the toolkit loads.
constexpr wchar_t kTextBoxClass[] = L"RichEdit20W";
// What holds a hidden text box's text until the box is first shown.
constexpr wchar_t kHiddenTextBoxClass[] = L"STATIC";
// Timers of a form are window timers of its window, numbered from here.
constexpr UINT_PTR kFirstTimerId = 1000;
// A form's font when its design gives none.
const Font kDefaultFont{"MS Sans Serif", 8.25, false, false};

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

COLORREF ToColorRef(Rgb colour) {
  return RGB(colour.red, colour.green, colour.blue);
}

// Perceived lightness, 0 (black) to 255 (white).
int Lightness(COLORREF colour) {
  return (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
}

UniqueBrush SolidBrush(COLORREF colour) {
  return UniqueBrush(CreateSolidBrush(colour));
}

UniqueFont MakeFont(const Font& font, const Dpi& dpi) {
  LOGFONTW description{};
  description.lfHeight = -static_cast<LONG>(std::lround(font.points * dpi.y / 72.0));
  description.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  description.lfItalic = font.italic ? TRUE : FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Utf8ToWide(font.face);
  const std::size_t length = std::min(face.size(), std::size(description.lfFaceName) - 1);
  std::copy_n(face.begin(), length, description.lfFaceName);
  return UniqueFont(CreateFontIndirectW(&description));
}

HCURSOR CursorFor(CursorShape shape) {
  switch (shape) {
    case CursorShape::kMove:
      return LoadCursor(nullptr, IDC_SIZEALL);
    case CursorShape::kUpArrow:
      return LoadCursor(nullptr, IDC_UPARROW);
    case CursorShape::kDefault:
      break;
  }
  return nullptr;
}

std::string WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0)
    return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return WideToUtf8(text);
}

HINSTANCE ThisModule() {
  return GetModuleHandleW(nullptr);
}

// A bitmap resource drawn straight from the exe's image: a copy of it as a bitmap object would
// cost its size again in memory. The resource's memory is the module's: nothing to free.
struct ResourcePicture {
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
};

std::optional<ResourcePicture> LoadResourcePicture(int id) {
  const HRSRC found = FindResourceW(ThisModule(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
  if (found == nullptr)
    return std::nullopt;
  const HGLOBAL loaded = LoadResource(ThisModule(), found);
  const auto* info = static_cast<const BITMAPINFO*>(loaded ? LockResource(loaded) : nullptr);
  if (info == nullptr || SizeofResource(ThisModule(), found) < sizeof(BITMAPINFOHEADER))
    return std::nullopt;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Only what the artwork maker writes: uncompressed, 16 bits or more, so no colour table.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB ||
      header.biBitCount < 16 || header.biClrUsed != 0 || header.biWidth <= 0) {
    return std::nullopt;
  }
  const std::size_t stride =
      ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  const std::size_t needed =
      header.biSize + stride * static_cast<std::size_t>(std::abs(header.biHeight));
  if (SizeofResource(ThisModule(), found) < needed)
    return std::nullopt;
  return ResourcePicture{info, reinterpret_cast<const char*>(info) + header.biSize};
}

}  // namespace

Dpi ScreenDpi() {
  Dpi dpi;
  if (HDC screen = GetDC(nullptr)) {
    dpi.x = std::max(GetDeviceCaps(screen, LOGPIXELSX), 1);
    dpi.y = std::max(GetDeviceCaps(screen, LOGPIXELSY), 1);
    ReleaseDC(nullptr, screen);
  }
  return dpi;
}

// ---------------------------------------------------------------------------------------------
// The form

struct Win32Form::State {
  struct Control {
    ControlDesign blueprint;
    HWND window = nullptr;
    UniqueFont font;
    UniqueBrush backBrush;
    bool pressed = false;  // a left-button press on it, waiting for its release
    bool timerEnabled = false;
    bool textHeldHidden = false;  // a text box whose window is still the hidden holder
  };

  State(Win32EventLoop& loop, RichEditLibrary& library, const Dpi& screen, const FormDesign& design)
      : events(loop), richEdit(library), dpi(screen), blueprint(design) {}

  Win32EventLoop& events;
  RichEditLibrary& richEdit;
  Dpi dpi;
  FormDesign blueprint;
  HWND window = nullptr;
  bool closed = false;
  bool minimizeWhenShown = false;
  bool pressed = false;
  UniqueBrush backBrush;
  std::optional<ResourcePicture> picture;
  std::vector<Control> controls;
  std::map<std::pair<std::string, FormEvent>, std::shared_ptr<std::function<void()>>, std::less<>>
      handlers;
  std::weak_ptr<Win32Form> self;

  Control* Find(std::string_view name) {
    for (auto& control : controls) {
      if (control.blueprint.name == name)
        return &control;
    }
    return nullptr;
  }
  const Control* Find(std::string_view name) const { return const_cast<State*>(this)->Find(name); }
  Control* FindByWindow(HWND child) {
    if (child == nullptr)
      return nullptr;
    for (auto& control : controls) {
      if (control.window == child)
        return &control;
    }
    return nullptr;
  }
  Control* FindByTimer(UINT_PTR id) {
    if (id < kFirstTimerId || id - kFirstTimerId >= controls.size())
      return nullptr;
    Control& control = controls[id - kFirstTimerId];
    return control.blueprint.kind == ControlKind::kTimer ? &control : nullptr;
  }
  UINT_PTR TimerId(const Control& control) const {
    return kFirstTimerId + static_cast<UINT_PTR>(&control - controls.data());
  }
  // The name events of this window go by: "" for the form, else the control's.
  std::optional<std::string> NameOf(HWND target) {
    if (target == window)
      return std::string();
    if (const Control* control = FindByWindow(target))
      return control->blueprint.name;
    return std::nullopt;
  }

  // Queues the handler of a control's event; it runs at the loop's next pass, if the form is
  // still open then. The handler is looked up when it runs, so a replaced one is not called.
  void Raise(std::string name, FormEvent event) {
    if (closed || !handlers.contains(std::pair{name, event}))
      return;
    events.PostTask([weak = self, name = std::move(name), event] {
      if (const auto form = weak.lock(); form && !form->IsClosed()) {
        form->RunHandlerNow(name, event);
      }
    });
  }

  // What lies under a transparent label: the window's back colour and picture, or a picture
  // box's colour. `dc` has its origin at `surface`'s top-left corner.
  void PaintSurface(HWND surface, HDC dc) {
    RECT area{};
    GetClientRect(surface, &area);
    if (surface == window) {
      FillRect(dc, &area, backBrush.get());
      if (picture) {
        // Stretched over the whole window, which grows with the display's scaling: drawn at its
        // own size it would leave a band of back colour right and below at 125 % and more.
        const LONG width = picture->info->bmiHeader.biWidth;
        const LONG height = std::abs(picture->info->bmiHeader.biHeight);
        const int oldMode = SetStretchBltMode(dc, HALFTONE);
        POINT oldOrigin{};
        SetBrushOrgEx(dc, 0, 0, &oldOrigin);  // HALFTONE asks for it
        StretchDIBits(dc, 0, 0, area.right, area.bottom, 0, 0, width, height, picture->bits,
                      picture->info, DIB_RGB_COLORS, SRCCOPY);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        SetStretchBltMode(dc, oldMode);
      }
      return;
    }
    if (Control* box = FindByWindow(surface)) {
      FillRect(dc, &area, box->backBrush ? box->backBrush.get() : backBrush.get());
    }
  }

  // Labels lie under every control that is a window of its own, as if drawn on the form: where
  // a text box or a button overlaps a label, the label leaves that part to it.
  void ExcludeWindowedSiblings(HWND label, HDC dc) {
    RECT own{};
    GetWindowRect(label, &own);
    for (HWND sibling = GetWindow(GetParent(label), GW_CHILD); sibling != nullptr;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
      const Control* control = FindByWindow(sibling);
      if (sibling == label || IsWindowVisible(sibling) == 0 ||
          (control != nullptr && control->blueprint.kind == ControlKind::kLabel)) {
        continue;
      }
      RECT other{};
      RECT overlap{};
      GetWindowRect(sibling, &other);
      if (IntersectRect(&overlap, &own, &other) == 0)
        continue;
      MapWindowPoints(nullptr, label, reinterpret_cast<POINT*>(&overlap), 2);
      ExcludeClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
    }
  }

  void PaintLabel(Control& label, HDC dc) {
    RECT area{};
    GetClientRect(label.window, &area);
    ExcludeWindowedSiblings(label.window, dc);
    if (label.blueprint.transparent) {
      const HWND parent = GetParent(label.window);
      POINT origin{0, 0};
      MapWindowPoints(label.window, parent, &origin, 1);
      POINT previous{};
      SetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
      PaintSurface(parent, dc);
      SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    } else if (label.backBrush) {
      FillRect(dc, &area, label.backBrush.get());
    } else {
      FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
    SetBkMode(dc, TRANSPARENT);
    const COLORREF ink = label.blueprint.foreColor ? ToColorRef(*label.blueprint.foreColor)
                                                   : GetSysColor(COLOR_BTNTEXT);
    const HGDIOBJ oldFont = SelectObject(dc, label.font.get());
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (label.blueprint.alignment == TextAlignment::kCenter)
      format |= DT_CENTER;
    if (label.blueprint.alignment == TextAlignment::kRight)
      format |= DT_RIGHT;
    const std::wstring text = Utf8ToWide(WindowTextOf(label.window));
    const auto draw = [&](int dx, int dy) {
      RECT place = area;
      OffsetRect(&place, dx, dy);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
    };
    // Text over a picture meets light and dark alike: a halo in the opposite lightness keeps it
    // readable wherever it lies (the main window's black "-" and "X" over a night sky).
    if (label.blueprint.transparent && picture && GetParent(label.window) == window) {
      const int reach = std::max(1, dpi.y / 72);
      SetTextColor(dc, Lightness(ink) < 128 ? RGB(235, 240, 255) : RGB(0, 0, 0));
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          if (dx != 0 || dy != 0)
            draw(dx, dy);
        }
      }
    }
    SetTextColor(dc, ink);
    draw(0, 0);
    SelectObject(dc, oldFont);
  }

  // Colours of the system's controls, asked of their parent before they paint.
  std::optional<LRESULT> ControlColours(HWND child, HDC dc) {
    Control* control = FindByWindow(child);
    if (control == nullptr || (!control->blueprint.foreColor && !control->backBrush)) {
      return std::nullopt;
    }
    if (control->blueprint.foreColor)
      SetTextColor(dc, ToColorRef(*control->blueprint.foreColor));
    if (!control->backBrush)
      return std::nullopt;
    SetBkColor(dc, ToColorRef(*control->blueprint.backColor));
    return reinterpret_cast<LRESULT>(control->backBrush.get());
  }

  // The cursor over `target` (this form, a picture box or a control). False leaves the choice to
  // the system (the class's arrow, an edit box's I-beam).
  bool SetCursorOver(HWND target) {
    CursorShape shape = CursorShape::kDefault;
    if (target == window) {
      shape = blueprint.cursor;
    } else if (const Control* control = FindByWindow(target)) {
      shape = control->blueprint.cursor;
    }
    const HCURSOR cursor = CursorFor(shape);
    if (cursor == nullptr)
      return false;
    SetCursor(cursor);
    return true;
  }

  void MouseDown(HWND target, bool leftButton) {
    const std::optional<std::string> name = NameOf(target);
    if (!name)
      return;
    if (leftButton) {
      if (target == window) {
        pressed = true;
      } else if (Control* control = FindByWindow(target)) {
        control->pressed = true;
      }
    }
    Raise(*name, FormEvent::kMouseDown);
  }

  // The left button released: a click when it was pressed on the same window and is released
  // over it.
  void MouseUp(HWND target, LPARAM position) {
    const std::optional<std::string> name = NameOf(target);
    if (!name)
      return;
    bool* wasPressed = target == window ? &pressed : &FindByWindow(target)->pressed;
    if (!std::exchange(*wasPressed, false))
      return;
    RECT area{};
    GetClientRect(target, &area);
    const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (PtInRect(&area, point))
      Raise(*name, FormEvent::kClick);
  }

  void CreateWindows();
  // Where a control's window goes, in pixels, and its child id.
  struct Placement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    HMENU id = nullptr;
  };
  Placement PlaceOf(const Control& control) const;
  HWND CreateControlWindow(Control& control, HWND parent);
  HWND CreateTextBox(Control& control, HWND parent, const std::wstring& caption, bool shown);
  void ShowHeldTextBox(Control& control);
};

namespace {

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterClasses() {
  WNDCLASSEXA form{};
  form.cbSize = sizeof(form);
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = &FormProc;
  form.hInstance = ThisModule();
  form.hCursor = LoadCursor(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  RegisterClassExA(&form);  // a second toolkit finds the classes there already

  WNDCLASSEXW label{};
  label.cbSize = sizeof(label);
  label.lpfnWndProc = &LabelProc;
  label.hInstance = ThisModule();
  label.hCursor = LoadCursor(nullptr, IDC_ARROW);
  label.lpszClassName = kLabelClass;
  RegisterClassExW(&label);
}

Win32Form::State* StateOf(HWND window) {
  return reinterpret_cast<Win32Form::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void AttachState(HWND window, UINT message, LPARAM lParam) {
  if (message != WM_NCCREATE)
    return;
  const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AttachState(window, message, lParam);
  Win32Form::State* state = StateOf(window);
  if (state == nullptr || state->closed)
    return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      state->PaintSurface(window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (auto brush = state->ControlColours(reinterpret_cast<HWND>(lParam),
                                             reinterpret_cast<HDC>(wParam))) {
        return *brush;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (const auto name = state->NameOf(reinterpret_cast<HWND>(lParam))) {
          state->Raise(*name, FormEvent::kClick);
        }
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && state->SetCursorOver(reinterpret_cast<HWND>(wParam))) {
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      state->MouseDown(window, true);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      state->MouseDown(window, false);
      return 0;
    case WM_LBUTTONUP:
      state->MouseUp(window, lParam);
      return 0;
    case WM_TIMER:
      if (auto* timer = state->FindByTimer(wParam)) {
        if (timer->timerEnabled)
          state->Raise(timer->blueprint.name, FormEvent::kTimer);
        return 0;
      }
      break;
    case WM_EXITSIZEMOVE:
      // A press that started a drag ends with the drag, not with a click.
      state->pressed = false;
      break;
    case WM_CLOSE:
      // The program closes its windows itself, without this message: this one comes from the
      // system (task list, Alt+F4) or another program.
      if (window == state->window) {
        if (state->handlers.contains(std::pair{std::string(), FormEvent::kSystemClose})) {
          state->Raise("", FormEvent::kSystemClose);
        } else if (const auto form = state->self.lock()) {
          form->Close();
        }
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AttachState(window, message, lParam);
  Win32Form::State* state = StateOf(window);
  if (state == nullptr || state->closed)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      if (HDC dc = BeginPaint(window, &paint)) {
        if (auto* label = state->FindByWindow(window))
          state->PaintLabel(*label, dc);
        EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(window);
      state->MouseDown(window, true);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      state->MouseDown(window, false);
      return 0;
    case WM_LBUTTONUP:
      state->MouseUp(window, lParam);
      if (GetCapture() == window)
        ReleaseCapture();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A shown text box is a rich edit box; a hidden one a hidden holder of its text, until shown.
Win32Form::State::Placement Win32Form::State::PlaceOf(const Control& control) const {
  const ControlDesign& design = control.blueprint;
  return {dpi.TwipsToPixelsX(design.left), dpi.TwipsToPixelsY(design.top),
          dpi.TwipsToPixelsX(design.width), dpi.TwipsToPixelsY(design.height),
          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(&control - controls.data() + 1))};
}

HWND Win32Form::State::CreateTextBox(Control& control, HWND parent, const std::wstring& caption,
                                     bool shown) {
  const ControlDesign& design = control.blueprint;
  const auto [left, top, width, height, id] = PlaceOf(control);
  if (!shown) {
    return CreateWindowExW(0, kHiddenTextBoxClass, caption.c_str(), WS_CHILD | SS_NOPREFIX, left,
                           top, width, height, parent, id, ThisModule(), nullptr);
  }
  if (!richEdit.Load())
    return nullptr;
  // A rich edit box, not the system's plain edit control: Wine's plain edit control crashes
  // shaping a text that begins with the decoration characters, and users type them.
  const HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, kTextBoxClass, caption.c_str(),
                                   WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT | WS_VISIBLE,
                                   left, top, width, height, parent, id, ThisModule(), nullptr);
  if (box != nullptr) {
    // It asks its parent for no colours: it is told them.
    if (design.backColor) {
      SendMessageW(box, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ToColorRef(*design.backColor)));
    }
    if (design.foreColor) {
      CHARFORMAT2W format{};
      format.cbSize = sizeof(format);
      format.dwMask = CFM_COLOR;
      format.crTextColor = ToColorRef(*design.foreColor);
      SendMessageW(box, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    }
  }
  return box;
}

// A hidden text box shown for the first time: its holder gives way to a rich edit box with the
// same text, place, font and stacking.
void Win32Form::State::ShowHeldTextBox(Control& control) {
  const HWND holder = control.window;
  const std::wstring text = Utf8ToWide(WindowTextOf(holder));
  const HWND box = CreateTextBox(control, GetParent(holder), text, true);
  if (box == nullptr)
    return;
  control.textHeldHidden = false;
  SetWindowPos(box, holder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(control.font.get()), FALSE);
  control.window = box;
  DestroyWindow(holder);
}

HWND Win32Form::State::CreateControlWindow(Control& control, HWND parent) {
  const ControlDesign& design = control.blueprint;
  const auto [left, top, width, height, id] = PlaceOf(control);
  const DWORD visible = design.visible ? WS_VISIBLE : 0;
  const std::wstring caption = Utf8ToWide(design.caption);
  switch (design.kind) {
    case ControlKind::kLabel:
      return CreateWindowExW(0, kLabelClass, caption.c_str(), WS_CHILD | visible, left, top, width,
                             height, parent, id, ThisModule(), this);
    case ControlKind::kTextBox:
      control.textHeldHidden = !design.visible;
      return CreateTextBox(control, parent, caption, design.visible);
    case ControlKind::kListBox:
      return CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                             WS_CHILD | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | visible,
                             left, top, width, height, parent, id, ThisModule(), nullptr);
    case ControlKind::kCommandButton:
      return CreateWindowExW(0, L"BUTTON", caption.c_str(),
                             WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | visible, left, top, width,
                             height, parent, id, ThisModule(), nullptr);
    case ControlKind::kPictureBox: {
      const std::string ansiCaption = Utf8ToAnsi(design.caption);
      return CreateWindowExA(0, kFormClass, ansiCaption.c_str(),
                             WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | visible, left, top,
                             width, height, parent, id, ThisModule(), this);
    }
    case ControlKind::kTimer:
      break;
  }
  return nullptr;
}

void Win32Form::State::CreateWindows() {
  const bool borderless = blueprint.borderless;
  const DWORD style = borderless ? WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX
                                 : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const std::string caption = Utf8ToAnsi(blueprint.caption);
  window = CreateWindowExA(
      WS_EX_APPWINDOW, kFormClass, caption.c_str(), style, dpi.TwipsToPixelsX(blueprint.left),
      dpi.TwipsToPixelsY(blueprint.top), dpi.TwipsToPixelsX(blueprint.width),
      dpi.TwipsToPixelsY(blueprint.height), nullptr, nullptr, ThisModule(), this);
  if (window == nullptr)
    return;

  backBrush = SolidBrush(ToColorRef(blueprint.backColor));
  if (blueprint.backgroundPicture) {
    picture = LoadResourcePicture(STORMCREST_BACKGROUND);
  }
  if (blueprint.icon) {
    // Shared icons belong to the module: nothing to free.
    const auto icon = [](int size) {
      return reinterpret_cast<LPARAM>(LoadImageA(ThisModule(), MAKEINTRESOURCEA(STORMCREST_ICON),
                                                 IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageW(window, WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
    SendMessageW(window, WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
  }

  controls.reserve(blueprint.controls.size());
  for (const ControlDesign& design : blueprint.controls) {
    Control control;
    control.blueprint = design;
    controls.push_back(std::move(control));
  }
  const Font& formFont = blueprint.font ? *blueprint.font : kDefaultFont;
  // Containers first, so that what sits in them has its parent.
  for (const bool inContainer : {false, true}) {
    for (Control& control : controls) {
      const Control* container =
          control.blueprint.container.empty() ? nullptr : Find(control.blueprint.container);
      if ((container != nullptr) != inContainer)
        continue;
      if (control.blueprint.kind == ControlKind::kTimer)
        continue;
      control.font = MakeFont(control.blueprint.font ? *control.blueprint.font : formFont, dpi);
      if (control.blueprint.backColor)
        control.backBrush = SolidBrush(ToColorRef(*control.blueprint.backColor));
      const HWND parent =
          container != nullptr && container->window != nullptr ? container->window : window;
      control.window = CreateControlWindow(control, parent);
      if (control.window != nullptr) {
        SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(control.font.get()),
                     FALSE);
      }
    }
  }
  for (Control& control : controls) {
    if (control.blueprint.kind != ControlKind::kTimer)
      continue;
    control.timerEnabled = control.blueprint.timerEnabled;
    if (control.timerEnabled && control.blueprint.timerIntervalMs > 0) {
      SetTimer(window, TimerId(control), static_cast<UINT>(control.blueprint.timerIntervalMs),
               nullptr);
    }
  }
}

Win32Form::Win32Form(Win32EventLoop& events, RichEditLibrary& richEdit, const Dpi& dpi,
                     const FormDesign& blueprint)
    : state_(std::make_unique<State>(events, richEdit, dpi, blueprint)) {
  state_->CreateWindows();
}

Win32Form::~Win32Form() {
  Close();
}

const FormDesign& Win32Form::Design() const {
  return state_->blueprint;
}

WindowHandle Win32Form::Handle() const {
  return state_->closed ? 0 : FromHwnd(state_->window);
}

void Win32Form::Show() {
  if (state_->closed)
    return;
  ShowWindow(state_->window,
             std::exchange(state_->minimizeWhenShown, false) ? SW_SHOWMINNOACTIVE : SW_SHOW);
}

void Win32Form::Hide() {
  if (!state_->closed)
    ShowWindow(state_->window, SW_HIDE);
}

void Win32Form::Minimize() {
  if (state_->closed)
    return;
  // A hidden window stays hidden; it shows minimized when shown.
  if (IsWindowVisible(state_->window)) {
    ShowWindow(state_->window, SW_MINIMIZE);
  } else {
    state_->minimizeWhenShown = true;
  }
}

void Win32Form::Close() {
  if (state_->closed)
    return;
  state_->closed = true;
  state_->handlers.clear();
  if (state_->window != nullptr) {
    for (auto& control : state_->controls) {
      if (control.blueprint.kind == ControlKind::kTimer)
        KillTimer(state_->window, state_->TimerId(control));
    }
    DestroyWindow(state_->window);  // its controls go with it
  }
  state_->window = nullptr;
  for (auto& control : state_->controls)
    control.window = nullptr;
}

bool Win32Form::IsVisible() const {
  return !state_->closed && IsWindowVisible(state_->window) != 0;
}

bool Win32Form::IsMinimized() const {
  return !state_->closed && (IsIconic(state_->window) != 0 || state_->minimizeWhenShown);
}

bool Win32Form::IsClosed() const {
  return state_->closed;
}

std::string Win32Form::Text(std::string_view control) const {
  RequireKnownControl(state_->blueprint, control);
  if (state_->closed)
    return {};
  if (control.empty())
    return WindowTextOf(state_->window);
  const auto* found = state_->Find(control);
  if (found == nullptr || found->window == nullptr ||
      found->blueprint.kind == ControlKind::kListBox) {
    return {};
  }
  return WindowTextOf(found->window);
}

void Win32Form::SetText(std::string_view control, std::string_view text) {
  RequireKnownControl(state_->blueprint, control);
  if (state_->closed)
    return;
  if (control.empty()) {
    SetWindowTextA(state_->window, Utf8ToAnsi(text).c_str());
    return;
  }
  const auto* found = state_->Find(control);
  if (found == nullptr || found->window == nullptr ||
      found->blueprint.kind == ControlKind::kListBox) {
    return;
  }
  // A picture box is a window of the forms' ANSI class: its caption takes the code page's
  // characters, and one it lacks becomes '?' (the system's own conversion would put a look-alike
  // there), as the form's caption does.
  if (found->blueprint.kind == ControlKind::kPictureBox) {
    SetWindowTextA(found->window, Utf8ToAnsi(text).c_str());
    return;
  }
  SetWindowTextW(found->window, Utf8ToWide(text).c_str());
}

bool Win32Form::ControlVisible(std::string_view control) const {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->window == nullptr)
    return false;
  // The control's own flag: a control of a hidden form is still "visible" in its design sense.
  return (GetWindowLongPtrW(found->window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Form::SetControlVisible(std::string_view control, bool visible) {
  RequireKnownControl(state_->blueprint, control);
  auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->window == nullptr)
    return;
  if (visible && found->textHeldHidden)
    state_->ShowHeldTextBox(*found);
  ShowWindow(found->window, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Form::ListClear(std::string_view control) {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->blueprint.kind != ControlKind::kListBox)
    return;
  SendMessageW(found->window, LB_RESETCONTENT, 0, 0);
}

void Win32Form::ListAdd(std::string_view control, std::string_view item) {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->blueprint.kind != ControlKind::kListBox)
    return;
  const std::wstring text = Utf8ToWide(item);
  SendMessageW(found->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int Win32Form::ListCount(std::string_view control) const {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->blueprint.kind != ControlKind::kListBox)
    return 0;
  return std::max<int>(0, static_cast<int>(SendMessageW(found->window, LB_GETCOUNT, 0, 0)));
}

std::string Win32Form::ListItem(std::string_view control, int index) const {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->blueprint.kind != ControlKind::kListBox ||
      index < 0) {
    return {};
  }
  const auto position = static_cast<WPARAM>(index);
  const LRESULT length = SendMessageW(found->window, LB_GETTEXTLEN, position, 0);
  if (length == LB_ERR || length <= 0)
    return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendMessageW(found->window, LB_GETTEXT, position, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return WideToUtf8(text);
}

void Win32Form::SetTimerEnabled(std::string_view control, bool enabled) {
  RequireKnownControl(state_->blueprint, control);
  auto* found = state_->Find(control);
  if (state_->closed || found == nullptr || found->blueprint.kind != ControlKind::kTimer)
    return;
  found->timerEnabled = enabled;
  const UINT_PTR id = state_->TimerId(*found);
  if (enabled && found->blueprint.timerIntervalMs > 0) {
    // Setting an existing timer again starts its interval afresh.
    SetTimer(state_->window, id, static_cast<UINT>(found->blueprint.timerIntervalMs), nullptr);
  } else {
    KillTimer(state_->window, id);
  }
}

bool Win32Form::TimerEnabled(std::string_view control) const {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  return !state_->closed && found != nullptr && found->blueprint.kind == ControlKind::kTimer &&
         found->timerEnabled;
}

void Win32Form::On(std::string_view control, FormEvent event, std::function<void()> handler) {
  RequireKnownControl(state_->blueprint, control);
  if (state_->closed)
    return;
  state_->handlers[{std::string(control), event}] =
      std::make_shared<std::function<void()>>(std::move(handler));
}

WindowHandle Win32Form::ControlHandle(std::string_view control) const {
  RequireKnownControl(state_->blueprint, control);
  const auto* found = state_->Find(control);
  return state_->closed || found == nullptr ? 0 : FromHwnd(found->window);
}

void Win32Form::RunHandlerNow(std::string_view control, FormEvent event) {
  if (state_->closed)
    return;
  const auto found = state_->handlers.find(std::pair{std::string(control), event});
  if (found == state_->handlers.end())
    return;
  // The handler may replace itself or close the form: keep it alive until it returns.
  const std::shared_ptr<std::function<void()>> handler = found->second;
  (*handler)();
}

// ---------------------------------------------------------------------------------------------
// The toolkit

Win32Toolkit::Win32Toolkit(Win32EventLoop& events) : events_(events), dpi_(ScreenDpi()) {
  RegisterClasses();
}

Win32Toolkit::~Win32Toolkit() {
  // The windows go before the library that draws their text boxes.
  for (const auto& weak : forms_) {
    if (const auto form = weak.lock())
      form->Close();
  }
}

RichEditLibrary::~RichEditLibrary() {
  if (module_ != nullptr)
    FreeLibrary(module_);
}

bool RichEditLibrary::Load() {
  if (module_ == nullptr)
    module_ = LoadLibraryW(L"riched20.dll");
  return module_ != nullptr;
}

std::shared_ptr<Form> Win32Toolkit::LoadForm(const FormDesign& blueprint) {
  auto form = std::make_shared<Win32Form>(events_, richEdit_, dpi_, blueprint);
  form->state_->self = form;
  std::erase_if(forms_, [](const std::weak_ptr<Win32Form>& f) { return f.expired(); });
  forms_.push_back(form);
  return form;
}

void Win32Toolkit::MessageBox(std::string_view text, std::string_view caption) {
  events_.ThrowIfInterrupted();
  const std::string ansiText = Utf8ToAnsi(text);
  const std::string ansiCaption = Utf8ToAnsi(caption);
  // No owner: the box is modal in its own loop, which keeps dispatching the program's other
  // events (timers, tasks, chat lines) while it is open.
  MessageBoxA(nullptr, ansiText.c_str(), ansiCaption.c_str(), MB_OK);
  events_.ThrowIfInterrupted();
}

void Win32Toolkit::PopupMenu(Form& owner, std::string_view menuName) {
  events_.ThrowIfInterrupted();
  RequireKnownMenu(owner.Design(), menuName);
  auto* form = dynamic_cast<Win32Form*>(&owner);
  if (form == nullptr || form->IsClosed())
    return;
  const auto& menus = form->Design().menus;
  const auto menu = std::find_if(menus.begin(), menus.end(),
                                 [menuName](const MenuDesign& m) { return m.name == menuName; });
  if (menu == menus.end() || menu->items.empty())
    return;

  UniqueMenu popup(CreatePopupMenu());
  if (!popup)
    return;
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const std::wstring caption = Utf8ToWide(menu->items[i].caption);
    AppendMenuW(popup.get(), MF_STRING, i + 1, caption.c_str());
  }
  // The menu belongs to a window that may never be shown: it is tracked by the window the user
  // is working in when that is ours, so that a click elsewhere dismisses it.
  HWND tracker = GetForegroundWindow();
  if (tracker == nullptr || GetWindowThreadProcessId(tracker, nullptr) != GetCurrentThreadId()) {
    tracker = ToHwnd(form->Handle());
    SetForegroundWindow(tracker);
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  const BOOL chosen =
      TrackPopupMenu(popup.get(), TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     pointer.x, pointer.y, 0, tracker, nullptr);
  PostMessageW(tracker, WM_NULL, 0, 0);  // lets the menu go when focus moves on
  events_.ThrowIfInterrupted();
  if (chosen <= 0 || static_cast<std::size_t>(chosen) > menu->items.size())
    return;
  const std::string item = menu->items[static_cast<std::size_t>(chosen) - 1].name;
  form->RunHandlerNow(item, FormEvent::kClick);
}

namespace {

BOOL CALLBACK EndDialogBox(HWND window, LPARAM) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof(className));
  if (std::string_view(className) == "#32770")
    EndDialog(window, IDOK);
  return TRUE;
}

}  // namespace

void Win32Toolkit::EndProgram() {
  events_.RequestEnd();
  EndMenu();
  // Modal boxes of ours end too, so that their loops return and the stack unwinds.
  EnumThreadWindows(GetCurrentThreadId(), &EndDialogBox, 0);
  for (const auto& weak : forms_) {
    if (const auto form = weak.lock())
      form->Close();
  }
  forms_.clear();
  throw ProgramEnded{};
}

}  // namespace stormcrest::win32
