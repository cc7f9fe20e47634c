// The toolkit's real windows: forms built from their design, their events, the message box and
// the pop-up menu, driven the way a user's input arrives (posted mouse and key messages).
#include "platform/win32/win32_toolkit.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/handles.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/windows_api.h"

namespace stormcrest::win32 {
namespace {

using namespace std::chrono_literals;

constexpr char kCaptionAnsi[] = "Stormcrest\xB2";

ControlDesign Control(std::string name, ControlKind kind, int left, int top, int width, int height,
                      std::string caption = "") {
  ControlDesign control;
  control.name = std::move(name);
  control.kind = kind;
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  control.caption = std::move(caption);
  return control;
}

// A window shaped like the program's: a drag bar with its corner labels, a label, a text box,
// a button, hidden boxes, a timer, and a menu.
FormDesign TestForm() {
  FormDesign form;
  form.name = "FormT";
  form.caption = "Stormcrest²";
  form.left = 1140;
  form.top = 1515;
  form.width = 3765;
  form.height = 3765;
  form.cursor = CursorShape::kMove;
  form.backgroundPicture = true;
  form.icon = true;

  ControlDesign bar = Control("Picture1", ControlKind::kPictureBox, 0, 0, 3615, 255);
  bar.backColor = kDarkBlue;
  bar.cursor = CursorShape::kMove;
  ControlDesign close = Control("Label3", ControlKind::kLabel, 3360, 0, 375, 255, "X");
  close.container = "Picture1";
  close.transparent = true;
  close.cursor = CursorShape::kUpArrow;
  close.font = Font{"Arial", 9.75, true, true};
  ControlDesign minimize = Control("Label2", ControlKind::kLabel, 3000, -105, 255, 375, "-");
  minimize.container = "Picture1";
  minimize.cursor = CursorShape::kUpArrow;
  ControlDesign options = Control("Label1", ControlKind::kLabel, 120, 3360, 3495, 375, "Options");
  options.foreColor = kWhite;
  options.backColor = kDarkBlue;
  options.alignment = TextAlignment::kCenter;
  ControlDesign text = Control("Text1", ControlKind::kTextBox, 1080, 600, 1935, 285);
  ControlDesign start = Control("Command1", ControlKind::kCommandButton, 0, 960, 615, 255, "Start");
  ControlDesign hidden = Control("Text9", ControlKind::kTextBox, 0, 1440, 1095, 285, "1");
  hidden.visible = false;
  ControlDesign list = Control("List1", ControlKind::kListBox, 0, 0, 0, 0);
  list.visible = false;
  ControlDesign timer = Control("Timer1", ControlKind::kTimer, 0, 0, 0, 0);
  timer.timerIntervalMs = 20;
  form.controls = {bar, close, minimize, options, text, start, hidden, list, timer};
  form.menus = {MenuDesign{"file", "file", {{"Ider", "Idler"}, {"link", "Link sender"}}}};
  return form;
}

class Toolkit : public ::testing::Test {
 protected:
  Instant In(std::chrono::milliseconds delay) { return loop_.SteadyNow() + delay; }
  bool WaitFor(const std::function<bool()>& goal) { return loop_.SpinUntil(goal, In(10s)); }
  void Settle() {
    loop_.SpinUntil([] { return false; }, In(50ms));
  }
  static HWND Hwnd(WindowHandle handle) { return ToHwnd(handle); }
  Win32Form& AsWin32(Form& form) { return dynamic_cast<Win32Form&>(form); }

  // What a left click sends: the press and the release, at a point inside the window.
  static void PostClick(HWND window) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  static void PostKey(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 0);
    PostMessageW(window, WM_KEYUP, key, 0);
  }
  // What pressing a message box's OK from the keyboard sends: the space bar, to the button.
  static void PressOk(HWND box) {
    PostKey(FindWindowExA(box, nullptr, "Button", nullptr), VK_SPACE);
  }

