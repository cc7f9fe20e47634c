#pragma once
// The seam to the event loop. Every wait of the program is built on SpinUntil, which processes
// events as they come and sleeps while nothing is due: nothing here ever spins the processor.
#include <chrono>
#include <functional>
#include <memory>

namespace stormcrest {

// A reading of the steady clock: time since an arbitrary origin. Never jumps back.
using Instant = std::chrono::nanoseconds;
inline constexpr Instant kNever = Instant::max();

// Thrown out of every wait once the program is ending, so that every handler on the stack
// unwinds at once and none of them says another line.
struct ProgramEnded {};

// A running timer; stops when destroyed.
class Timer {
 public:
  virtual ~Timer() = default;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // One pass: dispatch every event waiting now, running their handlers to completion.
  // Throws ProgramEnded when the program is ending.
  virtual void ProcessPendingEvents() = 0;

  // Processes events until goal() holds or the deadline passes, sleeping while nothing is due.
  // The goal is checked after every pass. Returns the goal's last value.
  // Throws ProgramEnded when the program is ending.
  virtual bool SpinUntil(const std::function<bool()>& goal, Instant deadline) = 0;

  // Processes events until the deadline, sleeping between them. A wait on time alone: unlike a
  // goal that watches another program's windows, it needs no looking again meanwhile. A deadline
  // already reached returns at once and runs no event (Pause 0 with its start rounded down).
  // Throws ProgramEnded when the program is ending.
  virtual void WaitUntil(Instant deadline) {
    if (Ending())
      throw ProgramEnded{};
    while (SteadyNow() < deadline)
      SpinUntil([this, deadline] { return SteadyNow() >= deadline; }, deadline);
  }

  virtual Instant SteadyNow() = 0;
  // Seconds since local midnight, with the fraction.
  virtual double TimeOfDay() = 0;

  // Calls `tick` on the loop every `interval` until the returned timer is destroyed.
  [[nodiscard]] virtual std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                                          std::function<void()> tick) = 0;
  // Runs `task` on the loop at its next pass.
  virtual void PostTask(std::function<void()> task) = 0;

  // From now on every wait throws ProgramEnded; the outermost loop returns.
  virtual void RequestEnd() = 0;
  virtual bool Ending() const = 0;
};

}  // namespace stormcrest
