#pragma once

// Unbounded counting semaphore on one 32-bit atomic counter; waiters sleep on a futex.

#include <atomic>
#include <cstdint>

#include "scheduler/futex.hpp"

namespace ostrel::scheduler {

class CountingSemaphore {
 public:
  // Lock-free; makes a system call only when a waiter may be asleep (count was not positive).
  void Release() {
    if (count_.fetch_add(1, std::memory_order_release) <= 0) FutexWakeAll(count_);
  }

  void Acquire() {
    std::int32_t value = count_.load(std::memory_order_relaxed);
    for (;;) {
      if (value > 0) {
        if (count_.compare_exchange_weak(value, value - 1, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
          return;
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
