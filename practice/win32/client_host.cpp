/*
 * Hosts the client's windows as real Win32 windows of this thread and hands each of their messages
 * to an attached model before any default handling. A window is made under the client's class name
 * in one of three ways: from a class registered on demand, from a list-box superclass, or from a
 * system class that is then subclassed. Each window gets a WindowRecord, kept in records_ and
 * reached through GWLP_USERDATA, that names the host and the base procedure. The first top-level
 * window is the frame, and its timers carry PostToSelf work. PostToSelf therefore does nothing
 * until CreateOwnedWindow has made a frame, and memory requests go to a LowMemory region.
 */
#include "practice/win32/client_host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"
#include "practice/client_windows.h"

namespace stormcrest::practice::win32 {
namespace {

using stormcrest::win32::AnsiToUtf8;
using stormcrest::win32::FromHwnd;
using stormcrest::win32::ToHwnd;
using stormcrest::win32::Utf8ToAnsi;
using stormcrest::win32::Utf8ToWide;

// Classes are registered and windows created with this executable's handle, so every
// CreateWindowExA finds the classes that RegisterClassExA registered.
HINSTANCE ThisModule() {
  return GetModuleHandleA(nullptr);
}

bool SameClass(std::string_view a, std::string_view b) {
  // Class names are ASCII; the system compares them without regard to case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps tolower defined for bytes above 127, so "ListBox" and
           // "LISTBOX" compare equal.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Classes the client borrows from the system as they are (its error box's text and button):
// made as themselves, then subclassed.
bool IsSystemClass(std::string_view className) {
  // Only these two names are created under their own names and subclassed afterwards. Every other
  // name goes through kSuperclasses or a class registered by EnsureOwnClass.
  return SameClass(className, client_class::kButton) ||
         SameClass(className, client_class::kDialogText);
}

// The member list is the system's list box under the client's class name, so that a person sees
// the members. The text boxes are classes of our own, not the system's edit control: the client
// does its own typing (the model handles WM_CHAR), and Wine's edit control crashes in its text
// shaping on some of the decoration characters.
struct Superclass {
  std::string_view name;
  const char* systemClass;
};
// RegisterClasses registers each entry as a copy of the system class that runs WindowProc. It
// keeps the system procedure in superclassBase_ for whatever the model leaves unanswered.
constexpr Superclass kSuperclasses[] = {
    {client_class::kListbox, "LISTBOX"},
};

// Windows of these classes get a COLOR_WINDOW background, are drawn by PaintText, and take focus
// and a caret when clicked.
bool HoldsText(std::string_view className) {
  return SameClass(className, client_class::kRichText) ||
         SameClass(className, client_class::kEditField) ||
         SameClass(className, client_class::kEdit);
}

std::string ClassOf(HWND window) {
  std::array<char, 256> name{};
  const int length = GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  // GetClassNameA returns 0 on failure, which gives an empty name; the max guards the size against
  // a negative count, and names longer than 255 characters are cut.
  return std::string(name.data(), static_cast<std::size_t>(std::max(length, 0)));
}

int CountChildren(HWND parent, const std::string& className) {
  int count = 0;
  // Passing the previous child as the start walks only the direct children of that class, one
  // after another, and skips grandchildren.
  for (HWND child = FindWindowExA(parent, nullptr, className.c_str(), nullptr); child != nullptr;
       child = FindWindowExA(parent, child, className.c_str(), nullptr)) {
    ++count;
  }
  return count;
}

// Whether a child of that class has its top above `y` in the parent's client area.
bool HasChildAbove(HWND parent, const std::string& className, int y) {
  for (HWND child = FindWindowExA(parent, nullptr, className.c_str(), nullptr); child != nullptr;
       child = FindWindowExA(parent, child, className.c_str(), nullptr)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // GetWindowRect gives screen coordinates; the RECT is mapped as two POINTs into the parent's
    // client coordinates before its top is compared.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (rect.top < y)
      return true;
  }
  return false;
}

// Where a new child goes and how it looks: the client's look, for a person using it by hand.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  UINT_PTR id = 0;
};

// The position comes from the class name and from index, the number of same-class siblings that
// exist before this one is made. For example, the third kChild has index 2, so cascade is 36 and
// it goes to (36,36).
Placement PlaceChild(HWND parent, std::string_view className) {
  const std::string name(className);
  const int index = CountChildren(parent, name);
  const std::string parentClass = ClassOf(parent);
  RECT area{};
  GetClientRect(parent, &area);
  // A zero-sized client area is taken as 1, so the size-based positions below never use a zero
  // width or height.
  const int width = std::max<int>(area.right, 1);
  const int height = std::max<int>(area.bottom, 1);
  constexpr int kToolbarHeight = 34;

  Placement place;
  const auto at = [&place](int x, int y, int w, int h) {
    place.x = x;
    place.y = y;
    place.width = w;
    place.height = h;
  };
  if (SameClass(className, client_class::kToolbarHost) ||
      SameClass(className, client_class::kToolbar)) {
    at(0, 0, width, kToolbarHeight);
  } else if (SameClass(className, client_class::kMdiClient)) {
    at(0, kToolbarHeight, width, height - kToolbarHeight);
    place.style |= WS_CLIPCHILDREN;
    place.exStyle = WS_EX_CLIENTEDGE;
  } else if (SameClass(className, client_class::kChild)) {
    // Child windows step down 18 pixels each and repeat every eight: index 8 gives 8 % 8 = 0, so
    // it sits at (0,0) again.
    const int cascade = 18 * (index % 8);
    at(cascade, cascade, 600, 400);
    place.style |= WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  } else if (SameClass(className, client_class::kCombobox)) {
    at(110, 4, 320, 26);
  } else if (SameClass(className, client_class::kEdit)) {
    at(0, 0, 320, 26);
    place.style |= WS_BORDER;
  } else if (SameClass(className, client_class::kRichText)) {
    // The first is the conversation (or an IM's message), the second the input box; a
    // conversation box made anew takes the place of the one gone.
    if (index == 0 || !HasChildAbove(parent, name, 284)) {
      // The input box's top is at y=284, so a rich-text sibling above that line can only be the
      // conversation box. With none there, the new box fills the conversation slot.
      at(8, 36, 420, 240);
    } else {
      at(8, 284, 420, 48);
    }
    place.style |= WS_BORDER;
  } else if (SameClass(className, client_class::kListbox)) {
    at(436, 36, 140, 240);
    place.style |= WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  } else if (SameClass(className, client_class::kEditField)) {
    at(60, 8, 300, 22);
    place.style |= WS_BORDER;
  } else if (SameClass(className, client_class::kIcon)) {
    if (SameClass(parentClass, client_class::kToolbar)) {
      // Toolbar icons sit in a row 34 pixels apart (index 2 gives x=72); icons elsewhere run 58
      // apart along the bottom (index 1 gives x=66, y=height-34).
      at(4 + 34 * index, 3, 30, 28);
    } else {
      at(8 + 58 * index, height - 34, 54, 26);
    }
  } else if (SameClass(className, client_class::kStatic)) {
    // Statics stack 24 pixels apart under the list box. The first static of a child window shorter
    // than 300 pixels goes to the top left instead.
    at(436, 284 + 24 * index, 140, 20);
    if (SameClass(parentClass, client_class::kChild) && index == 0 && height < 300) {
      at(8, 8, 40, 20);
    }
  } else if (SameClass(className, client_class::kGlyph)) {
    at(8, 8, 32, 32);
  } else if (SameClass(className, client_class::kCheckbox)) {
    at(48, 12, 200, 24);
  } else if (SameClass(className, client_class::kDialogText)) {
    at(12, 12, width - 24, 40);
  } else if (SameClass(className, client_class::kButton)) {
    // The button is centred across the width (a width of 400 gives x=160). Its IDOK id makes its
    // click reach DialogProc as WM_COMMAND IDOK.
    at((width - 80) / 2, height - 36, 80, 26);
    place.style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
    place.id = IDOK;
  } else {
    at(0, 0, 100, 24);
  }
  return place;
}

// A text box shows its last lines, the newest at the bottom, and the caret after the text.
void PaintText(HWND window, HDC dc, RECT area) {
  // The length as the window keeps it: asking through the client's own handling would count as a
  // reader (a box that changes while it is read changes for its painting too).
  const auto length = static_cast<int>(DefWindowProcA(window, WM_GETTEXTLENGTH, 0, 0));
  // One extra byte is left for the terminator that GetWindowTextA writes; the string is then cut
  // to the count that was copied.
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int lineHeight = std::max<int>(metrics.tmHeight, 1);
  area.left += 3;
  area.right -= 3;
  // Drawing starts with the bottom line, 2 pixels above the bottom edge, and moves up one line
  // height at a time.
  RECT line{area.left, area.bottom - lineHeight - 2, area.right, area.bottom - 2};
  std::size_t end = text.size();
  while (line.bottom > area.top) {
    // rfind from end-1 finds the last CRLF before end, and the text after it is the line to draw.
    // For "ab\r\ncd", end=6 gives breakAt=2 and draws "cd"; then end=2 finds none and draws "ab"
    // one line higher. The loop stops once a line would lie above the top.
    const std::size_t breakAt = end == 0 ? std::string::npos : text.rfind("\r\n", end - 1);
    const std::size_t from = breakAt == std::string::npos ? 0 : breakAt + 2;
    DrawTextA(dc, text.data() + from, static_cast<int>(end - from), &line,
              DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_END_ELLIPSIS);
    if (breakAt == std::string::npos)
      break;
    end = breakAt;
    OffsetRect(&line, 0, -lineHeight);
  }
  if (GetFocus() == window) {
    const std::size_t lastBreak = text.rfind("\r\n");
    const std::size_t from = lastBreak == std::string::npos ? 0 : lastBreak + 2;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(text.size() - from), &size);
    // The caret goes after the width of the last line's text, on the bottom line, and never past
    // the right margin.
    SetCaretPos(std::min<int>(area.left + size.cx, area.right), area.bottom - lineHeight - 2);
  }
}

// Draws what a control of the client's own classes shows: its text, and for the check box the
// state the client answers for it.
void Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  // When BeginPaint gives no DC nothing is drawn, and EndPaint is not called.
  if (dc == nullptr)
    return;
  RECT area{};
  GetClientRect(window, &area);
  const std::string className = ClassOf(window);
  std::array<char, 512> caption{};
  const int length = GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()));
  SetBkMode(dc, TRANSPARENT);
  // The stock font is swapped in only while drawing; the old font is put back before EndPaint.
  const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  if (HoldsText(className)) {
    PaintText(window, dc, area);
  } else if (SameClass(className, client_class::kCheckbox)) {
    // The state is asked of the window itself, so the question passes through Handle to the model.
    // With no answer, DefWindowProcA returns 0 and the box is drawn unticked.
    const bool ticked = SendMessageA(window, BM_GETCHECK, 0, 0) != 0;
    RECT box{2, (area.bottom - 14) / 2, 16, (area.bottom - 14) / 2 + 14};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (ticked ? DFCS_CHECKED : 0u));
    area.left = 22;
    DrawTextA(dc, caption.data(), length, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  } else if (SameClass(className, client_class::kIcon) ||
             SameClass(className, client_class::kGlyph)) {
    DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
    DrawTextA(dc, caption.data(), length, &area,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  } else if (length > 0) {
    // Other classes of the client show their caption on one line, and show nothing when it is
    // empty.
    DrawTextA(dc, caption.data(), length, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

// Messages of a window being made or going: the model's windows are not whole then.
bool ReachesModel(UINT message) {
  switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
      return false;
    default:
      return true;
  }
}

// A dialog template in memory: no menu, the dialog class, the caption, no controls (the model
// adds them as children).
std::vector<WORD> ErrorBoxTemplate(std::string_view caption) {
  // The words follow the DLGTEMPLATE layout: style, extended style, control count, x, y, cx, cy,
  // then menu, class and title as word arrays. Without DS_SETFONT, no font fields follow the
  // title.
  std::vector<WORD> words;
  const auto put32 = [&words](DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  };
  put32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);  // style
  put32(0);                                                                // extended style
  words.push_back(0);                                                      // no controls
  // The position and size are in dialog units: at (80,80), 200 wide and 64 high.
  for (const short value : {short{80}, short{80}, short{200}, short{64}})
    words.push_back(static_cast<WORD>(value));
  words.push_back(0);  // no menu
  words.push_back(0);  // the dialog class
  // The caption is written as wide characters, one word each, and ended by a zero word.
  for (const wchar_t c : Utf8ToWide(caption))
    words.push_back(static_cast<WORD>(c));
  words.push_back(0);
  return words;
}

}  // namespace

