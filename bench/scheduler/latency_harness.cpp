// Latency of the scheduler's release path: a 1 ms task at the highest task priority, released
// by a timer thread configured like the public Scheduler's (1 ms, highest SCHED_FIFO priority,
// CPU 1), driving the periodic core's own Tick. Prints timer lateness, release-to-run latency,
// deadline-to-run latency and period error, and, given a cyclictest histogram recorded with the
// same priority and period, how far its quantiles lie above cyclictest's. cyclictest runs before
// the harness, not beside it (they would compete for CPU 1), so that difference compares two
// runs, not the same wake-ups. Run it through latency.sh.
//
// usage: scheduler_latency_harness [--seconds N] [--task-cpu N] [--cyclictest-hist FILE]
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scheduler/periodic_scheduler.hpp"
#include "scheduler/sleep_until.hpp"
#include "scheduler/timer.hpp"

namespace {

using ostrel::scheduler::MonotonicNowNs;
using ostrel::scheduler::PeriodicScheduler;
using ostrel::scheduler::Timer;
using ostrel::scheduler::UserTask;

constexpr std::int64_t kPeriodNs = 1'000'000;
const double kQuantiles[] = {0.50, 0.99, 0.999};

struct Figures {
  double p50, p99, p999, max;  // microseconds
};

// Nearest-rank quantiles of nanosecond samples, in microseconds.
Figures Summarise(std::vector<std::int64_t> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return static_cast<double>(samples[std::max<size_t>(rank, 1) - 1]) / 1000.0;
  };
  return {at(kQuantiles[0]), at(kQuantiles[1]), at(kQuantiles[2]),
          static_cast<double>(samples.back()) / 1000.0};
}

void PrintRow(const char* label, const Figures& f) {
  std::printf("%-34s %9.1f %9.1f %9.1f %9.1f\n", label, f.p50, f.p99, f.p999, f.max);
}

// One thread's cyclictest histogram. Latencies beyond its range are not in the buckets but only
// in the overflow count; a quantile that falls among them is known only to be at least `range_us`.
struct Cyclictest {
  Figures figures{};
  long in_range = 0;
  long overflows = 0;
  long range_us = 0;
  int quantiles_beyond_range = 0;
};

// cyclictest -h histogram: rows "latency_us count" per thread (one thread here), then
// "# Histogram Overflows:" and the exact maximum on the "# Max Latencies:" line.
bool ReadCyclictest(const std::string& path, Cyclictest& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::vector<std::pair<long, long>> buckets;
  long max = -1;
  std::string line;
  auto value_after = [&line](const char* key, long& value) {
    if (line.rfind(key, 0) != 0) return false;
    value = std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return true;
  };
  while (std::getline(in, line)) {
    if (value_after("# Max Latencies:", max) ||
        value_after("# Histogram Overflows:", out.overflows))
      continue;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    long latency = 0;
    long count = 0;
    if (!(row >> latency >> count)) continue;
    out.range_us = std::max(out.range_us, latency + 1);
    if (count > 0) {
      buckets.emplace_back(latency, count);
      out.in_range += count;
    }
  }
  const long samples = out.in_range + out.overflows;
  if (samples == 0) return false;
  auto at = [&](double q) {
    const auto rank = static_cast<long>(std::ceil(q * static_cast<double>(samples)));
    long seen = 0;
    for (const auto& [latency, count] : buckets) {
      seen += count;
      if (seen >= rank) return static_cast<double>(latency);
    }
    ++out.quantiles_beyond_range;
    return static_cast<double>(out.range_us);
  };
  out.figures = {at(kQuantiles[0]), at(kQuantiles[1]), at(kQuantiles[2]),
                 static_cast<double>(max >= 0 ? max : out.range_us)};
  return true;
}

