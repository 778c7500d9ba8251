// Figures of the robot client against a simulated controller running in its own process, so
// that motion commands cross UDP and the controller's work never runs on the measured thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_process.hpp>

#include "allocation_count.hpp"
#include "api/robot_access.hpp"

namespace {

using ostrel::bench::t_allocations;
using Clock = std::chrono::steady_clock;
using ostrel::orva::Robot;
using ostrel::orva::RobotAccess;

const char* const kSerial = "Talvo4s-BENCH01";
const std::vector<std::string> kLoopback{"127.0.0.1"};

// Per-call averages returned by Measure: wall-clock nanoseconds and heap allocations, each divided
// by the number of measured calls.
struct PerCall {
  double ns;
  double allocations;
};

// Runs calls/10 unmeasured warm-up calls, then times `calls` more on the steady clock and takes
// the change in t_allocations across that loop; with calls = 100000 that is 10000 warm-up calls
// and both totals divided by 100000.
template <typename F>
PerCall Measure(int calls, F&& call) {
  for (int i = 0; i < calls / 10; ++i) call();  // warm-up: buffers reach their sizes
  const std::size_t allocations = t_allocations;
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) call();
  const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return {elapsed / calls, static_cast<double>(t_allocations - allocations) / calls};
}

}  // namespace

int main() {
  // The simulated controller is started with 7 degrees of freedom, which the size check on
  // states().q below relies on; the 500 ms sleep gives it time to come up before any Robot
  // connects.
  ostrel::sim::SimProcess sim(OSTREL_SIM_ROBOT_EXE, {"--serial", kSerial, "--dof", "7"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  constexpr double kFloorSec = 1.4;  // twelve 100 ms pauses and the first 200 ms wait
  constexpr int kConstructions = 5;
  std::vector<double> seconds;
  for (int i = 0; i < kConstructions; ++i) {
    const auto start = Clock::now();
    Robot robot(kSerial, kLoopback, false, false);
    // Timing stops before the Robot's destructor runs at the end of the iteration, so each figure
    // covers the constructor alone.
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // After sorting, front() is the fastest of the five and index 5/2 = 2 the median; both are
  // divided by kFloorSec for the printed ratios.
  std::sort(seconds.begin(), seconds.end());
  double mean = 0;
  for (const double s : seconds) mean += s / kConstructions;
  std::printf(
      "Robot construction: min %.3f s, median %.3f s, mean %.3f s; floor %.3f s; "
      "ratio min %.3f, median %.3f (target <= 1.15)\n",
      seconds.front(), seconds[kConstructions / 2], mean, kFloorSec, seconds.front() / kFloorSec,
      seconds[kConstructions / 2] / kFloorSec);

  // A separate, long-lived Robot serves the per-call figures, and states() is first sampled only
  // after a 200 ms pause.
  Robot robot(kSerial, kLoopback, false, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const PerCall states = Measure(100000, [&robot] {
    const auto s = robot.states();
    // Aborts the run rather than report timings for a state that lacks the 7 joints the simulator
    // was started with.
    if (s.q.size() != 7) std::abort();
  });
  std::printf("Robot::states(): %.0f ns/call, %.2f heap allocations/call\n", states.ns,
              states.allocations);

  // The publish figure bypasses Robot's own calls and drives the client's motion publisher
  // directly, reached through RobotAccess; the command is built once outside the loop and reused
  // for every call.
  auto& pub = RobotAccess::Client(robot)->motion_pub;
  orva_msgs::msg::JointCommand command;
  command.torques(std::vector<float>(7, 0.1F));
  command.positions(std::vector<float>(7, 0.2F));
  command.velocities(std::vector<float>(7, 0.0F));
  const PerCall publish = Measure(100000, [&pub, &command] {
    // Any publish whose result is not ok aborts the whole benchmark.
    if (!pub.SendJointCommand(2, command).ok) std::abort();
  });
  std::printf("7-joint motion-command publish: %.0f ns/call, %.2f heap allocations/call\n",
              publish.ns, publish.allocations);
  return 0;
}