// The record region is reserved before the classes are registered; MemoryReady reports whether it
// succeeded.
Win32ClientHost::Win32ClientHost(bool highRecords) : memory_(kRecordPages, highRecords) {
  RegisterClasses();
}

Win32ClientHost::~Win32ClientHost() {
  // With the model cleared, messages sent while the windows are destroyed go only to base
  // procedures and the host's own handling, and due timers run nothing.
  model_ = nullptr;
  // topLevel_ is emptied first, so WM_NCDESTROY finds nothing to erase and the frame checks in
  // Handle see no frame.
  std::vector<HWND> windows = std::exchange(topLevel_, {});
  // Owned windows (the error boxes) go before their owner, the frame.
  std::reverse(windows.begin(), windows.end());
  for (HWND window : windows) {
    // A window may already be gone, for example an owned box destroyed together with its owner.
    if (IsWindow(window))
      ::DestroyWindow(window);
  }
}

void Win32ClientHost::RegisterClasses() {
  for (const Superclass& superclass : kSuperclasses) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof(description);
    // When the system class is not found, the entry is skipped; that name then gets a plain class
    // of its own from EnsureOwnClass, since superclassBase_ lacks it.
    if (GetClassInfoExA(nullptr, superclass.systemClass, &description) == 0)
      continue;
    superclassBase_[std::string(superclass.name)] = description.lpfnWndProc;
    const std::string name(superclass.name);
    description.lpfnWndProc = &WindowProc;
    description.hInstance = ThisModule();
    // The local string lives until RegisterClassExA returns, which is as long as the call needs
    // the name.
    description.lpszClassName = name.c_str();
    // The copy is registered as a local class of this module, not as a global one.
    description.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    RegisterClassExA(&description);
  }
}

