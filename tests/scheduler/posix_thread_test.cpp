/*
 * Tests PosixThread, which applies a priority, a CPU affinity and a memory lock to the thread it
 * creates before running the body, and reports a refused step as a SchedulerResult message.
 * SleepUntil is tested at the end. Probe is filled from inside the body, so it shows what Create
 * applied to the new thread rather than the test's own settings. StartAndProbe always joins, so
 * each case leaves no thread behind. Tests that need rights removed run in a child process through
 * RunInChild, which returns one string encoding what the child saw.
 */
#include "scheduler/posix_thread.hpp"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "sanitizers.hpp"
#include "scheduler/sleep_until.hpp"
#include "scheduler_test_support.hpp"

namespace ostrel::scheduler {
namespace {

using testing::LogLinesSince;
using testing::LogSize;
using testing::RunInChild;

constexpr int kWarn = 2;
constexpr int kError = 3;

// What the body saw of its own thread.
struct Probe {
  bool ran = false;
  int policy = -1;
  int priority = -1;
  cpu_set_t cpus{};
};

Probe ProbeCallingThread() {
  Probe probe;
  probe.ran = true;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &probe.policy, &param);
  probe.priority = param.sched_priority;
  pthread_getaffinity_np(pthread_self(), sizeof(probe.cpus), &probe.cpus);
  return probe;
}

// Starts a thread with the configuration, joins it and returns what its body saw.
SchedulerResult StartAndProbe(const ThreadConfig& config, Probe& probe) {
  PosixThread thread("probe", config);
  SchedulerResult result = thread.Create([&probe] { probe = ProbeCallingThread(); });
  // Joinable exactly when Create succeeded; Join is expected to succeed either way.
  EXPECT_EQ(thread.joinable(), result.ok);
  EXPECT_TRUE(thread.Join().ok);
  return result;
}

const std::string kPriorityRange = "[ostrel::scheduler::PosixThread::SetPriority] priority ";

TEST(PosixThreadTest, AppliesThePriorityOrRefusesOneOutsideTheFifoRange) {
  const int min = sched_get_priority_min(SCHED_FIFO);
  const int max = sched_get_priority_max(SCHED_FIFO);
  struct Case {
    int priority;
    int policy;  // expected when accepted
    std::string error;
  };
  // Priority 0 runs under SCHED_OTHER and any value in the SCHED_FIFO range runs under SCHED_FIFO.
  // The accepted FIFO cases need the process to hold that right, which the child-process test
  // below takes away.
  const Case cases[] = {
      {0, SCHED_OTHER, ""},
      {min, SCHED_FIFO, ""},
      {max, SCHED_FIFO, ""},
      {max + 1, 0,
       kPriorityRange + std::to_string(max + 1) + " is outside the valid SCHED_FIFO range"},
      {-3, 0, kPriorityRange + "-3 is outside the valid SCHED_FIFO range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    Probe probe;
    const SchedulerResult result = StartAndProbe({c.priority, -1}, probe);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok) << result.message;
      EXPECT_TRUE(result.message.empty());
      EXPECT_EQ(probe.policy, c.policy);
      EXPECT_EQ(probe.priority, c.priority);
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.message, c.error);
      EXPECT_FALSE(probe.ran);
    }
  }
}

TEST(PosixThreadTest, PinsToOneCpuOrRefusesAnUnusableIndex) {
  cpu_set_t inherited;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(inherited), &inherited), 0);
  const std::string affinity = "[ostrel::scheduler::PosixThread::SetCpuAffinity] ";
  struct Case {
    int cpu;
    std::string error;
  };
  // -2 is refused with its own text before any system call, while 1024 and 5000 reach
  // pthread_setaffinity_np and fail there.
  const Case cases[] = {
      {-1, ""},
      {2, ""},
      {-2, affinity + "invalid CPU index -2"},
      {1024, affinity + "pthread_setaffinity_np failed with error 22"},
      {5000, affinity + "pthread_setaffinity_np failed with error 22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu);
    // CPU 2 is tried only if the inherited mask holds it, so a machine with fewer CPUs or a
    // narrower mask skips that case instead of failing it.
    if (c.cpu >= 0 && c.error.empty() && !CPU_ISSET(c.cpu, &inherited)) continue;
    Probe probe;
    const SchedulerResult result = StartAndProbe({0, c.cpu}, probe);
    if (!c.error.empty()) {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.message, c.error);
      EXPECT_FALSE(probe.ran);
    } else if (c.cpu == -1) {
      ASSERT_TRUE(result.ok) << result.message;
      // -1 leaves the new thread with the affinity it inherits.
      EXPECT_TRUE(CPU_EQUAL(&probe.cpus, &inherited));
    } else {
      ASSERT_TRUE(result.ok) << result.message;
      EXPECT_EQ(CPU_COUNT(&probe.cpus), 1);
      EXPECT_TRUE(CPU_ISSET(c.cpu, &probe.cpus));
    }
  }
}

