#pragma once
// stormcrest.exe run the way a person runs it: practice-client.exe starts it (--program) once its
// room is up, and this test's process is the person at the keyboard. It types the user's lines
// into the client's input box and clicks the program's windows; everything is then read back
// from the client's log, line by line and byte for byte.
#include "platform/win32/windows_api.h"

#include <tlhelp32.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "client/chat.h"
#include "client/window_locators.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "practice/win32/program_windows.h"

namespace stormcrest::e2e {

using namespace std::chrono_literals;

// Bounds of the test's waits. A process's first start under Wine is slow; a list command takes
// about three seconds a member.
inline constexpr std::chrono::milliseconds kProcessStarts = 60s;
inline constexpr std::chrono::milliseconds kProgramReacts = 15s;
// How long the user's half-typed line shows in the input box before the whole is sent: a person
// takes about 2 s to type a command; this is long enough for the program's looks to see it.
inline constexpr std::chrono::milliseconds kUserTypes = 1500ms;
inline constexpr std::chrono::milliseconds kProcessExits = 20s;
// How long a message to the program's window may take: its every wait keeps handling events.
inline constexpr std::chrono::milliseconds kProgramAnswers = 2s;
// No run of a client lasts longer; one that started the program stops it when it ends.
inline constexpr std::string_view kClientRunsAtMost = "110";
// Only one client runs on the desktop at a time: the program and these lookups take the first.
// The stand-in client's own tests take turns by the same name.
inline constexpr wchar_t kOneClientAtATime[] = L"StormcrestPracticeClientTests";
inline constexpr std::chrono::milliseconds kTurnWait = 100s;

inline constexpr std::string_view kUser = "Bob22";

// The client's log line as the tests compare it: without its time ("Bob22: hi", "* Rob joined
// the room").
using Entries = std::vector<std::string>;

// What the client logs when it opens with the user and the three members.
inline Entries RoomSetUp() {
  return {"* Bob22 signed on", "* room Lobby opened", "* Bobby joined the room",
          "* jimbob joined the room", "* Rob joined the room"};
}

inline std::string Said(std::string_view line) {
  return std::string(kUser) + ": " + std::string(line);
}

// --- The colour fades, as a chat line carries them ------------------------------------------

// A palette by its tags 1 to 10; tags 11 to 18 mirror 9 down to 2.
using Palette = std::array<std::string_view, 10>;
inline constexpr Palette kBlue = {"000019", "000026", "00003F", "000058", "000072",
                                  "00008B", "0000A5", "0000BE", "0000D7", "0000F1"};
inline constexpr Palette kRed = {"FF0000", "990000", "880000", "770000", "660000",
                                 "550000", "440000", "330000", "220000", "110000"};
inline constexpr Palette kBlueGreen = {"0000FF", "001199", "002288", "003377", "004466",
                                       "005555", "006644", "007733", "008822", "009911"};

// Every character (code point) behind its tag; each block of 18 opens with "<b>", and a short
// last block still carries all 18 tags.
inline std::string Faded(const Palette& palette, std::string_view line) {
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t next = at + 1;
    while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
      ++next;
    characters.push_back(line.substr(at, next - at));
    at = next;
  }
  std::string faded;
  for (std::size_t block = 0; block < characters.size(); block += 18) {
    for (std::size_t k = 0; k < 18; ++k) {
      const std::size_t tag = k < 10 ? k : 18 - k;
      faded += k == 0 ? "<b><FONT COLOR=#" : "<FONT COLOR=#";
      faded += palette[tag];
      faded += ">";
      if (block + k < characters.size())
        faded += characters[block + k];
    }
  }
  return faded;
}

// --- The announcements the tests expect, written out whole ----------------------------------

inline constexpr std::string_view kHomePageLine =
    "¯¨˜  '*·~-.¸·²°˜¨\"< a href= \"http://stormcrest.example/>\"Get It Here\"</a>\"";

inline Entries LoadLines() {
  return {Said(Faded(kBlueGreen, "¯¨˜  '*·~-.¸·²°˜¨Stormcrest² by Qorvane")),
          Said(Faded(kBlueGreen, "¯¨˜  '*·~-.¸·²°˜ loaded By \"Bob22\"")), Said(kHomePageLine)};
}

