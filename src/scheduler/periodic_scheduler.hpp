#pragma once

// Owner of the timer thread and the task table: every enabled tick counts each task down and
// releases the tasks whose count reaches zero.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scheduler/scheduler_types.hpp"
#include "scheduler/timer.hpp"
#include "scheduler/user_task.hpp"

namespace ostrel::scheduler {

struct TaskEntry {
  std::shared_ptr<UserTask> task;
  std::string name;
  std::int32_t countdown;
  std::int32_t reload_ticks;
};

class PeriodicScheduler {
 public:
  // Starts the timer thread with ticking disabled. Throws std::invalid_argument for a zero
  // period and the timer's std::runtime_error when its thread cannot be set up.
  PeriodicScheduler(std::uint32_t period_ms, const ThreadConfig& timer_config);
  // Shuts down (if the owner has not already done so).
  ~PeriodicScheduler();

  // Halts the timer, then joins every task thread in order of addition, including tasks added
  // meanwhile. The objects stay, so a task function that calls Start, Stop or AddTask while it
  // is being waited for finds them intact. `table_mutex`, if given, is the lock under which the
  // owner calls AddTask; it is held only to read the table, never while joining. Acts on no
  // cancel of the calling thread: one pending or arriving meanwhile acts after it returns.
  void Shutdown(std::mutex* table_mutex = nullptr);

  PeriodicScheduler(const PeriodicScheduler&) = delete;
  PeriodicScheduler& operator=(const PeriodicScheduler&) = delete;

  // Only while ticking is disabled: the timer reads the table without a lock.
  SchedulerResult AddTask(std::function<void()>&& task, const TaskSpec& spec,
                          std::uint32_t interval_ms, std::shared_ptr<UserTask>& out);
  SchedulerResult AddTask(std::function<void()>&& task, const std::string& name,
                          std::uint32_t interval_ms, int priority, int cpu_affinity,
                          std::shared_ptr<UserTask>& out);

  void Start();
  // Returns once a tick in progress has finished.
  void Stop();
  bool started() const { return started_.load(); }
  // The task table; read it only while ticking is disabled.
  const std::vector<TaskEntry>& tasks() const { return tasks_; }

  // The timer's tick; lock-free and allocation-free.
  void Tick();

 private:
  ThreadConfig timer_config_;
  std::uint32_t period_ms_;
  std::atomic<bool> started_{false};
  std::vector<TaskEntry> tasks_;
  std::unique_ptr<Timer> timer_;
};

}  // namespace ostrel::scheduler