  Win32EventLoop loop_;
  Win32Toolkit toolkit_{loop_};
  Win32Desktop desktop_;
};

TEST_F(Toolkit, AFormIsBuiltFromItsDesignInTwips) {
  auto form = toolkit_.LoadForm(TestForm());
  auto& win = AsWin32(*form);
  ASSERT_NE(form->Handle(), 0u);
  EXPECT_FALSE(form->IsVisible());  // created hidden
  form->Show();
  EXPECT_TRUE(form->IsVisible());

  // Found where the system lists windows by its ANSI caption (tests running beside this one
  // may show windows of the same caption).
  bool found = false;
  for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, kCaptionAnsi); w != nullptr && !found;
       w = FindWindowExA(nullptr, w, nullptr, kCaptionAnsi)) {
    found = FromHwnd(w) == form->Handle();
  }
  EXPECT_TRUE(found);
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(form->Handle()), GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));

  const Dpi dpi = ScreenDpi();
  struct Expected {
    const char* control;           // "" for the form
    int left, top, width, height;  // twips, within the parent
  };
  const Expected table[] = {
      {"", 1140, 1515, 3765, 3765},     {"Picture1", 0, 0, 3615, 255},
      {"Label3", 3360, 0, 375, 255},    {"Label2", 3000, -105, 255, 375},
      {"Label1", 120, 3360, 3495, 375}, {"Text1", 1080, 600, 1935, 285},
      {"Command1", 0, 960, 615, 255},
  };
  for (const Expected& e : table) {
    const HWND window = *e.control ? Hwnd(win.ControlHandle(e.control)) : Hwnd(form->Handle());
    ASSERT_NE(window, nullptr) << e.control;
    RECT rect{};
    GetWindowRect(window, &rect);
    if (HWND parent = GetParent(window))
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, dpi.TwipsToPixelsX(e.left)) << e.control;
    EXPECT_EQ(rect.top, dpi.TwipsToPixelsY(e.top)) << e.control;
    EXPECT_EQ(rect.right - rect.left, dpi.TwipsToPixelsX(e.width)) << e.control;
    EXPECT_EQ(rect.bottom - rect.top, dpi.TwipsToPixelsY(e.height)) << e.control;
  }
  // The corner labels sit in the drag bar.
  EXPECT_EQ(GetParent(Hwnd(win.ControlHandle("Label3"))), Hwnd(win.ControlHandle("Picture1")));
  if (dpi.x == 96) {
    EXPECT_EQ(dpi.TwipsToPixelsX(3765), 251);
  }
}

TEST_F(Toolkit, ControlsKeepTheirTextListsAndVisibility) {
  auto form = toolkit_.LoadForm(TestForm());
  EXPECT_EQ(form->Text("Text9"), "1");
  EXPECT_FALSE(form->ControlVisible("Text9"));
  EXPECT_TRUE(form->ControlVisible("Text1"));
  EXPECT_EQ(form->Text("Label3"), "X");
  EXPECT_EQ(form->Text(""), "Stormcrest²");

  // The program's own boxes are Unicode: a user's words survive whatever the code page holds.
  form->SetText("Text1", "lunch ā ˜");
  EXPECT_EQ(form->Text("Text1"), "lunch ā ˜");
  // Texts that begin with the decoration characters (Wine's plain edit control fails on them).
  const std::string decorated = "¯¨˜  '*·~-.¸·²°˜ lunch";
  for (const char* box : {"Text1", "Text9"}) {
    form->SetText(box, decorated);
    EXPECT_EQ(form->Text(box), decorated) << box;
  }
  // A hidden text box holds its text in a plain window until it is first shown; then a rich edit
  // box with that text takes its place.
  form->SetControlVisible("Text9", true);
  EXPECT_TRUE(form->ControlVisible("Text9"));
  EXPECT_EQ(form->Text("Text9"), decorated);
  char className[32] = {};
  GetClassNameA(Hwnd(AsWin32(*form).ControlHandle("Text9")), className, sizeof className);
  EXPECT_STREQ(className, "RichEdit20W");
  form->SetText("Text9", "2");
  form->SetControlVisible("Text9", false);
  EXPECT_FALSE(form->ControlVisible("Text9"));
  EXPECT_EQ(form->Text("Text9"), "2");
  form->SetText("Label1", decorated);
  form->Show();
  UpdateWindow(ToHwnd(form->Handle()));
  EXPECT_EQ(form->Text("Label1"), decorated);
  form->SetControlVisible("Command1", false);
  EXPECT_FALSE(form->ControlVisible("Command1"));

  form->ListAdd("List1", "zed");
  form->ListAdd("List1", "˜Bobby");
  form->ListAdd("List1", "jimbob");
  ASSERT_EQ(form->ListCount("List1"), 3);  // in the order added, not sorted
  EXPECT_EQ(form->ListItem("List1", 0), "zed");
  EXPECT_EQ(form->ListItem("List1", 1), "˜Bobby");
  EXPECT_EQ(form->ListItem("List1", 2), "jimbob");
  EXPECT_EQ(form->ListItem("List1", 3), "");
  EXPECT_EQ(form->ListItem("List1", -1), "");
  form->ListClear("List1");
  EXPECT_EQ(form->ListCount("List1"), 0);
}

