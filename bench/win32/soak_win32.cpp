// The soak beside the real program: practice-client.exe plays the soak's script (a busy room,
// a command a minute, the idle announcer and the link sender) and starts stormcrest.exe, as a
// person's session would; this benchmark reads the program's private bytes and open handles, as
// the system answers them (under Wine: Wine), at the marks, then checks in the client's log that
// every command ran once.
//   bench_soak.exe CLIENT.exe PROGRAM.exe [--minutes N] [--marks M,M,...]
// The marks are minutes since the program started (default 1,10,30; those past the run's end
// are left out).
#include "platform/win32/windows_api.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/soak_script.h"
#include "bench/win32/unix_process.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

// The client's windows come up and it starts the program within this.
constexpr auto kProgramStarts = 120s;
// After the script's end the client stops the program and ends within this.
constexpr auto kClientEnds = 120s;
constexpr double kMiB = 1024.0 * 1024.0;
// The run goes on this long past its length, so that a mark at the length is read while it runs.
constexpr std::chrono::seconds kPastLastMark{30};

struct Options {
  std::string client;
  std::string program;
  long minutes = 30;
  std::vector<long> marks = {1, 10, 30};
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--minutes" && i + 1 < argc) {
      options.minutes = std::strtol(argv[++i], nullptr, 10);
    } else if (argument == "--marks" && i + 1 < argc) {
      options.marks.clear();
      for (const char* at = argv[++i]; *at != '\0';) {
        char* end = nullptr;
        const long mark = std::strtol(at, &end, 10);
        if (end == at)
          return std::nullopt;
        options.marks.push_back(mark);
        at = *end == ',' ? end + 1 : end;
      }
    } else if (argument.starts_with("--")) {
      ++i;  // --unix-pid, --wineserver-pid: not needed here
    } else {
      plain.push_back(argument);
    }
  }
  if (plain.size() != 2 || options.minutes < 1)
    return std::nullopt;
  options.client = plain[0];
  options.program = plain[1];
  std::erase_if(options.marks, [&](long mark) { return mark > options.minutes; });
  return options;
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The program the client started, once there (Wine may start a console host beside it).
std::optional<DWORD> ProgramOf(DWORD parent, const std::string& exeName) {
  const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE)
    return std::nullopt;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more != 0;
       more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, exeName.c_str()) == 0)
      return entry.th32ProcessID;
  }
  return std::nullopt;
}

struct Reading {
  long minute = 0;
  // psapi's answers (Wine leaves PrivateUsage and the handle count at 0)
  double privateMiB = 0;
  double workingSetMiB = 0;
  DWORD handles = 0;
  DWORD userObjects = 0;
  DWORD gdiObjects = 0;
  // The system's process list (under Wine, from its server, which keeps every handle)
  ULONG listedHandles = 0;
  double listedPrivateMiB = 0;
  // Under Wine, the Unix process: anonymous resident memory and open descriptors
  double unixAnonMiB = -1;
  long unixDescriptors = -1;
};

void ReadUnix(unsigned long pid, Reading& reading) {
  const std::string folder = "Z:\\proc\\" + std::to_string(pid);
  const std::string status = ReadWhole(folder + "\\status");
  if (const std::size_t at = status.find("RssAnon:"); at != std::string::npos)
    reading.unixAnonMiB = std::strtod(status.c_str() + at + 8, nullptr) / 1024.0;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + "\\fd\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return;
  long count = 0;
  do {
    if (found.cFileName[0] != '.')
      ++count;
  } while (FindNextFileA(search, &found) != 0);
  FindClose(search);
  reading.unixDescriptors = count;
}

