#pragma once

// Counting semaphore on one 32-bit atomic counter; waiters sleep on a futex.

#include <atomic>
#include <cstdint>
#include <limits>

#include "scheduler/futex.hpp"

namespace ostrel::scheduler {

class CountingSemaphore {
 public:
  static constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

  // Lock-free; makes a system call only when a waiter may be asleep (the count was zero). The
  // count stops at kMaxCount: a task about 25 days of 1 ms releases behind loses the surplus
  // instead of wrapping to a negative count that no release could bring back.
  void Release(std::int32_t releases = 1) {
    std::int32_t value = count_.load(std::memory_order_relaxed);
    std::int32_t next = 0;
    do {
      next = value > kMaxCount - releases ? kMaxCount : value + releases;
      if (next == value) return;  // already full: nobody sleeps on a positive count
    } while (!count_.compare_exchange_weak(value, next, std::memory_order_release,
                                           std::memory_order_relaxed));
    if (value <= 0) FutexWakeAll(count_);
  }

  // Takes one release, waiting for it; returns false without taking one once `stop` is set,
  // whatever the count. Whoever sets `stop` then releases once to wake a sleeping waiter.
  bool Acquire(const std::atomic<bool>& stop) {
    std::int32_t value = count_.load(std::memory_order_relaxed);
    for (;;) {
      if (stop.load()) return false;
      if (value > 0) {
        if (count_.compare_exchange_weak(value, value - 1, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
          return true;
        }
      } else {
        FutexWait(count_, value);
        value = count_.load(std::memory_order_relaxed);
      }
    }
  }

  std::int32_t count() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int32_t> count_{0};
};

}  // namespace ostrel::scheduler
