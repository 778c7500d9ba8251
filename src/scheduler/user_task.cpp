#include "scheduler/user_task.hpp"

#include <cxxabi.h>

#include <stdexcept>
#include <utility>

#include "logger/logger.hpp"

namespace ostrel::scheduler {

namespace {
// Holds an abandoned task until its thread exits, so that its state is freed only after the
// thread body has returned.
thread_local std::shared_ptr<UserTask> abandoned_task;
}  // namespace

// Empties the caller's function: a moved-from std::function may still hold its target (libc++
// copies small ones), and callers are told that theirs is gone once the task is built.
UserTask::UserTask(std::function<void()>&& task, const TaskSpec& spec)
    : PosixThread(spec.name, spec.config), task_(std::exchange(task, nullptr)) {
  SchedulerResult created = Create([this] { Run(); });
  if (!created.ok) throw std::runtime_error(created.message);
}

UserTask::~UserTask() {
  stop_requested_.store(true);
  semaphore_.Release();
  const SchedulerResult joined = Join();
  if (!joined.ok) middleware2::Logger::LogErrorFormat("{}", joined.message);
}

void UserTask::Abandon(std::shared_ptr<UserTask> task) {
  UserTask& self = *task;
  self.stop_requested_.store(true);
  const SchedulerResult detached = self.Detach();
  if (!detached.ok) middleware2::Logger::LogErrorFormat("{}", detached.message);
  self.abandoned_self_ = std::move(task);
}

// A forced unwind is no C++ object: its handler binds the reference to null, which
// UndefinedBehaviorSanitizer's null check would report.
__attribute__((no_sanitize("null"))) void UserTask::Run() {
  running_.store(true);
  // A destructor, so that a thread ended by pthread_exit or cancellation also does this.
  struct OnThreadEnd {
    UserTask& self;
    ~OnThreadEnd() {
      self.running_.store(false);
      if (self.abandoned_self_) abandoned_task = std::move(self.abandoned_self_);
    }
  } on_thread_end{*this};
  if (stop_requested_.load()) return;
  try {
    for (;;) {
      if (!semaphore_.Acquire(stop_requested_)) break;
      if (stop_requested_.load()) break;
      if (!task_) break;  // an empty function ends the task like one that throws
      task_();
      if (stop_requested_.load()) break;
    }
#if defined(__GLIBCXX__)  // libc++abi has no such type and cannot rethrow a forced unwind
  } catch (abi::__forced_unwind&) {
    throw;  // pthread_exit or cancellation: swallowed, the C library would abort the process
#endif
  } catch (...) {
    // A throwing task ends silently; the other tasks and the timer go on.
  }
}

}  // namespace ostrel::scheduler