TEST_F(Toolkit, ClicksAndPressesRunTheirHandlersFromTheLoop) {
  auto form = toolkit_.LoadForm(TestForm());
  auto& win = AsWin32(*form);
  form->Show();
  std::vector<std::string> events;
  form->On("Label3", FormEvent::kClick, [&] { events.push_back("X clicked"); });
  form->On("Command1", FormEvent::kClick, [&] { events.push_back("Start clicked"); });
  form->On("Picture1", FormEvent::kMouseDown, [&] { events.push_back("bar pressed"); });
  form->On("", FormEvent::kMouseDown, [&] { events.push_back("background pressed"); });

  PostClick(Hwnd(win.ControlHandle("Label3")));
  PostMessageW(Hwnd(win.ControlHandle("Command1")), BM_CLICK, 0, 0);
  PostMessageW(Hwnd(win.ControlHandle("Picture1")), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(Hwnd(form->Handle()), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
  // A press that leaves the label before its release is no click.
  PostMessageW(Hwnd(win.ControlHandle("Label2")), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(Hwnd(win.ControlHandle("Label2")), WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
  form->On("Label2", FormEvent::kClick, [&] { events.push_back("- clicked"); });

  EXPECT_TRUE(WaitFor([&] { return events.size() >= 4; }));
  Settle();
  EXPECT_EQ(events, (std::vector<std::string>{"X clicked", "Start clicked", "bar pressed",
                                              "background pressed"}));
}

TEST_F(Toolkit, CursorsOverTheFormAndItsLabels) {
  auto form = toolkit_.LoadForm(TestForm());
  auto& win = AsWin32(*form);
  const HWND window = Hwnd(form->Handle());
  const auto cursorOver = [&](HWND target) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorOver(window), LoadCursor(nullptr, IDC_SIZEALL));
  EXPECT_EQ(cursorOver(Hwnd(win.ControlHandle("Picture1"))), LoadCursor(nullptr, IDC_SIZEALL));
  EXPECT_EQ(cursorOver(Hwnd(win.ControlHandle("Label3"))), LoadCursor(nullptr, IDC_UPARROW));
}

// Stretched over the whole window, which grows with the display's dpi: no band of back colour
// right or below (scripts/dpi-screenshots.sh shows it at 144 dpi).
TEST_F(Toolkit, TheBackgroundPictureIsStretchedOverTheWholeWindow) {
  auto form = toolkit_.LoadForm(TestForm());
  const HWND window = Hwnd(form->Handle());
  RECT client{};
  GetClientRect(window, &client);
  ASSERT_GT(client.right, 250);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);

  HBITMAP picture = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr),
                                                    MAKEINTRESOURCEA(STORMCREST_BACKGROUND),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(picture, nullptr);
  DIBSECTION section{};
  ASSERT_EQ(GetObject(picture, sizeof(section), &section), static_cast<int>(sizeof(section)));
  EXPECT_EQ(section.dsBm.bmWidth, 250);
  EXPECT_EQ(section.dsBm.bmHeight, 250);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
  HDC pictureDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldPicture = SelectObject(pictureDc, picture);
  // Each point of the picture where the stretch puts it; a filter may blend neighbours a little.
  const auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 24 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 24 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 24;
  };
  for (const POINT p :
       {POINT{0, 0}, POINT{125, 125}, POINT{249, 10}, POINT{3, 249}, POINT{249, 249}}) {
    const int x = (2 * p.x + 1) * client.right / 500;
    const int y = (2 * p.y + 1) * client.bottom / 500;
    EXPECT_TRUE(alike(GetPixel(dc, x, y), GetPixel(pictureDc, p.x, p.y)))
        << p.x << "," << p.y << " shows at " << x << "," << y << " as " << std::hex
        << GetPixel(dc, x, y) << ", the picture has " << GetPixel(pictureDc, p.x, p.y);
  }
  // The last column is the picture's, not the back colour.
  EXPECT_NE(GetPixel(dc, client.right - 1, 10), RGB(0, 0, 192));
  EXPECT_TRUE(alike(GetPixel(dc, client.right - 1, 10), GetPixel(pictureDc, 249, 10)));
  SelectObject(pictureDc, oldPicture);
  DeleteDC(pictureDc);
  DeleteObject(picture);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

TEST_F(Toolkit, TheIconHoldsSmallAndLargeImagesOf256Colours) {
  auto form = toolkit_.LoadForm(TestForm());
  const HWND window = Hwnd(form->Handle());
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);

  // The icon group lists both sizes, each of 8 bits a pixel.
  const HMODULE module = GetModuleHandleA(nullptr);
  HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(STORMCREST_ICON), MAKEINTRESOURCEA(14));
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  ASSERT_EQ(count, 2);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = directory + 6 + 14 * i;  // GRPICONDIRENTRY
    sizes.push_back(entry[0]);
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 8) << "bits per pixel";
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
}

