#include <utility>

#include "platform/sim/sim_event_loop.h"

namespace stormcrest::sim {

// The loop's state that its scheduled tasks and timers check when they come due: they may
// outlive the loop on the shared clock.
struct SimEventLoop::Shared {
  bool ending = false;
  bool endRequested = false;
  bool horizonReached = false;
};

namespace {

// Win32 raises shorter timer intervals to USER_TIMER_MINIMUM; it also keeps a zero interval
// from ticking forever at one instant.
constexpr std::chrono::milliseconds kShortestTimerInterval{10};

struct TimerState {
  VirtualClock* clock = nullptr;
  std::chrono::milliseconds interval{0};
  std::function<void()> tick;
  std::function<bool()> loopEnding;
  VirtualClock::EventId pending = 0;
  bool stopped = false;
};

// Each tick books the next one before it runs, so a tick that waits does not shift the period,
// and a tick that stops its own timer cancels that booking. The clock holds the state weakly; the
// running tick holds it strongly, so the timer may be destroyed inside its own tick.
void ArmTimer(const std::shared_ptr<TimerState>& state) {
  state->pending =
      state->clock->ScheduleAfter(state->interval, [weak = std::weak_ptr<TimerState>(state)]() {
        const std::shared_ptr<TimerState> alive = weak.lock();
        if (!alive || alive->stopped || alive->loopEnding())
          return;
        ArmTimer(alive);
        alive->tick();
      });
}

class SimTimer : public Timer {
 public:
  explicit SimTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
  SimTimer(const SimTimer&) = delete;
  SimTimer& operator=(const SimTimer&) = delete;
  ~SimTimer() override {
    state_->stopped = true;
    state_->clock->Cancel(state_->pending);
  }

 private:
  std::shared_ptr<TimerState> state_;
};

}  // namespace

SimEventLoop::SimEventLoop(VirtualClock& clock)
    : clock_(clock), shared_(std::make_shared<Shared>()) {}

SimEventLoop::~SimEventLoop() {
  // Tasks still on the clock belong to a loop that is gone.
  shared_->ending = true;
}

void SimEventLoop::ProcessPendingEvents() {
  if (shared_->ending)
    throw ProgramEnded{};
  clock_.RunDue();
  if (shared_->ending)
    throw ProgramEnded{};
}

bool SimEventLoop::SpinUntil(const std::function<bool()>& goal, Instant deadline) {
  for (;;) {
    ProcessPendingEvents();
    if (goal())
      return true;
    const std::optional<Instant> next = clock_.NextDue();
    if (next && *next <= deadline) {
      if (*next > horizon_)
        EndAtHorizon();
      clock_.AdvanceTo(*next);
      continue;
    }
    // Nothing comes before the deadline: sleep through to it, if the run lasts that long.
    if (deadline == kNever || deadline > horizon_)
      EndAtHorizon();
    clock_.AdvanceTo(deadline);
    ProcessPendingEvents();
    return goal();
  }
}

void SimEventLoop::EndAtHorizon() {
  // Called only when nothing is due up to the horizon, so moving there skips no event.
  if (horizon_ != kNever)
    clock_.AdvanceTo(horizon_);
  shared_->horizonReached = true;
  shared_->ending = true;
  throw ProgramEnded{};
}

Instant SimEventLoop::SteadyNow() {
  return clock_.Now();
}

double SimEventLoop::TimeOfDay() {
  return clock_.TimeOfDay();
}

std::unique_ptr<Timer> SimEventLoop::StartTimer(std::chrono::milliseconds interval,
                                                std::function<void()> tick) {
  auto state = std::make_shared<TimerState>();
  state->clock = &clock_;
  state->interval = interval < kShortestTimerInterval ? kShortestTimerInterval : interval;
  state->tick = std::move(tick);
  state->loopEnding = [shared = shared_]() { return shared->ending; };
  ArmTimer(state);
  return std::make_unique<SimTimer>(std::move(state));
}

void SimEventLoop::PostTask(std::function<void()> task) {
  clock_.ScheduleAfter(std::chrono::nanoseconds::zero(),
                       [shared = shared_, action = std::move(task)]() {
                         if (!shared->ending && action)
                           action();
                       });
}

void SimEventLoop::RequestEnd() {
  shared_->endRequested = true;
  shared_->ending = true;
}

bool SimEventLoop::Ending() const {
  return shared_->ending;
}

bool SimEventLoop::EndRequested() const {
  return shared_->endRequested;
}

bool SimEventLoop::HorizonReached() const {
  return shared_->horizonReached;
}

bool SimEventLoop::RunUntil(Instant until) {
  horizon_ = until;
  try {
    for (;;) {
      ProcessPendingEvents();
      const std::optional<Instant> next = clock_.NextDue();
      if (next && *next <= until) {
        clock_.AdvanceTo(*next);
        continue;
      }
      if (until != kNever)
        clock_.AdvanceTo(until);
      break;
    }
  } catch (const ProgramEnded&) {
  }
  horizon_ = kNever;
  return shared_->endRequested;
}

}  // namespace stormcrest::sim
