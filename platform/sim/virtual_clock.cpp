#include <cmath>
#include <utility>

#include "platform/sim/virtual_clock.h"

namespace stormcrest::sim {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kNanosecondsPerSecond = 1e9;

}  // namespace

VirtualClock::VirtualClock(double startTimeOfDaySeconds)
    : startTimeOfDay_(std::fmod(startTimeOfDaySeconds, kSecondsPerDay)) {
  if (startTimeOfDay_ < 0)
    startTimeOfDay_ += kSecondsPerDay;
}

Instant VirtualClock::Now() const {
  return now_;
}

double VirtualClock::TimeOfDay() const {
  // Whole days are taken off in integers first, so that a long run keeps the fraction exact.
  constexpr std::int64_t kNanosecondsPerDay = 86'400'000'000'000;
  const std::int64_t withinDay = now_.count() % kNanosecondsPerDay;
  const double seconds = startTimeOfDay_ + static_cast<double>(withinDay) / kNanosecondsPerSecond;
  return seconds >= kSecondsPerDay ? seconds - kSecondsPerDay : seconds;
}

VirtualClock::EventId VirtualClock::Schedule(Instant at, std::function<void()> action) {
  const EventId id = nextId_++;
  // A time already past is due now; keeping it at now keeps the same-instant order by id.
  queue_.emplace(std::pair{at < now_ ? now_ : at, id}, std::move(action));
  return id;
}

VirtualClock::EventId VirtualClock::ScheduleAfter(std::chrono::nanoseconds delay,
                                                  std::function<void()> action) {
  if (delay < std::chrono::nanoseconds::zero())
    delay = std::chrono::nanoseconds::zero();
  const Instant at = delay > kNever - now_ ? kNever : now_ + delay;
  return Schedule(at, std::move(action));
}

void VirtualClock::Cancel(EventId id) {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->first.second == id) {
      queue_.erase(it);
      return;
    }
  }
}

std::optional<Instant> VirtualClock::NextDue() const {
  if (queue_.empty())
    return std::nullopt;
  return queue_.begin()->first.first;
}

int VirtualClock::RunDue() {
  // Events scheduled while these run are never earlier than now and get later ids, so they sort
  // after every event that was due when the call began.
  const EventId firstNew = nextId_;
  int ran = 0;
  while (!queue_.empty()) {
    const auto it = queue_.begin();
    if (it->first.first > now_ || it->first.second >= firstNew)
      break;
    std::function<void()> action = std::move(it->second);
    queue_.erase(it);
    ++ran;
    if (action)
      action();
  }
  return ran;
}

void VirtualClock::AdvanceTo(Instant when) {
  if (when > now_)
    now_ = when;
}

}  // namespace stormcrest::sim
