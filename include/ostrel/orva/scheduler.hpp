#pragma once

// Runs an application's periodic functions, each on a thread of its own with a SCHED_FIFO
// priority or normal scheduling, released by a 1 ms timer thread at the highest SCHED_FIFO
// priority pinned to CPU 1. Constructing one needs the right to use SCHED_FIFO.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <ostrel/orva/export.hpp>

namespace ostrel::orva {

class OSTREL_ORVA_API Scheduler {
 public:
  // Starts the timer thread with ticking disabled; throws std::runtime_error on failure.
  Scheduler();
  // Stops and joins the timer, then every task in order of addition, waiting for task
  // functions in progress to return.
  virtual ~Scheduler();

  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Adds a task and starts its thread, which waits for the first release; only while not
  // started. interval_ms: the task's period; priority: 0 for normal scheduling or a SCHED_FIFO
  // priority in [min_priority(), max_priority()]; cpu_affinity: -1 for no pinning or a CPU
  // index of 2 or more. Throws std::logic_error, std::invalid_argument or std::runtime_error.
  void AddTask(std::function<void()>&& task, const std::string& name, int interval_ms, int priority,
               int cpu_affinity);

  // Starts ticking; calling it again is allowed.
  void Start();
  // Stops ticking; throws std::logic_error when not started. Releases already given still run.
  void Stop();

  // One below the timer thread's priority.
  int max_priority() const;
  int min_priority() const;
  std::size_t num_tasks() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel::orva
