// Preloaded into every process of the ThreadSanitizer tree. libfastrtps (and std::timed_mutex
// waits on steady_clock) lock mutexes with pthread_mutex_clocklock, which the ThreadSanitizer
// runtime does not intercept: it then sees those mutexes unlocked without a lock ("unlock of an
// unlocked mutex") and misses the ordering they give. Routing the call through
// pthread_mutex_timedlock, which it does intercept, lets it see every lock.
//
// Built without instrumentation, so processes that carry no sanitizer runtime (the shell and
// tools a test starts) can load it too.

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace {

constexpr long kNanosPerSecond = 1000000000L;

// The same deadline on CLOCK_REALTIME, which is what pthread_mutex_timedlock waits on.
timespec ToRealtime(clockid_t clock, const timespec& deadline) {
  timespec now_clock{};
  timespec now_real{};
  clock_gettime(clock, &now_clock);
  clock_gettime(CLOCK_REALTIME, &now_real);
  long long nanos = (static_cast<long long>(deadline.tv_sec) - now_clock.tv_sec) * kNanosPerSecond +
                    (deadline.tv_nsec - now_clock.tv_nsec) + now_real.tv_nsec;
  timespec result{};
  result.tv_sec = now_real.tv_sec + static_cast<time_t>(nanos / kNanosPerSecond);
  nanos %= kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --result.tv_sec;
  }
  result.tv_nsec = static_cast<long>(nanos);
  return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_mutex_clocklock(
    pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
  if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) {
    return EINVAL;
  }
  if (deadline->tv_nsec < 0 || deadline->tv_nsec >= kNanosPerSecond) {
    return EINVAL;
  }
  if (clock == CLOCK_REALTIME) {
    return pthread_mutex_timedlock(mutex, deadline);
  }
  const timespec real_deadline = ToRealtime(clock, *deadline);
  return pthread_mutex_timedlock(mutex, &real_deadline);
}
