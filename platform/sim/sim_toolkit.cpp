#include "platform/sim/sim_toolkit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/messages.h"
#include "platform/text.h"

namespace stormcrest::sim {
namespace {

// Win32's class of a dialog box, which a message box is, and of a pop-up menu while it runs.
constexpr std::string_view kDialogClass = "#32770";
constexpr std::string_view kPopupMenuClass = "#32768";

// What the forms need of the toolkit. The toolkit may go before a form its handlers still hold;
// `alive` then turns false and the form leaves the desktop alone.
struct FormEnvironment {
  SimDesktop& desktop;
  SimEventLoop& events;
  ProcessId process;
  std::function<void(const std::string&)> report;
  // Lets go of the forms that have closed.
  std::function<void()> forgetClosed;
  bool alive = true;
};

struct ControlState {
  ControlKind kind = ControlKind::kLabel;
  std::string container;
  std::string text;
  bool visible = true;
  std::vector<std::string> items;
  int intervalMs = 0;
  bool timerEnabled = false;
  std::unique_ptr<Timer> timer;
};

class SimForm : public Form, public std::enable_shared_from_this<SimForm> {
 public:
  SimForm(std::shared_ptr<FormEnvironment> environment, FormDesign design)
      : environment_(std::move(environment)),
        design_(std::move(design)),
        caption_(ThroughCodePage(design_.caption)) {
    for (const ControlDesign& control : design_.controls) {
      ControlState& state = controls_[control.name];
      state.kind = control.kind;
      state.container = control.container;
      state.text = control.kind == ControlKind::kPictureBox ? ThroughCodePage(control.caption)
                                                            : control.caption;
      state.visible = control.visible;
      state.intervalMs = control.timerIntervalMs;
    }
  }

  // Creates the form's window and starts the timers enabled by design; or leaves the form closed
  // when the program has ended.
  void Open() {
    if (!environment_->alive || environment_->events.Ending()) {
      closed_ = true;
      return;
    }
    handle_ = environment_->desktop.CreateWindow(
        environment_->process, 0, kFormWindowClass, caption_,
        [weak = weak_from_this()](WindowHandle, const SimMessage& message) {
          const std::shared_ptr<SimForm> form = weak.lock();
          return form ? form->WindowProc(message) : std::nullopt;
        });
    environment_->desktop.SetWindowVisible(handle_, false);
    for (const ControlDesign& control : design_.controls) {
      if (control.kind == ControlKind::kTimer && control.timerEnabled) {
        SetTimerEnabled(control.name, true);
      }
    }
  }

  const FormDesign& Design() const override { return design_; }
  WindowHandle Handle() const override { return closed_ ? 0 : handle_; }

  // As ShowWindow(SW_SHOW): a minimized window shows minimized.
  void Show() override {
    if (closed_ || visible_)
      return;
    visible_ = true;
    if (environment_->alive) {
      environment_->desktop.SetWindowVisible(handle_, true);
      environment_->desktop.BringToTop(handle_);
    }
    Report("shown");
  }

  void Hide() override {
    if (closed_ || !visible_)
      return;
    visible_ = false;
    if (environment_->alive)
      environment_->desktop.SetWindowVisible(handle_, false);
    Report("hidden");
  }

  void Minimize() override {
    if (closed_ || minimized_)
      return;
    minimized_ = true;
    Report("minimized");
  }

  void Close() override {
    if (closed_)
      return;
    Unload();
    Report("closed");
  }

  // The user restores the window from the taskbar, where only shown windows are.
  bool Restore() {
    if (closed_ || !visible_ || !minimized_)
      return false;
    minimized_ = false;
    if (environment_->alive)
      environment_->desktop.BringToTop(handle_);
    Report("restored");
    return true;
  }

  // Closing without a word, for the program's end.
  void Unload() {
    if (closed_)
      return;
    // The toolkit may hold the last reference; it lets go below.
    const std::shared_ptr<SimForm> keepAlive = shared_from_this();
    closed_ = true;
    visible_ = false;
    if (environment_->alive) {
      environment_->desktop.DestroyWindow(handle_);
      if (environment_->forgetClosed)
        environment_->forgetClosed();
    }
    // A timer may be stopped from inside its own tick; the loop allows that. The handlers go
    // too, which also frees whatever they hold (often this form).
    controls_.clear();
    handlers_.clear();
  }

