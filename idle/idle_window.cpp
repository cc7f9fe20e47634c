#include "idle/idle_window.h"

#include <string>
#include <utility>

#include "client/chat.h"
#include "client/window_locators.h"
#include "forms/designs.h"
#include "forms/form_drag.h"
#include "forms/handler.h"
#include "forms/pause.h"
#include "idle/idle_texts.h"

namespace stormcrest::idle {
namespace {

namespace form2 = app::form2;

// Only exactly this text in the stop flag ends the announcing.
constexpr std::string_view kStopWanted = "3";

class Announcer {
 public:
  Announcer(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
            std::function<void()> showMainWindow)
      : desktop_(desktop),
        events_(events),
        chat_(chat),
        showMainWindow_(std::move(showMainWindow)) {}

  // "Start". Runs until the stop flag is seen at the end of a cycle, or until the window
  // closes; a closed window's state is never read again.
  void Start(Form& window) {
    window.SetText(form2::kText10, "0");
    window.SetText(form2::kText9, "1");
    Say(kBannerLine);
    if (!PauseWhileOpen(window, 1))
      return;
    Say(NowIdleLine(Name()));
    if (!PauseWhileOpen(window, 1))
      return;
    Say(ReasonLine(window.Text(form2::kText1), Name()));
    window.SetText(form2::kText11, window.Text(form2::kText1));
    if (!PauseWhileOpen(window, 1))
      return;
    window.SetText(form2::kText1, "");
    if (!PauseWhileOpen(window, 59))
      return;
    for (;;) {
      Say(kBannerLine);
      if (!PauseWhileOpen(window, 1))
        return;
      Say(MinutesLine(Name(), window.Text(form2::kText9)));
      if (!PauseWhileOpen(window, 1))
        return;
      Say(ReasonLine(window.Text(form2::kText11), Name()));
      window.SetText(form2::kText9, NextMinuteCount(window.Text(form2::kText9)));
      if (!PauseWhileOpen(window, 60))
        return;
      if (window.Text(form2::kText10) == kStopWanted)
        return;
    }
  }

  // "Stop", and the first part of "X". After the flag it reads nothing of the window, so it
  // may finish its lines even when the window closed meanwhile.
  void Stop(Form& window) {
    window.SetText(form2::kText10, kStopWanted);
    Say(kBannerLine);
    app::Pause(events_, 1);
    Say(kBannerOffLine);
    app::Pause(events_, 1);
    Say(BackLine(Name()));
  }

  void Close(Form& window) {
    Stop(window);
    Leave(window);
  }

  // The main window comes back whenever this one goes, so the program never hides away.
  void Leave(Form& window) {
    showMainWindow_();
    if (!window.IsClosed())
      window.Close();
  }

  void Drag(const Form& window) { app::FormDrag(desktop_, window); }

 private:
  bool PauseWhileOpen(const Form& window, int seconds) {
    app::Pause(events_, seconds);
    return !window.IsClosed();
  }
  void Say(std::string_view line) { chat_.FadeGrey(line); }
  std::string Name() { return client::UserScreenName(desktop_); }

  Desktop& desktop_;
  EventLoop& events_;
  client::ChatOutput& chat_;
  std::function<void()> showMainWindow_;
};

}  // namespace

std::shared_ptr<Form> LoadIdleWindow(Desktop& desktop, EventLoop& events, client::ChatOutput& chat,
                                     Toolkit& toolkit, std::function<void()> showMainWindow) {
  using app::Handler;
  std::shared_ptr<Form> window = toolkit.LoadForm(app::Form2Design());
  auto announcer = std::make_shared<Announcer>(desktop, events, chat, std::move(showMainWindow));
  window->On(form2::kCommand1, FormEvent::kClick,
             Handler(window, announcer, [](Announcer& a, Form& w) { a.Start(w); }));
  window->On(form2::kCommand2, FormEvent::kClick,
             Handler(window, announcer, [](Announcer& a, Form& w) { a.Stop(w); }));
  window->On(form2::kLabel3, FormEvent::kClick,
             Handler(window, announcer, [](Announcer& a, Form& w) { a.Close(w); }));
  window->On(form2::kLabel2, FormEvent::kClick,
             Handler(window, announcer, [](Announcer&, Form& w) { w.Minimize(); }));
  window->On(form2::kPicture1, FormEvent::kMouseDown,
             Handler(window, announcer, [](Announcer& a, Form& w) { a.Drag(w); }));
  // Closed by the system: no lines, but the main window comes back.
  window->On("", FormEvent::kSystemClose,
             Handler(window, announcer, [](Announcer& a, Form& w) { a.Leave(w); }));
  return window;
}

}  // namespace stormcrest::idle
