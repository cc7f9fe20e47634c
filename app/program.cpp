#include "app/program.h"

#include <string>

#include "app/texts.h"
#include "client/chat.h"
#include "client/chat_scanner.h"
#include "client/window_locators.h"
#include "commands/chat_commands.h"
#include "forms/designs.h"
#include "forms/form_drag.h"
#include "forms/pause.h"
#include "idle/idle_window.h"
#include "link/link_window.h"

namespace stormcrest::app {

struct Program::State {
  State(Desktop& desktopIn, EventLoop& eventsIn, Toolkit& toolkitIn)
      : desktop(desktopIn),
        events(eventsIn),
        toolkit(toolkitIn),
        chat(desktopIn, eventsIn),
        chatWatch(std::make_shared<client::ChatRoomWatch>(desktopIn, eventsIn)),
        chat1(chatWatch),
        chat2(chatWatch) {}

  ~State() {
    // The program's windows go with it: none of their handlers may run into a program that is
    // gone.
    for (const std::shared_ptr<Form>& form : {link, idle, menuHolder, main}) {
      if (form && !form->IsClosed())
        form->Close();
    }
  }

  void Load() {
    toolkit.MessageBox(kGreeting, kApplicationTitle);
    chat1.ScanOn();
    chat2.ScanOn();
    main->Show();
    chat.FadeBlueGreen(kLoadLine1);
    Pause(events, 1);
    chat.FadeBlueGreen(LoadLine2(client::UserScreenName(desktop)));
    Pause(events, 1);
    chat.ChatSend(HomePageLine(kHomePage));
  }

  // "X": the unload announcement, then the end; a wait here still lets chat commands run.
  void Close() {
    main->Hide();
    chat.FadeBlueGreen(kUnloadLine1);
    Pause(events, 1);
    chat.FadeBlueGreen(UnloadLine2(client::UserScreenName(desktop)));
    Pause(events, 1);
    chat.ChatSend(HomePageLine(kHomePage));
    toolkit.EndProgram();
  }

  void OpenIdleWindow() {
    if (!idle || idle->IsClosed()) {
      idle = idle::LoadIdleWindow(desktop, events, chat, toolkit, [this] { main->Show(); });
    }
    idle->Show();
    main->Hide();
  }

  void OpenLinkWindow() {
    if (!link || link->IsClosed()) {
      link = link::LoadLinkWindow(desktop, events, chat, toolkit, [this] { main->Show(); });
    }
    link->Show();
    main->Hide();
  }

  void WireHandlers() {
    main->On("", FormEvent::kLoad, [this] { Load(); });
    main->On(form3::kLabel3, FormEvent::kClick, [this] { Close(); });
    main->On(form3::kLabel2, FormEvent::kClick, [this] { main->Minimize(); });
    main->On(form3::kLabel1, FormEvent::kClick,
             [this] { toolkit.PopupMenu(*menuHolder, form4::kFileMenu); });
    main->On("", FormEvent::kMouseDown, [this] { FormDrag(desktop, *main); });
    // Closed by the system: no unload lines, but nothing may stay behind hidden.
    main->On("", FormEvent::kSystemClose, [this] { toolkit.EndProgram(); });
    menuHolder->On(form4::kIdlerItem, FormEvent::kClick, [this] { OpenIdleWindow(); });
    menuHolder->On(form4::kLinkItem, FormEvent::kClick, [this] { OpenLinkWindow(); });

    commands = std::make_unique<commands::ChatCommands>(desktop, events, chat, main);
    chat1.ChatLine = [this](const std::string& screenName, const std::string& text) {
      commands->OnChatLine(commands::Scanner::kChat1, screenName, text);
    };
    chat2.ChatLine = [this](const std::string& screenName, const std::string& text) {
      commands->OnChatLine(commands::Scanner::kChat2, screenName, text);
    };
  }

  Desktop& desktop;
  EventLoop& events;
  Toolkit& toolkit;
  // Outlives the windows, whose handlers say lines through it.
  client::ChatOutput chat;
  std::shared_ptr<Form> main;
  std::shared_ptr<Form> menuHolder;
  std::shared_ptr<Form> idle;
  std::shared_ptr<Form> link;
  std::unique_ptr<commands::ChatCommands> commands;
  // The two scanners share their looks at the room; each reports every line on its own.
  std::shared_ptr<client::ChatRoomWatch> chatWatch;
  client::ChatScanner chat1;
  client::ChatScanner chat2;
};

Program::Program(Desktop& desktop, EventLoop& events, Toolkit& toolkit)
    : state_(std::make_unique<State>(desktop, events, toolkit)) {}

Program::~Program() = default;

void Program::Start() {
  State& state = *state_;
  if (state.main)
    return;
  state.main = state.toolkit.LoadForm(Form3Design());
  state.menuHolder = state.toolkit.LoadForm(Form4Design());
  state.WireHandlers();
  state.Load();
}

}  // namespace stormcrest::app
