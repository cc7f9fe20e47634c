#pragma once
// The simulated desktop's clock: virtual time that jumps to the next due event.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/event_loop.h"

namespace stormcrest::sim {

// Virtual time. It starts at a time of day the test names and jumps to the next due event when
// everything waits, so an hour of waiting takes no wall time and every timing is exact.
class VirtualClock {
 public:
  using EventId = std::uint64_t;

  explicit VirtualClock(double startTimeOfDaySeconds = 12 * 3600.0);

  Instant Now() const;
  // Seconds since midnight, with the fraction; wraps to 0 at midnight.
  double TimeOfDay() const;

  // Events due at the same instant run in the order they were scheduled.
  EventId Schedule(Instant at, std::function<void()> action);
  EventId ScheduleAfter(std::chrono::nanoseconds delay, std::function<void()> action);
  void Cancel(EventId id);

  std::optional<Instant> NextDue() const;
  // Runs every event due now that was scheduled before this call; returns how many ran.
  // An event scheduled for a time already past is due now.
  int RunDue();
  // Moves time forward (never back). Runs nothing: events that fall due wait for RunDue.
  void AdvanceTo(Instant when);

 private:
  double startTimeOfDay_;
  Instant now_{0};
  EventId nextId_ = 1;
  std::map<std::pair<Instant, EventId>, std::function<void()>> queue_;
};

}  // namespace stormcrest::sim
