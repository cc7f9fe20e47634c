// The client's script working the program's windows as a person would. This test's process
// stands in for the program: its windows are the program's own designs, made by the Win32
// toolkit.
#include "tests/win32_practice/client_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/designs.h"
#include "platform/win32/win32_toolkit.h"
#include "tests/win32_practice/program_stand_in.h"

namespace stormcrest::win32 {
namespace {

using namespace std::chrono_literals;

TEST_F(PracticeClient, ScriptClicksChoosesTypesAndPressesOnTheProgramsWindows) {
  Win32Toolkit toolkit(loop_);
  auto main = toolkit.LoadForm(app::Form3Design());
  auto menuHolder = toolkit.LoadForm(app::Form4Design());
  auto link = toolkit.LoadForm(app::Form1Design());
  main->Show();
  link->Show();
  std::vector<std::string> happened;
  main->On(app::form3::kLabel1, FormEvent::kClick, [&] {
    happened.push_back("Options");
    toolkit.PopupMenu(*menuHolder, app::form4::kFileMenu);
  });
  menuHolder->On(app::form4::kIdlerItem, FormEvent::kClick, [&] { happened.push_back("Idler"); });
  menuHolder->On(app::form4::kLinkItem, FormEvent::kClick,
                 [&] { happened.push_back("Link sender"); });
  link->On(app::form1::kCommand4, FormEvent::kClick,
           [&] { happened.push_back("Send link: " + link->Text(app::form1::kText1)); });
  link->On(app::form1::kCommand3, FormEvent::kClick, [&] { happened.push_back("Stop"); });
  main->On("", FormEvent::kMouseDown, [&] { happened.push_back("Form3 pressed"); });

  Launch({"--script", WriteScript("0.5 click Form3.Label1\n"
                                  "1.0 choose Link sender\n"
                                  "1.5 type Form1.Text1 My page\n"
                                  "2.0 click Form1.Command4\n"
                                  "2.5 drag Form3\n"
                                  // Hidden under "Auto send": a person cannot click it.
                                  "3.0 click Form1.Command3\n"
                                  "3.2 end\n")});
  const std::vector<std::string> expected = {"Options", "Link sender", "Send link: My page",
                                             "Form3 pressed"};
  EXPECT_TRUE(WaitUntil([&] { return happened.size() >= expected.size(); }, kClientStarts))
      << Log();
  std::optional<DWORD> status;
  EXPECT_TRUE(
      WaitUntil([&] { return (status = client_->WaitForExit(0ms)).has_value(); }, kClientStarts));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(happened, expected);
  // Only the hidden button failed; the run ended at "end" behind it.
  const std::vector<std::string> entries = LogEntries();
  const std::vector<std::string> expectedTail = {"click Form1.Command3: cannot be clicked now",
                                                 "input:", "ignored:"};
  ASSERT_GE(entries.size(), expectedTail.size());
  EXPECT_EQ(std::vector<std::string>(entries.end() - 3, entries.end()), expectedTail) << Log();
  EXPECT_EQ(entries.size(), 5 + expectedTail.size()) << Log();
}

// program-stand-in.exe, beside this test's exe.
std::string StandInCommandLine() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return WideToUtf8(
      Quoted((std::filesystem::path(self).parent_path() / L"program-stand-in.exe").wstring()));
}

TEST_F(PracticeClient, StartsTheProgramItIsGivenAndLogsItsEnd) {
  HANDLE mayEnd = CreateEventW(nullptr, TRUE, FALSE, kStandInMayEnd);
  ASSERT_NE(mayEnd, nullptr);
  Launch({"--program", StandInCommandLine(), "--script", WriteScript("20 end\n")});
  const bool shown = WaitUntil([&] { return FindWindowA(nullptr, kProgramCaptionAnsi) != nullptr; },
                               kClientStarts);
  SetEvent(mayEnd);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(WaitForLog("program ended")) << Log();
  CloseHandle(mayEnd);
}

TEST_F(PracticeClient, StopsTheProgramItStartedWhenTheRunEnds) {
  // Nobody tells the stand-in to end: it would hold its window for a minute.
  Launch({"--program", StandInCommandLine(), "--script", WriteScript("2 end\n")});
  EXPECT_EQ(client_->WaitForExit(kClientStarts), 0u);
  EXPECT_TRUE(Logged("program still running at the end: stopped")) << Log();
  EXPECT_FALSE(Logged("program ended")) << Log();
  EXPECT_EQ(FindWindowA(nullptr, kProgramCaptionAnsi), nullptr);
}

TEST_F(PracticeClient, NoticesWhenTheProgramsProcessEnds) {
  HANDLE mayEnd = CreateEventW(nullptr, TRUE, FALSE, kStandInMayEnd);
  ASSERT_NE(mayEnd, nullptr);
  std::wstring commandLine = Utf8ToWide(StandInCommandLine());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION standIn{};
  ASSERT_NE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &standIn),
            0);
  CloseHandle(standIn.hThread);
  const bool shown = WaitUntil([&] { return FindWindowA(nullptr, kProgramCaptionAnsi) != nullptr; },
                               kClientStarts);

  if (shown) {
    Start({}, 4);
    // The client looks for the program as it starts, and every 200 ms after.
    WaitUntil([] { return false; }, 1s);
  }
  SetEvent(mayEnd);
  const bool ended = WaitForSingleObject(standIn.hProcess,
                                         static_cast<DWORD>(kClientExits / 1ms)) == WAIT_OBJECT_0;
  if (!ended)
    TerminateProcess(standIn.hProcess, 1);
  CloseHandle(standIn.hProcess);
  CloseHandle(mayEnd);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WaitForLog("program ended")) << Log();
}

}  // namespace
}  // namespace stormcrest::win32
