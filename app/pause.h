#pragma once
// The two routines every window of the program shares: the whole-second wait that keeps events
// flowing, and the start of a window move with the mouse.
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/toolkit.h"

namespace stormcrest::app {

// Rounds to the nearest whole number; a value exactly halfway goes to the even neighbour.
double RoundHalfEven(double value);

// Waits until `seconds` have passed since the time of day rounded half to even, handling events
// meanwhile (handlers nest here). Sleeps on the event loop, never spins. The elapsed time is
// measured on the steady clock, so a wait across midnight still ends after its length.
// Throws ProgramEnded when the program ends during the wait.
void Pause(EventLoop& events, int seconds);

// Lets the user move a borderless window: releases the mouse capture, then sends the window the
// system command that moves it by its caption.
void FormDrag(Desktop& desktop, const Form& form);

}  // namespace stormcrest::app
