#pragma once
// The whole-second wait every window of the program uses: it keeps events flowing meanwhile.
#include "platform/event_loop.h"

namespace stormcrest::app {

// Rounds to the nearest whole number; a value exactly halfway goes to the even neighbour.
double RoundHalfEven(double value);

// Waits until `seconds` have passed since the time of day rounded half to even, handling events
// meanwhile (handlers nest here). Sleeps on the event loop, never spins. The elapsed time is
// measured on the steady clock, so a wait across midnight still ends after its length.
// Throws ProgramEnded when the program ends during the wait.
void Pause(EventLoop& events, int seconds);

}  // namespace stormcrest::app
