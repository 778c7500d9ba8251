#pragma once

/**
 * @file
 * Runs an application's periodic functions on real-time threads.
 */

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <ostrel/orva/export.hpp>

namespace ostrel::orva {

/**
 * Runs an application's periodic functions, each on a thread of its own with a SCHED_FIFO
 * priority or normal scheduling, released by a 1 ms timer thread at the highest SCHED_FIFO
 * priority pinned to CPU 1. Independent of any Robot.
 *
 * Each tick counts down every task's interval; a task whose count reaches zero gets one release
 * and runs its function once per release. Releases accumulate: a function that runs longer than
 * its interval runs again at once for every release that arrived meanwhile. Ticks are not made
 * up: the timer ticks at most once per wake-up, and when a tick ends more than one period after
 * its own due time (the wake-up came late or the tick was slow, as on a loaded machine), the next
 * tick and every other one already due are dropped, and ticking resumes one period after that
 * moment. The tasks then get fewer releases than the time elapsed divided by their intervals.
 *
 * A function that throws, calls pthread_exit() or is cancelled ends its own thread silently; the
 * other tasks keep running (the last two only in a build against libstdc++: with libc++ the
 * process ends). Tasks cannot be removed; they live until the Scheduler is destroyed.
 */
class OSTREL_ORVA_API Scheduler {
 public:
  /**
   * Starts the timer thread with ticking disabled. Needs the right to use SCHED_FIFO (even if
   * every task will use normal scheduling) and a CPU 1.
   * @throw std::runtime_error when the timer thread cannot be started, given its priority or
   *   pinned to CPU 1.
   */
  Scheduler();
  /**
   * Stops and joins the timer, then every task in order of addition, waiting for task functions
   * in progress to return. A started scheduler may be destroyed directly. Must not overlap any
   * other call from outside its tasks.
   *
   * A task function that calls Start(), Stop(), AddTask() or num_tasks() while the destructor
   * waits for it is safe: ticking never resumes, so Start() and Stop() change only whether the
   * scheduler counts as started, and each behaves as documented below on that state (Stop()
   * throws std::logic_error when not started). So AddTask() throws std::logic_error ("Scheduler
   * already started") if the scheduler was started when destruction began and not stopped since,
   * or started again by a task; otherwise the task is accepted, counted by num_tasks() and joined
   * without ever running.
   *
   * A task function may destroy its own scheduler: the timer and every other task are stopped
   * and joined as above, an ERROR line is logged, and the destroying task's own thread ends
   * once its function returns. That function must not touch the scheduler after destroying it.
   *
   * The destructor acts on no cancellation of the calling thread: a deferred cancel (the
   * default type) pending when it begins or arriving while it waits stays pending, and acts at
   * the thread's next cancellation point after the destructor has returned. A destroying task's
   * thread then ends as a cancelled task's does (see above).
   */
  virtual ~Scheduler();

  /** Neither copyable nor movable. */
  Scheduler(const Scheduler&) = delete;
  /** Neither copyable nor movable. */
  Scheduler& operator=(const Scheduler&) = delete;

  /**
   * Adds a task and starts its thread, which waits for the first release. Only while not
   * started; the task's first release comes one interval after Start.
   * @param task the function to run; left untouched when a check fails, moved away otherwise
   *   (also when its thread then fails to start).
   * @param name unique task name, compared exactly; an empty name is a name.
   * @param interval_ms the task's period [ms], at least 1.
   * @param priority 0 for normal scheduling, or a SCHED_FIFO priority in [min_priority(),
   *   max_priority()].
   * @param cpu_affinity -1 for no pinning, or the index of a CPU, 2 or more (CPU 0 and CPU 1 are
   *   kept free).
   * @throw std::logic_error when the scheduler is started.
   * @throw std::invalid_argument when priority, interval_ms or cpu_affinity is out of range, or
   *   the name is taken (checked in that order).
   * @throw std::runtime_error when the task's thread cannot be started or set up, for example
   *   pinned to a CPU the machine lacks; nothing is added.
   */
  void AddTask(std::function<void()>&& task, const std::string& name, int interval_ms, int priority,
               int cpu_affinity);

  /**
   * Starts ticking; the first tick comes at most 1 ms later. Calling it again is allowed. Tasks
   * stopped earlier resume their count-down.
   */
  void Start();
  /**
   * Stops ticking. The threads stay and keep their count-down; releases already given still
   * run.
   * @throw std::logic_error when not started.
   */
  void Stop();

  /**
   * The highest priority a task may have: one below the timer thread's.
   * @return the priority (98 on Linux).
   */
  int max_priority() const;
  /**
   * The lowest SCHED_FIFO priority a task may have.
   * @return the priority (1 on Linux).
   */
  int min_priority() const;
  /**
   * The number of tasks added successfully.
   * @return the count, tasks whose function has thrown included.
   */
  std::size_t num_tasks() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel::orva