  bool IsVisible() const override { return !closed_ && visible_; }
  bool IsMinimized() const override { return !closed_ && minimized_; }
  bool IsClosed() const override { return closed_; }

  std::string Text(std::string_view control) const override {
    RequireKnownControl(design_, control);
    if (control.empty())
      return closed_ ? std::string() : caption_;
    const ControlState* state = Find(control, HasText);
    return state == nullptr ? std::string() : state->text;
  }

  void SetText(std::string_view control, std::string_view text) override {
    RequireKnownControl(design_, control);
    if (closed_)
      return;
    if (control.empty()) {
      caption_ = ThroughCodePage(text);
      if (environment_->alive)
        environment_->desktop.SetCaption(handle_, text);
      return;
    }
    if (ControlState* state = Find(control, HasText)) {
      state->text =
          state->kind == ControlKind::kPictureBox ? ThroughCodePage(text) : std::string(text);
    }
  }

  bool ControlVisible(std::string_view control) const override {
    RequireKnownControl(design_, control);
    const ControlState* state = Find(control, IsWindowed);
    return state != nullptr && state->visible;
  }

  void SetControlVisible(std::string_view control, bool visible) override {
    RequireKnownControl(design_, control);
    if (ControlState* state = Find(control, IsWindowed))
      state->visible = visible;
  }

  void ListClear(std::string_view control) override {
    RequireKnownControl(design_, control);
    if (ControlState* state = Find(control, IsList))
      state->items.clear();
  }

  void ListAdd(std::string_view control, std::string_view item) override {
    RequireKnownControl(design_, control);
    if (ControlState* state = Find(control, IsList))
      state->items.emplace_back(item);
  }

  int ListCount(std::string_view control) const override {
    RequireKnownControl(design_, control);
    const ControlState* state = Find(control, IsList);
    return state == nullptr ? 0 : static_cast<int>(state->items.size());
  }

  std::string ListItem(std::string_view control, int index) const override {
    RequireKnownControl(design_, control);
    const ControlState* state = Find(control, IsList);
    if (state == nullptr || index < 0 || static_cast<std::size_t>(index) >= state->items.size()) {
      return {};
    }
    return state->items[static_cast<std::size_t>(index)];
  }

  void SetTimerEnabled(std::string_view control, bool enabled) override {
    RequireKnownControl(design_, control);
    ControlState* state = Find(control);
    if (closed_ || !environment_->alive || state == nullptr || state->kind != ControlKind::kTimer)
      return;
    // Enabling an enabled timer starts its interval afresh, as SetTimer does.
    if (!enabled && !state->timerEnabled)
      return;
    state->timerEnabled = enabled;
    state->timer.reset();
    // An interval of 0 keeps an enabled timer silent, as the toolkit's timers do.
    if (enabled && state->intervalMs > 0) {
      state->timer =
          environment_->events.StartTimer(std::chrono::milliseconds(state->intervalMs),
                                          [weak = weak_from_this(), name = std::string(control)] {
                                            if (const std::shared_ptr<SimForm> form = weak.lock()) {
                                              form->Dispatch(name, FormEvent::kTimer);
                                            }
                                          });
    }
  }

  bool TimerEnabled(std::string_view control) const override {
    RequireKnownControl(design_, control);
    const ControlState* state = Find(control);
    return state != nullptr && state->timerEnabled;
  }

  void On(std::string_view control, FormEvent event, std::function<void()> handler) override {
    RequireKnownControl(design_, control);
    if (closed_)
      return;
    handlers_[{std::string(control), event}] = std::move(handler);
  }

  // Runs the handler, if any, with the form kept alive until it returns.
  void Dispatch(const std::string& control, FormEvent event) {
    const std::shared_ptr<SimForm> keepAlive = shared_from_this();
    const auto it = handlers_.find({control, event});
    if (it == handlers_.end() || !it->second)
      return;
    // A copy: the handler may replace itself or close the form while it runs.
    const std::function<void()> handler = it->second;
    handler();
  }

