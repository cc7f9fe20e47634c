/*
 * Loads the link sender window, Form1, and binds its buttons, timer, corner labels and bar to one
 * LinkSender shared by all the handlers. "Auto send" turns the minute timer on, swaps itself for
 * "Stop" in the same place and sends the decorated link at once. Each timer tick sends that link
 * again until "Stop" or a close turns the timer off. "Send link" sends the plain link once. Every
 * handler goes through Handler, so none of them runs after the window has closed.
 */
#include "link/link_window.h"

#include <utility>

#include "client/chat.h"
#include "forms/designs.h"
#include "forms/form_drag.h"
#include "forms/handler.h"
#include "forms/pause.h"
#include "link/link_texts.h"

namespace stormcrest::link {
namespace {

namespace form1 = app::form1;

class LinkSender {
 public:
  LinkSender(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
             std::function<void()> showMainWindow)
      : desktop_(desktop),
        events_(events),
        chat_(chat),
        showMainWindow_(std::move(showMainWindow)) {}

  void AutoSend(Form& window) {
    window.SetTimerEnabled(form1::kTimer1, true);
    window.SetControlVisible(form1::kCommand3, true);
    window.SetControlVisible(form1::kCommand2, false);
    chat_.FadeBlue(kActivatedLine);
    // A zero-second pause ends at the rounded current second, up to half a second away, and
    // handles events meanwhile, so the window can close during it.
    app::Pause(events_, 0);
    // Closed inside the wait: nothing more, and its fields are gone.
    if (window.IsClosed())
      return;
    SendDecorated(window);
  }

  void SendDecorated(const Form& window) {
    chat_.ChatSend(DecoratedLinkLine(window.Text(form1::kText2), window.Text(form1::kText1)));
  }

  void StopAutoSend(Form& window) {
    window.SetTimerEnabled(form1::kTimer1, false);
    window.SetControlVisible(form1::kCommand2, true);
    window.SetControlVisible(form1::kCommand3, false);
    // The deactivation line goes out through ChatSend, not faded blue like the activation line.
    chat_.ChatSend(kDeactivatedLine);
  }

  void SendOnce(const Form& window) {
    chat_.ChatSend(LinkLine(window.Text(form1::kText2), window.Text(form1::kText1)));
  }

  // "X" and the system's close alike: no line is said.
  void Close(Form& window) {
    // The timer is turned off first, so no further tick sends the link.
    window.SetTimerEnabled(form1::kTimer1, false);
    // The main window is shown before this one closes.
    showMainWindow_();
    window.Close();
  }

  void Drag(const Form& window) { app::FormDrag(desktop_, window); }

 private:
  Desktop& desktop_;
  EventLoop& events_;
  client::ChatOutput& chat_;
  std::function<void()> showMainWindow_;
};

}  // namespace

std::shared_ptr<Form> LoadLinkWindow(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
                                     Toolkit& toolkit, std::function<void()> showMainWindow) {
  using app::Handler;
  std::shared_ptr<Form> window = toolkit.LoadForm(app::Form1Design());
  auto sender = std::make_shared<LinkSender>(desktop, events, chat, std::move(showMainWindow));
  window->On(form1::kCommand2, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.AutoSend(w); }));
  window->On(form1::kTimer1, FormEvent::kTimer,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.SendDecorated(w); }));
  window->On(form1::kCommand3, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.StopAutoSend(w); }));
  window->On(form1::kCommand4, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.SendOnce(w); }));
  window->On(form1::kLabel7, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Close(w); }));
  window->On(form1::kLabel6, FormEvent::kClick,
             Handler(window, sender, [](LinkSender&, Form& w) { w.Minimize(); }));
  window->On(form1::kPicture1, FormEvent::kMouseDown,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Drag(w); }));
  // The system's close takes the same path as "X", so the timer is turned off in both cases.
  window->On("", FormEvent::kSystemClose,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Close(w); }));
  return window;
}

}  // namespace stormcrest::link
