#pragma once

// One task thread: runs the user's function once per release of its counting semaphore.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scheduler/counting_semaphore.hpp"
#include "scheduler/posix_thread.hpp"

namespace ostrel::scheduler {

struct TaskSpec {
  std::string name;
  ThreadConfig config;
};

class UserTask : public PosixThread {
 public:
  // Starts the thread, which waits for the first release; throws std::runtime_error with the
  // thread start message on failure.
  UserTask(std::function<void()>&& task, const TaskSpec& spec);
  // Stops and joins the thread, waiting for a call of the user's function in progress.
  ~UserTask() override;

  // Lock-free; the tick gives one release at a time. Pending releases stop at
  // CountingSemaphore::kMaxCount (`releases` at least 1).
  void Release(std::int32_t releases = 1) { semaphore_.Release(releases); }

  // For a task whose own function is destroying its owner: the thread cannot be joined, so it
  // is detached, told to stop after the current call, and keeps the task alive until it ends.
  static void Abandon(std::shared_ptr<UserTask> task);

  bool running() const { return running_.load(); }
  std::int32_t pending_releases() const { return semaphore_.count(); }

 private:
  void Run();

  std::function<void()> task_;
  CountingSemaphore semaphore_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  std::shared_ptr<UserTask> abandoned_self_;  // touched only by this task's own thread
};

}  // namespace ostrel::scheduler
