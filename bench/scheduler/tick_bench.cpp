// Cost of one tick of the periodic core, driven by hand (ticking stays disabled, so the timer
// thread never ticks beside the benchmark). interval_ticks 1 releases every task on every tick
// (a futex wake whenever the task thread sleeps); 1000 only counts down.
#include <benchmark/benchmark.h>

#include <string>

#include "scheduler/periodic_scheduler.hpp"

namespace {

using ostrel::scheduler::PeriodicScheduler;
using ostrel::scheduler::UserTask;

void BM_Tick(benchmark::State& state) {
  const auto tasks = static_cast<int>(state.range(0));
  const auto interval_ticks = static_cast<std::uint32_t>(state.range(1));
  PeriodicScheduler scheduler(1, {0, -1});
  for (int i = 0; i < tasks; ++i) {
    std::shared_ptr<UserTask> out;
    const auto added =
        scheduler.AddTask([] {}, "task " + std::to_string(i), interval_ticks, 0, -1, out);
    if (!added.ok) {
      state.SkipWithError(added.message.c_str());
      return;
    }
  }
  for (auto _ : state) scheduler.Tick();
  state.SetItemsProcessed(state.iterations() * tasks);
}

BENCHMARK(BM_Tick)
    ->ArgsProduct({{1, 8, 64}, {1, 1000}})
    ->ArgNames({"tasks", "interval_ticks"})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
