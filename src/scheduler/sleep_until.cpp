/*
 * Reads and sleeps against CLOCK_MONOTONIC in nanoseconds, retrying a sleep that a signal cut
 * short.
 */
#include "scheduler/sleep_until.hpp"

#include <time.h>

#include <cerrno>
#include <string>

#include "logger/logger.hpp"

namespace ostrel::scheduler {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
}  // namespace

std::int64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

SchedulerResult SleepUntil(std::int64_t next_wakeup) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(next_wakeup / kNsPerSecond);
  // For 2'500'000'000 ns the deadline becomes 2 s and 500'000'000 ns.
  deadline.tv_nsec = static_cast<long>(next_wakeup % kNsPerSecond);
  int error = 0;
  do {
    error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
  } while (error == EINTR);
  if (error != 0) {
    std::string message = "[ostrel::scheduler::SleepUntil] clock_nanosleep failed with error " +
                          std::to_string(error);
    middleware2::Logger::LogErrorFormat("{}", message);
    return SchedulerResult::Failure(std::move(message));
  }
  return SchedulerResult::Success();
}

}  // namespace ostrel::scheduler
