// Cost of one tick of the periodic core, driven by hand (ticking stays disabled, so the timer
// thread never ticks beside the benchmark). Three situations:
// - countdown_only: no task is due, the tick only counts down.
// - release_paced: every task is due on every tick, and each release has been consumed (the task
//   function has run) before the next tick, as with tasks that keep up; every release then makes
//   one futex wake system call. The tick runs at the timer's SCHED_FIFO priority, so the woken
//   tasks cannot preempt it; only the tick is timed, not the wait for the tasks.
// - release_back_to_back: every task is due on every tick and ticks follow each other at once,
//   so releases pile up unconsumed whenever a task falls behind; such a release is a bare atomic
//   update without a wake. How many releases wake depends on how fast the tasks keep up. With
//   more tasks than CPUs, the ticking thread shares the CPUs with the busy task threads, and the
//   figure mostly measures that competition, not the tick.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scheduler/periodic_scheduler.hpp"

namespace {

using ostrel::scheduler::PeriodicScheduler;
using ostrel::scheduler::PosixThread;
using ostrel::scheduler::UserTask;

// A scheduler with `tasks` tasks of `interval_ticks` each, every one counting its calls.
class Fixture {
 public:
  Fixture(benchmark::State& state, int tasks, std::uint32_t interval_ticks)
      : calls_(static_cast<size_t>(tasks), 0), scheduler_(1, {0, -1}) {
    for (size_t i = 0; i < calls_.size(); ++i) {
      std::shared_ptr<UserTask> out;
      const auto added = scheduler_.AddTask([this, i] { Count(i); }, "task " + std::to_string(i),
                                            interval_ticks, 0, -1, out);
      if (!added.ok) {
        state.SkipWithError(added.message.c_str());
        ok_ = false;
        return;
      }
    }
  }

  bool ok() const { return ok_; }
  PeriodicScheduler& scheduler() { return scheduler_; }

  // Blocks (so that a real-time caller does not starve the tasks) until every task function has
  // run `expected` times.
  void AwaitCalls(std::int64_t expected) {
    std::unique_lock<std::mutex> lock(mutex_);
    counted_.wait(lock, [&] {
      for (const std::int64_t calls : calls_) {
        if (calls < expected) return false;
      }
      return true;
    });
  }

 private:
  void Count(size_t i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++calls_[i];
    }
    counted_.notify_one();
  }

  // Declared before the scheduler: the task threads use them until it is gone.
  std::mutex mutex_;
  std::condition_variable counted_;
  std::vector<std::int64_t> calls_;
  PeriodicScheduler scheduler_;
  bool ok_ = true;
};

// Runs the calling thread at the timer's priority for the scope, when the process may.
class TimerPriority {
 public:
  TimerPriority() : ok_(PosixThread::SetPriority(sched_get_priority_max(SCHED_FIFO)).ok) {}
  ~TimerPriority() {
    if (ok_) PosixThread::SetPriority(0);
  }
  TimerPriority(const TimerPriority&) = delete;
  TimerPriority& operator=(const TimerPriority&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

void BM_TickCountdownOnly(benchmark::State& state) {
  const auto tasks = static_cast<int>(state.range(0));
  Fixture fixture(state, tasks, std::numeric_limits<std::int32_t>::max());
  if (!fixture.ok()) return;
  for (auto _ : state) fixture.scheduler().Tick();
  state.SetItemsProcessed(state.iterations() * tasks);
  state.SetLabel("no task due; counting down only");
}

void BM_TickReleasePaced(benchmark::State& state) {
  const auto tasks = static_cast<int>(state.range(0));
  Fixture fixture(state, tasks, 1);
  if (!fixture.ok()) return;
  const TimerPriority priority;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    fixture.scheduler().Tick();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    fixture.AwaitCalls(++ticks);
  }
  state.SetItemsProcessed(state.iterations() * tasks);
  state.SetLabel(priority.ok() ? "every task released and woken; tick at SCHED_FIFO top priority"
                               : "every task released and woken; tick at normal priority (no "
                                 "right to SCHED_FIFO), may include preemption by the tasks");
}

void BM_TickReleaseBackToBack(benchmark::State& state) {
  const auto tasks = static_cast<int>(state.range(0));
  Fixture fixture(state, tasks, 1);
  if (!fixture.ok()) return;
  for (auto _ : state) fixture.scheduler().Tick();
  state.SetItemsProcessed(state.iterations() * tasks);
  const bool crowded = static_cast<unsigned>(tasks) >= std::thread::hardware_concurrency();
  state.SetLabel(crowded ? "more task threads than CPUs: mostly measures the threads competing "
                           "for the CPUs, not the tick"
                         : "every task released, ticks back to back; a wake only for a task "
                           "with none pending");
}

BENCHMARK(BM_TickCountdownOnly)->Arg(1)->Arg(8)->Arg(64)->ArgName("tasks")->UseRealTime();
BENCHMARK(BM_TickReleasePaced)->Arg(1)->Arg(8)->Arg(64)->ArgName("tasks")->UseManualTime();
BENCHMARK(BM_TickReleaseBackToBack)->Arg(1)->Arg(8)->Arg(64)->ArgName("tasks")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
