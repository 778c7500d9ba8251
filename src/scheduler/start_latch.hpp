#pragma once

// One-shot latch with a count of one: the creator of a thread waits on it until the new thread
// has finished its set-up.

#include <atomic>
#include <cstdint>

#include "scheduler/futex.hpp"

namespace ostrel::scheduler {

class StartLatch {
 public:
  void CountDown() {
    count_.store(0, std::memory_order_release);
    // The waiter may already have seen zero and dropped the latch; a wake on the stale address
    // is harmless, as every futex waiter re-checks its own condition.
    FutexWakeAll(count_);
  }

  void Wait() {
    while (count_.load(std::memory_order_acquire) != 0) FutexWait(count_, 1);
  }

 private:
  std::atomic<std::int32_t> count_{1};
};

}  // namespace ostrel::scheduler
