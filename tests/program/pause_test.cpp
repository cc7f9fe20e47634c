#include "forms/pause.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/sim/sim_event_loop.h"
#include "platform/sim/virtual_clock.h"

namespace stormcrest::app {
namespace {

using namespace std::chrono_literals;

// Passes everything to the simulated loop and counts how often Pause asks it to wait, so that a
// wait that polls instead of sleeping shows.
class CountingLoop : public EventLoop {
 public:
  explicit CountingLoop(EventLoop& inner) : inner_(inner) {}
  void ProcessPendingEvents() override {
    ++passes;
    inner_.ProcessPendingEvents();
  }
  bool SpinUntil(const std::function<bool()>& goal, Instant deadline) override {
    ++spins;
    return inner_.SpinUntil(goal, deadline);
  }
  Instant SteadyNow() override { return inner_.SteadyNow(); }
  double TimeOfDay() override { return inner_.TimeOfDay(); }
  std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                    std::function<void()> tick) override {
    return inner_.StartTimer(interval, std::move(tick));
  }
  void PostTask(std::function<void()> task) override { inner_.PostTask(std::move(task)); }
  void RequestEnd() override { inner_.RequestEnd(); }
  bool Ending() const override { return inner_.Ending(); }

  int passes = 0;
  int spins = 0;

 private:
  EventLoop& inner_;
};

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    double rounded;
  };
  for (const Case c : {Case{10.4, 10}, Case{10.5, 10}, Case{10.6, 11}, Case{11.5, 12}, Case{0.5, 0},
                       Case{1.5, 2}, Case{0.49, 0}, Case{86399.5, 86400}}) {
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  }
}

TEST(Pause, EndsWhenTheSecondsHavePassedSinceTheRoundedStart) {
  struct Case {
    double calledAt;  // time of day
    int seconds;
    double returnsAfter;
  };
  const Case cases[] = {
      {10.4, 1, 0.6},
      {10.6, 1, 1.4},
      {10.5, 1, 0.5},
      {11.5, 1, 1.5},
      {10.4, 0, 0.0},
      {10.6, 0, 0.4},
      {36000.0, 59, 59},
      {36000.25, 60, 59.75},
      {5.0, -3, 0.0},
      // Across midnight: the time of day starts again at 0, the wait still ends after its length.
      {86399.7, 2, 2.3},
      {86399.2, 1, 0.8},
  };
  for (const Case& c : cases) {
    sim::VirtualClock clock(c.calledAt);
    sim::SimEventLoop events(clock);
    const Instant before = events.SteadyNow();
    Pause(events, c.seconds);
    const std::chrono::duration<double> waited = events.SteadyNow() - before;
    EXPECT_NEAR(waited.count(), c.returnsAfter, 1e-6) << c.calledAt << " + " << c.seconds;
  }
}

TEST(Pause, HandlesEventsMeanwhileAndSleepsInBetween) {
  sim::VirtualClock clock(100.0);
  sim::SimEventLoop simEvents(clock);
  CountingLoop events(simEvents);
  std::vector<double> ran;
  clock.ScheduleAfter(300ms, [&] { ran.push_back(events.TimeOfDay()); });
  // A handler that waits itself, nested inside the outer wait.
  clock.ScheduleAfter(20s, [&] {
    Pause(events, 1);
    ran.push_back(events.TimeOfDay());
  });
  Pause(events, 60);
  EXPECT_NEAR(events.TimeOfDay(), 160.0, 1e-6);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_NEAR(ran[0], 100.3, 1e-6);
  EXPECT_NEAR(ran[1], 121.0, 1e-6);
  // One sleep per wait and per event that woke it, not one per tick of some polling period.
  EXPECT_LE(events.spins, 4);
  EXPECT_EQ(events.passes, 0);
}

TEST(Pause, ThrowsWhenTheProgramEndsInsideTheWait) {
  sim::VirtualClock clock(100.0);
  sim::SimEventLoop events(clock);
  clock.ScheduleAfter(2s, [&] { events.RequestEnd(); });
  EXPECT_THROW(Pause(events, 10), ProgramEnded);
  EXPECT_LT(events.TimeOfDay(), 103.0);
}

}  // namespace
}  // namespace stormcrest::app
