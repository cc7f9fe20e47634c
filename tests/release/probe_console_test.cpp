// stormcrest-probe.exe started with its input from a pipe ends at once, as from a script: only a
// console of its own with the keyboard as input (a double-click in Explorer) makes it wait for
// Enter. The pipe is never written to or closed, so a wait would hang until the bound.
// In a console, its lines read as they do in its file: "Stormcrest²", not "StormcrestÂ²".
#include "platform/win32/windows_api.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kProbeEndsWithin = 60'000;  // ms; with no client it looks once and ends

struct OwnedHandle {
  HANDLE handle = nullptr;
  ~OwnedHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  }
};

std::wstring BesideTests(const char* relative) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  self.resize(self.find_last_of(L"\\/") + 1);
  for (const char* c = relative; *c != '\0'; ++c)
    self.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  return self;
}

struct ProbeStart {
  const char* how;
  DWORD flags;
};

class ProbeConsole : public ::testing::TestWithParam<ProbeStart> {};

TEST_P(ProbeConsole, EndsWithoutWaitingWhenItsInputIsAPipe) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle inputRead, inputWrite, outputRead, outputWrite;
  ASSERT_NE(CreatePipe(&inputRead.handle, &inputWrite.handle, &inherited, 0), 0);
  ASSERT_NE(CreatePipe(&outputRead.handle, &outputWrite.handle, &inherited, 1 << 16), 0);
  SetHandleInformation(inputWrite.handle, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outputRead.handle, HANDLE_FLAG_INHERIT, 0);

  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetTempPathW(MAX_PATH, folder.data()));
  // A name without a folder: the probe says the whole path, as a double-clicked one must.
  const std::wstring name =
      L"stormcrest-probe-console-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  const std::wstring snapshot = folder + name;
  std::wstring commandLine = L"\"" + BesideTests(STORMCREST_PROBE_FROM_TESTS) + L"\" --out " + name;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead.handle;
  startup.hStdOutput = outputWrite.handle;
  startup.hStdError = outputWrite.handle;
  PROCESS_INFORMATION started{};
  ASSERT_NE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, GetParam().flags,
                           nullptr, folder.c_str(), &startup, &started),
            0);
  CloseHandle(started.hThread);
  OwnedHandle process{started.hProcess};
  CloseHandle(outputWrite.handle);
  outputWrite.handle = nullptr;

  // Read as it writes (a full pipe would hold it), up to its end or the bound.
  std::string output;
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process.handle, 50) == WAIT_TIMEOUT &&
         GetTickCount() - start < kProbeEndsWithin) {
    DWORD available = 0;
    while (PeekNamedPipe(outputRead.handle, nullptr, 0, nullptr, &available, nullptr) != 0 &&
           available > 0) {
      std::array<char, 4096> chunk{};
      DWORD read = 0;
      if (ReadFile(outputRead.handle, chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                   nullptr) == 0)
        break;
      output.append(chunk.data(), read);
    }
  }
  const bool ended = WaitForSingleObject(process.handle, 0) == WAIT_OBJECT_0;
  if (!ended)
    TerminateProcess(process.handle, 1);
  for (;;) {
    std::array<char, 4096> chunk{};
    DWORD read = 0;
    DWORD available = 0;
    if (PeekNamedPipe(outputRead.handle, nullptr, 0, nullptr, &available, nullptr) == 0 ||
        available == 0 ||
        ReadFile(outputRead.handle, chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                 nullptr) == 0)
      break;
    output.append(chunk.data(), read);
  }
  DeleteFileW(snapshot.c_str());

  EXPECT_TRUE(ended) << "started " << GetParam().how << ", it still waited after "
                     << kProbeEndsWithin << " ms; it printed:\n"
                     << output;
  std::string whole;  // the temporary folder's path is plain ASCII
  for (const wchar_t c : snapshot)
    whole.push_back(static_cast<char>(c));
  EXPECT_NE(output.find("snapshot written to " + whole), std::string::npos) << output;
  EXPECT_EQ(output.find("Press Enter"), std::string::npos) << output;
}

// The probe writes into a fresh console (this test's own, shared with it so that it ends at once
// and the test reads what it wrote: the same output path as a console of the probe's own), and
// the console's first line is read back as characters.
TEST(ProbeConsoleText, TheFirstLineReadsAsWrittenInAConsole) {
  FreeConsole();
  if (AllocConsole() == 0)
    GTEST_SKIP() << "no console can be made here (AllocConsole: error " << GetLastError() << ")";
  struct Release {
    ~Release() { FreeConsole(); }
  } release;
  OwnedHandle screen{CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr)};
  ASSERT_NE(screen.handle, INVALID_HANDLE_VALUE);
  const COORD home{0, 0};
  DWORD cleared = 0;
  FillConsoleOutputCharacterW(screen.handle, L' ', 80 * 5, home, &cleared);
  SetConsoleCursorPosition(screen.handle, home);

  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetTempPathW(MAX_PATH, folder.data()));
  const std::wstring name =
      L"stormcrest-probe-console-text-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  std::wstring commandLine = L"\"" + BesideTests(STORMCREST_PROBE_FROM_TESTS) + L"\" --out " + name;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_NE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.c_str(), &startup, &started),
            0);
  CloseHandle(started.hThread);
  OwnedHandle process{started.hProcess};
  const bool ended = WaitForSingleObject(process.handle, kProbeEndsWithin) == WAIT_OBJECT_0;
  if (!ended)
    TerminateProcess(process.handle, 1);
  DeleteFileW((folder + name).c_str());
  ASSERT_TRUE(ended);

  std::wstring first(80, L'\0');
  DWORD read = 0;
  ASSERT_NE(ReadConsoleOutputCharacterW(screen.handle, first.data(),
                                        static_cast<DWORD>(first.size()), home, &read),
            0);
  first.resize(read);
  first.resize(first.find_last_not_of(L' ') + 1);
  std::string shown;  // UTF-8, for the failure's message
  for (const wchar_t c : first) {
    if (c < 0x80) {
      shown.push_back(static_cast<char>(c));
    } else {
      shown.push_back(static_cast<char>(0xC0 | (c >> 6)));
      shown.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  EXPECT_TRUE(first.starts_with(L"Stormcrest\u00B2 client probe (snapshot format "))
      << "the console's first line: " << shown;
}

INSTANTIATE_TEST_SUITE_P(Started, ProbeConsole,
                         ::testing::Values(ProbeStart{"sharing this test's console", 0},
                                           ProbeStart{"with a new console of its own",
                                                      CREATE_NEW_CONSOLE}),
                         [](const ::testing::TestParamInfo<ProbeStart>& start) {
                           return start.param.flags == 0 ? std::string("SharingTheConsole")
                                                         : std::string("OnANewConsole");
                         });

}  // namespace
