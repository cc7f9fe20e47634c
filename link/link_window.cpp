#include "link/link_window.h"

#include <utility>

#include "app/forms.h"
#include "app/pause.h"
#include "client/chat.h"
#include "link/link_texts.h"

namespace stormcrest::link {
namespace {

constexpr std::string_view kTitle = "Text1";
constexpr std::string_view kAddress = "Text2";
constexpr std::string_view kAutoSend = "Command2";
constexpr std::string_view kStop = "Command3";
constexpr std::string_view kSendLink = "Command4";
constexpr std::string_view kTimer = "Timer1";

class LinkSender {
 public:
  LinkSender(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
             std::function<void()> showMainWindow)
      : desktop_(desktop),
        events_(events),
        chat_(chat),
        showMainWindow_(std::move(showMainWindow)) {}

  void AutoSend(Form& window) {
    window.SetTimerEnabled(kTimer, true);
    window.SetControlVisible(kStop, true);
    window.SetControlVisible(kAutoSend, false);
    chat_.FadeBlue(kActivatedLine);
    app::Pause(events_, 0);
    // Closed inside the wait: nothing more, and its fields are gone.
    if (window.IsClosed())
      return;
    SendDecorated(window);
  }

  void SendDecorated(const Form& window) {
    chat_.ChatSend(DecoratedLinkLine(window.Text(kAddress), window.Text(kTitle)));
  }

  void StopAutoSend(Form& window) {
    window.SetTimerEnabled(kTimer, false);
    window.SetControlVisible(kAutoSend, true);
    window.SetControlVisible(kStop, false);
    chat_.ChatSend(kDeactivatedLine);
  }

  void SendOnce(const Form& window) {
    chat_.ChatSend(LinkLine(window.Text(kAddress), window.Text(kTitle)));
  }

  // "X" and the system's close alike: no line is said.
  void Close(Form& window) {
    window.SetTimerEnabled(kTimer, false);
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

// Holds the window for as long as the handler runs, without the window holding itself.
std::function<void()> Handler(const std::shared_ptr<Form>& window,
                              const std::shared_ptr<LinkSender>& sender,
                              void (*work)(LinkSender&, Form&)) {
  return [weakWindow = std::weak_ptr<Form>(window), sender, work] {
    const std::shared_ptr<Form> held = weakWindow.lock();
    if (held && !held->IsClosed())
      work(*sender, *held);
  };
}

}  // namespace

std::shared_ptr<Form> LoadLinkWindow(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
                                     Toolkit& toolkit, std::function<void()> showMainWindow) {
  std::shared_ptr<Form> window = toolkit.LoadForm(app::Form1Design());
  auto sender = std::make_shared<LinkSender>(desktop, events, chat, std::move(showMainWindow));
  window->On(kAutoSend, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.AutoSend(w); }));
  window->On(kTimer, FormEvent::kTimer,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.SendDecorated(w); }));
  window->On(kStop, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.StopAutoSend(w); }));
  window->On(kSendLink, FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.SendOnce(w); }));
  window->On("Label7", FormEvent::kClick,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Close(w); }));
  window->On("Label6", FormEvent::kClick,
             Handler(window, sender, [](LinkSender&, Form& w) { w.Minimize(); }));
  window->On("Picture1", FormEvent::kMouseDown,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Drag(w); }));
  window->On("", FormEvent::kSystemClose,
             Handler(window, sender, [](LinkSender& s, Form& w) { s.Close(w); }));
  return window;
}

}  // namespace stormcrest::link
