// stormcrest.exe against practice-client.exe under Wine: what a person sees in the room from the
// start to the "X", with each command's lines exactly as the client received them.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/designs.h"
#include "tests/win32_support/address_space.h"
#include "tests/wine_e2e/session.h"

namespace stormcrest::e2e {
namespace {

namespace form1 = app::form1;
namespace form3 = app::form3;

constexpr std::string_view kGreeting =
    "Welcome to Stormcrest² the xer is always on so if u know how to use a xer in a c-com thats "
    "how you use mine ";

std::string TextOf(HWND window) {
  std::array<char, 512> text{};
  const int length = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return win32::AnsiToUtf8(std::string_view(text.data(), static_cast<std::size_t>(length)));
}

TEST_F(WineSession, GreetsThenAnnouncesTheLoadAndTheXAnnouncesTheUnloadAndEnds) {
  ClientRun& client = StartClient(true);
  ASSERT_NO_FATAL_FAILURE(FindProgram(client));
  const HWND box = WaitForGreeting();
  ASSERT_NE(box, nullptr);
  // An OK button and the greeting, no icon; nothing else shows or is said until it goes.
  const HWND button = FindWindowExA(box, nullptr, "Button", nullptr);
  EXPECT_EQ(TextOf(button), "OK");
  EXPECT_EQ(FindWindowExA(box, button, "Button", nullptr), nullptr);
  std::vector<std::string> statics;
  for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child != nullptr;
       child = FindWindowExA(box, child, "Static", nullptr)) {
    if (!TextOf(child).empty())
      statics.push_back(TextOf(child));
  }
  EXPECT_EQ(statics, std::vector<std::string>{std::string(kGreeting)});
  EXPECT_FALSE(Shown(form3::kName));
  EXPECT_EQ(LogEntries(client), RoomSetUp());

  ASSERT_TRUE(windows_.PressOk());
  Expect(client, LoadLines());
  EXPECT_TRUE(Shown(form3::kName));
  EXPECT_EQ(FindWindowA("#32770", "Stormcrest"), nullptr);

  ASSERT_TRUE(windows_.Click(form3::kName, form3::kLabel3));
  Expect(client, UnloadLines() + Entries{"* program ended"});
  EXPECT_EQ(program_->WaitForExit(kProcessExits), 0u);
  CloseClient(client, {"* input:", "* ignored:"});
}

// The chat commands reach the program both ways the client may show a new line: raising
// EVENT_OBJECT_VALUECHANGE on its conversation box (--window-events on), or nothing (the
// default), when the program's chat scanner has only its looks to go by.
class ChatCommands : public WineSession, public ::testing::WithParamInterface<bool> {
 protected:
  static std::vector<std::string> ClientSwitches() {
    return GetParam() ? std::vector<std::string>{"--window-events", "on"}
                      : std::vector<std::string>{};
  }
};

INSTANTIATE_TEST_SUITE_P(Client, ChatCommands, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& client) {
                           return client.param ? "RaisingWindowEvents" : "RaisingNone";
                         });

TEST_P(ChatCommands, XIgnoresTheMatchingMembersInRedAndUnxUndoesIt) {
  ClientRun& client = StartProgramBesideClient(ClientSwitches());
  // The room lists Bobby, jimbob and Rob beside the user Bob22: "bob" matches the first two.
  UserSays(".x bob");
  Expect(client, Entries{Said(".x bob")} + XedMember("Bobby") + XedMember("jimbob"));
  UserSays(".unx bob");
  Expect(client, Entries{Said(".unx bob")} + UnxedMember("Bobby") + UnxedMember("jimbob"));
  // Rob was never touched, and nothing more was said.
  CloseClient(client, {"* program still running at the end: stopped", "* input:", "* ignored:"});
}

// A client behind on the service's lines shows ".x bob" and ".unx bob" in one change, raising its
// event before the change: they run in the order said, and the members end not ignored.
TEST_F(WineSession, CommandsShownInOneBurstRunInTheOrderSaid) {
  ClientRun& client = StartProgramBesideClient(
      // The burst holds both lines, each typed as a person types (kUserTypes).
      {"--burst", "2500", "--window-events", "on", "--events-early", "10", "--scroll-events",
       "on"});
  UserSays(".x bob");
  UserSays(".unx bob");
  Expect(client, Entries{Said(".x bob"), Said(".unx bob")} + XedMember("Bobby") +
                     XedMember("jimbob") + UnxedMember("Bobby") + UnxedMember("jimbob"));
  CloseClient(client, {"* program still running at the end: stopped", "* input:", "* ignored:"});
}

