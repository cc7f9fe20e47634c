#pragma once
// The stand-in client hosted on the simulated desktop: a process of its own whose windows hand
// their messages to the client model. Posted messages reach it after the process's post delay.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/sim/sim_desktop.h"
#include "practice/client_model.h"

namespace stormcrest::practice {

class SimClient {
 public:
  SimClient(sim::SimDesktop& desktop, sim::VirtualClock& clock, ClientOptions options = {});
  // A client whose model `make` builds on this client's host (one rebuilt from a snapshot);
  // the options place its records as for the stand-in's own model.
  using ModelMaker = std::function<std::unique_ptr<ClientModel>(ClientHost& host)>;
  SimClient(sim::SimDesktop& desktop, sim::VirtualClock& clock, const ModelMaker& make,
            const ClientOptions& options = {});
  // The client's process ends with it, if it has not ended before.
  ~SimClient();
  SimClient(const SimClient&) = delete;
  SimClient& operator=(const SimClient&) = delete;

  ClientModel& model() { return *model_; }
  ProcessId process() const { return process_; }
  // How long the client takes to handle a posted message.
  void SetPostDelay(std::chrono::nanoseconds delay);
  // The client's process ends at once: its windows and memory go.
  void Quit();
  bool Running() const;

 private:
  class Host;
  sim::SimDesktop& desktop_;
  ProcessId process_ = 0;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ClientModel> model_;
};

}  // namespace stormcrest::practice