TEST_F(Toolkit, TimersAndTheirSwitch) {
  auto form = toolkit_.LoadForm(TestForm());
  int ticks = 0;
  form->On("Timer1", FormEvent::kTimer, [&] { ++ticks; });
  EXPECT_FALSE(form->TimerEnabled("Timer1"));
  form->SetTimerEnabled("Timer1", true);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 2; }));
  form->SetTimerEnabled("Timer1", false);
  const int stoppedAt = ticks;
  loop_.SpinUntil([] { return false; }, In(100ms));
  EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(Toolkit, ACloseFromTheSystemGoesToItsHandlerOrClosesTheForm) {
  auto handled = toolkit_.LoadForm(TestForm());
  bool asked = false;
  handled->On("", FormEvent::kSystemClose, [&] { asked = true; });
  PostMessageW(Hwnd(handled->Handle()), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return asked; }));
  EXPECT_FALSE(handled->IsClosed());

  auto plain = toolkit_.LoadForm(TestForm());
  const HWND window = Hwnd(plain->Handle());
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return plain->IsClosed(); }));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(plain->Handle(), 0u);
}

TEST_F(Toolkit, AClosedFormRunsNoMoreHandlers) {
  auto form = toolkit_.LoadForm(TestForm());
  auto& win = AsWin32(*form);
  int clicks = 0;
  form->On("Command1", FormEvent::kClick, [&] { ++clicks; });
  // The click is queued, then the form closes before the loop gets to it.
  SendMessageW(Hwnd(win.ControlHandle("Command1")), BM_CLICK, 0, 0);
  form->Close();
  Settle();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(form->IsClosed());
  EXPECT_EQ(form->Text("Text9"), "");
  EXPECT_EQ(FindWindowA(nullptr, kCaptionAnsi), nullptr);
}

TEST_F(Toolkit, TheMessageBoxHasOnlyOkAndKeepsEventsFlowing) {
  int ticks = 0;
  bool seen = false;
  HWND box = nullptr;
  auto timer = loop_.StartTimer(30ms, [&] {
    ++ticks;
    box = FindWindowA("#32770", "Stormcrest");
    if (box == nullptr || seen)
      return;
    seen = true;
    PressOk(box);
  });
  toolkit_.MessageBox("Welcome to Stormcrest² ", "Stormcrest");
  EXPECT_TRUE(seen);
  EXPECT_GE(ticks, 1);  // timers ran while the box was open
}

