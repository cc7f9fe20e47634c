// One WM_GETTEXT into a buffer of a chosen size: whole when it does not fill it, and said so.
#include <gtest/gtest.h>

#include "platform/win32/handles.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/windows_api.h"

namespace stormcrest::win32 {
namespace {

TEST(SendGetTextInto, SaysWhetherTheTextFilledTheBuffer) {
  const HWND window = CreateWindowExA(0, "STATIC", "hello there", WS_POPUP, 0, 0, 50, 20, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  Win32Desktop desktop;
  struct Case {
    std::size_t capacity;
    std::string text;
    bool filled;
  };
  const Case cases[] = {{100, "hello there", false}, {12, "hello there", true}, {6, "hello", true}};
  for (const Case& c : cases) {
    const TextReply reply = desktop.SendGetTextInto(FromHwnd(window), c.capacity);
    EXPECT_TRUE(reply.answered);
    EXPECT_EQ(reply.text, c.text) << c.capacity;
    EXPECT_EQ(reply.filled, c.filled) << c.capacity;
  }
  DestroyWindow(window);
  EXPECT_FALSE(desktop.SendGetTextInto(FromHwnd(window), 100).answered);
  EXPECT_FALSE(desktop.SendGetTextInto(0, 100).answered);
}

}  // namespace
}  // namespace stormcrest::win32
