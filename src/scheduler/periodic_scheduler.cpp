/*
 * Keeps the task table and drives it from a Timer whose tick calls Tick on the timer thread.
 * AddTask checks an interval, starts a UserTask thread and appends a row whose countdown is the
 * interval in whole scheduler periods. Each enabled tick decrements every row and releases the
 * tasks whose count reaches zero. Start and Stop only switch the timer's ticking, and Stop waits
 * out a tick in progress, so the table may change only while stopped. Shutdown halts the timer
 * before it lets go of the task threads.
 */
#include "scheduler/periodic_scheduler.hpp"

#include <cstddef>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "logger/logger.hpp"

namespace ostrel::scheduler {

PeriodicScheduler::PeriodicScheduler(std::uint32_t period_ms, const ThreadConfig& timer_config)
    : timer_config_(timer_config), period_ms_(period_ms) {
  if (period_ms_ == 0) {
    throw std::invalid_argument(
        "[ostrel::scheduler::PeriodicScheduler::PeriodicScheduler] period cannot be 0");
  }
  // The timer thread starts here with ticking off, so Tick cannot run before rows are added; a
  // thread that fails to start throws out of this constructor.
  timer_ = std::make_unique<Timer>("Timer", timer_config_, period_ms_, [this] { Tick(); });
}

PeriodicScheduler::~PeriodicScheduler() { Shutdown(); }

void PeriodicScheduler::Shutdown(std::mutex* table_mutex) {
  // The joins and the log write are cancellation points, and this runs inside destructors; a
  // task that destroys its scheduler may carry a pending cancel into them or get one meanwhile.
  const CancellationHeldOff no_cancel;
  timer_->Halt();  // no tick may run while the table goes
  // The size is read again under the lock on every pass, so a row that a task function appends
  // while an earlier task is being joined is still reached.
  for (std::size_t i = 0;; ++i) {
    std::shared_ptr<UserTask> task;
    std::string name;
    {
      std::unique_lock<std::mutex> lock;
      if (table_mutex != nullptr) lock = std::unique_lock<std::mutex>(*table_mutex);
      if (i >= tasks_.size()) break;
      // Moving out leaves a null pointer in the row; the row itself stays, so the table keeps its
      // size and its names.
      task = std::move(tasks_[i].task);
      name = tasks_[i].name;
    }
    if (task && task->IsCallingThread()) {
      // A task function is destroying its own scheduler: its thread cannot join itself.
      middleware2::Logger::LogErrorFormat(
          "[ostrel::scheduler::PeriodicScheduler::~PeriodicScheduler] task [{}] destroyed its "
          "own scheduler; its thread is left to end when the task returns",
          name);
      // Abandon takes over the reference, so the reset below does nothing for this task.
      UserTask::Abandon(std::move(task));
    }
    task.reset();  // the last reference: stops and joins the thread
  }
}

SchedulerResult PeriodicScheduler::AddTask(std::function<void()>&& task, const TaskSpec& spec,
                                           std::uint32_t interval_ms,
                                           std::shared_ptr<UserTask>& out) {
  // Truncating division: with a 3 ms period an interval of 10 ms gives 3 ticks, so the task is
  // released every 9 ms.
  const std::uint32_t ticks = interval_ms / period_ms_;
  if (period_ms_ > interval_ms) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PeriodicScheduler::AddTask] task period should be greater than the "
        "scheduler period [" +
        std::to_string(period_ms_) + " ms]");
  }
  // The countdown is a signed 32-bit value, so a larger tick count is refused here.
  if (ticks > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PeriodicScheduler::AddTask] task period should be at most " +
        std::to_string(std::numeric_limits<std::int32_t>::max()) + " scheduler periods [" +
        std::to_string(interval_ms) + " ms]");
  }
  for (const TaskEntry& row : tasks_) {
    if (row.name == spec.name) {
      return SchedulerResult::Failure(
          "[ostrel::scheduler::PeriodicScheduler::AddTask] a task named [" + spec.name +
          "] already exists");
    }
  }
  std::shared_ptr<UserTask> user_task;
  try {
    user_task = std::make_shared<UserTask>(std::move(task), spec);
  } catch (const std::exception& e) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PeriodicScheduler::AddTask] failed to start task [" + spec.name +
        "]: " + e.what());
  }
  const auto count = static_cast<std::int32_t>(ticks);
  // The countdown starts at the reload value, so the first release comes on the ticks-th enabled
  // tick.
  tasks_.push_back(TaskEntry{user_task, spec.name, count, count});
  out = std::move(user_task);
  return SchedulerResult::Success();
}

SchedulerResult PeriodicScheduler::AddTask(std::function<void()>&& task, const std::string& name,
                                           std::uint32_t interval_ms, int priority,
                                           int cpu_affinity, std::shared_ptr<UserTask>& out) {
  return AddTask(std::move(task), TaskSpec{name, ThreadConfig{priority, cpu_affinity}}, interval_ms,
                 out);
}

void PeriodicScheduler::Start() {
  timer_->EnableTicking();
  started_.store(true);
}

void PeriodicScheduler::Stop() {
  timer_->DisableTicking();
  started_.store(false);
}

void PeriodicScheduler::Tick() {
  for (TaskEntry& row : tasks_) {
    // With a reload of 5 the countdown goes 4, 3, 2, 1, 0; at zero it reloads to 5 and the task is
    // released once, on every fifth tick.
    if (--row.countdown == 0) {
      row.countdown = row.reload_ticks;
      row.task->Release();
    }
  }
}

}  // namespace ostrel::scheduler