void Win32ClientHost::EnsureOwnClass(std::string_view className) {
  const std::string name(className);
  // Each name is registered at most once per host, and never when it is a superclass.
  if (ownClasses_.contains(name) || superclassBase_.contains(name))
    return;
  WNDCLASSEXA description{};
  description.cbSize = sizeof(description);
  description.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  description.lpfnWndProc = &WindowProc;
  description.hInstance = ThisModule();
  description.hCursor = LoadCursor(nullptr, IDC_ARROW);
  int colour = COLOR_BTNFACE;
  if (SameClass(className, client_class::kMdiClient))
    colour = COLOR_APPWORKSPACE;
  if (HoldsText(className))
    colour = COLOR_WINDOW;
  // By Win32 convention, hbrBackground can take a system colour index plus one instead of a brush.
  description.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colour + 1));
  description.lpszClassName = name.c_str();
  RegisterClassExA(&description);  // a class left from an earlier host is there already
  // The name is noted even when registration failed because the class was already there, so no
  // later call tries again.
  ownClasses_.insert(name);
}

// records_ owns each record, keyed by its own address; that address is what travels in
// GWLP_USERDATA and lpCreateParams.
Win32ClientHost::WindowRecord* Win32ClientHost::NewRecord(WNDPROC base, bool holdsText) {
  auto record = std::make_unique<WindowRecord>();
  record->host = this;
  record->base = base;
  record->holdsText = holdsText;
  WindowRecord* raw = record.get();
  records_[raw] = std::move(record);
  return raw;
}

