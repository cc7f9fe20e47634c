// One WM_GETTEXT into a buffer of a chosen size on the simulated desktop: as on Win32, whole when
// it does not fill the buffer; a receiver's claims are trusted no further than its buffer.
#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"

namespace stormcrest::sim {
namespace {

TEST(SendGetTextInto, SaysWhetherTheTextFilledTheBuffer) {
  VirtualClock clock{0};
  SimDesktop desktop{clock};
  const ProcessId client = desktop.CreateProcess("client");
  const WindowHandle box = desktop.CreateWindow(client, 0, "RICHCNTL", "hello there");
  struct Case {
    std::size_t capacity;
    std::string text;
    bool filled;
  };
  const Case cases[] = {{100, "hello there", false}, {12, "hello there", true}, {6, "hello", true}};
  for (const Case& c : cases) {
    const TextReply reply = desktop.SendGetTextInto(box, c.capacity);
    EXPECT_TRUE(reply.answered);
    EXPECT_EQ(reply.text, c.text) << c.capacity;
    EXPECT_EQ(reply.filled, c.filled) << c.capacity;
  }
  // A receiver that copies more than it says gives only what it says.
  const WindowHandle liar =
      desktop.CreateWindow(client, 0, "RICHCNTL", "", [](WindowHandle, const SimMessage& m) {
        if (m.message == wm::kGetText && m.textReply != nullptr) {
          *m.textReply = "abcdef";
          return std::optional<LResult>(3);
        }
        return std::optional<LResult>();
      });
  EXPECT_EQ(desktop.SendGetTextInto(liar, 100).text, "abc");
  desktop.DestroyWindow(box);
  EXPECT_FALSE(desktop.SendGetTextInto(box, 100).answered);
  EXPECT_FALSE(desktop.SendGetTextInto(0, 100).answered);
}

}  // namespace
}  // namespace stormcrest::sim