  // Whether the user can reach this control with the mouse now ("" is the background).
  bool Reachable(std::string_view control) const {
    if (closed_ || !visible_ || minimized_)
      return false;
    if (control.empty())
      return true;
    const auto isMenuItem = [&](const MenuDesign& menu) {
      return std::any_of(menu.items.begin(), menu.items.end(),
                         [&](const MenuItemDesign& item) { return item.name == control; });
    };
    if (std::any_of(design_.menus.begin(), design_.menus.end(), isMenuItem))
      return false;
    for (const ControlState* state = Find(control); state != nullptr;
         state = state->container.empty() ? nullptr : Find(state->container)) {
      if (!state->visible || state->kind == ControlKind::kTimer)
        return false;
      if (state->container.empty())
        return true;
    }
    return false;
  }

  bool IsTextBox(std::string_view control) const {
    const ControlState* state = Find(control);
    return state != nullptr && state->kind == ControlKind::kTextBox;
  }

  void Report(std::string_view what) const {
    if (environment_->alive && environment_->report)
      environment_->report(design_.name + " " + std::string(what));
  }

 private:
  std::optional<LResult> WindowProc(const SimMessage& message) {
    if (message.message == wm::kSysCommand) {
      // The move ends at once: nobody holds a mouse here.
      Report("dragged");
      return 0;
    }
    if (message.message == wm::kClose) {
      // Closed by the system, not the program: the handler decides, else the form closes.
      const auto it = handlers_.find({std::string(), FormEvent::kSystemClose});
      if (it != handlers_.end() && it->second) {
        Dispatch(std::string(), FormEvent::kSystemClose);
      } else {
        Close();
      }
      return 0;
    }
    return std::nullopt;
  }

  // The form and its picture boxes are ANSI windows: their captions hold what the code page holds
  // ('?' for the rest). The other controls are Unicode, so that a user's words survive.
  static std::string ThroughCodePage(std::string_view text) {
    return text::Cp1252ToUtf8(text::Utf8ToCp1252(text));
  }

  // What each kind of control has, as the real controls have it: a timer is no window, and a list
  // box's items are not its text.
  static bool AnyKind(ControlKind) { return true; }
  static bool HasText(ControlKind kind) {
    return kind != ControlKind::kListBox && kind != ControlKind::kTimer;
  }
  static bool IsWindowed(ControlKind kind) { return kind != ControlKind::kTimer; }
  static bool IsList(ControlKind kind) { return kind == ControlKind::kListBox; }

  // The control of that name, if it is of a kind `fits` accepts.
  ControlState* Find(std::string_view control, bool (*fits)(ControlKind) = AnyKind) {
    if (closed_)
      return nullptr;
    const auto it = controls_.find(std::string(control));
    return it == controls_.end() || !fits(it->second.kind) ? nullptr : &it->second;
  }
  const ControlState* Find(std::string_view control, bool (*fits)(ControlKind) = AnyKind) const {
    return const_cast<SimForm*>(this)->Find(control, fits);
  }

  std::shared_ptr<FormEnvironment> environment_;
  FormDesign design_;
  std::string caption_;
  WindowHandle handle_ = 0;
  bool visible_ = false;
  bool minimized_ = false;
  bool closed_ = false;
  std::map<std::string, ControlState, std::less<>> controls_;
  std::map<std::pair<std::string, FormEvent>, std::function<void()>> handlers_;
};

struct OpenBox {
  std::string text;
  std::string caption;
  WindowHandle window = 0;
  bool pressed = false;
};

struct OpenMenu {
  std::shared_ptr<SimForm> owner;
  std::vector<MenuItemDesign> items;
  WindowHandle window = 0;
  std::optional<std::string> chosen;  // the item's name
  bool closed = false;
};

}  // namespace

struct SimToolkit::State {
  std::shared_ptr<FormEnvironment> environment;
  std::vector<std::shared_ptr<SimForm>> forms;  // loaded and not closed, oldest first
  // Modal boxes and menus can nest (a handler running inside one's wait may open another); the
  // user answers the newest.
  std::vector<std::shared_ptr<OpenBox>> boxes;
  std::vector<std::shared_ptr<OpenMenu>> menus;
  bool ended = false;