inline Entries UnloadLines() {
  return {Said(Faded(kBlueGreen, "¯¨˜  '*·~-.¸·²°˜¨Stormcrest²  by Qorvane")),
          Said(Faded(kBlueGreen, "¯¨˜  '*·~-.¸·²°˜ Un-loaded By \"Bob22\"")), Said(kHomePageLine)};
}

// One member's part of ".x": the client's member window, its ignore box, the red confirmation.
inline Entries XedMember(const std::string& member) {
  return {"* member window of " + member + " opened", "* " + member + " is now ignored",
          "* member window of " + member + " closed",
          Said(Faded(kRed, "\"˜˜'*·~-.¸·²°˜¨ " + member + " is now  ( X )ed \""))};
}

inline Entries UnxedMember(const std::string& member) {
  return {"* member window of " + member + " opened", "* " + member + " is no longer ignored",
          "* member window of " + member + " closed",
          Said(Faded(kBlue, "\"˜˜  '*·~-.¸·²°˜¨ " + member + " is un ( X )ed \""))};
}

inline Entries ImsOff() {
  return {Said(".imsoff"), "* keyword \"aol://9293:$im_off \"", "* IM window to $im_off opened",
          "* instant messages turned off",
          Said("¯¨˜  '*·~-.¸·²°˜¨\"Stormcrest² - My  Ims Are Now off ")};
}

inline Entries operator+(Entries first, const Entries& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// --- Processes -------------------------------------------------------------------------------

inline std::filesystem::path BesideTests(const char* relative) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return std::filesystem::path(self).parent_path() / std::filesystem::path(relative);
}

// The stand-in client these tests start: the one built beside them, or STORMCREST_E2E_CLIENT (a
// Windows path), e.g. the i686 one beside the x86_64 program, as a 64-bit Windows runs the
// 32-bit client under WOW64.
inline std::filesystem::path ClientProgram() {
  std::wstring given(MAX_PATH, L'\0');
  given.resize(GetEnvironmentVariableW(L"STORMCREST_E2E_CLIENT", given.data(), MAX_PATH));
  if (!given.empty() && given.size() < MAX_PATH)
    return given;
  return BesideTests(STORMCREST_E2E_CLIENT_FROM_TESTS);
}

// Whether the client can place its records at 2 GiB and above: an x86_64 one can, an i686 one
// only when large-address-aware on a 64-bit system (read from its PE header, beside this test's
// own reach, which stands for the system's).
inline bool ClientReachesAboveTwoGiB() {
  std::ifstream exe(ClientProgram(), std::ios::binary);
  std::array<char, 4096> header{};
  exe.read(header.data(), header.size());
  const auto at = [&](std::size_t offset, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes; i-- > 0;)
      value = (value << 8) | static_cast<unsigned char>(header[offset + i]);
    return value;
  };
  const std::uint32_t pe = at(0x3C, 4);
  if (exe.gcount() < 0x40 || pe + 24 > header.size() || at(pe, 4) != 0x4550)
    return false;  // "PE\0\0"
  const std::uint32_t machine = at(pe + 4, 2);
  const std::uint32_t characteristics = at(pe + 22, 2);
  if (machine == IMAGE_FILE_MACHINE_AMD64)
    return true;
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  return (characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0 &&
         system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}
inline std::filesystem::path TheProgram() {
  return BesideTests(STORMCREST_E2E_PROGRAM_FROM_TESTS);
}

inline std::wstring Quoted(const std::wstring& argument) {
  return L"\"" + argument + L"\"";
}