TEST_F(Toolkit, TheMessageBoxShowsTheTextWithOneOkButtonAndNoIcon) {
  struct Seen {
    std::string text;
    std::vector<std::string> buttons;
    int icons = 0;
  } seen;
  bool done = false;
  auto timer = loop_.StartTimer(30ms, [&] {
    HWND box = FindWindowA("#32770", "Stormcrest");
    if (box == nullptr || done)
      return;
    done = true;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char className[32] = {};
      char text[256] = {};
      GetClassNameA(child, className, sizeof(className));
      GetWindowTextA(child, text, sizeof(text));
      const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
      if (std::string_view(className) == "Button" && (style & WS_VISIBLE)) {
        seen.buttons.push_back(text);
      }
      if (std::string_view(className) == "Static") {
        if ((style & SS_TYPEMASK) == SS_ICON) {
          if (SendMessageW(child, STM_GETICON, 0, 0) != 0)
            ++seen.icons;
        } else if (*text) {
          seen.text = text;
        }
      }
    }
    PressOk(box);
  });
  toolkit_.MessageBox("Welcome to Stormcrest² ", "Stormcrest");
  EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(seen.icons, 0);
  EXPECT_EQ(seen.text, "Welcome to Stormcrest\xB2 ");
}

TEST_F(Toolkit, APopupMenuRunsTheChosenItemsHandlerBeforeReturning) {
  auto main = toolkit_.LoadForm(TestForm());
  main->Show();
  // As in the program, the menu belongs to a window that is never shown.
  FormDesign holderDesign;
  holderDesign.name = "FormM";
  holderDesign.caption = "FormM";
  holderDesign.borderless = false;
  holderDesign.menus = TestForm().menus;
  auto holder = toolkit_.LoadForm(holderDesign);
  std::vector<std::string> chosen;
  holder->On("Ider", FormEvent::kClick, [&] { chosen.push_back("Idler"); });
  holder->On("link", FormEvent::kClick, [&] { chosen.push_back("Link sender"); });

  const auto popupWith = [&](std::vector<WPARAM> keys) {
    bool sent = false;
    auto timer = loop_.StartTimer(30ms, [&] {
      HWND menu = FindWindowA("#32768", nullptr);
      if (menu == nullptr || !IsWindowVisible(menu) || sent)
        return;
      sent = true;
      for (WPARAM key : keys)
        PostKey(menu, key);
    });
    toolkit_.PopupMenu(*holder, "file");
    return sent;
  };
  EXPECT_TRUE(popupWith({VK_DOWN, VK_DOWN, VK_RETURN}));
  EXPECT_EQ(chosen, std::vector<std::string>{"Link sender"});
  EXPECT_TRUE(popupWith({VK_DOWN, VK_RETURN}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Link sender", "Idler"}));
  EXPECT_TRUE(popupWith({VK_ESCAPE}));  // dismissed: nothing runs
  EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(Toolkit, EndProgramClosesEverythingAndUnwindsThroughAnOpenMessageBox) {
  auto form = toolkit_.LoadForm(TestForm());
  form->Show();
  bool afterBox = false;
  auto timer = loop_.StartTimer(50ms, [&] {
    if (FindWindowA("#32770", "Stormcrest") != nullptr)
      toolkit_.EndProgram();
  });
  EXPECT_THROW(
      {
        toolkit_.MessageBox("text", "Stormcrest");
        afterBox = true;
      },
      ProgramEnded);
  EXPECT_FALSE(afterBox);
  EXPECT_TRUE(form->IsClosed());
  EXPECT_TRUE(loop_.Ending());
  EXPECT_EQ(FindWindowA("#32770", "Stormcrest"), nullptr);
  EXPECT_THROW(loop_.ProcessPendingEvents(), ProgramEnded);
}

}  // namespace
}  // namespace stormcrest::win32
