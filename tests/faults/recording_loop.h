#pragma once
// The program's event loop on the simulated desktop, with every wait written down: when it
// began, the deadline it named, when it ended and how much of it went to waits nested inside it
// (handlers that ran within it). Virtual time makes each figure exact.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"

namespace stormcrest::faults {

struct Wait {
  Instant start{0};
  Instant deadline{0};
  Instant end{0};
  Instant nested{0};     // time spent in the waits of handlers that ran inside this one
  bool unwound = false;  // left by ProgramEnded rather than by returning
};

class RecordingLoop : public EventLoop {
 public:
  explicit RecordingLoop(sim::SimEventLoop& loop) : loop_(loop) {}

  void ProcessPendingEvents() override { loop_.ProcessPendingEvents(); }

  bool SpinUntil(const std::function<bool()>& goal, Instant deadline) override {
    const std::size_t index = waits_.size();
    waits_.push_back({loop_.SteadyNow(), deadline, Instant{0}, Instant{0}, false});
    open_.push_back(index);
    const auto close = [&](bool unwound) {
      open_.pop_back();
      Wait& wait = waits_[index];
      wait.end = loop_.SteadyNow();
      wait.unwound = unwound;
      if (!open_.empty())
        waits_[open_.back()].nested += wait.end - wait.start;
    };
    try {
      const bool reached = loop_.SpinUntil(goal, deadline);
      close(false);
      return reached;
    } catch (...) {
      close(true);
      throw;
    }
  }

  Instant SteadyNow() override { return loop_.SteadyNow(); }
  double TimeOfDay() override { return loop_.TimeOfDay(); }
  std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                    std::function<void()> tick) override {
    return loop_.StartTimer(interval, std::move(tick));
  }
  void PostTask(std::function<void()> task) override { loop_.PostTask(std::move(task)); }
  void RequestEnd() override { loop_.RequestEnd(); }
  bool Ending() const override { return loop_.Ending(); }

  const std::vector<Wait>& waits() const { return waits_; }
  // Waits begun and not yet over.
  std::size_t OpenWaits() const { return open_.size(); }
  // Is a wait of exactly `length` going on?
  bool WaitingFor(Instant length) const {
    for (const std::size_t index : open_) {
      if (waits_[index].deadline - waits_[index].start == length)
        return true;
    }
    return false;
  }
  // Is a wait longer than `length` going on (one on the client, not a Pause of a second)?
  bool WaitingLongerThan(Instant length) const {
    for (const std::size_t index : open_) {
      if (waits_[index].deadline - waits_[index].start > length)
        return true;
    }
    return false;
  }

 private:
  sim::SimEventLoop& loop_;
  std::vector<Wait> waits_;
  std::vector<std::size_t> open_;
};

}  // namespace stormcrest::faults
