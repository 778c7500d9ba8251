#include <ostrel/orva/scheduler.hpp>

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scheduler_test_support.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using scheduler::testing::Bounded;
using scheduler::testing::Counters;
using scheduler::testing::Eventually;
using scheduler::testing::LogLinesSince;
using scheduler::testing::LogSize;
using scheduler::testing::RunInChild;
using test::Outcome;

constexpr int kError = 3;
const std::string kAdd = "[ostrel::orva::Scheduler::AddTask] ";

struct Refusal {
  const char* label;
  bool started;
  std::string name;
  int interval_ms;
  int priority;
  int cpu;
  std::string outcome;
  bool function_kept;
};

TEST(SchedulerTest, AddTaskRefusalsInCheckOrderWithExactTexts) {
  Bounded<Scheduler> scheduler;
  ASSERT_EQ(scheduler.min_priority(), sched_get_priority_min(SCHED_FIFO));
  ASSERT_EQ(scheduler.max_priority(), sched_get_priority_max(SCHED_FIFO) - 1);
  const int max = scheduler.max_priority();
  scheduler.AddTask([] {}, "arm", 1, 0, -1);

  // "–" is U+2013, three bytes in UTF-8.
  const std::string priority = kAdd + "Priority must be [1\xE2\x80\x93" + std::to_string(max) +
                               "] for real-time scheduling, or [0] for non-real-time scheduling";
  const std::string interval = kAdd + "Interval cannot be smaller than [1 ms]";
  const std::string below = kAdd + "CPU affinity cannot be smaller than [-1]";
  const std::string reserved = kAdd + "CPU affinity cannot be set to 0 or 1";
  const Refusal cases[] = {
      {"started beats all", true, "arm", 0, -5, 0,
       "logic_error: " + kAdd + "Scheduler already started", true},
      {"timer priority", false, "x", 1, max + 1, -1, "invalid_argument: " + priority, true},
      {"negative priority", false, "x", 1, -1, -1, "invalid_argument: " + priority, true},
      {"priority beats interval", false, "x", 0, 200, -2, "invalid_argument: " + priority, true},
      {"zero interval", false, "x", 0, 0, -1, "invalid_argument: " + interval, true},
      {"interval beats cpu", false, "x", -4, 0, 0, "invalid_argument: " + interval, true},
      {"cpu below -1", false, "x", 1, 0, -2, "invalid_argument: " + below, true},
      {"cpu 0", false, "x", 1, 0, 0, "invalid_argument: " + reserved, true},
      {"cpu 1 beats name", false, "arm", 1, 0, 1, "invalid_argument: " + reserved, true},
      {"same name", false, "arm", 5, 0, -1,
       "invalid_argument: " + kAdd + "Task with the same name [arm] already exists", true},
      {"missing cpu", false, "wrist", 1, 0, 1024,
       "runtime_error: " + kAdd +
           "Failed to add task: [ostrel::scheduler::PeriodicScheduler::AddTask] failed to "
           "start task [wrist]: [ostrel::scheduler::PosixThread::SetCpuAffinity] "
           "pthread_setaffinity_np failed with error 22",
       false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.started) scheduler.Start();
    std::function<void()> task = [] {};
    EXPECT_EQ(Outcome([&] {
                scheduler.AddTask(std::move(task), c.name, c.interval_ms, c.priority, c.cpu);
              }),
              c.outcome);
    EXPECT_EQ(static_cast<bool>(task), c.function_kept);
    EXPECT_EQ(scheduler.num_tasks(), 1u);
    if (c.started) scheduler.Stop();
  }
}

TEST(SchedulerTest, AcceptsTheBoundaryValuesAndCountsOnlyAddedTasks) {
  Bounded<Scheduler> scheduler;
  scheduler.AddTask([] {}, "", 1, 0, -1);  // an empty name is a name
  scheduler.AddTask([] {}, "Arm", 1, scheduler.min_priority(), -1);
  scheduler.AddTask([] {}, "arm", 1000, scheduler.max_priority(), -1);
  if (sysconf(_SC_NPROCESSORS_ONLN) > 2) scheduler.AddTask([] {}, "pinned", 3, 0, 2);
  EXPECT_THROW(scheduler.AddTask([] {}, "arm", 1, 0, -1), std::invalid_argument);
  EXPECT_EQ(scheduler.num_tasks(), sysconf(_SC_NPROCESSORS_ONLN) > 2 ? 4u : 3u);
}

