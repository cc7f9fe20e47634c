#pragma once
// The idle announcer window, Form2: tells the room the user is away, then every cycle of about
// a minute for how long, until Stop.
#include <functional>
#include <memory>

#include "client/chat.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/toolkit.h"

namespace stormcrest::idle {

// Loads Form2 (hidden) with its handlers. `showMainWindow` brings the main window back when
// Form2 closes. The caller keeps the form; its handlers hold it only while they run.
std::shared_ptr<Form> LoadIdleWindow(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
                                     Toolkit& toolkit, std::function<void()> showMainWindow);

}  // namespace stormcrest::idle
