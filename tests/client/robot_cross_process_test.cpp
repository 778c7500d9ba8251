// A Robot against the simulated controller in another process: everything crosses UDP.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>

#include <ostrel/sim/sim_process.hpp>

namespace ostrel::orva {
namespace {

using namespace std::chrono_literals;

// Polls the condition every 5 ms and returns false once the timeout has passed. The condition is
// tested before the clock, so one that already holds returns at once.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(RobotCrossProcess, ConnectsReadsStatesAndNoticesTheRobotGoing) {
  sim::SimProcess sim(OSTREL_SIM_ROBOT_EXE,
                      {"--serial", "Talvo4sR-UDP01", "--dof", "8", "--external-axes", "1"});
  Robot robot("Talvo4sR-UDP01", {"127.0.0.1"}, false, false);
  EXPECT_TRUE(robot.connected());
  const RobotInfo info = robot.info();
  EXPECT_EQ(info.model_name, "Talvo4sR");
  EXPECT_EQ(info.DoF, 8U);
  EXPECT_EQ(info.DoF_e, 1U);
  EXPECT_EQ(info.K_q_nom.size(), 8U);
  // States arrive asynchronously after construction, so the joint count is polled rather than read
  // once.
  EXPECT_TRUE(WaitFor([&robot] { return robot.states().q.size() == 8; }, 3s));
  EXPECT_EQ(robot.mode(), Mode::IDLE);
  EXPECT_EQ(robot.operational_status(), OperationalStatus::READY);

  sim.Stop();
  EXPECT_TRUE(WaitFor([&robot] { return !robot.connected(); }, 5s));
  EXPECT_EQ(robot.states().q.size(), 8U);  // the last samples stay readable
}

}  // namespace
}  // namespace ostrel::orva
