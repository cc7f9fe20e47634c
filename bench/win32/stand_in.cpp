#include "bench/win32/stand_in.h"

#include <utility>

#include "bench/bench_bounds.h"

namespace stormcrest::bench::win32 {

std::string TrialLine(std::uint64_t trial) {
  return "bench line " + std::to_string(trial);
}

std::optional<SharedStimulus> SharedStimulus::Create(const std::string& name) {
  const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(Stimulus), name.c_str());
  if (mapping == nullptr)
    return std::nullopt;
  auto* view =
      static_cast<Stimulus*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Stimulus)));
  if (view == nullptr) {
    CloseHandle(mapping);
    return std::nullopt;
  }
  // Stored as -1, Trial() reads back 2^64-1 until the first Mark, so no real trial number matches
  // a fresh block.
  view->trial = -1;
  view->counter = 0;
  view->doneCounter = 0;
  for (volatile LONG64& done : view->doneByTrial)
    done = 0;
  return SharedStimulus(mapping, view);
}

std::optional<SharedStimulus> SharedStimulus::Open(const std::string& name) {
  const HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (mapping == nullptr)
    return std::nullopt;
  auto* view =
      static_cast<Stimulus*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Stimulus)));
  if (view == nullptr) {
    CloseHandle(mapping);
    return std::nullopt;
  }
  return SharedStimulus(mapping, view);
}

SharedStimulus::SharedStimulus(SharedStimulus&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      view_(std::exchange(other.view_, nullptr)) {}

SharedStimulus::~SharedStimulus() {
  if (view_ != nullptr)
    UnmapViewOfFile(view_);
  if (mapping_ != nullptr)
    CloseHandle(mapping_);
}

void SharedStimulus::Mark(std::uint64_t trial) {
  // The counters first: whoever sees the trial's number sees its counters too.
  InterlockedExchange64(&view_->doneCounter, 0);
  // A trial's slot is its number modulo kTrialSlots: trial 70 uses slot 6 and clears whatever
  // trial 6 left there.
  InterlockedExchange64(&view_->doneByTrial[trial % kTrialSlots], 0);
  InterlockedExchange64(&view_->counter, CounterNow());
  InterlockedExchange64(&view_->trial, static_cast<LONG64>(trial));
}

void SharedStimulus::MarkDone() {
  const std::int64_t now = CounterNow();
  // The reading goes into the slot of the trial last marked, so MarkDone must follow Mark for the
  // same trial. The slot is written before the shared doneCounter.
  InterlockedExchange64(&view_->doneByTrial[Trial() % kTrialSlots], now);
  InterlockedExchange64(&view_->doneCounter, now);
}

std::uint64_t SharedStimulus::Trial() const {
  // A compare-exchange of 0 with 0 serves as an atomic read: it writes only where the value is
  // already 0, so it never changes it, and it returns the current value.
  return static_cast<std::uint64_t>(InterlockedCompareExchange64(&view_->trial, 0, 0));
}

std::int64_t SharedStimulus::Counter() const {
  return InterlockedCompareExchange64(&view_->counter, 0, 0);
}

std::int64_t SharedStimulus::DoneCounter() const {
  return InterlockedCompareExchange64(&view_->doneCounter, 0, 0);
}

std::int64_t SharedStimulus::DoneCounterOf(std::uint64_t trial) const {
  return InterlockedCompareExchange64(&view_->doneByTrial[trial % kTrialSlots], 0, 0);
}

std::int64_t CounterNow() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double CounterMilliseconds(std::int64_t ticks) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  // For example, at a frequency of 10,000,000 ticks per second, 25,000 ticks give 25,000 × 1000 /
  // 10,000,000 = 2.5 ms.
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

StandInProcess::StandInProcess(const std::string& arguments) {
  char own[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
  // A length of MAX_PATH means the path was cut short. process_ then stays null and Started() is
  // false.
  if (length == 0 || length >= MAX_PATH)
    return;
  std::string program(own, length);
  // Keeps everything up to the last separator, so C:\bench\run.exe becomes
  // C:\bench\bench_stand_in.exe. With no separator, npos + 1 wraps to 0 and the bare name is used.
  program = program.substr(0, program.find_last_of("\\/") + 1) + "bench_stand_in.exe";
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // CreateProcessA needs a writable command line, hence data() on a non-const string. The program
  // is quoted so a path with spaces parses as one argument.
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &started) == 0) {
    return;
  }
  // Only the process handle and the thread id are kept: the id is where commands and WM_QUIT are
  // posted.
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  threadId_ = started.dwThreadId;
}

StandInProcess::~StandInProcess() {
  if (process_ == nullptr)
    return;
  PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
  const auto bound = static_cast<DWORD>(bench_bounds::kStandInExit.count());
  // The bound's count is passed as WaitForSingleObject's timeout in milliseconds.
  if (WaitForSingleObject(process_, bound) != WAIT_OBJECT_0)
    TerminateProcess(process_, 1);
  CloseHandle(process_);
}

bool StandInProcess::Post(UINT command, std::uint64_t trial, LPARAM detail) const {
  // Returns false when the process never started or the post fails. The trial number travels in
  // wParam.
  return process_ != nullptr &&
         PostThreadMessageA(threadId_, command, static_cast<WPARAM>(trial), detail) != 0;
}

}  // namespace stormcrest::bench::win32
