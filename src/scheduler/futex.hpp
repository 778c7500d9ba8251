#pragma once

// Thin wrappers over the Linux futex calls on a 32-bit atomic word (process-private).

#include <atomic>
#include <cstdint>

namespace ostrel::scheduler {

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t) &&
                  std::atomic<std::int32_t>::is_always_lock_free,
              "futex words must be plain 32-bit integers");

// Sleeps while the word still holds `expected`; may return spuriously.
void FutexWait(std::atomic<std::int32_t>& word, std::int32_t expected);

// Wakes every thread sleeping on the word.
void FutexWakeAll(std::atomic<std::int32_t>& word);

}  // namespace ostrel::scheduler