void Win32ClientHost::Subclass(HWND window) {
  if (window == nullptr)
    return;
  const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  // Messages sent during creation have already gone to the original procedure alone. From here on,
  // the original becomes the base for every message the model leaves unanswered.
  WindowRecord* record = NewRecord(original, false);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  // USERDATA is set before the procedure is swapped, so the first message through WindowProc finds
  // its record.
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

LRESULT CALLBACK Win32ClientHost::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // A window of the host's classes receives its record through CreateWindowExA's last argument,
  // read at WM_NCCREATE. Earlier messages, and any arriving after WM_NCDESTROY cleared it, go to
  // DefWindowProcA.
  if (record == nullptr && message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    record = static_cast<WindowRecord*>(creation->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  }
  if (record == nullptr)
    return DefWindowProcA(window, message, wParam, lParam);
  return record->host->Handle(window, *record, message, wParam, lParam);
}

INT_PTR CALLBACK Win32ClientHost::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the system give the dialog its default focus; FALSE for other messages leaves them
  // to the dialog manager.
  if (message == WM_INITDIALOG)
    return TRUE;
  // A person pressing OK or Escape: the box goes the way the client closes it.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // Posting makes the close arrive as a queued WM_CLOSE through WindowProc and Handle, so the
    // model sees it like any other close.
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return TRUE;
  }
  return FALSE;
}

