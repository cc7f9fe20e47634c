#pragma once
// The EventLoop's contract, the same on the virtual clock and on Windows' message queue: Pause's
// whole-second rounding, waits at and past their deadline, tasks, timers and the program's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/pause.h"
#include "tests/contract/world.h"

namespace stormcrest::contract {

// The loop as it is, but with the time of day reading `timeOfDay` at construction and running on
// with the loop's steady clock: Pause can then be started at a chosen fraction of a second on a
// real clock too.
class TimeOfDayFrom : public EventLoop {
 public:
  TimeOfDayFrom(EventLoop& loop, double timeOfDay)
      : loop_(loop), startTimeOfDay_(timeOfDay), start_(loop.SteadyNow()) {}

  void ProcessPendingEvents() override { loop_.ProcessPendingEvents(); }
  bool SpinUntil(const std::function<bool()>& goal, Instant deadline) override {
    return loop_.SpinUntil(goal, deadline);
  }
  void WaitUntil(Instant deadline) override { loop_.WaitUntil(deadline); }
  Instant SteadyNow() override { return loop_.SteadyNow(); }
  double TimeOfDay() override {
    return startTimeOfDay_ + std::chrono::duration<double>(loop_.SteadyNow() - start_).count();
  }
  std::unique_ptr<Timer> StartTimer(std::chrono::milliseconds interval,
                                    std::function<void()> tick) override {
    return loop_.StartTimer(interval, std::move(tick));
  }
  void PostTask(std::function<void()> task) override { loop_.PostTask(std::move(task)); }
  void RequestEnd() override { loop_.RequestEnd(); }
  bool Ending() const override { return loop_.Ending(); }

