/*
 * Releases the mouse capture first, so that the system's move command can take over the mouse.
 */
#include "forms/form_drag.h"

#include "platform/messages.h"

namespace stormcrest::app {

void FormDrag(Desktop& desktop, const Form& form) {
  desktop.ReleaseCapture();
  desktop.SendMessage(form.Handle(), wm::kSysCommand, kSysCommandDragMove, 0);
}

}  // namespace stormcrest::app