LRESULT Win32ClientHost::Handle(HWND window, WindowRecord& record, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  // The model may destroy this very window: nothing of the record is touched after it ran.
  const WNDPROC base = record.base;
  // WM_NCDESTROY is a window's last message. After the erase, `record` no longer exists, which is
  // why base was copied above. If the frame goes, the next top-level window becomes front.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    records_.erase(&record);
    std::erase(topLevel_, window);
    return CallWindowProcA(base, window, message, wParam, lParam);
  }
  // Only frame timers carry posted work. KillTimer makes each one fire once, and the handler is
  // moved out and erased before it runs, so a handler that posts again or re-enters finds a
  // consistent posted_. Without a model the work is dropped, and unknown timer ids fall through to
  // the model.
  if (message == WM_TIMER && !topLevel_.empty() && window == topLevel_.front()) {
    const auto posted = posted_.find(static_cast<UINT_PTR>(wParam));
    if (posted != posted_.end()) {
      KillTimer(window, posted->first);
      const std::function<void()> handle = std::move(posted->second);
      posted_.erase(posted);
      if (model_ != nullptr)
        handle();
      return 0;
    }
  }
  // A close request for the frame goes only to onFrameClose; neither the model nor DefWindowProc
  // sees it, so the frame is not destroyed here.
  if (message == WM_CLOSE && !topLevel_.empty() && window == topLevel_.front()) {
    if (onFrameClose)
      onFrameClose();
    return 0;
  }
  if (model_ != nullptr && ReachesModel(message)) {
    const std::optional<LResult> answer = model_->HandleMessage(
        FromHwnd(window), {message, static_cast<WParam>(wParam), static_cast<LParam>(lParam)});
    if (answer)
      return static_cast<LRESULT>(*answer);
    // The model may have destroyed the window during its call; the host then returns without any
    // further handling.
    if (IsWindow(window) == 0)
      return 0;  // the model closed it, and its record went with it
  }
  // Subclassed system windows and the superclassed list box get their system procedure; only the
  // client's own classes reach the switch.
  if (base != &DefWindowProcA)
    return CallWindowProcA(base, window, message, wParam, lParam);
  // The client's own classes: their look, and a person's typing in its text boxes.
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_SETTEXT: {
      // DefWindowProcA stores the text, and the invalidation with erase repaints it over the
      // background.
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONDOWN:
      // A click focuses only text boxes; on other own classes it is swallowed.
      if (record.holdsText)
        SetFocus(window);
      return 0;
    case WM_SETFOCUS:
      if (record.holdsText) {
        // The caret is 1 pixel wide and 14 high; the repaint that the invalidation brings places
        // it through PaintText.
        CreateCaret(window, nullptr, 1, 14);
        ShowCaret(window);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_KILLFOCUS:
      if (record.holdsText)
        DestroyCaret();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

WindowHandle Win32ClientHost::CreateChildWindow(WindowHandle parent, std::string_view className,
                                                std::string_view caption) {
  const HWND parentWindow = ToHwnd(parent);
  if (parentWindow == nullptr || IsWindow(parentWindow) == 0)
    return 0;
  // The placement is worked out before the window exists, so the new window is not counted in its
  // own index.
  const Placement place = PlaceChild(parentWindow, className);
  const std::string name(className);
  const std::string text = Utf8ToAnsi(caption);
  // A child's id travels in the menu argument; it is 0 except for the button's IDOK.
  const auto id = reinterpret_cast<HMENU>(place.id);
  HWND window = nullptr;
  if (IsSystemClass(className)) {
    window =
        CreateWindowExA(place.exStyle, name.c_str(), text.c_str(), place.style, place.x, place.y,
                        place.width, place.height, parentWindow, id, ThisModule(), nullptr);
    Subclass(window);
  } else {
    const auto superclass = superclassBase_.find(name);
    const bool borrowed = superclass != superclassBase_.end();
    if (!borrowed)
      EnsureOwnClass(className);
    WindowRecord* record =
        NewRecord(borrowed ? superclass->second : &DefWindowProcA, HoldsText(className));
    window =
        CreateWindowExA(place.exStyle, name.c_str(), text.c_str(), place.style, place.x, place.y,
                        place.width, place.height, parentWindow, id, ThisModule(), record);
    if (window == nullptr)
      records_.erase(record);
  }
  return window == nullptr ? 0 : FromHwnd(window);
}

HWND Win32ClientHost::CreateErrorBox(HWND owner, std::string_view caption) {
  const std::vector<WORD> layout = ErrorBoxTemplate(caption);
  // The box is modeless. Its creation messages reach DialogProc before Subclass, so only later
  // messages pass through the model.
  HWND box = CreateDialogIndirectParamA(
      ThisModule(), reinterpret_cast<LPCDLGTEMPLATEA>(layout.data()), owner, &DialogProc, 0);
  Subclass(box);
  return box;
}

WindowHandle Win32ClientHost::CreateOwnedWindow(WindowHandle owner, std::string_view className,
                                                std::string_view caption) {
  // Owner 0 asks for an unowned window; any other value must name a live window, or nothing is
  // made.
  const HWND ownerWindow = owner == 0 ? nullptr : ToHwnd(owner);
  if (owner != 0 && (ownerWindow == nullptr || IsWindow(ownerWindow) == 0))
    return 0;
  HWND window = nullptr;
  if (SameClass(className, client_class::kDialog)) {
    window = CreateErrorBox(ownerWindow, caption);
  } else {
    EnsureOwnClass(className);
    const std::string name(className);
    const std::string text = Utf8ToAnsi(caption);
    WindowRecord* record = NewRecord(&DefWindowProcA, false);
    window = CreateWindowExA(0, name.c_str(), text.c_str(),
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40, 760, 560,
                             ownerWindow, nullptr, ThisModule(), record);
    if (window == nullptr)
      records_.erase(record);
  }
  if (window == nullptr)
    return 0;
  // The first top-level window is the frame; closing it ends the run.
  topLevel_.push_back(window);
  // Every top-level window made here, error boxes included, is recorded, and the destructor
  // destroys them in reverse order.
  return FromHwnd(window);
}

void Win32ClientHost::DestroyWindow(WindowHandle window) {
  const HWND target = ToHwnd(window);
  // The qualified name calls the Win32 function, not this member of the same name.
  if (target != nullptr && IsWindow(target) != 0)
    ::DestroyWindow(target);
}

void Win32ClientHost::BringToTop(WindowHandle window) {
  const HWND target = ToHwnd(window);
  if (target != nullptr && IsWindow(target) != 0) {
    // The window is raised in the z-order without being moved, resized or activated.
    SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void Win32ClientHost::SetWindowText(WindowHandle window, std::string_view text) {
  const HWND target = ToHwnd(window);
  if (target == nullptr || IsWindow(target) == 0)
    return;
  // SetWindowTextA sends WM_SETTEXT, so the model sees it, and for the client's own classes the
  // change is repainted.
  const std::string ansi = Utf8ToAnsi(text);
  ::SetWindowTextA(target, ansi.c_str());
}

void Win32ClientHost::RaiseWindowEvent(WindowHandle window, std::uint32_t event,
                                       std::int32_t object) {
  const HWND target = ToHwnd(window);
  if (target != nullptr && IsWindow(target) != 0)
    NotifyWinEvent(event, target, object, CHILDID_SELF);
}

std::string Win32ClientHost::WindowText(WindowHandle window) {
  const HWND target = ToHwnd(window);
  if (target == nullptr || IsWindow(target) == 0)
    return {};
  // The length is asked of DefWindowProcA directly, so the model is not asked; only the copy below
  // goes through the window's handling.
  const auto length = static_cast<int>(DefWindowProcA(target, WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0)
    return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(target, text.data(), length + 1);
  // The copied count is kept between 0 and the length, so the string never claims more than the
  // buffer received.
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return AnsiToUtf8(text);
}

RemoteAddress Win32ClientHost::Allocate(std::size_t size) {
  // This is 0 when no region was reserved, when size is 0, or when the region is full.
  return memory_.Allocate(size);
}

void Win32ClientHost::WriteMemory(RemoteAddress address, std::span<const std::byte> bytes) {
  memory_.Write(address, bytes);
}

void Win32ClientHost::FreeMemory(RemoteAddress address) {
  memory_.Free(address);
}

void Win32ClientHost::PostToSelf(std::chrono::milliseconds delay, std::function<void()> handle) {
  // A timer of the frame: its WM_TIMER comes through the message loop like a posted message,
  // no sooner than the delay (and never before USER_TIMER_MINIMUM).
  if (topLevel_.empty())
    return;
  // Timer ids start at 1 and only grow, so each posting has an id of its own.
  const UINT_PTR id = nextTimer_++;
  const auto milliseconds =
      static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(delay.count(), 0));
  // If SetTimer fails, the work is dropped and never runs.
  if (SetTimer(topLevel_.front(), id, milliseconds, nullptr) != 0)
    posted_[id] = std::move(handle);
}

Instant Win32ClientHost::Now() {
  // Time comes from steady_clock, so Now never goes back when the wall clock changes.
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace stormcrest::practice::win32