 private:
  EventLoop& loop_;
  double startTimeOfDay_;
  Instant start_;
};

template <World W>
class LoopContract : public ::testing::Test {
 protected:
  W world_;
  EventLoop& loop_ = world_.loop();
};

TYPED_TEST_SUITE_P(LoopContract);

// Pause n waits until n seconds after the time of day rounded to the whole second, letting events
// through only while it waits: Pause 0 with its start rounded down returns at once.
TYPED_TEST_P(LoopContract, PauseCountsFromTheNearestWholeSecond) {
  using Seconds = std::chrono::duration<double>;
  struct Case {
    double timeOfDay;
    int seconds;
    double waits;  // seconds
    bool letsEventsThrough;
  };
  const Case cases[] = {
      {10.4, 0, 0.0, false},
      {10.6, 0, 0.4, true},
      {10.4, 1, 0.6, true},
      {10.6, 1, 1.4, true},
  };
  for (const Case& c : cases) {
    const std::string what =
        "Pause " + std::to_string(c.seconds) + " at " + std::to_string(c.timeOfDay);
    bool ran = false;
    this->loop_.PostTask([&ran] { ran = true; });
    TimeOfDayFrom clock(this->loop_, c.timeOfDay);
    const Instant start = clock.SteadyNow();
    app::Pause(clock, c.seconds);
    const double waited = std::chrono::duration_cast<Seconds>(clock.SteadyNow() - start).count();
    EXPECT_EQ(ran, c.letsEventsThrough) << what;
    // The clock is read twice at the start, microseconds apart; a slow machine may wake late,
    // but never by half a second.
    EXPECT_GE(waited, c.waits - 0.005) << what;
    EXPECT_LT(waited, c.waits + 0.4) << what;
    // The task a Pause 0 kept back runs at the next pass.
    EXPECT_TRUE(this->loop_.SpinUntil([&ran] { return ran; }, After(this->loop_, kPromptly)))
        << what;
  }
}

TYPED_TEST_P(LoopContract, WaitsAtAndPastTheirDeadline) {
  EventLoop& loop = this->loop_;
  int ran = 0;
  const auto post = [&] { loop.PostTask([&ran] { ++ran; }); };

  // A wait on time alone whose deadline has come runs nothing.
  post();
  loop.WaitUntil(loop.SteadyNow());
  loop.WaitUntil(loop.SteadyNow() - 1s);
  EXPECT_EQ(ran, 0);
  // A goal is looked at after one pass, even when the deadline has come.
  EXPECT_TRUE(loop.SpinUntil([&] { return ran == 1; }, loop.SteadyNow() - 1s));
  post();
  EXPECT_FALSE(loop.SpinUntil([] { return false; }, loop.SteadyNow()));
  EXPECT_EQ(ran, 2);
  // A goal that never holds ends at the deadline, not before.
  const Instant deadline = After(loop, 150ms);
  EXPECT_FALSE(loop.SpinUntil([] { return false; }, deadline));
  EXPECT_GE(loop.SteadyNow(), deadline);
  const Instant later = After(loop, 150ms);
  loop.WaitUntil(later);
  EXPECT_GE(loop.SteadyNow(), later);
}

TYPED_TEST_P(LoopContract, TasksRunInOrderInsideEachOthersWaitsAndTimersTickUntilStopped) {
  EventLoop& loop = this->loop_;
  std::vector<std::string> order;
  loop.PostTask([&] {
    order.emplace_back("first");
    loop.PostTask([&] { order.emplace_back("third"); });
    loop.SpinUntil([&] { return order.size() == 3; }, After(loop, kPromptly));
    order.emplace_back("first again");
  });
  loop.PostTask([&] { order.emplace_back("second"); });
  EXPECT_TRUE(loop.SpinUntil([&] { return order.size() == 4; }, After(loop, kPromptly)));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "first again"}));

  int ticks = 0;
  std::unique_ptr<Timer> timer = loop.StartTimer(20ms, [&ticks] { ++ticks; });
  EXPECT_TRUE(loop.SpinUntil([&] { return ticks >= 3; }, After(loop, kPromptly)));
  timer.reset();
  const int stoppedAt = ticks;
  Settle(loop);
  EXPECT_EQ(ticks, stoppedAt);

  // A tick may stop its own timer; an interval of 0 ticks no faster than the system allows.
  int once = 0;
  timer = loop.StartTimer(0ms, [&] {
    ++once;
    timer.reset();
  });
  Settle(loop);
  EXPECT_EQ(once, 1);
}

TYPED_TEST_P(LoopContract, OnceTheProgramEndsEveryWaitThrows) {
  EventLoop& loop = this->loop_;
  bool innerThrew = false;
  bool wentOn = false;
  loop.PostTask([&] {
    try {
      loop.PostTask([&] { loop.RequestEnd(); });
      loop.SpinUntil([] { return false; }, After(loop, kPromptly));
      wentOn = true;
    } catch (const ProgramEnded&) {
      innerThrew = true;
      throw;
    }
  });
  EXPECT_THROW(loop.SpinUntil([] { return false; }, After(loop, kPromptly)), ProgramEnded);
  EXPECT_TRUE(innerThrew);
  EXPECT_FALSE(wentOn);
  EXPECT_TRUE(loop.Ending());
  EXPECT_THROW(loop.ProcessPendingEvents(), ProgramEnded);
  EXPECT_THROW(loop.SpinUntil([] { return true; }, After(loop, kPromptly)), ProgramEnded);
  // Also a wait that would return at once: no handler goes on past the end.
  EXPECT_THROW(loop.WaitUntil(loop.SteadyNow()), ProgramEnded);
  EXPECT_THROW(app::Pause(loop, 0), ProgramEnded);
}

REGISTER_TYPED_TEST_SUITE_P(LoopContract, PauseCountsFromTheNearestWholeSecond,
                            WaitsAtAndPastTheirDeadline,
                            TasksRunInOrderInsideEachOthersWaitsAndTimersTickUntilStopped,
                            OnceTheProgramEndsEveryWaitThrows);

}  // namespace stormcrest::contract