void ReadProcessList(DWORD processId, Reading& reading) {
  using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr)
    return;
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  if (query(5 /* SystemProcessInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
            &needed) < 0)
    return;
  for (std::size_t at = 0;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + at);
    if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == processId) {
      reading.listedHandles = process->HandleCount;
      reading.listedPrivateMiB = static_cast<double>(process->PrivatePageCount) / kMiB;
      return;
    }
    if (process->NextEntryOffset == 0)
      return;
    at += process->NextEntryOffset;
  }
}

Reading Read(HANDLE process, DWORD processId, std::optional<unsigned long> unixPid, long minute) {
  Reading reading;
  ReadProcessList(processId, reading);
  if (unixPid)
    ReadUnix(*unixPid, reading);
  reading.minute = minute;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory)) != 0) {
    reading.privateMiB = static_cast<double>(memory.PrivateUsage) / kMiB;
    reading.workingSetMiB = static_cast<double>(memory.WorkingSetSize) / kMiB;
  }
  GetProcessHandleCount(process, &reading.handles);
  reading.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  reading.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  return reading;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

int Run(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bench_soak.exe CLIENT.exe PROGRAM.exe [--minutes N] [--marks M,...]\n");
    return 2;
  }
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string tag = std::to_string(GetCurrentProcessId());
  const std::string scriptPath = std::string(folder) + "stormcrest-soak-" + tag + ".txt";
  const std::string logPath = std::string(folder) + "stormcrest-soak-" + tag + ".log";
  {
    std::ofstream script(scriptPath, std::ios::binary);
    script << SoakScript(std::chrono::minutes(options->minutes) + kPastLastMark);
  }
  std::string commandLine = Quoted(options->client) + " --script " + Quoted(scriptPath) +
                            " --log " + Quoted(logPath) + " --render raw --program " +
                            Quoted(options->program);
  // The transcript is read from the log; the client's own output goes nowhere.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const OwnedHandle nowhere(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherited, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nowhere.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &started) == 0) {
    std::fprintf(stderr, "bench_soak: cannot start %s\n", options->client.c_str());
    return 1;
  }
  CloseHandle(started.hThread);
  const OwnedHandle client(started.hProcess);

  std::optional<DWORD> programId;
  const auto waitStart = std::chrono::steady_clock::now();
  const std::string exeName = options->program.substr(options->program.find_last_of("\\/") + 1);
  while (!(programId = ProgramOf(started.dwProcessId, exeName))) {
    if (std::chrono::steady_clock::now() - waitStart > kProgramStarts ||
        WaitForSingleObject(client.get(), 200) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "bench_soak: the client started no program\n");
      return 1;
    }
  }
  const auto programStart = std::chrono::steady_clock::now();
  const OwnedHandle program(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, *programId));
  std::vector<Reading> readings;
  const std::string clientName = options->client.substr(options->client.find_last_of("\\/") + 1);
  std::optional<unsigned long> unixPid;
  for (const long mark : options->marks) {
    const auto due = programStart + std::chrono::minutes(mark);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        due - std::chrono::steady_clock::now());
    // The client ending early ends the readings.
    if (left > 0ms &&
        WaitForSingleObject(program.get(), static_cast<DWORD>(left.count())) != WAIT_TIMEOUT) {
      break;
    }
    if (!unixPid) {
      // The program's command line names it; the client's names it after --program.
      unixPid = UnixPidWhere([&](const std::string& unixCommandLine) {
        return unixCommandLine.find(exeName) != std::string::npos &&
               unixCommandLine.find(clientName) == std::string::npos;
      });
    }
    readings.push_back(Read(program.get(), *programId, unixPid, mark));
    const Reading& reading = readings.back();
    std::printf(
        "%ld min: psapi: private %.2f MiB, working set %.2f MiB, %lu handles, %lu USER and "
        "%lu GDI objects; process list: %lu handles, private %.2f MiB; Unix process: "
        "anonymous resident %.2f MiB, %ld descriptors\n",
        mark, reading.privateMiB, reading.workingSetMiB, reading.handles, reading.userObjects,
        reading.gdiObjects, reading.listedHandles, reading.listedPrivateMiB, reading.unixAnonMiB,
        reading.unixDescriptors);
    std::fflush(stdout);
  }
  const auto clientBound = std::chrono::minutes(options->minutes) + kPastLastMark + kClientEnds;
  const bool clientEnded =
      WaitForSingleObject(
          client.get(),
          static_cast<DWORD>(
              std::chrono::duration_cast<std::chrono::milliseconds>(clientBound).count())) ==
      WAIT_OBJECT_0;
  if (!clientEnded)
    TerminateProcess(client.get(), 1);

  SoakTally tally;
  std::ifstream log(logPath, std::ios::binary);
  for (std::string line; std::getline(log, line);)
    tally.Take(line);
  log.close();
  std::remove(scriptPath.c_str());
  std::remove(logPath.c_str());

  std::string measured;
  for (const Reading& reading : readings) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s%ld min: %lu handles, private %.2f MiB, working set %.2f MiB, "
                  "anonymous %.2f MiB",
                  measured.empty() ? "" : " · ", reading.minute, reading.listedHandles,
                  reading.privateMiB, reading.workingSetMiB, reading.unixAnonMiB);
    measured += text;
  }
  if (readings.size() < options->marks.size())
    measured += " · the program ended before the last mark";
  std::printf("%s\n", tally.Summary().c_str());
  std::printf(
      "row\tstormcrest.exe beside practice-client.exe, %ld minutes of a busy room "
      "(wine64; private bytes as Wine answers them)\tflat after the first minutes; every command "
      "once\t%s\t"
      "%s\n",
      options->minutes, measured.c_str(), tally.Summary().c_str());
  return clientEnded && tally.EachOnce() && tally.Said() > 0 ? 0 : 1;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
