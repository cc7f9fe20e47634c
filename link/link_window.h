#pragma once
// The link sender window, Form1: posts a link into the room once, or every 60 seconds until
// stopped.
#include <functional>
#include <memory>

#include "client/chat.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/toolkit.h"

namespace stormcrest::link {

// Loads Form1 (hidden) with its handlers. `showMainWindow` brings the main window back when
// Form1 closes. The caller keeps the form; its handlers hold it only while they run.
std::shared_ptr<Form> LoadLinkWindow(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
                                     Toolkit& toolkit, std::function<void()> showMainWindow);

}  // namespace stormcrest::link
