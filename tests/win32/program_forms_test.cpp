// The program's own four windows, as the toolkit builds them for real.
#include <gtest/gtest.h>

#include "forms/designs.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32_toolkit.h"
#include "platform/win32/windows_api.h"

namespace stormcrest::win32 {
namespace {

TEST(ProgramForms, EveryControlOfEveryWindowIsBuiltAtItsPlace) {
  Win32EventLoop loop;
  Win32Toolkit toolkit(loop);
  const Dpi dpi = ScreenDpi();
  for (const FormDesign& design :
       {app::Form1Design(), app::Form2Design(), app::Form3Design(), app::Form4Design()}) {
    SCOPED_TRACE(design.name);
    auto form = toolkit.LoadForm(design);
    auto& win = dynamic_cast<Win32Form&>(*form);
    const HWND window = ToHwnd(form->Handle());
    ASSERT_NE(window, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ((style & WS_CAPTION) == 0, design.borderless);
    EXPECT_EQ(form->Text(""), design.caption);
    for (const ControlDesign& control : design.controls) {
      SCOPED_TRACE(control.name);
      const HWND child = ToHwnd(win.ControlHandle(control.name));
      if (control.kind == ControlKind::kTimer) {
        EXPECT_EQ(child, nullptr);
        EXPECT_EQ(form->TimerEnabled(control.name), control.timerEnabled);
        continue;
      }
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(form->ControlVisible(control.name), control.visible);
      RECT rect{};
      GetWindowRect(child, &rect);
      EXPECT_EQ(rect.right - rect.left, dpi.TwipsToPixelsX(control.width));
      EXPECT_EQ(rect.bottom - rect.top, dpi.TwipsToPixelsY(control.height));
      if (control.kind != ControlKind::kListBox) {
        EXPECT_EQ(form->Text(control.name), control.caption);
      }
    }
  }
}

}  // namespace
}  // namespace stormcrest::win32
