/*
 * Hosts the client model as a process of its own on the simulated desktop. The Host turns the
 * model's window, memory and timer requests into desktop and virtual-clock calls for that process,
 * and every window it makes routes its messages back into the model. Each Host call checks first
 * that the process is alive, so after Quit those calls return 0 or empty, or do nothing. The
 * constructors make the process, then the host, then the model, and attach the model only at the
 * end, so windows made while the model is being built answer nothing until then. The destructor
 * detaches the model before it ends the process.
 */
#include "practice/sim_client.h"

#include <memory>
#include <set>
#include <utility>

#include "platform/messages.h"

namespace stormcrest::practice {

class SimClient::Host : public ClientHost {
 public:
  Host(sim::SimDesktop& desktop, sim::VirtualClock& clock, ProcessId process)
      : desktop_(desktop), clock_(clock), process_(process) {}

  // Null detaches the model: window procedures and posted handlers then do nothing.
  void Attach(ClientModel* model) { model_ = model; }

  WindowHandle CreateChildWindow(WindowHandle parent, std::string_view className,
                                 std::string_view caption) override {
    // A 0 parent would make a top-level window; a child whose parent is gone is not made.
    if (parent == 0 || !Alive())
      return 0;
    // The window's procedure captures this host, so the host must outlive the process's windows.
    // SimClient ensures this by ending the process before host_ is destroyed.
    return desktop_.CreateWindow(process_, parent, className, caption, Proc());
  }

  WindowHandle CreateOwnedWindow(WindowHandle /*owner*/, std::string_view className,
                                 std::string_view caption) override {
    // The simulated desktop keeps no owner; the window belongs to the client's process.
    if (!Alive())
      return 0;
    return desktop_.CreateWindow(process_, 0, className, caption, Proc());
  }

  void DestroyWindow(WindowHandle window) override {
    if (Alive() && desktop_.IsWindow(window))
      desktop_.DestroyWindow(window);
  }

  void BringToTop(WindowHandle window) override {
    if (Alive() && desktop_.IsWindow(window))
      desktop_.BringToTop(window);
  }

  void SetWindowText(WindowHandle window, std::string_view text) override {
    if (Alive() && desktop_.IsWindow(window))
      desktop_.SetCaption(window, text);
  }

  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object) override {
    if (Alive())
      desktop_.RaiseWindowEvent(window, event, object, 0);
  }

  std::string WindowText(WindowHandle window) override {
    if (!Alive() || !desktop_.IsWindow(window))
      return {};
    return desktop_.Caption(window);
  }

  // 0 means nothing was allocated because the process has ended.
  RemoteAddress Allocate(std::size_t size) override {
    return Alive() ? desktop_.Allocate(process_, size) : 0;
  }

  void WriteMemory(RemoteAddress address, std::span<const std::byte> bytes) override {
    if (Alive())
      desktop_.WriteMemory(process_, address, bytes);
  }

  void FreeMemory(RemoteAddress address) override {
    if (Alive())
      desktop_.FreeMemory(process_, address);
  }

  Instant Now() override { return clock_.Now(); }

  void PostToSelf(std::chrono::milliseconds delay, std::function<void()> handle) override {
    if (!Alive())
      return;
    // The id is shared into the callback through a pointer because it is known only after
    // ScheduleAfter returns. The callback erases itself from posted_, so the destructor cancels
    // only events still pending.
    auto id = std::make_shared<sim::VirtualClock::EventId>();
    *id = clock_.ScheduleAfter(delay, [this, id, handle = std::move(handle)] {
      posted_.erase(*id);
      // A handler posted before Quit or detachment is dropped silently when it fires.
      if (model_ != nullptr && Alive())
        handle();
    });
    posted_.insert(*id);
  }

  // Messages still on their way have nobody to reach once the host is gone.
  ~Host() override {
    for (const sim::VirtualClock::EventId id : posted_)
      clock_.Cancel(id);
  }

 private:
  // Every host call keys on this: once EndProcess runs, the host goes inert.
  bool Alive() const { return desktop_.ProcessAlive(process_); }

  sim::WindowProc Proc() {
    // nullopt when no model is attached; otherwise the model's answer for the message's id and two
    // parameters.
    return [this](WindowHandle self, const sim::SimMessage& message) -> std::optional<LResult> {
      if (model_ == nullptr)
        return std::nullopt;
      return model_->HandleMessage(self, {message.message, message.wParam, message.lParam});
    };
  }

  sim::SimDesktop& desktop_;
  sim::VirtualClock& clock_;
  ProcessId process_;
  // Not owned; SimClient sets it after the model exists and clears it before the client goes.
  ClientModel* model_ = nullptr;
  // Clock events scheduled by PostToSelf that have not fired yet.
  std::set<sim::VirtualClock::EventId> posted_;
};

SimClient::SimClient(sim::SimDesktop& desktop, sim::VirtualClock& clock, ClientOptions options)
    : desktop_(desktop), process_(desktop.CreateProcess("waol.exe")) {
  // Set before the host or model exist, so memory the model allocates through the host is placed
  // from kHighRecordsFrom.
  if (options.highRecords)
    desktop.PlaceBlocksFrom(process_, kHighRecordsFrom);
  host_ = std::make_unique<Host>(desktop, clock, process_);
  model_ = std::make_unique<ClientModel>(*host_, options);
  host_->Attach(model_.get());
}

SimClient::SimClient(sim::SimDesktop& desktop, sim::VirtualClock& clock, const ModelMaker& make,
                     const ClientOptions& options)
    : desktop_(desktop), process_(desktop.CreateProcess("waol.exe")) {
  if (options.highRecords)
    desktop.PlaceBlocksFrom(process_, kHighRecordsFrom);
  host_ = std::make_unique<Host>(desktop, clock, process_);
  // make gets the host before Attach, so windows it creates answer no messages until Attach below;
  // model() relies on it returning a model.
  model_ = make(*host_);
  host_->Attach(model_.get());
}

SimClient::~SimClient() {
  // Windows that outlive the model must not call into it.
  host_->Attach(nullptr);
  // Members are then destroyed in reverse order, model_ before host_, and the host cancels its
  // still-pending posts.
  Quit();
}

// The desktop applies this delay to this process's posted messages only.
void SimClient::SetPostDelay(std::chrono::nanoseconds delay) {
  desktop_.SetPostDelay(process_, delay);
}

void SimClient::Quit() {
  // After the process has ended, by an earlier Quit or otherwise, this does nothing.
  if (desktop_.ProcessAlive(process_))
    desktop_.EndProcess(process_);
}

bool SimClient::Running() const {
  return desktop_.ProcessAlive(process_);
}

}  // namespace stormcrest::practice