// A process this test started or found; ended by it if still running when the test is over.
class Process {
 public:
  Process(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  ~Process() {
    Kill();
    if (handle_ != nullptr)
      CloseHandle(handle_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD id() const { return id_; }
  bool Running() const { return WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }
  // The exit status once it has ended within the bound.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds bound) const {
    if (WaitForSingleObject(handle_, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(handle_, &status);
    return status;
  }
  // Ends it at once, as the task manager would, and waits for it to be gone.
  void Kill() {
    if (handle_ == nullptr || !Running())
      return;
    TerminateProcess(handle_, 1);
    WaitForExit(kProcessExits);
  }

 private:
  HANDLE handle_;
  DWORD id_;
};

inline std::unique_ptr<Process> Start(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &started) == 0) {
    return nullptr;
  }
  CloseHandle(started.hThread);
  return std::make_unique<Process>(started.hProcess, started.dwProcessId);
}

// The process that `parent` started from the program's file; nullptr while there is none.
inline std::unique_ptr<Process> ChildProgramOf(DWORD parent) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return nullptr;
  const std::wstring name = TheProgram().filename().wstring();
  std::unique_ptr<Process> found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more != 0 && !found;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent || _wcsicmp(entry.szExeFile, name.c_str()) != 0)
      continue;
    const HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION,
                                      FALSE, entry.th32ProcessID);
    if (handle != nullptr)
      found = std::make_unique<Process>(handle, entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

// --- The test ------------------------------------------------------------------------------

// One practice-client.exe run: its process, its log, and the entries the test expects of it.
struct ClientRun {
  std::unique_ptr<Process> process;
  std::filesystem::path log;
  Entries expected;
};

class WineSession : public ::testing::Test {
 protected:
  void SetUp() override {
    turn_ = CreateMutexW(nullptr, FALSE, kOneClientAtATime);
    ASSERT_NE(turn_, nullptr);
    const DWORD waited = WaitForSingleObject(turn_, static_cast<DWORD>(kTurnWait.count()));
    ASSERT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED);
    haveTurn_ = true;
  }

  void TearDown() override {
    // The program first: a client that started it would otherwise report it stopped.
    program_.reset();
    for (ClientRun& run : runs_) {
      run.process.reset();
      std::error_code ignored;
      std::filesystem::remove(run.log, ignored);
    }
    if (haveTurn_)
      ReleaseMutex(turn_);
    if (turn_ != nullptr)
      CloseHandle(turn_);
  }

  // Starts a client with the user and the members Bobby, jimbob and Rob, and waits for its
  // room. With `startsProgram` it starts stormcrest.exe once the room is up.
  ClientRun& StartClient(bool startsProgram, const std::vector<std::string>& extra = {}) {
    ClientRun& run = runs_.emplace_back();
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetTempPathW(MAX_PATH, folder.data()));
    run.log = std::filesystem::path(folder) /
              (L"stormcrest-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(runs_.size()) + L".log");
    std::wstring commandLine = Quoted(ClientProgram().wstring()) + L" --user " +
                               win32::Utf8ToWide(kUser) + L" --members Bobby,jimbob,Rob" +
                               L" --log " + Quoted(run.log.wstring()) + L" --quit-after " +
                               win32::Utf8ToWide(kClientRunsAtMost);
    if (startsProgram)
      commandLine += L" --program \"\\\"" + TheProgram().wstring() + L"\\\"\"";
    for (const std::string& argument : extra)
      commandLine += L" " + Quoted(win32::Utf8ToWide(argument));
    run.process = Start(commandLine);
    if (run.process == nullptr)
      throw std::runtime_error("cannot start " + ClientProgram().string());
    Expect(run, RoomSetUp(), kProcessStarts);
    return run;
  }

  // The program the client started, once it is there.
  void FindProgram(const ClientRun& run) {
    ASSERT_TRUE(loop_.SpinUntil(
        [&] {
          program_ = ChildProgramOf(run.process->id());
          return program_ != nullptr;
        },
        loop_.SteadyNow() + kProcessStarts))
        << "the client never started " << TheProgram().string();
  }

  // Starts a client and the program, presses OK on the greeting and waits for the load lines.
  ClientRun& StartProgramBesideClient(const std::vector<std::string>& extra = {}) {
    ClientRun& run = StartClient(true, extra);
    FindProgram(run);
    EXPECT_NE(WaitForGreeting(), nullptr) << "no greeting box came";
    EXPECT_TRUE(windows_.PressOk());
    Expect(run, LoadLines());
    return run;
  }

  // The program's greeting box once it shows. Not before: the system makes a message box with
  // every kind of button and removes those it does not need while it sets the box up, and a key
  // posted to one of those is lost.
  HWND WaitForGreeting() {
    HWND box = nullptr;
    WaitUntil(
        [&] {
          box = FindWindowA("#32770", "Stormcrest");
          DWORD owner = 0;
          GetWindowThreadProcessId(box, &owner);
          return box != nullptr && program_ != nullptr && owner == program_->id() &&
                 IsWindowVisible(box) != 0;
        },
        kProcessStarts);
    return box;
  }

  bool WaitUntil(const std::function<bool()>& goal, std::chrono::milliseconds bound) {
    return loop_.SpinUntil(goal, loop_.SteadyNow() + bound);
  }

  static Entries LogEntries(const ClientRun& run) {
    std::ifstream file(run.log, std::ios::binary);
    Entries entries;
    for (std::string line; std::getline(file, line);) {
      const auto blank = line.find(' ');
      entries.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return entries;
  }

  // The log goes on with exactly these entries, within the bound.
  void Expect(ClientRun& run, const Entries& next,
              std::chrono::milliseconds bound = kProgramReacts) {
    run.expected = run.expected + next;
    WaitUntil([&] { return LogEntries(run).size() >= run.expected.size(); }, bound);
    Entries logged = LogEntries(run);
    logged.resize(std::min(logged.size(), run.expected.size()));
    EXPECT_EQ(logged, run.expected) << "the whole log:\n" << Log(run);
  }

  // Ends a client as a person closing its window does, and checks its log to the last line:
  // nothing came that the test did not expect.
  void CloseClient(ClientRun& run, const Entries& finalLines) {
    const HWND frame = ClientFrame(run);
    ASSERT_NE(frame, nullptr);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.process->WaitForExit(kProcessExits), 0u);
    Expect(run, finalLines);
    EXPECT_EQ(LogEntries(run), run.expected) << Log(run);
  }

  static std::string Log(const ClientRun& run) {
    std::ifstream file(run.log, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static HWND ClientFrame(const ClientRun& run) {
    for (HWND frame = FindWindowExA(nullptr, nullptr, "AOL Frame25", nullptr); frame != nullptr;
         frame = FindWindowExA(nullptr, frame, "AOL Frame25", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(frame, &owner);
      if (owner == run.process->id())
        return frame;
    }
    return nullptr;
  }

  // The user says a line as a person types it: the first half shows in the room's input box a
  // moment before the whole line is sent, so that the program sees it leave the box (in a room
  // still young, a line of the user's nobody saw leave is not taken as a command).
  void UserSays(std::string_view line) {
    const WindowHandle room = client::FindChatRoom(desktop_);
    const WindowHandle conversation =
        room != 0 ? client::FindChild(desktop_, room, client::window_class::kRichText) : 0;
    const WindowHandle input =
        conversation != 0
            ? client::FindChild(desktop_, room, client::window_class::kRichText, conversation)
            : 0;
    if (input != 0 && line.size() > 1) {
      desktop_.SendSetText(input, line.substr(0, line.size() / 2));
      WaitUntil([] { return false; }, kUserTypes);
      desktop_.SendSetText(input, "");  // else sent as the line's draft, kept for the user
    }
    userTyping_.ChatSend(line);
  }

  bool Shown(std::string_view form) const {
    const HWND window = windows_.FindForm(form);
    return window != nullptr && IsWindowVisible(window) != 0;
  }

  // Whether the program's thread answers a message within the bound: it is neither hung nor
  // gone.
  bool ProgramAnswers() const {
    const HWND window = windows_.FindForm("Form3");
    DWORD_PTR result = 0;
    return window != nullptr &&
           SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                               static_cast<UINT>(kProgramAnswers.count()), &result) != 0;
  }

  win32::Win32Desktop desktop_;
  win32::Win32EventLoop loop_;
  // The user's own lines, typed into the client's input box as the program types its own.
  client::ChatOutput userTyping_{desktop_, loop_};
  // The program's windows as a person reaches them (never this test's own).
  practice::win32::ProgramWindows windows_{GetCurrentProcessId()};
  std::unique_ptr<Process> program_;
  std::deque<ClientRun> runs_;  // stays where it is as runs are added

 private:
  HANDLE turn_ = nullptr;
  bool haveTurn_ = false;
};

}  // namespace stormcrest::e2e
