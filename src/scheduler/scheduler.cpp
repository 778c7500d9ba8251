/*
 * Public Scheduler over PeriodicScheduler with a 1 ms tick: every call that touches the task table
 * locks one mutex, checks its arguments and throws on failure instead of returning a result. The
 * Impl holds the inner scheduler, the set of names already taken and the priority bounds open to
 * tasks. AddTask is accepted only while ticking is off, and the name is recorded only after the
 * inner AddTask succeeds. The destructor runs Shutdown with the mutex, so task threads that still
 * call in are serialized with the table reads.
 */
#include <ostrel/orva/scheduler.hpp>

#include <sched.h>

#include <exception>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "logger/logger.hpp"
#include "scheduler/periodic_scheduler.hpp"

namespace ostrel::orva {

using middleware2::Logger;

namespace {
// With a 1 ms period an interval in milliseconds equals its tick count.
constexpr std::uint32_t kTickPeriodMs = 1;
// The timer thread is pinned to this CPU; AddTask refuses it, and CPU 0, for tasks.
constexpr int kTimerCpu = 1;
}  // namespace

class Scheduler::Impl {
 public:
  // Tasks get at most one level below the SCHED_FIFO maximum, which the timer uses, so the timer
  // outranks every task; with a FIFO range of 1 to 99, tasks may use 1 to 98.
  Impl()
      : max_priority(sched_get_priority_max(SCHED_FIFO) - 1),
        min_priority(sched_get_priority_min(SCHED_FIFO)) {
    Logger::LogDebug("[ostrel::orva::Scheduler] Initializing scheduler ...");
    try {
      periodic = std::make_unique<scheduler::PeriodicScheduler>(
          kTickPeriodMs, scheduler::ThreadConfig{sched_get_priority_max(SCHED_FIFO), kTimerCpu});
    } catch (const std::exception& e) {
      // Any failure, such as a refused SCHED_FIFO priority for the timer thread, surfaces as
      // std::runtime_error from the constructor.
      throw std::runtime_error(
          std::string("[ostrel::orva::Scheduler] Failed to initialize scheduler: ") + e.what());
    }
    Logger::LogDebug("[ostrel::orva::Scheduler] Initialization complete");
  }
  virtual ~Impl() = default;

  // Joins every thread while every member still stands: a task function being waited for may
  // still call Start, Stop, AddTask or num_tasks.
  void Shutdown() { periodic->Shutdown(&mutex); }

  std::unique_ptr<scheduler::PeriodicScheduler> periodic;
  std::unordered_set<std::string> task_names;
  const int max_priority;
  const int min_priority;
  mutable std::mutex mutex;
};

Scheduler::Scheduler() : impl_(std::make_unique<Impl>()) {}

// Joins before impl_ lets go of the Impl: a standard library may empty the owning pointer before
// it destroys the object, and the tasks being waited for reach the Impl through it.
Scheduler::~Scheduler() { impl_->Shutdown(); }

void Scheduler::AddTask(std::function<void()>&& task, const std::string& name, int interval_ms,
                        int priority, int cpu_affinity) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // The tick reads the task table without a lock, so rows may be added only while ticking is off.
  if (impl_->periodic->started()) {
    throw std::logic_error("[ostrel::orva::Scheduler::AddTask] Scheduler already started");
  }
  if (priority != 0 && (priority < impl_->min_priority || priority > impl_->max_priority)) {
    throw std::invalid_argument("[ostrel::orva::Scheduler::AddTask] Priority must be [" +
                                std::to_string(impl_->min_priority) + "\u2013" +
                                std::to_string(impl_->max_priority) +
                                "] for real-time scheduling, or [0] for non-real-time scheduling");
  }
  if (interval_ms < 1) {
    throw std::invalid_argument(
        "[ostrel::orva::Scheduler::AddTask] Interval cannot be smaller than [1 ms]");
  }
  if (cpu_affinity < -1) {
    throw std::invalid_argument(
        "[ostrel::orva::Scheduler::AddTask] CPU affinity cannot be smaller than [" +
        std::to_string(-1) + "]");
  }
  if (cpu_affinity == 0 || cpu_affinity == kTimerCpu) {
    throw std::invalid_argument(
        "[ostrel::orva::Scheduler::AddTask] CPU affinity cannot be set to 0 or " +
        std::to_string(kTimerCpu));
  }
  // Checked here so that a duplicate throws std::invalid_argument before any thread is started.
  if (impl_->task_names.count(name) != 0) {
    throw std::invalid_argument("[ostrel::orva::Scheduler::AddTask] Task with the same name [" +
                                name + "] already exists");
  }
  std::shared_ptr<scheduler::UserTask> added;
  // The cast is exact because interval_ms is at least 1 here.
  const scheduler::SchedulerResult result =
      impl_->periodic->AddTask(std::move(task), name, static_cast<std::uint32_t>(interval_ms),
                               priority, cpu_affinity, added);
  if (!result.ok) {
    throw std::runtime_error("[ostrel::orva::Scheduler::AddTask] Failed to add task: " +
                             result.message);
  }
  // Checking the level first skips building the message when DEBUG is filtered out.
  if (Logger::Instance().min_level() <= middleware2::log_level::DEBUG) {
    Logger::Instance().Log(
        middleware2::log_level::DEBUG,
        Logger::FormatTextIntIntInt("[ostrel::orva::Scheduler::AddTask] Added task [{}] "
                                    "(Interval: {}ms | Priority: {} | CPU affinity: {})",
                                    name, interval_ms, priority, cpu_affinity));
  }
  // Inserted last, so a failed add leaves the name free.
  impl_->task_names.insert(name);
}

void Scheduler::Start() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->periodic->Start();
  Logger::LogDebug("[ostrel::orva::Scheduler::Start] All tasks started");
}

void Scheduler::Stop() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!impl_->periodic->started()) {
    throw std::logic_error("[ostrel::orva::Scheduler::Stop] Tasks not started");
  }
  impl_->periodic->Stop();
  Logger::LogDebug("[ostrel::orva::Scheduler::Stop] All tasks stopped");
}

int Scheduler::max_priority() const { return impl_->max_priority; }

int Scheduler::min_priority() const { return impl_->min_priority; }

std::size_t Scheduler::num_tasks() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->task_names.size();
}

}  // namespace ostrel::orva
