#pragma once

// The timer thread: wakes every period on absolute monotonic deadlines and, while ticking is
// enabled, calls its tick once per wake-up.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "scheduler/posix_thread.hpp"

namespace ostrel::scheduler {

class Timer : public PosixThread {
 public:
  // Starts the thread; throws std::runtime_error with the thread start message on failure.
  Timer(std::string name, const ThreadConfig& config, std::uint32_t period_ms,
        std::function<void()> tick);
  // Halts the thread.
  ~Timer() override;

  // Stops and joins the thread for good: waits up to one period plus one tick. The object stays
  // usable, so enabling or disabling ticking afterwards is harmless and has no effect.
  void Halt();

  void EnableTicking() { tick_enabled_.store(true); }
  // Returns once no tick is in progress, so the caller may change what the tick reads.
  void DisableTicking();

  bool running() const { return running_.load(); }
  // The deadline of the current wake-up; read it on the timer thread only (inside the tick).
  std::int64_t next_wakeup() const { return next_wakeup_; }

 private:
  void Run();

  std::int64_t period_ns_;
  std::int64_t next_wakeup_;
  std::function<void()> tick_;
  std::atomic<bool> tick_enabled_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  // kIdle, kInTick, or kInTickWaited when DisableTicking sleeps on the end of the tick.
  std::atomic<std::int32_t> in_tick_{0};
};

}  // namespace ostrel::scheduler
