#include "scheduler/periodic_scheduler.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scheduler_test_support.hpp"
#include "thrown.hpp"

namespace ostrel::scheduler {
namespace {

using testing::Bounded;
using testing::Counters;
using testing::Eventually;
using testing::LogLinesSince;
using testing::LogSize;
using testing::ThreadCount;

// Ordinary scheduling everywhere: these tests are about counting, not timing. Tests that drive
// Tick by hand never Start, so the timer thread never ticks beside them.
constexpr ThreadConfig kPlain{0, -1};
constexpr int kError = 3;

std::shared_ptr<UserTask> Add(PeriodicScheduler& scheduler, std::function<void()> task,
                              const std::string& name, std::uint32_t interval_ms) {
  std::shared_ptr<UserTask> out;
  const SchedulerResult result = scheduler.AddTask(std::move(task), name, interval_ms, 0, -1, out);
  EXPECT_TRUE(result.ok) << result.message;
  return out;
}

std::int32_t Countdown(const PeriodicScheduler& scheduler, const std::string& name) {
  for (const TaskEntry& row : scheduler.tasks()) {
    if (row.name == name) return row.countdown;
  }
  return -1;
}

TEST(PeriodicSchedulerTest, ZeroPeriodIsRefusedBeforeAnyThreadStarts) {
  const int threads = ThreadCount();
  EXPECT_EQ(test::ErrorOf<std::invalid_argument>([] { PeriodicScheduler scheduler(0, kPlain); }),
            "[ostrel::scheduler::PeriodicScheduler::PeriodicScheduler] period cannot be 0");
  EXPECT_EQ(ThreadCount(), threads);
}

TEST(PeriodicSchedulerTest, RefusedTasksLeaveTheTableAndThreadsUnchanged) {
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  Add(scheduler, std::function<void()>([] {}), "arm", 1);
  const std::string add = "[ostrel::scheduler::PeriodicScheduler::AddTask] ";
  struct Case {
    std::string name;
    std::uint32_t interval_ms;
    int cpu;
    std::string error;
    bool function_kept;  // refused before the task was built
  };
  const Case cases[] = {
      {"short", 0, -1, add + "task period should be greater than the scheduler period [1 ms]",
       true},
      {"arm", 1, -1, add + "a task named [arm] already exists", true},
      {"long", 4294967295u, -1,
       add + "task period should be at most 2147483647 scheduler periods [4294967295 ms]", true},
      {"pinned", 1, 1024,
       add + "failed to start task [pinned]: [ostrel::scheduler::PosixThread::SetCpuAffinity] "
             "pthread_setaffinity_np failed with error 22",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int threads = ThreadCount();
    std::function<void()> task = [] {};
    std::shared_ptr<UserTask> out;
    const SchedulerResult result =
        scheduler.AddTask(std::move(task), c.name, c.interval_ms, 0, c.cpu, out);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, c.error);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(static_cast<bool>(task), c.function_kept);
    EXPECT_EQ(scheduler.tasks().size(), 1u);
    EXPECT_EQ(ThreadCount(), threads);
  }
}

// Period 2 ms; intervals of 1, 2.5 and 3 periods give a release every 1, 2 and 3 ticks, the
// first on the interval's tick after adding.
TEST(PeriodicSchedulerTest, TicksReleaseEachTaskEveryIntervalOverPeriodTicks) {
  Counters calls(3);
  Bounded<PeriodicScheduler> scheduler(2, kPlain);
  Add(scheduler, calls.Counter(0), "every", 2);
  Add(scheduler, calls.Counter(1), "second", 5);
  Add(scheduler, calls.Counter(2), "third", 6);
  for (int tick = 1; tick <= 12; ++tick) {
    scheduler.Tick();
    ASSERT_TRUE(calls.WaitFor({tick, tick / 2, tick / 3})) << "tick " << tick;
  }
  usleep(20'000);
  EXPECT_EQ(calls.Get(), (std::vector<int>{12, 6, 4}));
}

// A busy task keeps its releases and runs them back to back; other tasks keep their rhythm.
TEST(PeriodicSchedulerTest, ReleasesAccumulateWhileTheFunctionIsBusy) {
  Counters calls(2);
  std::atomic<bool> gate{false};
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  // Opens the gate on every way out, a failed assertion too: destroyed before the scheduler,
  // whose destructor waits for the task that spins until then.
  struct OpenOnExit {
    std::atomic<bool>& gate;
    ~OpenOnExit() { gate = true; }
  } open_on_exit{gate};
  const auto slow = Add(
      scheduler,
      [&] {
        calls.Bump(0);
        while (!gate.load()) usleep(100);
      },
      "slow", 1);
  Add(scheduler, calls.Counter(1), "steady", 1);
  for (int tick = 1; tick <= 4; ++tick) scheduler.Tick();
  ASSERT_TRUE(calls.WaitFor({1, 4}));
  EXPECT_EQ(slow->pending_releases(), 3);
  gate = true;
  EXPECT_TRUE(calls.WaitFor({4, 4}));
}

TEST(PeriodicSchedulerTest, ThrowingOrEmptyFunctionEndsOnlyItsOwnThreadSilently) {
  Counters calls(2);
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  const size_t log_before = LogSize();
  const auto thrower = Add(
      scheduler,
      [&] {
        calls.Bump(0);
        if (calls.Get(0) == 2) throw 42;  // not even a std::exception
      },
      "thrower", 1);
  const auto empty = Add(scheduler, std::function<void()>{}, "empty", 1);
  Add(scheduler, calls.Counter(1), "steady", 1);
  for (int tick = 1; tick <= 5; ++tick) scheduler.Tick();
  ASSERT_TRUE(calls.WaitFor({2, 5}));
  EXPECT_TRUE(Eventually([&] { return !thrower->running() && !empty->running(); }));
  EXPECT_EQ(calls.Get(0), 2);
  EXPECT_TRUE(LogLinesSince(log_before, kError).empty());
}

// pthread_exit and cancellation end a thread by an unwind that a catch-all must pass on: the C
// library aborts the whole process when one is swallowed.
TEST(PeriodicSchedulerTest, ExitedOrCancelledThreadEndsOnlyItself) {
#if defined(_LIBCPP_VERSION)
  // Debian's libc++abi unwinds with LLVM's libunwind, glibc's forced unwind with libgcc's: the
  // two crash in the personality routine before any frame of ours is reached.
  GTEST_SKIP() << "forced unwinding needs libstdc++ here";
#endif
  Counters calls(3);
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  const auto exited = Add(
      scheduler,
      [&] {
        calls.Bump(0);
        if (calls.Get(0) == 2) pthread_exit(nullptr);
      },
      "exited", 1);
  const auto cancelled = Add(
      scheduler,
      [&] {
        calls.Bump(1);
        if (calls.Get(1) == 2) {
          pthread_cancel(pthread_self());
          pthread_testcancel();
        }
      },
      "cancelled", 1);
  Add(scheduler, calls.Counter(2), "steady", 1);
  for (int tick = 1; tick <= 5; ++tick) scheduler.Tick();
  ASSERT_TRUE(calls.WaitFor({2, 2, 5}));
  EXPECT_TRUE(Eventually([&] { return !exited->running() && !cancelled->running(); }));
}

TEST(PeriodicSchedulerTest, DestructionEndsWaitingTasksAndWaitsForARunningOne) {
  std::atomic<bool> idle_called{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  {
    Bounded<PeriodicScheduler> scheduler(1, kPlain);
    Add(
        scheduler, [&] { idle_called = true; }, "idle", 2);
    Add(
        scheduler,
        [&] {
          entered = true;
          usleep(50'000);
          finished = true;
        },
        "busy", 1);
    scheduler.Tick();  // releases only the busy task
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  }
  EXPECT_TRUE(finished);
  EXPECT_FALSE(idle_called);
}

// A function that stays in its call for 2^31 ticks (25 days at 1 ms): the pending releases stop
// at their maximum instead of wrapping negative, the task runs on through them once it returns,
// and destruction still ends. One bulk release stands for the first 2^31 - 4 ticks.
TEST(PeriodicSchedulerTest, PendingReleasesStopAtTheirMaximumAndDestructionStillEnds) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Counters calls(1);
  std::atomic<bool> gate{false};
  auto scheduler = std::make_unique<Bounded<PeriodicScheduler>>(1, kPlain);
  auto stuck = Add(
      *scheduler,
      [&] {
        calls.Bump(0);
        while (!gate.load()) usleep(100);
      },
      "stuck", 1);
  scheduler->Tick();
  EXPECT_TRUE(calls.WaitFor({1}));
  stuck->Release(kMax - 4);
  for (int tick = 0; tick < 8; ++tick) scheduler->Tick();
  EXPECT_EQ(stuck->pending_releases(), kMax);
  gate = true;
  EXPECT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[0] >= 100; }));
  EXPECT_GT(stuck->pending_releases(), 0);

