#include "client/window_locators.h"

#include <gtest/gtest.h>

#include "tests/client/sim_fixture.h"

namespace stormcrest::client {
namespace {

using testing::SimClient;
namespace wc = window_class;

// A document window with the four kinds of child a chat room has, less any left out.
WindowHandle RoomLike(SimClient& c, std::vector<std::string_view> skip = {}) {
  const WindowHandle window = c.Document("Room");
  for (std::string_view cls : {wc::kRichText, wc::kListbox, wc::kIcon, wc::kStatic}) {
    if (std::find(skip.begin(), skip.end(), cls) == skip.end())
      c.Child(window, cls);
  }
  return window;
}

TEST(FindChatRoom, NoClientNoRoom) {
  SimClient c;
  EXPECT_EQ(FindChatRoom(c.desktop), 0u);
  c.StartClient();
  EXPECT_EQ(FindChatRoom(c.desktop), 0u);  // an MDI client without document windows
  c.Document("Welcome, Bob!");
  EXPECT_EQ(FindChatRoom(c.desktop), 0u);
}

TEST(FindChatRoom, PassesOverWindowsMissingAnyOfTheFourChildren) {
  for (std::string_view missing : {wc::kRichText, wc::kListbox, wc::kIcon, wc::kStatic}) {
    SimClient c;
    c.StartClient();
    RoomLike(c, {missing});
    EXPECT_EQ(FindChatRoom(c.desktop), 0u) << missing;
    const WindowHandle room = RoomLike(c);
    EXPECT_EQ(FindChatRoom(c.desktop), room) << missing;
  }
}

TEST(FindChatRoom, OnlyDirectChildrenCount) {
  SimClient c;
  c.StartClient();
  const WindowHandle outer = c.Document("Holder");
  const WindowHandle inner = c.Child(outer, "Panel");
  for (std::string_view cls : {wc::kRichText, wc::kListbox, wc::kIcon, wc::kStatic}) {
    c.Child(inner, cls);
  }
  EXPECT_EQ(FindChatRoom(c.desktop), 0u);
}

TEST(FindChatRoom, TopmostOfTwoRoomsLookedUpAfresh) {
  SimClient c;
  c.StartClient();
  const WindowHandle first = RoomLike(c);
  const WindowHandle second = RoomLike(c);
  EXPECT_EQ(FindChatRoom(c.desktop), first);
  c.desktop.BringToTop(second);
  EXPECT_EQ(FindChatRoom(c.desktop), second);
  // Looked up afresh: a closed room is seen at the next call.
  c.desktop.DestroyWindow(second);
  EXPECT_EQ(FindChatRoom(c.desktop), first);
}

TEST(UserScreenName, Captions) {
  struct Case {
    std::string caption;
    std::string name;
  };
  const Case cases[] = {
      {"Welcome, Bob!", "Bob"},
      {"Welcome, Jo Ann 22!", "Jo Ann 22"},
      {"Welcome, Bob! Hi!", "Bob"},
      {"Welcome, !", ""},
      {"Welcome, Zoë!", "Zoë"},  // through the ANSI code page and back
      {"welcome, Bob!", ""},
      {" Welcome, Bob!", ""},
      {"Welcome,Bob!", ""},
      {"Hello. Welcome, Bob!", ""},
      {"Welcome, Bob", "Bob"},  // no "!": the rest of the caption
      {"Welcome, ", ""},
  };
  for (const Case& test : cases) {
    SimClient c;
    c.StartClient();
    c.Document(test.caption);
    EXPECT_EQ(UserScreenName(c.desktop), test.name) << test.caption;
  }
}

TEST(UserScreenName, FoundBehindOtherWindowsAndGoneWithTheClient) {
  SimClient c;
  EXPECT_EQ(UserScreenName(c.desktop), "");
  c.StartClient();
  EXPECT_EQ(UserScreenName(c.desktop), "");
  c.SignOn("Bob22");
  c.desktop.BringToTop(c.Document("Buddy List"));
  c.desktop.BringToTop(RoomLike(c));
  EXPECT_EQ(UserScreenName(c.desktop), "Bob22");
  c.desktop.DestroyWindow(c.frame);
  EXPECT_EQ(UserScreenName(c.desktop), "");
}

TEST(UserScreenName, AWelcomeWindowOutsideTheClientDoesNotCount) {
  SimClient c;
  c.StartClient();
  const ProcessId other = c.desktop.CreateProcess("other");
  c.desktop.CreateWindow(other, 0, wc::kChild, "Welcome, Mallory!");
  EXPECT_EQ(UserScreenName(c.desktop), "");
}

// GetWindowTextA stops at the first code 0, while the length query counts the whole text.
class TextStopsAtZero : public sim::SimDesktop {
 public:
  using SimDesktop::SimDesktop;
  std::string GetWindowText(WindowHandle window, int capacity) override {
    const std::string copied = SimDesktop::GetWindowText(window, capacity);
    return copied.substr(0, copied.find('\0'));
  }
};

TEST(WindowText, PaddedToTheReportedLength) {
  sim::VirtualClock clock;
  TextStopsAtZero desktop(clock);
  const ProcessId process = desktop.CreateProcess("client");
  const WindowHandle window =
      desktop.CreateWindow(process, 0, "X", std::string_view("Bob\0\0Hi", 7));
  EXPECT_EQ(WindowText(desktop, window), std::string("Bob\0\0\0\0", 7));
  EXPECT_EQ(WindowText(desktop, 0), "");
  EXPECT_EQ(WindowText(desktop, desktop.CreateWindow(process, 0, "X", "")), "");
  EXPECT_EQ(WindowText(desktop, desktop.CreateWindow(process, 0, "X", "Stormcrest²")),
            "Stormcrest²");
}

}  // namespace
}  // namespace stormcrest::client