  std::shared_ptr<SimForm> FindOpen(std::string_view name) const {
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
      if (!(*it)->IsClosed() && (*it)->Design().name == name)
        return *it;
    }
    return nullptr;
  }
  void Prune() {
    std::erase_if(forms, [](const std::shared_ptr<SimForm>& form) { return form->IsClosed(); });
  }
  // The newest box not yet answered; pressed ones stay listed until their wait notices.
  std::shared_ptr<OpenBox> TopBox() const {
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
      if (!(*it)->pressed)
        return *it;
    }
    return nullptr;
  }
  std::shared_ptr<OpenMenu> TopMenu() const {
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
      if (!(*it)->closed)
        return *it;
    }
    return nullptr;
  }
  // A modal box or an open menu takes all of the user's mouse input.
  bool UserBlocked() const { return TopBox() != nullptr || TopMenu() != nullptr; }
  void DestroyWindow(WindowHandle window) {
    if (environment->alive)
      environment->desktop.DestroyWindow(window);
  }
};

SimToolkit::SimToolkit(SimDesktop& desktop, SimEventLoop& events, ProcessId programProcess)
    : state_(std::make_unique<State>()) {
  state_->environment = std::make_shared<FormEnvironment>(
      FormEnvironment{desktop, events, programProcess, {}, {}, true});
  state_->environment->report = [this](const std::string& sentence) {
    if (Happened)
      Happened(sentence);
  };
  state_->environment->forgetClosed = [state = state_.get()] { state->Prune(); };
}

SimToolkit::~SimToolkit() {
  const std::vector<std::shared_ptr<SimForm>> forms = state_->forms;
  for (const std::shared_ptr<SimForm>& form : forms)
    form->Unload();
  state_->environment->alive = false;
  state_->environment->report = nullptr;
  state_->environment->forgetClosed = nullptr;
}

std::shared_ptr<Form> SimToolkit::LoadForm(const FormDesign& design) {
  auto form = std::make_shared<SimForm>(state_->environment, design);
  form->Open();
  if (!form->IsClosed())
    state_->forms.push_back(form);
  return form;
}

void SimToolkit::MessageBox(std::string_view text, std::string_view caption) {
  State& state = *state_;
  SimEventLoop& events = state.environment->events;
  if (events.Ending())
    throw ProgramEnded{};
  auto box = std::make_shared<OpenBox>();
  box->text = std::string(text);
  box->caption = std::string(caption);
  // The box is a dialog window of the program, found by its caption as on Windows.
  box->window =
      state.environment->desktop.CreateWindow(state.environment->process, 0, kDialogClass, caption);
  state.environment->desktop.CreateWindow(state.environment->process, box->window, "Button", "OK");
  state.boxes.push_back(box);
  struct Closer {
    State& state;
    std::shared_ptr<OpenBox> box;
    ~Closer() {
      std::erase(state.boxes, box);
      state.DestroyWindow(box->window);
    }
  } closer{state, box};
  if (Happened)
    Happened("message box \"" + box->caption + "\": " + box->text);
  events.SpinUntil([&box] { return box->pressed; }, kNever);
}

void SimToolkit::PopupMenu(Form& owner, std::string_view menuName) {
  State& state = *state_;
  SimEventLoop& events = state.environment->events;
  if (events.Ending())
    throw ProgramEnded{};
  RequireKnownMenu(owner.Design(), menuName);
  auto* const ours = dynamic_cast<SimForm*>(&owner);
  if (ours == nullptr || owner.IsClosed())
    return;
  const auto& menus = owner.Design().menus;
  const auto design = std::find_if(menus.begin(), menus.end(),
                                   [&](const MenuDesign& menu) { return menu.name == menuName; });
  if (design == menus.end() || design->items.empty())
    return;

  auto menu = std::make_shared<OpenMenu>();
  // The owner is one of ours; keep it alive for the item's handler.
  menu->owner = ours->shared_from_this();
  menu->items = design->items;
  menu->window =
      state.environment->desktop.CreateWindow(state.environment->process, 0, kPopupMenuClass, "");
  state.menus.push_back(menu);
  {
    struct Closer {
      State& state;
      std::shared_ptr<OpenMenu> menu;
      ~Closer() {
        std::erase(state.menus, menu);
        state.DestroyWindow(menu->window);
      }
    } closer{state, menu};
    std::string sentence = "menu " + design->name + ":";
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
      sentence += (i == 0 ? " " : ", ") + menu->items[i].caption;
    }
    if (Happened)
      Happened(sentence);
    events.SpinUntil([&menu] { return menu->closed; }, kNever);
  }
  if (menu->chosen && !menu->owner->IsClosed()) {
    menu->owner->Dispatch(*menu->chosen, FormEvent::kClick);
  }
}

