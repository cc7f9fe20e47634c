#pragma once
// practice-client.exe started by a test and read through the Win32 Desktop from the test's
// process, as the program reads the client.
#include "platform/win32/windows_api.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/chat.h"
#include "client/ignore.h"
#include "client/instant_message.h"
#include "client/room.h"
#include "client/window_locators.h"
#include "platform/messages.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::win32 {

namespace window_class = client::window_class;

// Bounds of the test's waits: a process's first start under Wine is slow; after that the client
// answers within moments.
inline constexpr std::chrono::seconds kClientStarts{60};
inline constexpr std::chrono::seconds kClientReacts{10};
inline constexpr std::chrono::seconds kClientExits{20};
// Only one of these tests drives a client at a time: the lookups find the first frame there is.
inline constexpr wchar_t kOneClientAtATime[] = L"StormcrestPracticeClientTests";
inline constexpr DWORD kTurnWaitMs = 100'000;

inline constexpr RemoteAddress kFourGiB = RemoteAddress{1} << 32;

inline std::filesystem::path ClientProgram() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return std::filesystem::path(self).parent_path() /
         std::filesystem::path(Utf8ToWide(STORMCREST_PRACTICE_CLIENT_FROM_TESTS));
}

inline std::wstring Quoted(const std::wstring& argument) {
  return L"\"" + argument + L"\"";
}

// practice-client.exe started by the test, ended by it if it is still running at the end.
class ClientProcess {
 public:
  ClientProcess(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    std::wstring commandLine = Quoted(ClientProgram().wstring());
    for (const std::string& argument : arguments)
      commandLine += L" " + Quoted(Utf8ToWide(argument));
    commandLine += L" --log " + Quoted(log.wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) != 0) {
      CloseHandle(started.hThread);
      process_ = started.hProcess;
      id_ = started.dwProcessId;
    }
  }
  ~ClientProcess() {
    if (process_ == nullptr)
      return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_,
                          static_cast<DWORD>(std::chrono::milliseconds(kClientExits).count()));
    }
    CloseHandle(process_);
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  // The exit status once it has ended within the bound.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds bound) {
    if (WaitForSingleObject(process_, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    return status;
  }

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

class PracticeClient : public ::testing::Test {
 protected:
  void SetUp() override {
    turn_ = CreateMutexW(nullptr, FALSE, kOneClientAtATime);
    ASSERT_NE(turn_, nullptr);
    const DWORD waited = WaitForSingleObject(turn_, kTurnWaitMs);
    ASSERT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED);
    haveTurn_ = true;
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetTempPathW(MAX_PATH, folder.data()));
    log_ = std::filesystem::path(folder) /
           (L"stormcrest-practice-client-" + std::to_wstring(GetCurrentProcessId()) + L".log");
  }

  void TearDown() override {
    client_.reset();
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
    if (!script_.empty())
      std::filesystem::remove(script_, ignored);
    if (haveTurn_)
      ReleaseMutex(turn_);
    if (turn_ != nullptr)
      CloseHandle(turn_);
  }

  // Starts the client, bounded in time.
  void Launch(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--quit-after", "90"});
    client_ = std::make_unique<ClientProcess>(arguments, log_);
    ASSERT_TRUE(client_->Started()) << ClientProgram().string();
  }

  // Starts the client and waits until its room holds the user and the members.
  void Start(std::vector<std::string> arguments, int membersInRoom) {
    ASSERT_NO_FATAL_FAILURE(Launch(std::move(arguments)));
    ASSERT_TRUE(WaitUntil(
        [&] {
          ProcessId owner = 0;
          desktop_.GetWindowThreadProcessId(client::FindChatRoom(desktop_), &owner);
          return owner == client_->id() && client::RoomCount(desktop_) == membersInRoom;
        },
        kClientStarts))
        << "the client's room never came; its log:\n"
        << Log();
  }

  bool WaitUntil(const std::function<bool()>& goal, std::chrono::milliseconds bound) {
    return loop_.SpinUntil(goal, loop_.SteadyNow() + bound);
  }

  std::string Log() const {
    std::ifstream file(log_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The log's lines without their times ("Bobby is now ignored", "Bob22: hi").
  std::vector<std::string> LogEntries() const {
    std::vector<std::string> entries;
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
      const auto blank = line.find(' ');
      std::string entry = blank == std::string::npos ? line : line.substr(blank + 1);
      if (entry.starts_with("* "))
        entry.erase(0, 2);
      entries.push_back(entry);
    }
    return entries;
  }

  bool Logged(std::string_view entry) const {
    const std::vector<std::string> entries = LogEntries();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }

  bool WaitForLog(std::string_view entry) {
    return WaitUntil([&] { return Logged(entry); }, kClientReacts);
  }

  WindowHandle MemberList() {
    return client::FindChild(desktop_, client::FindChatRoom(desktop_), window_class::kListbox);
  }

  const std::filesystem::path& LogPath() const { return log_; }

  // A script file for the client, removed when the test ends.
  std::string WriteScript(std::string_view source) {
    script_ = std::filesystem::temp_directory_path() /
              ("stormcrest-script-" + std::to_string(GetCurrentProcessId()) + ".txt");
    std::ofstream(script_, std::ios::binary) << source;
    return script_.string();
  }

  Win32Desktop desktop_;
  Win32EventLoop loop_;
  client::ChatOutput chat_{desktop_, loop_};
  std::unique_ptr<ClientProcess> client_;

 private:
  HANDLE turn_ = nullptr;
  bool haveTurn_ = false;
  std::filesystem::path log_;
  std::filesystem::path script_;
};

}  // namespace stormcrest::win32
