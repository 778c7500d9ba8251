/*
 * Creates a pthread that configures itself (scheduling policy, CPU pinning, memory locking) before
 * its entry function runs, and hands the set-up outcome back to Create. Create passes a record on
 * its own stack that points at the object and at a StartLatch. The new thread copies the record,
 * applies the settings, writes setup_ok_ and setup_error_ and counts the latch down; Create then
 * either marks the thread joinable or joins it and returns the error. Join and Detach act only on
 * a joinable thread and clear that state.
 */
#include "scheduler/posix_thread.hpp"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <string>
#include <utility>

#include "logger/logger.hpp"
#include "scheduler/start_latch.hpp"

namespace ostrel::scheduler {

namespace {

// Lives on Create's stack, so it is valid only until the latch is counted down.
struct StartRecord {
  PosixThread* thread;
  StartLatch* latch;
};

constexpr int kCpuSetBits = 1024;
static_assert(sizeof(cpu_set_t) * 8 == kCpuSetBits, "the CPU set is expected to be 128 bytes");

// Success for error number 0, otherwise the text followed by the number.
SchedulerResult FromErrorNumber(int error, const char* text) {
  if (error == 0) return SchedulerResult::Success();
  // pthread functions return their error number instead of setting errno; an error of 11 gives the
  // text followed by 11.
  return SchedulerResult::Failure(text + std::to_string(error));
}

}  // namespace

PosixThread::PosixThread(std::string name, const ThreadConfig& config)
    : name_(std::move(name)), config_(config) {}

SchedulerResult PosixThread::Create(std::function<void()>&& entry) {
  if (!entry) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PosixThread::Create] thread entry is null");
  }
  entry_ = std::move(entry);
  // Reset before each start so that a failed earlier attempt's outcome cannot be read.
  setup_ok_ = true;
  setup_error_.clear();

  StartLatch latch;
  StartRecord record{this, &latch};
  const SchedulerResult created =
      FromErrorNumber(pthread_create(&thread_, nullptr, &PosixThread::ThreadMain, &record),
                      "[ostrel::scheduler::PosixThread::Create] pthread_create failed with error ");
  // When pthread_create fails no thread exists, so there is no latch to wait on.
  if (!created.ok) return created;
  // The latch's release store and acquire load order the thread's writes to setup_ok_ and
  // setup_error_ before they are read here.
  latch.Wait();
  if (setup_ok_) {
    joinable_ = true;
    return SchedulerResult::Success();
  }
  pthread_join(thread_, nullptr);  // the thread has ended or is about to
  return SchedulerResult::Failure(setup_error_);
}

void* PosixThread::ThreadMain(void* start_record) {
  // Copied before the latch is counted down, since Create's stack frame may end right after that.
  const StartRecord record = *static_cast<StartRecord*>(start_record);
  PosixThread& self = *record.thread;

  // The steps run in order and stop at the first failure; LockStack never fails.
  SchedulerResult setup = SetPriority(self.config_.priority);
  if (setup.ok) setup = SetCpuAffinity(self.config_.cpu_affinity);
  if (setup.ok) setup = LockStack();
  if (!setup.ok) {
    self.setup_ok_ = false;
    self.setup_error_ = std::move(setup.message);
    record.latch->CountDown();
    return nullptr;
  }
  // From here on the start record and the latch may be gone.
  record.latch->CountDown();
  if (self.entry_) self.entry_();
  return nullptr;
}

SchedulerResult PosixThread::Join() {
  // A second Join, or one after Detach or after a failed start, does nothing and succeeds.
  if (!joinable_) return SchedulerResult::Success();
  const int error = pthread_join(thread_, nullptr);
  joinable_ = false;
  return FromErrorNumber(error,
                         "[ostrel::scheduler::PosixThread::Join] pthread_join failed with error ");
}

SchedulerResult PosixThread::Detach() {
  if (!joinable_) return SchedulerResult::Success();
  const int error = pthread_detach(thread_);
  joinable_ = false;
  return FromErrorNumber(
      error, "[ostrel::scheduler::PosixThread::Detach] pthread_detach failed with error ");
}

bool PosixThread::IsCallingThread() const {
  // False once the thread is detached or joined, so a stale pthread_t is never compared.
  return joinable_ && pthread_equal(thread_, pthread_self()) != 0;
}

SchedulerResult PosixThread::SetPriority(int priority) {
  // Zero selects SCHED_OTHER, which needs a static priority of 0; any other value must lie in the
  // SCHED_FIFO range the system reports.
  if (priority != 0 && (priority > sched_get_priority_max(SCHED_FIFO) ||
                        priority < sched_get_priority_min(SCHED_FIFO))) {
    return SchedulerResult::Failure("[ostrel::scheduler::PosixThread::SetPriority] priority " +
                                    std::to_string(priority) +
                                    " is outside the valid SCHED_FIFO range");
  }
  sched_param param{};
  param.sched_priority = priority;
  const int error =
      pthread_setschedparam(pthread_self(), priority != 0 ? SCHED_FIFO : SCHED_OTHER, &param);
  if (error != 0) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PosixThread::SetPriority] pthread_setschedparam failed with error " +
        std::to_string(error) + " (root privilege is required for SCHED_FIFO)");
  }
  return SchedulerResult::Success();
}

SchedulerResult PosixThread::SetCpuAffinity(int cpu_affinity) {
  if (cpu_affinity == -1) return SchedulerResult::Success();
  if (cpu_affinity < -1) {
    return SchedulerResult::Failure(
        "[ostrel::scheduler::PosixThread::SetCpuAffinity] invalid CPU index " +
        std::to_string(cpu_affinity));
  }
  // An index beyond the set leaves it empty, which the kernel rejects like a missing CPU.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // CPU_SET with an index at or beyond the set's size would write outside it.
  if (cpu_affinity < kCpuSetBits) CPU_SET(cpu_affinity, &cpus);
  return FromErrorNumber(pthread_setaffinity_np(pthread_self(), sizeof(cpus), &cpus),
                         "[ostrel::scheduler::PosixThread::SetCpuAffinity] "
                         "pthread_setaffinity_np failed with error ");
}

SchedulerResult PosixThread::LockStack() {
  if (mlockall(MCL_CURRENT | MCL_FUTURE) == -1) {
    const int error = errno;
    // Best effort: without locked memory the thread still runs, only with worse timing.
    middleware2::Logger::LogWarnFormat(
        "[ostrel::scheduler::PosixThread::LockStack] mlockall failed with errno {}, continuing "
        "without locked memory (real-time timing may be degraded)",
        error);
  }
  return SchedulerResult::Success();
}

}  // namespace ostrel::scheduler
