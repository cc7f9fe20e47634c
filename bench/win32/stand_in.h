#pragma once
// The stand-in client as a process of its own for the Win32 benchmarks: bench_stand_in.exe
// hosts the stand-in's model on real windows (practice/win32's host), sets up a room, and acts
// when a benchmark posts it a command, writing the moment it acted where the benchmark reads
// it. Waits on it are bounded by bench_bounds.h.
#include "platform/win32/windows_api.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace stormcrest::bench::win32 {

// Commands posted to the stand-in's thread; wParam is the trial's number. WM_QUIT ends it.
inline constexpr UINT kOpenMemberWindow = WM_APP + 10;
inline constexpr UINT kOpenImWindow = WM_APP + 11;
inline constexpr UINT kSayLine = WM_APP + 12;
// Carried out at once, not after a delay: makes room number wParam the chat room with lParam
// document windows (RoomScene::Show).
inline constexpr UINT kShowRoom = WM_APP + 13;
// Carried out at once: from now on the conversation box raises EVENT_OBJECT_VALUECHANGE
// (NotifyWinEvent, OBJID_CLIENT, CHILDID_SELF) each time its text changes (wParam 1), or raises
// nothing (wParam 0). At the start it raises what --window-events on|off says (off).
inline constexpr UINT kWindowEvents = WM_APP + 14;

// Who the stand-in's commands are about: a member of its room.
inline constexpr std::string_view kStimulusMember = "Member0003";
// The line said for a trial.
std::string TrialLine(std::uint64_t trial);

// Trials closer together than a benchmark sees them overlap: each recent trial keeps its own
// readings too, in the slot of its number modulo this.
inline constexpr std::size_t kTrialSlots = 64;

// Where the stand-in writes when it acted, as a reading of the performance counter (the same
// counter in every process).
struct Stimulus {
  volatile LONG64 trial;
  volatile LONG64 counter;      // as it began to act
  volatile LONG64 doneCounter;  // as it had acted (0 until then)
  volatile LONG64 doneByTrial[kTrialSlots];
};

// A named block of shared memory holding a Stimulus: made by the benchmark, opened by the
// stand-in. Unmapped and closed when it goes.
class SharedStimulus {
 public:
  static std::optional<SharedStimulus> Create(const std::string& name);
  static std::optional<SharedStimulus> Open(const std::string& name);
  SharedStimulus(SharedStimulus&& other) noexcept;
  SharedStimulus& operator=(SharedStimulus&&) = delete;
  SharedStimulus(const SharedStimulus&) = delete;
  SharedStimulus& operator=(const SharedStimulus&) = delete;
  ~SharedStimulus();

  // Called by the stand-in just before it acts, and once it has.
  void Mark(std::uint64_t trial);
  void MarkDone();
  // The trial last marked and its counter readings (DoneCounter 0: not done yet).
  std::uint64_t Trial() const;
  std::int64_t Counter() const;
  std::int64_t DoneCounter() const;
  // When trial `trial` had acted, while it is among the last kTrialSlots (0: not done yet).
  std::int64_t DoneCounterOf(std::uint64_t trial) const;

 private:
  SharedStimulus(HANDLE mapping, Stimulus* view) : mapping_(mapping), view_(view) {}
  HANDLE mapping_ = nullptr;
  Stimulus* view_ = nullptr;
};

// The performance counter now, and its ticks in milliseconds.
std::int64_t CounterNow();
double CounterMilliseconds(std::int64_t ticks);

// bench_stand_in.exe, started from the folder of this program. Ends on destruction: asked
// with WM_QUIT, stopped if it has not ended within bounds::kStandInExit.
class StandInProcess {
 public:
  explicit StandInProcess(const std::string& arguments);
  ~StandInProcess();
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  bool Post(UINT command, std::uint64_t trial, LPARAM detail = 0) const;

 private:
  HANDLE process_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace stormcrest::bench::win32