void SimToolkit::EndProgram() {
  State& state = *state_;
  if (!state.ended) {
    state.ended = true;
    // Every window goes at once; only the end itself is reported.
    const std::vector<std::shared_ptr<SimForm>> forms = state.forms;
    for (const std::shared_ptr<SimForm>& form : forms)
      form->Unload();
    state.forms.clear();
    state.environment->events.RequestEnd();
    if (Happened)
      Happened("program ended");
  }
  throw ProgramEnded{};
}

std::shared_ptr<Form> SimToolkit::FindForm(std::string_view name) const {
  return state_->FindOpen(name);
}

bool SimToolkit::Click(std::string_view form, std::string_view control) {
  const std::shared_ptr<SimForm> target = state_->FindOpen(form);
  if (state_->UserBlocked() || target == nullptr || !target->Reachable(control))
    return false;
  target->Dispatch(std::string(control), FormEvent::kClick);
  return true;
}

bool SimToolkit::Restore(std::string_view form) {
  const std::shared_ptr<SimForm> target = state_->FindOpen(form);
  return !state_->UserBlocked() && target != nullptr && target->Restore();
}

bool SimToolkit::MouseDown(std::string_view form, std::string_view control) {
  const std::shared_ptr<SimForm> target = state_->FindOpen(form);
  if (state_->UserBlocked() || target == nullptr || !target->Reachable(control))
    return false;
  target->Dispatch(std::string(control), FormEvent::kMouseDown);
  return true;
}

bool SimToolkit::Type(std::string_view form, std::string_view control, std::string_view text) {
  const std::shared_ptr<SimForm> target = state_->FindOpen(form);
  if (state_->UserBlocked() || target == nullptr || control.empty() ||
      !target->Reachable(control) || !target->IsTextBox(control)) {
    return false;
  }
  target->SetText(control, text);
  return true;
}

bool SimToolkit::MessageBoxOpen() const {
  return state_->TopBox() != nullptr;
}

std::string SimToolkit::MessageBoxText() const {
  const std::shared_ptr<OpenBox> box = state_->TopBox();
  return box == nullptr ? std::string() : box->text;
}

std::string SimToolkit::MessageBoxCaption() const {
  const std::shared_ptr<OpenBox> box = state_->TopBox();
  return box == nullptr ? std::string() : box->caption;
}

bool SimToolkit::PressOk() {
  const std::shared_ptr<OpenBox> box = state_->TopBox();
  if (box == nullptr)
    return false;
  box->pressed = true;
  return true;
}

bool SimToolkit::MenuOpen() const {
  return state_->TopMenu() != nullptr;
}

std::vector<std::string> SimToolkit::MenuItems() const {
  std::vector<std::string> captions;
  if (const std::shared_ptr<OpenMenu> menu = state_->TopMenu()) {
    for (const MenuItemDesign& item : menu->items)
      captions.push_back(item.caption);
  }
  return captions;
}

bool SimToolkit::ChooseMenuItem(std::string_view caption) {
  const std::shared_ptr<OpenMenu> menu = state_->TopMenu();
  if (menu == nullptr)
    return false;
  const auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                 [&](const MenuItemDesign& i) { return i.caption == caption; });
  if (item == menu->items.end())
    return false;
  menu->chosen = item->name;
  menu->closed = true;
  return true;
}

bool SimToolkit::DismissMenu() {
  const std::shared_ptr<OpenMenu> menu = state_->TopMenu();
  if (menu == nullptr)
    return false;
  menu->closed = true;
  return true;
}

bool SimToolkit::Ended() const {
  return state_->ended;
}

}  // namespace stormcrest::sim
