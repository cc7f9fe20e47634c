// stormcrest.exe started again while it runs, as two double-clicks start it: the second start
// shows the running copy and ends without greeting or saying anything, so the room hears one
// load and a command runs once.
#include <gtest/gtest.h>

#include "forms/designs.h"
#include "tests/wine_e2e/session.h"

namespace stormcrest::e2e {
namespace {

namespace form3 = app::form3;

int GreetingBoxes() {
  int boxes = 0;
  for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", "Stormcrest"); box != nullptr;
       box = FindWindowExA(nullptr, box, "#32770", "Stormcrest")) {
    ++boxes;
  }
  return boxes;
}

TEST_F(WineSession, ASecondStartShowsTheRunningCopyAndEndsWithoutAWord) {
  ClientRun& client = StartClient(true);
  ASSERT_NO_FATAL_FAILURE(FindProgram(client));
  ASSERT_NE(WaitForGreeting(), nullptr);

  // Started again while the first still greets: it ends, and its own greeting never comes.
  const auto whileGreeting = Start(Quoted(TheProgram().wstring()));
  ASSERT_NE(whileGreeting, nullptr);
  EXPECT_EQ(whileGreeting->WaitForExit(kProcessStarts), 0u);
  EXPECT_EQ(GreetingBoxes(), 1);
  ASSERT_TRUE(windows_.PressOk());
  Expect(client, LoadLines());

  // Started again with the first minimized: the first comes back, the second ends.
  ASSERT_TRUE(windows_.Click(form3::kName, form3::kLabel2));
  ASSERT_TRUE(
      WaitUntil([&] { return IsIconic(windows_.FindForm(form3::kName)) != 0; }, kProgramReacts))
      << "the main window did not minimize";
  const auto whileRunning = Start(Quoted(TheProgram().wstring()));
  ASSERT_NE(whileRunning, nullptr);
  EXPECT_EQ(whileRunning->WaitForExit(kProcessStarts), 0u);
  EXPECT_TRUE(
      WaitUntil([&] { return IsIconic(windows_.FindForm(form3::kName)) == 0; }, kProgramReacts))
      << "the running copy's main window stayed minimized";
  EXPECT_TRUE(Shown(form3::kName));
  EXPECT_EQ(GreetingBoxes(), 0);

  // One copy takes the command: one ignore, one confirmation.
  UserSays(".x jim");
  Expect(client, Entries{Said(".x jim")} + XedMember("jimbob"));
  ASSERT_TRUE(windows_.Click(form3::kName, form3::kLabel3));
  Expect(client, UnloadLines() + Entries{"* program ended"});
  EXPECT_EQ(program_->WaitForExit(kProcessExits), 0u);
  CloseClient(client, {"* input:", "* ignored: jimbob"});
}

}  // namespace
}  // namespace stormcrest::e2e