  stuck.reset();  // the table's reference is the last: destruction stops and joins the task
  scheduler.reset();
}

// Real timer: counters keep their values across Stop and Start, and a task added after a Stop
// counts from the next Start. A task with a huge interval serves as an exact tick counter.
TEST(PeriodicSchedulerTest, CountdownsSurviveStopAndStartAndNewTasksCountFromStart) {
  constexpr std::int32_t kClock = 1'000'000;
  Counters calls(2);
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  Add(scheduler, calls.Counter(0), "tenth", 10);
  Add(
      scheduler, [] {}, "clock", kClock);
  for (int tick = 0; tick < 7; ++tick) scheduler.Tick();
  ASSERT_EQ(Countdown(scheduler, "tenth"), 3);

  scheduler.Start();
  ASSERT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[0] >= 1; }));
  scheduler.Stop();
  EXPECT_FALSE(scheduler.started());
  const int ticks = kClock - Countdown(scheduler, "clock");
  EXPECT_TRUE(calls.WaitFor({ticks / 10, 0}));
  EXPECT_EQ(Countdown(scheduler, "tenth"), 10 - ticks % 10);

  Add(scheduler, calls.Counter(1), "late", 10);
  scheduler.Start();
  ASSERT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[1] >= 1; }));
  scheduler.Stop();
  const int second_run = kClock - Countdown(scheduler, "clock") - ticks;
  EXPECT_TRUE(calls.WaitFor({(ticks + second_run) / 10, second_run / 10}));
  EXPECT_EQ(Countdown(scheduler, "late"), 10 - second_run % 10);
}

// Stop must not return while a tick still walks the table that AddTask is about to grow.
TEST(PeriodicSchedulerTest, AddTaskRightAfterStopIsSafeWhileTheTimerRuns) {
  Counters calls(1);
  Bounded<PeriodicScheduler> scheduler(1, kPlain);
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    Add(scheduler, calls.Counter(0), "task " + std::to_string(round), 1);
    scheduler.Start();
    ASSERT_TRUE(calls.WaitUntil([&](const std::vector<int>& c) { return c[0] > round; }));
    scheduler.Stop();
  }
  EXPECT_EQ(scheduler.tasks().size(), static_cast<size_t>(kRounds));
}

}  // namespace
}  // namespace ostrel::scheduler