// Keeps the CPUs out of deep idle states while the harness runs, as cyclictest does by default;
// returns the descriptor to hold open, or -1.
int HoldZeroDmaLatency() {
  const int fd = open("/dev/cpu_dma_latency", O_WRONLY);
  const std::int32_t zero = 0;
  if (fd >= 0 && write(fd, &zero, sizeof(zero)) != static_cast<ssize_t>(sizeof(zero))) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  int task_cpu = 2;
  std::string histogram;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") {
      seconds = std::atoi(argv[i + 1]);
    } else if (flag == "--task-cpu") {
      task_cpu = std::atoi(argv[i + 1]);
    } else if (flag == "--cyclictest-hist") {
      histogram = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }

  const size_t capacity = static_cast<size_t>(seconds) * 1000 + 1000;
  std::vector<std::int64_t> deadline(capacity), wake(capacity), release(capacity), run(capacity);
  size_t ticks = 0;  // timer thread only
  std::atomic<size_t> runs{0};
  const int timer_priority = sched_get_priority_max(SCHED_FIFO);
  const int task_priority = timer_priority - 1;

  // The core's own timer idles at a long period; the harness's timer drives its Tick.
  PeriodicScheduler core(1000, {0, -1});
  std::shared_ptr<UserTask> task;
  const auto added = core.AddTask(
      [&] {
        const size_t k = runs.load(std::memory_order_relaxed);
        if (k < capacity) run[k] = MonotonicNowNs();
        runs.store(k + 1, std::memory_order_release);
      },
      "latency", 1000, task_priority, task_cpu, task);
  if (!added.ok) {
    std::fprintf(stderr, "%s\n", added.message.c_str());
    return 1;
  }
  std::unique_ptr<Timer> timer;
  try {
    timer = std::make_unique<Timer>("Timer", ostrel::scheduler::ThreadConfig{timer_priority, 1}, 1,
                                    [&] {
                                      if (ticks >= capacity) return;
                                      wake[ticks] = MonotonicNowNs();
                                      deadline[ticks] = timer->next_wakeup();
                                      release[ticks] = MonotonicNowNs();
                                      ++ticks;
                                      core.Tick();
                                    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  const int dma_latency = HoldZeroDmaLatency();
  timer->EnableTicking();
  ostrel::scheduler::SleepUntil(MonotonicNowNs() +
                                static_cast<std::int64_t>(seconds) * 1'000'000'000);
  timer->DisableTicking();
  const size_t released = ticks;
  while (runs.load(std::memory_order_acquire) < released) usleep(1000);
  timer.reset();
  if (dma_latency >= 0) close(dma_latency);

  const size_t n = std::min(released, capacity);
  std::vector<std::int64_t> lateness, to_run, end_to_end, period_error;
  for (size_t k = 0; k < n; ++k) {
    lateness.push_back(wake[k] - deadline[k]);
    to_run.push_back(run[k] - release[k]);
    end_to_end.push_back(run[k] - deadline[k]);
    if (k > 0) period_error.push_back(std::llabs(run[k] - run[k - 1] - kPeriodNs));
  }
  if (n < 2) {
    std::fprintf(stderr, "too few samples\n");
    return 1;
  }

  std::printf(
      "scheduler: %zu releases of a 1 ms task at SCHED_FIFO %d on CPU %d; timer at "
      "SCHED_FIFO %d on CPU 1; /dev/cpu_dma_latency %s\n",
      n, task_priority, task_cpu, timer_priority, dma_latency >= 0 ? "held at 0" : "not set");
  std::printf("%-34s %9s %9s %9s %9s   (microseconds)\n", "", "p50", "p99", "p99.9", "max");
  const Figures e2e = Summarise(end_to_end);
  PrintRow("timer lateness (deadline to wake)", Summarise(lateness));
  PrintRow("release to run", Summarise(to_run));
  PrintRow("deadline to run", e2e);
  PrintRow("period error |run gap - 1 ms|", Summarise(period_error));

  if (!histogram.empty()) {
    Cyclictest cyclic;
    if (!ReadCyclictest(histogram, cyclic)) {
      std::fprintf(stderr, "cannot read cyclictest histogram %s\n", histogram.c_str());
      return 1;
    }
    std::printf(
        "cyclictest: %ld samples, %ld of them overflows beyond its %ld us histogram (1 us "
        "buckets); /dev/cpu_dma_latency held at 0 by cyclictest\n",
        cyclic.in_range + cyclic.overflows, cyclic.overflows, cyclic.range_us);
    PrintRow("cyclictest latency", cyclic.figures);
    if (cyclic.quantiles_beyond_range > 0) {
      std::printf(
          "  the top %d cyclictest quantile(s) lie beyond the histogram: shown as %ld, a "
          "lower bound\n",
          cyclic.quantiles_beyond_range, cyclic.range_us);
    }
    // Two runs one after the other, never the same wake-ups: their quantiles differ by the
    // scheduler's work and by whatever else the machine did in each run.
    const double p50 = e2e.p50 - cyclic.figures.p50;
    const double p99 = e2e.p99 - cyclic.figures.p99;
    std::printf(
        "deadline-to-run quantile minus cyclictest quantile, two separate runs: p50 %.1f us, "
        "p99 %.1f us\n",
        p50, p99);
    if (p50 < 0 || p99 < 0 || cyclic.quantiles_beyond_range > 0) {
      std::printf(
          "  not meaningful as the scheduler's overhead: %s\n",
          cyclic.quantiles_beyond_range > 0
              ? "a cyclictest quantile is only a lower bound"
              : "a negative difference shows the two runs met different machine conditions");
    } else {
      std::printf(
          "  an estimate of the scheduler's overhead only while both runs met the same machine "
          "conditions (compare the load lines)\n");
    }
  }
  return 0;
}
