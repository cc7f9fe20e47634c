/*
 * Tests the virtual clock and the simulated event loop built on it. The clock keeps scheduled
 * events; AdvanceTo only moves time forward and RunDue runs what is due, in scheduling order,
 * returning how many ran. The loop drives that clock for timers, posted tasks and SpinUntil waits,
 * which may nest inside a running task or tick. RunUntil sets a horizon; a wait past it, a wait
 * forever with nothing scheduled, or RequestEnd ends the run by unwinding every wait with
 * ProgramEnded, after which posted work and timers stop but events scheduled directly on the clock
 * still run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/sim/sim_event_loop.h"
#include "platform/sim/virtual_clock.h"

namespace stormcrest::sim {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Turns an offset from the clock's zero into an Instant, so the expectations read as offsets.
Instant At(std::chrono::nanoseconds since) {
  return Instant(since);
}

// Trace: nothing is due at 0; at 2s only a runs, and the event it schedules for 2s waits for the
// next pass; at 5s b, c and the late event run in scheduling order, while the cancelled one is
// skipped and not counted.
TEST(VirtualClock, SameInstantRunsInSchedulingOrderAndNewEventsWaitForTheNextPass) {
  VirtualClock clock;
  std::vector<std::string> ran;
  clock.Schedule(At(5s), [&] { ran.push_back("b"); });
  clock.Schedule(At(2s), [&] {
    ran.push_back("a");
    clock.ScheduleAfter(0s, [&] { ran.push_back("posted during a"); });
  });
  clock.Schedule(At(5s), [&] { ran.push_back("c"); });
  const auto cancelled = clock.Schedule(At(5s), [&] { ran.push_back("cancelled"); });
  clock.Cancel(cancelled);

  EXPECT_EQ(clock.RunDue(), 0);
  ASSERT_EQ(clock.NextDue(), At(2s));
  clock.AdvanceTo(At(2s));
  EXPECT_EQ(clock.RunDue(), 1);
  EXPECT_THAT(ran, ElementsAre("a"));
  EXPECT_EQ(clock.NextDue(), At(2s));  // the event scheduled during the pass
  EXPECT_EQ(clock.RunDue(), 1);
  clock.AdvanceTo(At(5s));
  clock.Schedule(At(1s), [&] { ran.push_back("late"); });  // already past: due now, after c
  EXPECT_EQ(clock.RunDue(), 3);
  EXPECT_THAT(ran, ElementsAre("a", "posted during a", "b", "c", "late"));
  EXPECT_EQ(clock.NextDue(), std::nullopt);
}

TEST(VirtualClock, NeverGoesBack) {
  VirtualClock clock;
  clock.AdvanceTo(At(10s));
  // Moving to an earlier instant is ignored, not an error.
  clock.AdvanceTo(At(3s));
  EXPECT_EQ(clock.Now(), At(10s));
}

// The time of day is the start plus elapsed time modulo 86400 seconds: 86399.5 plus 1.75 is
// 86401.25, which wraps to 1.25; 10.25 plus three days and 1s is 11.25.
TEST(VirtualClock, TimeOfDayStartsWhereToldAndWrapsAtMidnight) {
  struct Case {
    double start;
    std::chrono::nanoseconds elapsed;
    double timeOfDay;
  };
  const Case cases[] = {
      {12 * 3600.0, 0s, 43200.0},        {12 * 3600.0, 1500ms, 43201.5},
      {86399.5, 400ms, 86399.9},         {86399.5, 500ms, 0.0},
      {86399.5, 1750ms, 1.25},           {10.25, 24h * 3 + 1s, 11.25},
      {0.0, 23h + 59min + 59s, 86399.0},
  };
  for (const Case& c : cases) {
    VirtualClock clock(c.start);
    clock.AdvanceTo(At(c.elapsed));
    EXPECT_NEAR(clock.TimeOfDay(), c.timeOfDay, 1e-6)
        << "start " << c.start << " after " << c.elapsed.count() << " ns";
  }
}

// The loop shares the fixture's clock, which starts at noon, so events scheduled on the clock and
// the loop's timers interleave on one timeline.
class LoopTest : public ::testing::Test {
 protected:
  VirtualClock clock{12 * 3600.0};
  SimEventLoop loop{clock};
};

// A 60-second timer over an hour ticks 60 times at 60s, 120s up to 3600s; the time of day moves
// from 43200 to 46800 seconds.
TEST_F(LoopTest, AnHourOfWaitingMovesVirtualTimeAndRunsEveryTickInOrder) {
  std::vector<Instant> ticks;
  const auto timer = loop.StartTimer(60s, [&] { ticks.push_back(loop.SteadyNow()); });
  // False because the goal never held; the loop still sleeps all the way to the deadline.
  EXPECT_FALSE(loop.SpinUntil([] { return false; }, At(1h)));
  EXPECT_EQ(loop.SteadyNow(), At(1h));
  EXPECT_DOUBLE_EQ(loop.TimeOfDay(), 13 * 3600.0);
  ASSERT_EQ(ticks.size(), 60u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i], At(60s * static_cast<int>(i + 1)));
  }
}

// The goal is checked after each pass, so the wait returns at 2.5s and the event at 4s never runs;
// if it did, its FAIL would fire.
TEST_F(LoopTest, SpinUntilReturnsAsSoonAsTheGoalHolds) {
  bool done = false;
  clock.ScheduleAfter(2500ms, [&] { done = true; });
  clock.ScheduleAfter(4s, [] { FAIL() << "ran past the goal"; });
  EXPECT_TRUE(loop.SpinUntil([&] { return done; }, At(10s)));
  EXPECT_EQ(loop.SteadyNow(), At(2500ms));
}

// Events due at the deadline run before the last check, so an event at exactly 3s still satisfies
// a wait ending at 3s.
TEST_F(LoopTest, SpinUntilSleepsToTheDeadlineAndChecksOnceMore) {
  int checks = 0;
  bool lateEvent = false;
  clock.ScheduleAfter(3s, [&] { lateEvent = true; });
  // The event at the deadline itself still counts.
  EXPECT_TRUE(loop.SpinUntil(
      [&] {
        ++checks;
        return lateEvent;
      },
      At(3s)));
  EXPECT_EQ(loop.SteadyNow(), At(3s));

  // A deadline already past: one pass, no time moves.
  EXPECT_FALSE(loop.SpinUntil([] { return false; }, At(1s)));
  EXPECT_EQ(loop.SteadyNow(), At(3s));
}

// A task posted while a pass runs is held for the next pass, so one ProcessPendingEvents call
// cannot loop forever on self-posting tasks.
TEST_F(LoopTest, PostTaskRunsAtTheNextPassNotTheCurrentOne) {
  std::vector<std::string> ran;
  loop.PostTask([&] {
    ran.push_back("first");
    loop.PostTask([&] { ran.push_back("second"); });
  });
  loop.ProcessPendingEvents();
  EXPECT_THAT(ran, ElementsAre("first"));
  loop.ProcessPendingEvents();
  EXPECT_THAT(ran, ElementsAre("first", "second"));
}

// Resetting the timer from inside its own tick is allowed; the third tick is the last, and nothing
// stays scheduled on the clock.
TEST_F(LoopTest, TimerStopsWhenDestroyedEvenInsideItsOwnTick) {
  std::vector<Instant> ticks;
  std::unique_ptr<Timer> timer;
  timer = loop.StartTimer(1s, [&] {
    ticks.push_back(loop.SteadyNow());
    if (ticks.size() == 3)
      timer.reset();
  });
  loop.SpinUntil([] { return false; }, At(10s));
  EXPECT_THAT(ticks, ElementsAre(At(1s), At(2s), At(3s)));
  EXPECT_EQ(clock.NextDue(), std::nullopt);
}

// The first tick waits from 1s to 3.5s, and the ticks at 2s and 3s run inside that wait; the next
// tick stays at 4s and does not shift to 4.5s.
TEST_F(LoopTest, TimerKeepsItsPeriodWhileItsTickWaits) {
  std::vector<Instant> starts;
  const auto timer = loop.StartTimer(1s, [&] {
    starts.push_back(loop.SteadyNow());
    if (starts.size() == 1)
      loop.SpinUntil([] { return false; }, loop.SteadyNow() + 2500ms);
  });
  loop.SpinUntil([] { return false; }, At(4s));
  // The first tick's wait lets the second and third through at their times.
  EXPECT_THAT(starts, ElementsAre(At(1s), At(2s), At(3s), At(4s)));
}

// RunUntil returns false when the program did not end; ticks at 1s to 5s run before 5.5s, and a
// second call goes on to 8 ticks.
TEST_F(LoopTest, RunUntilStopsAtItsTimeAndCanGoOn) {
  int ticks = 0;
  const auto timer = loop.StartTimer(1s, [&] { ++ticks; });
  EXPECT_FALSE(loop.RunUntil(At(5500ms)));
  EXPECT_EQ(loop.SteadyNow(), At(5500ms));
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(loop.Ending());
  EXPECT_FALSE(loop.RunUntil(At(8s)));
  EXPECT_EQ(ticks, 8);
}

// The task's wait reaches past the run's 10s horizon, so time stops at 10s and the wait unwinds
// instead of returning; the run counts as ending, though no end was requested.
TEST_F(LoopTest, AWaitPastTheHorizonEndsTheRun) {
  std::vector<std::string> steps;
  loop.PostTask([&] {
    steps.push_back("waiting");
    loop.SpinUntil([] { return false; }, At(20s));
    steps.push_back("after the wait");  // must never run
  });
  EXPECT_FALSE(loop.RunUntil(At(10s)));
  EXPECT_THAT(steps, ElementsAre("waiting"));
  EXPECT_TRUE(loop.HorizonReached());
  EXPECT_FALSE(loop.EndRequested());
  EXPECT_TRUE(loop.Ending());
  EXPECT_EQ(loop.SteadyNow(), At(10s));
}

// With no deadline and nothing scheduled the wait could never return, so it throws ProgramEnded;
// once ended, later processing throws too.
TEST_F(LoopTest, AWaitForeverWithNothingScheduledEndsInsteadOfHanging) {
  EXPECT_THROW(loop.SpinUntil([] { return false; }, kNever), ProgramEnded);
  EXPECT_TRUE(loop.HorizonReached());
  EXPECT_THROW(loop.ProcessPendingEvents(), ProgramEnded);
}

// Trace: the outer task waits forever; at 2s the inner task runs inside that wait and waits for
// 60s; at 3s RequestEnd unwinds both, the inner with no step recorded, the outer through its
// catch, and RunUntil returns true at 3s.
TEST_F(LoopTest, EndingUnwindsNestedWaitsAndStopsEveryTaskAndTimer) {
  std::vector<std::string> steps;
  int ticks = 0;
  bool clientHandled = false;
  const auto timer = loop.StartTimer(1s, [&] { ++ticks; });
  loop.PostTask([&] {
    steps.push_back("outer waits");
    try {
      loop.SpinUntil([] { return false; }, kNever);
    } catch (const ProgramEnded&) {
      steps.push_back("outer unwound");
      throw;
    }
    steps.push_back("outer goes on");
  });
  clock.ScheduleAfter(2s, [&] {
    loop.PostTask([&] {
      steps.push_back("inner waits");
      loop.SpinUntil([] { return false; }, At(60s));
      steps.push_back("inner goes on");
    });
  });
  clock.ScheduleAfter(3s, [&] {
    loop.RequestEnd();
    // Work posted once the program ends never runs; the client's own events still do.
    loop.PostTask([&] { steps.push_back("task after the end"); });
    clock.ScheduleAfter(1s, [&] { clientHandled = true; });
  });

  EXPECT_TRUE(loop.RunUntil(At(100s)));
  EXPECT_THAT(steps, ElementsAre("outer waits", "inner waits", "outer unwound"));
  EXPECT_TRUE(loop.EndRequested());
  EXPECT_FALSE(loop.HorizonReached());
  EXPECT_EQ(loop.SteadyNow(), At(3s));
  const int ticksAtEnd = ticks;

  // Drains the clock directly, bypassing the loop: the event scheduled for 4s runs, while the
  // timer and the task posted after the end stay stopped.
  while (const auto next = clock.NextDue()) {
    clock.AdvanceTo(*next);
    clock.RunDue();
  }
  EXPECT_TRUE(clientHandled);
  EXPECT_EQ(ticks, ticksAtEnd);
  EXPECT_EQ(steps.size(), 3u);
}

}  // namespace
}  // namespace stormcrest::sim
