#pragma once

// Records shared by the scheduler's inner layer.

#include <cstdint>
#include <string>

namespace ostrel::scheduler {

struct ThreadConfig {
  std::int32_t priority = 0;       // 0: SCHED_OTHER; otherwise the SCHED_FIFO priority
  std::int32_t cpu_affinity = -1;  // the one CPU to pin to; -1 leaves the affinity alone
};

// Outcome of an inner-layer operation; a failure's message starts with the failing operation's
// bracketed name.
struct SchedulerResult {
  bool ok = true;
  std::string message;

  static SchedulerResult Success() { return {}; }
  static SchedulerResult Failure(std::string message) { return {false, std::move(message)}; }
};

}  // namespace ostrel::scheduler
