// A complete program: connects to a robot by its serial number, reads its states, switches to
// real-time joint position control and, from a 1 ms Scheduler task, streams the posture it
// started in for one second, then stops. Exits with 0 when every streamed command was accepted.
//
// Against the simulated controller, both in a private network namespace (needs root):
//   bash scripts/example [SERIAL]
// Against a robot, put the address of the interface that reaches it in place of 127.0.0.1 below
// (an empty list allows every interface) and run build/examples/ostrel-using-the-library SERIAL.
// The Scheduler needs the right to use SCHED_FIFO, as root has.
//
// README.md and the reference's main page show the lines between the two marker lines below
// (a test checks that README.md does).
//! [program]
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/orva/scheduler.hpp>

namespace {

// Polls `condition` every 10 ms for at most `timeout`.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrel::orva;
  using std::chrono::milliseconds;
  const std::string serial = argc > 1 ? argv[1] : "Talvo4s-SIM01";
  try {
    // Blocks until the robot answers; DDS uses the loopback interface only.
    Robot robot(serial, {"127.0.0.1"});
    const std::size_t dof = robot.info().DoF;

    // The getters return the latest samples; the first ones may still be on their way.
    if (!WaitFor([&] { return robot.states().q.size() == dof; }, milliseconds(2000))) {
      std::cerr << "no joint states from the robot\n";
      return 1;
    }
    const RobotStates start = robot.states();
    std::cout << "joint positions [rad]:";
    for (const double q : start.q) std::cout << ' ' << q;
    std::cout << '\n';

    // SwitchMode returns without waiting for mode() to show the new mode.
    robot.SwitchMode(Mode::RT_JOINT_POSITION);
    if (!WaitFor([&] { return robot.mode() == Mode::RT_JOINT_POSITION; }, milliseconds(2000))) {
      std::cerr << "the robot did not enter RT_JOINT_POSITION\n";
      return 1;
    }

    const std::vector<double> zeros(dof, 0.0);
    std::atomic<int> sent{0};
    std::mutex refusal_mutex;
    std::string refusal;  // the first refused command's text
    {
      // Its own scope: leaving it joins the task threads, which use the Robot.
      Scheduler scheduler;
      scheduler.AddTask(
          [&] {
            // An exception would end this task's thread silently, so it is caught here.
            try {
              robot.StreamJointPosition(start.q, zeros, zeros);
              ++sent;
            } catch (const std::exception& e) {
              const std::lock_guard<std::mutex> lock(refusal_mutex);
              if (refusal.empty()) refusal = e.what();
            }
          },
          "hold posture", 1, scheduler.max_priority(), -1);
      scheduler.Start();
      std::this_thread::sleep_for(milliseconds(1000));
      scheduler.Stop();
      // Stop() ends the ticking, but a release already given may still run; leaving the scope
      // waits for it, so nothing is streamed once the robot leaves the mode.
    }

    robot.Stop();  // back to IDLE
    std::cout << sent << " commands streamed\n";
    if (!refusal.empty()) std::cerr << "refused: " << refusal << '\n';
    return sent > 0 && refusal.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
//! [program]