TEST(SchedulerTest, StopNeedsAStartAndStartMayRepeat) {
  Scheduler scheduler;
  const std::string not_started = "logic_error: [ostrel::orva::Scheduler::Stop] Tasks not started";
  const auto stop = [&scheduler] { return Outcome([&scheduler] { scheduler.Stop(); }); };
  EXPECT_EQ(stop(), not_started);
  scheduler.Start();
  scheduler.Start();
  EXPECT_EQ(stop(), "ok");
  EXPECT_EQ(stop(), not_started);
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The one real-clock run: both tasks count the same ticks, so once the releases pending at Stop
// have run their counts stand exactly 5 to 1; the median period gets loose bounds only.
TEST(SchedulerTest, RunsTasksAtTheirIntervalsOnTheRealClock) {
  Counters calls(2);  // declared first: task threads use it until the scheduler is gone
  std::mutex mutex;
  std::vector<std::int64_t> starts;
  starts.reserve(4096);
  Bounded<Scheduler> scheduler;
  scheduler.AddTask(
      [&] {
        {
          std::lock_guard<std::mutex> lock(mutex);
          starts.push_back(NowNs());
        }
        calls.Bump(0);
      },
      "fast", 1, scheduler.max_priority(), -1);
  scheduler.AddTask(calls.Counter(1), "slow", 5, scheduler.min_priority(), -1);
  scheduler.Start();
  ASSERT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[1] >= 60; }));
  scheduler.Stop();
  ASSERT_TRUE(calls.WaitUntilSettled(std::chrono::milliseconds(200)));

  const std::vector<int> counts = calls.Get();
  EXPECT_GE(counts[1], 60);
  EXPECT_EQ(counts[1], counts[0] / 5) << counts[0] << " ticks";

  std::vector<std::int64_t> periods;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 1; i < starts.size(); ++i) periods.push_back(starts[i] - starts[i - 1]);
  }
  ASSERT_FALSE(periods.empty());
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  const std::int64_t median = periods[periods.size() / 2];
  EXPECT_GT(median, 500'000);
  EXPECT_LT(median, 2'000'000);
}

TEST(SchedulerTest, TaskAddedAfterStopRunsAfterTheNextStart) {
  Counters calls(2);
  Bounded<Scheduler> scheduler;
  scheduler.AddTask(calls.Counter(0), "first", 1, 0, -1);
  scheduler.Start();
  ASSERT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[0] >= 3; }));
  scheduler.Stop();
  scheduler.AddTask(calls.Counter(1), "second", 2, 0, -1);
  usleep(20'000);
  EXPECT_EQ(calls.Get(1), 0);
  scheduler.Start();
  EXPECT_TRUE(calls.WaitUntil([](const std::vector<int>& c) { return c[1] >= 3; }));
  EXPECT_EQ(scheduler.num_tasks(), 2u);
}

