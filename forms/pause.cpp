/*
 * Waits whole seconds counted from the current second rounded half to even, on the steady clock,
 * while the event loop keeps handling events.
 */
#include "forms/pause.h"

#include <chrono>
#include <cmath>

namespace stormcrest::app {

double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction < 0.5)
    return below;
  if (fraction > 0.5)
    return below + 1;
  // Exactly halfway, an even floor stays: 2.5 gives 2 and 3.5 gives 4.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

void Pause(EventLoop& events, int seconds) {
  const Instant now = events.SteadyNow();
  const double timeOfDay = events.TimeOfDay();
  // How far the clock already is past the rounded start (between -0.5 and +0.5 seconds).
  const std::chrono::duration<double> pastStart{timeOfDay - RoundHalfEven(timeOfDay)};
  // If the time of day is 10.3, it rounds to 10 and the start is 0.3 s before now; if it is 10.7,
  // it rounds to 11 and the start is 0.3 s after now.
  const Instant start = now - std::chrono::round<Instant>(pastStart);
  const Instant deadline = start + std::chrono::seconds{seconds};
  events.WaitUntil(deadline);
}

}  // namespace stormcrest::app
