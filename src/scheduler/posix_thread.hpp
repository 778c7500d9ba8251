#pragma once

// One POSIX thread that applies its real-time configuration (policy and priority, CPU pinning,
// memory locking) to itself before its body runs; the creator learns the outcome synchronously.

#include <pthread.h>

#include <functional>
#include <string>

#include "scheduler/scheduler_types.hpp"

namespace ostrel::scheduler {

class PosixThread {
 public:
  PosixThread(std::string name, const ThreadConfig& config);
  // Neither joins nor detaches: the derived classes join in their own destructors.
  virtual ~PosixThread() = default;

  PosixThread(const PosixThread&) = delete;
  PosixThread& operator=(const PosixThread&) = delete;

  // Starts the thread and blocks until its set-up has finished (not until the body ends).
  SchedulerResult Create(std::function<void()>&& entry);
  SchedulerResult Join();
  // Lets a thread that cannot be joined (it is the caller) release its resources when it ends.
  SchedulerResult Detach();

  // True when called on this object's own running thread.
  bool IsCallingThread() const;
  bool joinable() const { return joinable_; }
  const std::string& name() const { return name_; }

  // These act on the calling thread (LockStack on the whole process).
  static SchedulerResult SetPriority(int priority);
  static SchedulerResult SetCpuAffinity(int cpu_affinity);
  static SchedulerResult LockStack();

 private:
  static void* ThreadMain(void* start_record);

  bool setup_ok_ = true;
  std::string setup_error_;
  pthread_t thread_{};
  bool joinable_ = false;
  std::string name_;
  ThreadConfig config_;
  std::function<void()> entry_;
};

// Holds off the cancellation of the calling thread while it lives, then restores the state it
// found. A cancel that comes meanwhile stays pending and acts at the thread's next cancellation
// point after the scope: for joins and log writes inside a noexcept destructor, where the unwind
// of a cancel would end the process.
class CancellationHeldOff {
 public:
  CancellationHeldOff() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
  ~CancellationHeldOff() {
    int ignored = 0;
    pthread_setcancelstate(previous_, &ignored);
  }

  CancellationHeldOff(const CancellationHeldOff&) = delete;
  CancellationHeldOff& operator=(const CancellationHeldOff&) = delete;

 private:
  int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace ostrel::scheduler
