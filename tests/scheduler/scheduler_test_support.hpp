#pragma once

// Helpers of the scheduler tests: a forked child with fewer privileges, waiting on counters
// bumped by task threads, a bound on a scheduler's destruction, and the process's log lines.

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "logger/logger.hpp"

namespace ostrel::scheduler::testing {

// Inside a forked child: removes capabilities from the effective, permitted and inheritable sets.
inline bool DropCapabilities(std::initializer_list<int> capabilities) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : capabilities) {
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

inline bool LowerLimit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return setrlimit(resource, &limit) == 0;
}

// A process that may not use SCHED_FIFO: without CAP_SYS_NICE and with no real-time allowance.
inline bool ForbidRealTime() {
  return LowerLimit(RLIMIT_RTPRIO, 0) && DropCapabilities({CAP_SYS_NICE});
}

// A process whose mlockall is refused.
inline bool ForbidMemoryLock() {
  return LowerLimit(RLIMIT_MEMLOCK, 0) && DropCapabilities({CAP_IPC_LOCK});
}

// Runs `body` in a forked child and returns the text it produced; the child's exit is checked.
inline std::string RunInChild(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    const std::string out = body();
    size_t written = 0;
    while (written < out.size()) {
      const ssize_t n = write(pipe_fds[1], out.data() + written, out.size() - written);
      if (n <= 0) _exit(2);
      written += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) out.append(buffer, buffer + n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return out;
}

// Texts of the log lines kept since `from` (an earlier size of the history) at a level.
inline std::vector<std::string> LogLinesSince(size_t from, int level) {
  std::vector<std::string> lines;
  const auto history = middleware2::Logger::Instance().History();
  for (size_t i = from; i < history.size(); ++i) {
    if (history[i].level == level) lines.push_back(history[i].text);
  }
  return lines;
}

inline size_t LogSize() { return middleware2::Logger::Instance().History().size(); }

// Call counters bumped by task functions, with a wait for a condition on them.
class Counters {
 public:
  explicit Counters(size_t n) : counts_(n, 0) {}

  void Bump(size_t i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++counts_[i];
    }
    changed_.notify_all();
  }
  std::function<void()> Counter(size_t i) {
    return [this, i] { Bump(i); };
  }

  std::vector<int> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
  }
  int Get(size_t i) const { return Get()[i]; }

  // Generous: the wait bounds a hang, it does not measure anything.
  bool WaitUntil(const std::function<bool(const std::vector<int>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(counts_); });
  }
  bool WaitFor(const std::vector<int>& expected) {
    return WaitUntil([&](const std::vector<int>& counts) { return counts == expected; });
  }
  // Waits until no counter has changed for `quiet`, for counts that stop at a value the test
  // cannot name beforehand (releases still pending when ticking stopped).
  bool WaitUntilSettled(std::chrono::milliseconds quiet) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::vector<int> before = counts_;
      changed_.wait_for(lock, quiet, [&] { return counts_ != before; });
      if (counts_ == before) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> counts_;
};

// Polls a condition that no counter reports (for example a thread having ended).
inline bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
  return true;
}

// Bounds the destruction of the object it is a base of: armed as that destruction begins, it ends
// the process with a failure naming the test unless the destruction ends within 10 s. A task
// thread that misses its wake-up would otherwise stall the destructor until the test's timeout,
// and nothing can safely go on while it may still use the test's locals.
class DestructionBound {
 protected:
  DestructionBound() = default;
  ~DestructionBound() {
    if (!watchdog_.joinable()) return;
    // The bound is no part of the scheduler: its join must not act on a cancel pending on the
    // destroying thread (an unwind out of this destructor would end the process).
    int cancel_state = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel_state);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      destroyed_ = true;
    }
    destroyed_changed_.notify_all();
    watchdog_.join();
    pthread_setcancelstate(cancel_state, &cancel_state);
  }

  void Arm() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string where =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "no test";
    watchdog_ = std::thread([this, where] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (destroyed_changed_.wait_for(lock, std::chrono::seconds(10), [&] { return destroyed_; })) {
        return;
      }
      ADD_FAILURE() << "destruction of the scheduler in " << where
                    << " still blocked after 10 s: a task thread did not end (a lost wake-up?)";
      std::fflush(stdout);
      std::_Exit(1);
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable destroyed_changed_;
  bool destroyed_ = false;
  std::thread watchdog_;
};

// A scheduler (T) whose destruction is bounded as above, also when a failed assertion leaves the
// test early. The bound's base is destroyed after T's, so it sees T's destruction end.
template <typename T>
class Bounded : private DestructionBound, public T {
 public:
  using T::T;
  ~Bounded() { Arm(); }
};

// Threads of this process, from /proc.
inline int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int count = 0;
      status >> count;
      return count;
    }
  }
  return -1;
}

// The id of the one thread of this process at the top SCHED_FIFO priority (a scheduler's timer:
// tasks are capped below it), or -1.
inline pid_t TopPriorityThreadId() {
  const int top = sched_get_priority_max(SCHED_FIFO);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const pid_t tid = std::stoi(entry.path().filename().string());
    sched_param param{};
    if (sched_getscheduler(tid) == SCHED_FIFO && sched_getparam(tid, &param) == 0 &&
        param.sched_priority == top) {
      return tid;
    }
  }
  return -1;
}

inline bool ThreadAlive(pid_t tid) {
  std::error_code error;
  return std::filesystem::exists("/proc/self/task/" + std::to_string(tid), error);
}

}  // namespace ostrel::scheduler::testing
