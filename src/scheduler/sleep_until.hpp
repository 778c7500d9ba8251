#pragma once

#include <cstdint>

#include "scheduler/scheduler_types.hpp"

namespace ostrel::scheduler {

// Current time of the monotonic clock in nanoseconds.
std::int64_t MonotonicNowNs();

// Sleeps until an absolute monotonic time in nanoseconds; a failure is logged at ERROR too.
SchedulerResult SleepUntil(std::int64_t next_wakeup);

}  // namespace ostrel::scheduler
