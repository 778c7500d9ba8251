/*
 * Runs the timer thread's loop, and the handshake through the in_tick_ futex word that lets
 * DisableTicking wait out a tick in progress.
 */
#include "scheduler/timer.hpp"

#include <stdexcept>
#include <utility>

#include "logger/logger.hpp"
#include "scheduler/futex.hpp"
#include "scheduler/sleep_until.hpp"

namespace ostrel::scheduler {

namespace {
constexpr std::int32_t kIdle = 0;
constexpr std::int32_t kInTick = 1;
constexpr std::int32_t kInTickWaited = 2;
}  // namespace

Timer::Timer(std::string name, const ThreadConfig& config, std::uint32_t period_ms,
             std::function<void()> tick)
    : PosixThread(std::move(name), config),
      period_ns_(static_cast<std::int64_t>(period_ms) * 1'000'000),
      next_wakeup_(MonotonicNowNs()),
      tick_(std::move(tick)) {
  SchedulerResult created = Create([this] { Run(); });
  if (!created.ok) throw std::runtime_error(created.message);
}

Timer::~Timer() { Halt(); }

void Timer::Halt() {
  stop_requested_.store(true);
  // Join does nothing on a second Halt, so the destructor's call after Shutdown has no effect.
  const SchedulerResult joined = Join();
  if (!joined.ok) middleware2::Logger::LogErrorFormat("{}", joined.message);
}

void Timer::Run() {
  running_.store(true);
  // Read again on the thread, so the first deadline falls one period after the loop begins.
  next_wakeup_ = MonotonicNowNs();
  while (!stop_requested_.load()) {
    next_wakeup_ += period_ns_;
    const std::int64_t now = MonotonicNowNs();
    // Missed wake-ups are dropped, not caught up: the phase moves to the late wake-up.
    if (now > next_wakeup_) next_wakeup_ = now + period_ns_;
    if (!SleepUntil(next_wakeup_).ok) break;

    // Sequentially consistent on both sides: either DisableTicking sees this tick in progress,
    // or this tick sees ticking disabled.
    in_tick_.store(kInTick);
    if (tick_enabled_.load()) tick_();
    if (in_tick_.exchange(kIdle) == kInTickWaited) FutexWakeAll(in_tick_);
  }
  running_.store(false);
}

void Timer::DisableTicking() {
  tick_enabled_.store(false);
  std::int32_t state = in_tick_.load();
  while (state != kIdle) {
    // The flag asks the end of the tick to wake this thread; a wait on a word already back at idle
    // returns at once.
    if (state == kInTickWaited || in_tick_.compare_exchange_weak(state, kInTickWaited)) {
      FutexWait(in_tick_, kInTickWaited);
    }
    state = in_tick_.load();
  }
}

}  // namespace ostrel::scheduler