TEST(SchedulerTest, DestroyingAStartedSchedulerWaitsForRunningFunctions) {
  std::atomic<int> entered{0};
  std::atomic<int> finished{0};
  {
    Bounded<Scheduler> scheduler;
    for (const char* name : {"one", "two"}) {
      scheduler.AddTask(
          [&] {
            ++entered;
            usleep(30'000);
            ++finished;
          },
          name, 1, 0, -1);
    }
    scheduler.Start();
    ASSERT_TRUE(Eventually([&] { return entered.load() >= 2; }));
  }
  EXPECT_EQ(finished.load(), entered.load());
}

// A task that destroys its own scheduler: the other tasks and the timer stop, an ERROR line
// tells why, and the destroying task returns normally from its function.
TEST(SchedulerTest, SchedulerDestroyedByItsOwnTaskStopsTheOthers) {
  Counters calls(2);
  std::atomic<bool> start_returned{false};
  std::atomic<bool> returned{false};
  auto scheduler = std::make_unique<Bounded<Scheduler>>();
  Scheduler* raw = scheduler.get();
  const size_t log_before = LogSize();
  raw->AddTask(calls.Counter(0), "other", 1, 0, -1);
  raw->AddTask(
      [&] {
        // The destructor must not overlap Start, which may still be returning.
        if (!start_returned.load() || calls.Get(1) != 0) return;
        calls.Bump(1);
        scheduler.reset();
        returned = true;
      },
      "suicide", 3, 0, -1);
  raw->Start();
  start_returned = true;
  ASSERT_TRUE(Eventually([&] { return returned.load(); }));
  const int other_calls = calls.Get(0);
  usleep(20'000);
  EXPECT_EQ(calls.Get(0), other_calls);
  EXPECT_EQ(LogLinesSince(log_before, kError),
            std::vector<std::string>{
                "[ostrel::scheduler::PeriodicScheduler::~PeriodicScheduler] task [suicide] "
                "destroyed its own scheduler; its thread is left to end when the task returns"});
}

// The destroying task then ends its thread by pthread_exit: the task it leaves behind is still
// freed once the thread has ended (its function, and what that holds, goes with it).
TEST(SchedulerTest, TaskThatDestroysItsSchedulerAndExitsItsThreadIsFreed) {
#if defined(_LIBCPP_VERSION)
  GTEST_SKIP() << "forced unwinding needs libstdc++ here (see the periodic scheduler's test)";
#endif
  std::atomic<bool> start_returned{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> destroyed{false};
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> held_by_task = held;
  auto scheduler = std::make_unique<Bounded<Scheduler>>();
  Scheduler* raw = scheduler.get();
  raw->AddTask(
      [&, held] {
        if (!start_returned.load() || entered.exchange(true)) return;
        scheduler.reset();
        destroyed = true;
        pthread_exit(nullptr);
      },
      "exits", 1, 0, -1);
  held.reset();
  raw->Start();
  start_returned = true;
  EXPECT_TRUE(Eventually([&] { return destroyed.load() && held_by_task.expired(); }));
}

// A task that destroys its own scheduler while a cancel of its thread is pending or arrives: the
// destructor acts on no cancel (an unwind out of it would end the process), the cancel then ends
// the thread at the function's next cancellation point, and the task left behind is freed along
// with what its function holds.
class CancelledDestroyerTest : public ::testing::Test {
 protected:
  enum Event : size_t { kThreadKnown, kSiblingEntered, kDestroying, kGateOpen, kEvents };

  void SetUp() override {
#if defined(_LIBCPP_VERSION)
    GTEST_SKIP() << "forced unwinding needs libstdc++ here (see the periodic scheduler's test)";
#endif
    scheduler_ = std::make_unique<Bounded<Scheduler>>();
  }

  // Adds the destroying task: its function tells its thread, and destroys the scheduler on its
  // first call once `ready` holds.
  void AddDestroyer(std::function<bool()> ready) {
    auto held = std::make_shared<int>(0);
    held_by_task_ = held;
    scheduler_->AddTask(
        [this, held, ready] {
          if (events_.Get(kThreadKnown) == 0) {
            destroyer_ = pthread_self();
            events_.Bump(kThreadKnown);
          }
          if (!ready() || fired_.exchange(true)) return;
          events_.Bump(kDestroying);
          scheduler_.reset();
          destroyed_ = true;
          pthread_testcancel();  // the cancel, held off during the destruction, acts here
          outlived_cancel_ = true;
        },
        "destroyer", 1, 0, -1);
  }

  void Start() {
    Scheduler* raw = scheduler_.get();
    raw->Start();
    start_returned_ = true;  // the destructor must not overlap Start, which may still be returning
  }

  void ExpectDestroyedAndFreedByTheCancel() {
    EXPECT_TRUE(Eventually([&] { return destroyed_.load() && held_by_task_.expired(); }));
    EXPECT_FALSE(outlived_cancel_.load());
  }

  Counters events_{kEvents};
  pthread_t destroyer_{};  // written before kThreadKnown is bumped
  std::atomic<bool> start_returned_{false};
  std::atomic<bool> cancel_sent_{false};
  std::atomic<bool> fired_{false};
  std::atomic<bool> destroyed_{false};
  std::atomic<bool> outlived_cancel_{false};
  std::weak_ptr<int> held_by_task_;
  std::unique_ptr<Bounded<Scheduler>> scheduler_;  // last: gone before what its tasks use
};

// Cancelled while it waits for its next release, which is no cancellation point: the cancel
// stays pending into the run that destroys the scheduler, whose joins are cancellation points.
TEST_F(CancelledDestroyerTest, CancelPendingWhenTheTaskDestroysItsScheduler) {
  scheduler_->AddTask([] {}, "sibling", 1, 0, -1);
  AddDestroyer([this] { return cancel_sent_.load(); });
  Start();
  ASSERT_TRUE(events_.WaitUntil([](const std::vector<int>& c) { return c[kThreadKnown] > 0; }));
  ASSERT_EQ(pthread_cancel(destroyer_), 0);
  cancel_sent_ = true;
  ExpectDestroyedAndFreedByTheCancel();
}

// Cancelled by another thread while the destructor it runs waits for a sibling's function: the
// timer has been joined, the sibling holds the destructor until the cancel has been sent.
TEST_F(CancelledDestroyerTest, CancelArrivesWhileTheDestructorWaitsForASibling) {
  const pid_t timer = scheduler::testing::TopPriorityThreadId();
  ASSERT_NE(timer, -1);
  scheduler_->AddTask(
      [this] {
        if (events_.Get(kSiblingEntered) != 0) return;
        events_.Bump(kSiblingEntered);
        events_.WaitUntil([](const std::vector<int>& c) { return c[kGateOpen] > 0; });
      },
      "slow sibling", 1, 0, -1);
  AddDestroyer([this] { return start_returned_.load() && events_.Get(kSiblingEntered) != 0; });
  // Opens the gate on every way out too: the destructor waits for the sibling until then.
  struct OpenOnExit {
    Counters& events;
    ~OpenOnExit() { events.Bump(kGateOpen); }
  } open_on_exit{events_};
  Start();
  ASSERT_TRUE(events_.WaitUntil([](const std::vector<int>& c) { return c[kDestroying] > 0; }));
  // No early return from here on: the destroying thread still uses the fixture.
  const bool timer_joined = Eventually([&] { return !scheduler::testing::ThreadAlive(timer); });
  EXPECT_TRUE(timer_joined);
  if (timer_joined) {
    EXPECT_EQ(pthread_cancel(destroyer_), 0);
  }
  events_.Bump(kGateOpen);
  ExpectDestroyedAndFreedByTheCancel();
}

// A task that stops its scheduler when its work is done while the owner destroys it (say on a
// time-out): the destructor waits for the task, and the task's calls find the scheduler intact.
// The task makes its calls only once the timer thread has ended, that is once destruction is
// under way and waiting for this very call.
TEST(SchedulerTest, TaskCallsWhileItsOwnerDestroysTheSchedulerAreHarmless) {
  std::atomic<bool> entered{false};
  std::atomic<bool> timer_ended{false};
  std::atomic<int> stop_refusals{0};
  std::atomic<size_t> seen_tasks{0};
  auto scheduler = std::make_unique<Bounded<Scheduler>>();
  Scheduler* raw = scheduler.get();
  const pid_t timer = scheduler::testing::TopPriorityThreadId();
  ASSERT_NE(timer, -1);
  raw->AddTask(
      [&] {
        if (entered.exchange(true)) return;
        timer_ended = Eventually([&] { return !scheduler::testing::ThreadAlive(timer); });
        if (!timer_ended) return;
        for (int round = 0; round < 2; ++round) {
          try {
            raw->Stop();
          } catch (const std::logic_error&) {
            ++stop_refusals;
          }
          raw->Start();
        }
        raw->Stop();
        raw->AddTask([] {}, "late", 1, 0, -1);  // joined along with the others
        seen_tasks = raw->num_tasks();
      },
      "finisher", 1, 0, -1);
  raw->Start();
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  scheduler.reset();
  EXPECT_TRUE(timer_ended.load());
  EXPECT_EQ(stop_refusals.load(), 0);
  EXPECT_EQ(seen_tasks.load(), 2u);
}

TEST(SchedulerTest, ConstructionWithoutTheRightToSchedFifoFails) {
  const std::string out = RunInChild([] {
    if (!scheduler::testing::ForbidRealTime()) return std::string("setup");
    return Outcome([] { Scheduler scheduler; });
  });
  EXPECT_EQ(out,
            "runtime_error: [ostrel::orva::Scheduler] Failed to initialize scheduler: "
            "[ostrel::scheduler::PosixThread::SetPriority] pthread_setschedparam failed with error "
            "1 (root privilege is required for SCHED_FIFO)");
}

}  // namespace
}  // namespace ostrel::orva
