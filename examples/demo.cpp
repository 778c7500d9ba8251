// The demo: a simulated robot controller runs as its own process; a Robot connects to it over
// loopback, switches to joint-position streaming, streams a smooth joint trajectory at 1 kHz
// for a few seconds from a real-time task of the Scheduler, returns to IDLE and reports what
// happened on both sides. The Scheduler needs the right to use SCHED_FIFO (the demo runs as root).
//
//   bash scripts/demo      (builds, then runs this inside a private network namespace)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/orva/scheduler.hpp>
#include <ostrel/sim/motion_log.hpp>
#include <ostrel/sim/sim_process.hpp>

#include "api/robot_access.hpp"

namespace {

using ostrel::orva::Mode;
using ostrel::orva::Robot;
using Clock = std::chrono::steady_clock;

constexpr const char* kSerial = "Talvo4s-DEMO01";
constexpr int kPeriodMs = 1;
constexpr double kPeriodS = kPeriodMs / 1000.0;
constexpr int kTaskPriority = 80;
constexpr int kCycles = 4000;          // 4 s at 1 kHz
constexpr double kSwingPeriodS = 2.0;  // two full swings, ending where they began
constexpr double kAmplitude = 0.25;    // rad, peak-to-peak

struct Stats {
  double mean = 0, min = 0, p50 = 0, p99 = 0, max = 0;
};

Stats StatsOf(std::vector<double> values) {
  Stats s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  for (const double v : values) s.mean += v / static_cast<double>(values.size());
  s.min = values.front();
  s.p50 = values[values.size() / 2];
  s.p99 = values[values.size() * 99 / 100];
  s.max = values.back();
  return s;
}

void PrintStats(const char* name, const Stats& s, const char* unit) {
  std::printf("  %-34s mean %8.3f  min %8.3f  p50 %8.3f  p99 %8.3f  max %8.3f %s\n", name, s.mean,
              s.min, s.p50, s.p99, s.max, unit);
}

void WaitForMode(const Robot& robot, Mode mode) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (robot.mode() != mode) {
    if (Clock::now() > deadline) throw std::runtime_error("the robot did not report the new mode");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Joints(const std::vector<double>& q) {
  std::string text;
  char item[32];
  for (const double v : q) {
    std::snprintf(item, sizeof item, "%s%.4f", text.empty() ? "" : " ", v);
    text += item;
  }
  return text;
}

int Run() {
  char log_path[] = "/tmp/ostrel-demo-XXXXXX";
  const int fd = mkstemp(log_path);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  // Stopped (SIGTERM) before the report, so that it writes its log of received commands.
  ostrel::sim::SimProcess controller(OSTREL_SIM_ROBOT_EXE, {"--serial", kSerial, "--whitelist",
                                                            "127.0.0.1", "--motion-log", log_path});

  std::printf("Connecting to the simulated robot %s over loopback ...\n", kSerial);
  // Not verbose: the report below says whether the timeliness limit was reached, instead of a
  // warning line per command.
  Robot robot(kSerial, {"127.0.0.1"}, false);
  std::cout << "\nRobot info:\n" << robot.info() << "\n\n";
  robot.Enable();
  robot.SwitchMode(Mode::RT_JOINT_POSITION);
  WaitForMode(robot, Mode::RT_JOINT_POSITION);
  std::printf(
      "Streaming joint positions at 1 kHz for %.0f s (Scheduler task, SCHED_FIFO "
      "priority %d) ...\n",
      kCycles * kPeriodS, kTaskPriority);

  const std::vector<double> start = robot.states().q;
  const std::size_t dof = start.size();
  std::vector<double> q(dof), dq(dof), ddq(dof);
  std::vector<double> periods_ms, call_us;
  periods_ms.reserve(kCycles);
  call_us.reserve(kCycles);
  int late_cycles = 0;
  const double w = 2 * M_PI / kSwingPeriodS;

  // The task sends one command per release and measures its own period; after the last cycle
  // it does nothing more and tells the main thread, which then stops the scheduler.
  int cycle = 0;
  Clock::time_point previous{};
  std::promise<void> done;
  auto stream = [&] {
    if (cycle == kCycles) return;
    const auto now = Clock::now();
    if (cycle > 0) {
      const double period = std::chrono::duration<double, std::milli>(now - previous).count();
      periods_ms.push_back(period);
      if (period > 1.5 * kPeriodMs) ++late_cycles;
    }
    previous = now;
    // q = start + A (1 - cos wt) / 2 on every joint, alternate joints the other way: smooth,
    // starting and ending at rest. The trajectory follows the cycle count, not the clock, so
    // a late release delays the motion instead of making it jump.
    const double t = cycle * kPeriodS;
    for (std::size_t i = 0; i < dof; ++i) {
      const double a = (i % 2 == 0 ? 1 : -1) * kAmplitude / 2;
      q[i] = start[i] + a * (1 - std::cos(w * t));
      dq[i] = a * w * std::sin(w * t);
      ddq[i] = a * w * w * std::cos(w * t);
    }
    robot.StreamJointPosition(q, dq, ddq);
    call_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - now).count());
    if (++cycle == kCycles) done.set_value();
  };
  {
    ostrel::orva::Scheduler scheduler;
    scheduler.AddTask(stream, "stream joint positions", kPeriodMs, kTaskPriority, -1);
    scheduler.Start();
    done.get_future().wait();
    scheduler.Stop();
  }  // joins the task thread before its results are read
  const auto late_commands =
      ostrel::orva::RobotAccess::Client(robot)->rt_states_sub.missed_cmd_count();
  const bool timeliness = robot.reached_timeliness_failure_limit();
  robot.SwitchMode(Mode::IDLE);
  WaitForMode(robot, Mode::IDLE);
  std::printf("Back in IDLE.\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<double> final_q = robot.states().q;

  controller.Stop();
  const auto received = ostrel::sim::ReadMotionLog(log_path);
  std::remove(log_path);

  std::printf("\nStreaming report (%d cycles of %.0f ms, joint-position streaming):\n", kCycles,
              kPeriodS * 1000);
  std::printf("  commands sent                      %d\n", kCycles);
  std::printf("  commands received by controller    %zu\n", received.size());
  std::printf("  late commands (controller count)   %llu%s\n",
              static_cast<unsigned long long>(late_commands),
              timeliness ? "  (timeliness limit reached)" : "");
  std::printf("  loop cycles later than 1.5 ms      %d\n", late_cycles);
  PrintStats("loop period", StatsOf(periods_ms), "ms");
  PrintStats("StreamJointPosition call", StatsOf(call_us), "us");
  std::printf("  start joint positions (rad)        %s\n", Joints(start).c_str());
  std::printf("  final joint positions (rad)        %s\n", Joints(final_q).c_str());
  double worst = 0;
  for (std::size_t i = 0; i < dof && i < final_q.size(); ++i) {
    worst = std::max(worst, std::fabs(final_q[i] - start[i]));
  }
  std::printf("  largest final offset from start    %.4f rad\n\n", worst);
  return 0;
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    std::cerr << "ostrel-demo: " << e.what() << '\n';
    return 1;
  }
}