TEST_F(WineSession, XWorksAClientThatTakesItsLinesLateAndKeepsTheUsersDraft) {
  // A large-address-aware client (records at 0x80000000 and above, item data negative) whose
  // Enter posts it a message and takes the box's line only when that is handled. A client that
  // cannot have memory there keeps its records low: the late lines and the draft are still met.
  const bool high = win32::ReachesAboveTwoGiB() && ClientReachesAboveTwoGiB();
  if (!high) {
    std::cout << "[   NOTE   ] records low: " << ClientProgram().filename().string()
              << " has no memory above 2 GiB here (a 32-bit program that is not "
                 "large-address-aware, or this test's own process is one)\n";
  }
  ClientRun& client =
      StartProgramBesideClient({"--records", high ? "high" : "low", "--deferred-send", "250"});
  UserSays(".x bob");
  // The user starts a new line while the program works; it must never be said, and it is there
  // again once the program is done.
  const HWND room = FindWindowExA(FindWindowExA(ClientFrame(client), nullptr, "MDIClient", nullptr),
                                  nullptr, "AOL Child", "Lobby");
  const HWND conversation = FindWindowExA(room, nullptr, "RICHCNTL", nullptr);
  SendMessageA(FindWindowExA(room, conversation, "RICHCNTL", nullptr), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>("half a thought"));
  Expect(client, Entries{Said(".x bob")} + XedMember("Bobby") + XedMember("jimbob"));
  // The draft goes back once the client has taken the last line, a moment after it is said.
  const auto input = [&] {
    char text[64] = {};
    SendMessageA(FindWindowExA(room, conversation, "RICHCNTL", nullptr), WM_GETTEXT, sizeof text,
                 reinterpret_cast<LPARAM>(text));
    return std::string(text);
  };
  EXPECT_TRUE(WaitUntil([&] { return input() == "half a thought"; }, kProgramReacts))
      << "the draft is \"" << input() << "\"";
  CloseClient(client, {"* program still running at the end: stopped", "* input: half a thought",
                       "* ignored: Bobby, jimbob"});
}

// A client that takes its lines seconds after Enter, past the program's bound, with the user's
// half-typed line in the box before the load lines come: the program never types over a line the
// client still holds (its pending Enter would say what replaced it, the draft at last), so the
// lines said are the program's own, whole and in order, and the draft is back in the box, unsaid.
class LateClient : public WineSession {
 protected:
  void SayTheLoadLinesOver(std::string_view deferral, const Entries& said) {
    ClientRun& client = StartClient(true, {"--deferred-send", std::string(deferral)});
    ASSERT_NO_FATAL_FAILURE(FindProgram(client));
    ASSERT_NE(WaitForGreeting(), nullptr);
    const HWND room =
        FindWindowExA(FindWindowExA(ClientFrame(client), nullptr, "MDIClient", nullptr), nullptr,
                      "AOL Child", "Lobby");
    const HWND input =
        FindWindowExA(room, FindWindowExA(room, nullptr, "RICHCNTL", nullptr), "RICHCNTL", nullptr);
    SendMessageA(input, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("half a thought"));
    ASSERT_TRUE(windows_.PressOk());
    Expect(client, said, 30s);
    const auto box = [&] {
      char text[64] = {};
      SendMessageA(input, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
      return std::string(text);
    };
    EXPECT_TRUE(WaitUntil([&] { return box() == "half a thought"; }, kProgramReacts))
        << "the box holds \"" << box() << "\"";
    // Any Enter the client still had pending would have said the box by now.
    loop_.WaitUntil(loop_.SteadyNow() + 6s);
    CloseClient(client, {"* program still running at the end: stopped", "* input: half a thought",
                         "* ignored:"});
  }
};

TEST_F(LateClient, TakingLinesInsideTwiceTheBoundGetsEveryLoadLine) {
  SayTheLoadLinesOver("3500", LoadLines());
}

TEST_F(LateClient, TakingLinesLaterStillNeverGetsTheDraftSaid) {
  // The second line waits out its bound while the first is held, and is given up untyped. The
  // client's delay stays a second or more from the bound's end either way, so that Wine's timing
  // cannot decide which line goes.
  const Entries load = LoadLines();
  SayTheLoadLinesOver("7000", Entries{load[0], load[2]});
}

TEST_F(WineSession, ImsOffSendsTheImOffMessageAndSaysSo) {
  ClientRun& client = StartProgramBesideClient();
  UserSays(".imsoff");
  Expect(client, ImsOff());
  CloseClient(client, {"* program still running at the end: stopped", "* input:", "* ignored:"});
}

TEST_F(WineSession, SendLinkSaysTheTypedLinkOnceAndTheXBringsTheMainWindowBack) {
  ClientRun& client = StartProgramBesideClient();
  ASSERT_TRUE(windows_.Click(form3::kName, form3::kLabel1));
  ASSERT_TRUE(WaitUntil([&] { return windows_.Choose("Link sender"); }, kProgramReacts))
      << "the Options menu never opened";
  ASSERT_TRUE(
      WaitUntil([&] { return Shown(form1::kName) && !Shown(form3::kName); }, kProgramReacts));

  // Sent as typed, unescaped; the accent travels through the ANSI code page both ways.
  ASSERT_TRUE(windows_.Type(form1::kName, form1::kText1, "Café \"menu\""));
  ASSERT_TRUE(windows_.Type(form1::kName, form1::kText2, "stormcrest.example/menu?day=1&meal=<2>"));
  ASSERT_TRUE(windows_.Click(form1::kName, form1::kCommand4));
  Expect(client,
         {Said("< a href= \"http://stormcrest.example/menu?day=1&meal=<2>>Café \"menu\"</a>")});

  ASSERT_TRUE(windows_.Click(form1::kName, form1::kLabel7));
  EXPECT_TRUE(
      WaitUntil([&] { return !Shown(form1::kName) && Shown(form3::kName); }, kProgramReacts));
  CloseClient(client, {"* program still running at the end: stopped", "* input:", "* ignored:"});
}

}  // namespace
}  // namespace stormcrest::e2e
