#include "scheduler/futex.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace ostrel::scheduler {

namespace {

long Futex(std::atomic<std::int32_t>& word, int op, std::int32_t value) {
  return syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), op, value, nullptr, nullptr, 0);
}

}  // namespace

void FutexWait(std::atomic<std::int32_t>& word, std::int32_t expected) {
  // EAGAIN (value changed) and EINTR both just send the caller back to its check.
  Futex(word, FUTEX_WAIT_PRIVATE, expected);
}

void FutexWakeAll(std::atomic<std::int32_t>& word) { Futex(word, FUTEX_WAKE_PRIVATE, INT_MAX); }

}  // namespace ostrel::scheduler