TEST(PosixThreadTest, EmptyBodyStartsNothingAndJoinWithoutThreadSucceeds) {
  PosixThread thread("empty", {0, -1});
  EXPECT_TRUE(thread.Join().ok);  // never started

  const SchedulerResult result = thread.Create(std::function<void()>{});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "[ostrel::scheduler::PosixThread::Create] thread entry is null");
  EXPECT_FALSE(thread.joinable());
  EXPECT_TRUE(thread.Join().ok);

  bool ran = false;
  ASSERT_TRUE(thread.Create([&ran] { ran = true; }).ok);
  EXPECT_TRUE(thread.Join().ok);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(thread.joinable());
  EXPECT_TRUE(thread.Join().ok);  // a second join makes no call
}

// Without the right to SCHED_FIFO the first set-up step fails and the later ones never run:
// the affinity error and the mlockall warning that would follow do not appear.
TEST(PosixThreadTest, UnprivilegedSetupFailsAtThePriorityStepAndNeverRunsTheBody) {
  // The child first drops both rights, answering setup if it cannot. It then returns the message,
  // the joinable and ran flags as digits and the count of WARN lines. So |000 means no thread, no
  // body and no warning, even though CPU 1024 would also have failed.
  const std::string out = RunInChild([] {
    if (!testing::ForbidRealTime() || !testing::ForbidMemoryLock()) return std::string("setup");
    const size_t log_before = LogSize();
    bool ran = false;
    PosixThread thread("child", {10, 1024});
    const SchedulerResult result = thread.Create([&ran] { ran = true; });
    return result.message + "|" + std::to_string(thread.joinable()) + std::to_string(ran) +
           std::to_string(LogLinesSince(log_before, kWarn).size());
  });
  EXPECT_EQ(
      out,
      "[ostrel::scheduler::PosixThread::SetPriority] pthread_setschedparam failed with error 1 "
      "(root privilege is required for SCHED_FIFO)|000");
}

TEST(PosixThreadTest, RefusedMemoryLockWarnsOnceAndTheThreadStillRuns) {
  if (ostrel::test::kUnderAddressOrThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer runtime replaces mlockall";
  }
  const std::string out = RunInChild([] {
    if (!testing::ForbidMemoryLock()) return std::string("setup");
    // Calling mlockall directly learns the errno this child's refusal gives, and the warning from
    // PosixThread must repeat it.
    const int refused = mlockall(MCL_CURRENT | MCL_FUTURE) == -1 ? errno : 0;
    const size_t log_before = LogSize();
    bool ran = false;
    PosixThread thread("child", {0, -1});
    const SchedulerResult result = thread.Create([&ran] { ran = true; });
    thread.Join();
    std::string out =
        std::to_string(result.ok) + std::to_string(ran) + "|" + std::to_string(refused);
    for (const std::string& line : LogLinesSince(log_before, kWarn)) out += "|" + line;
    return out;
  });
  // The errno text lies between the first and second '|': for an out of 11|7|..., substr from
  // index 3 up to the next '|' gives 7.
  const std::string errno_text = out.substr(3, out.find('|', 3) - 3);
  EXPECT_NE(errno_text, "0");
  EXPECT_EQ(out, "11|" + errno_text +
                     "|[ostrel::scheduler::PosixThread::LockStack] mlockall failed with errno " +
                     errno_text +
                     ", continuing without locked memory (real-time timing may be degraded)");
}

// SleepUntil takes an absolute time in nanoseconds on MonotonicNowNs's clock. A time already past
// returns success, and a failure is both returned and logged as one ERROR line with the same text.
TEST(SleepUntilTest, SleepsToAnAbsoluteTimeOrReportsTheClockError) {
  const size_t log_before = LogSize();
  const std::int64_t now = MonotonicNowNs();
  EXPECT_TRUE(SleepUntil(now - 1'000'000).ok);  // already past
  EXPECT_TRUE(SleepUntil(now + 2'000'000).ok);
  // The wake-up is checked against the absolute deadline, not against an elapsed duration.
  EXPECT_GE(MonotonicNowNs(), now + 2'000'000);
  EXPECT_TRUE(LogLinesSince(log_before, kError).empty());

  const std::string error = "[ostrel::scheduler::SleepUntil] clock_nanosleep failed with error 22";
  const SchedulerResult result = SleepUntil(-1);  // a negative nanosecond part is invalid
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, error);
  EXPECT_EQ(LogLinesSince(log_before, kError), std::vector<std::string>{error});
}

}  // namespace
}  // namespace ostrel::scheduler
