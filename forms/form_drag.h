#pragma once
// The start of a window move with the mouse, for the program's borderless windows.
#include "platform/desktop.h"
#include "platform/toolkit.h"

namespace stormcrest::app {

// Lets the user move a borderless window: releases the mouse capture, then sends the window the
// system command that moves it by its caption.
void FormDrag(Desktop& desktop, const Form& form);

}  // namespace stormcrest::app
