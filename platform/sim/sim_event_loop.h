#pragma once
// The program's event loop on the simulated desktop's virtual clock.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "platform/sim/virtual_clock.h"

namespace stormcrest::sim {

// The program's event loop on the virtual clock. Waiting advances virtual time to the next due
// event instead of sleeping or spinning.
//
// A run has a horizon (RunUntil's `until`). A wait that would have to move time past it, or a
// wait without deadline while nothing at all is scheduled (it could never end), ends the run: the
// loop starts ending and ProgramEnded unwinds every handler. HorizonReached() then tells it apart
// from the program ending itself (RequestEnd, EndRequested()).
class SimEventLoop : public EventLoop {
 public:
  explicit SimEventLoop(VirtualClock& clock);
  ~SimEventLoop() override;
  SimEventLoop(const SimEventLoop&) = delete;
  SimEventLoop& operator=(const SimEventLoop&) = delete;

  void ProcessPendingEvents() override;
  bool SpinUntil(const std::function<bool()>& goal, Instant deadline) override;
  Instant SteadyNow() override;
  double TimeOfDay() override;
  std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                    std::function<void()> tick) override;
  void PostTask(std::function<void()> task) override;
  void RequestEnd() override;
  bool Ending() const override;

  // The outermost loop: runs events until `until`, or until the program ends (returns true).
  // When the horizon is reached while no handler waits, time stands at `until` and the program
  // lives on: RunUntil may be called again with a later time. Afterwards the clock can still be
  // driven directly (clock().RunDue / AdvanceTo), e.g. for the stand-in client's queue.
  bool RunUntil(Instant until);

  // The program asked to end (RequestEnd), as opposed to the run reaching its horizon.
  bool EndRequested() const;
  // A wait had to go past the horizon (or wait forever), so the run was ended.
  bool HorizonReached() const;

  VirtualClock& clock() { return clock_; }

 private:
  struct Shared;
  [[noreturn]] void EndAtHorizon();

  VirtualClock& clock_;
  std::shared_ptr<Shared> shared_;  // also held by the scheduled tasks and timers
  Instant horizon_ = kNever;
};

}  // namespace stormcrest::sim
