// A connected Robot against the simulated controller: its description, states, events,
// heartbeat, connection and timeliness monitors.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "connected_robot.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using namespace std::chrono_literals;
using sim::SimRobot;
using sim::SimState;
using test::ErrorOf;

// The serial number is given with '_' for '-', as the topic names write it.
constexpr test::RobotSetup kSetup{"Talvo4s-XYZ01", false, false, 7, "Talvo4s_XYZ01"};

class RobotSessionTest : public test::ConnectedRobotTest<kSetup> {};

TEST_F(RobotSessionTest, ConnectsAndDescribesTheRobot) {
  EXPECT_TRUE(robot_->connected());
  EXPECT_FALSE(robot_->lite());
  const RobotInfo info = robot_->info();
  EXPECT_EQ(info.serial_num, "Talvo4s-XYZ01");
  EXPECT_EQ(info.model_name, "Talvo4s");
  EXPECT_EQ(info.software_ver, "v3.1.4");
  EXPECT_EQ(info.DoF, 7U);
  EXPECT_EQ(info.DoF_m, 7U);
  EXPECT_EQ(info.DoF_e, 0U);
  EXPECT_TRUE(info.has_FT_sensor);
  EXPECT_EQ(info.K_x_nom, (std::array<double, 6>{10000, 10000, 10000, 1500, 1500, 1500}));
  EXPECT_EQ(info.K_q_nom, kNominalJointStiffness[0]);
  ASSERT_EQ(info.q_max.size(), 7U);
  EXPECT_NEAR(info.q_max[0], 160 * M_PI / 180, 1e-6);
  EXPECT_NEAR(info.q_min[0], -160 * M_PI / 180, 1e-6);
  EXPECT_NEAR(info.tau_max[6], 39, 1e-6);
  EXPECT_EQ(RobotAccess::Model(*robot_), Robot::Impl::kTalvo4s);
  EXPECT_EQ(RobotAccess::ModelName(*robot_), "Talvo4s");
}

TEST_F(RobotSessionTest, ReadsTheLatestStates) {
  Apply([](SimState& s) {
    s.q = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    s.tcp_pose = {0.5, 0, 0.5, std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)};
    s.ext_wrench_in_tcp = {1, 0, 0, 0, 0, 2};
    s.digital_inputs[17] = true;
    s.busy = true;
    s.system_state = 4;
    s.safety_state = 12;
  });
  const RobotStates states = robot_->states();
  ASSERT_EQ(states.q.size(), 7U);
  EXPECT_NEAR(states.q[6], 0.7, 1e-6);
  EXPECT_NEAR(states.ext_wrench_in_world[1], 1, 1e-6);
  EXPECT_NEAR(states.ext_wrench_in_world[5], 2, 1e-6);
  EXPECT_TRUE(robot_->busy());
  EXPECT_TRUE(robot_->digital_inputs()[17]);
  EXPECT_EQ(robot_->operational_status(), OperationalStatus::READY);
  EXPECT_TRUE(robot_->operational());
  EXPECT_EQ(robot_->mode(), Mode::IDLE);

  // The joints report a speed until told otherwise, so the client sees them moving however
  // long the wait took.
  Apply([](SimState& s) {
    s.stopping_speed = 0.5;
    s.stopping_until = std::chrono::steady_clock::time_point::max();
    s.busy = false;
    s.digital_inputs[17] = false;
  });
  EXPECT_FALSE(robot_->stopped());
  EXPECT_FALSE(robot_->busy());
  EXPECT_FALSE(robot_->digital_inputs()[17]);
  Apply([](SimState& s) {
    s.stopping_until = {};
    s.stopping_speed = 0.0;
  });
  EXPECT_TRUE(sim_->WaitUntil([] { return robot_->stopped(); }, 10s));
}

TEST_F(RobotSessionTest, StatusGettersFollowTheSafetyInputsAndCodes) {
  Apply([](SimState& s) {
    s.safety_state = 72;
    s.safety_inputs[7] = true;
    s.safety_inputs[5] = true;
    s.system_state = 14;
  });
  EXPECT_EQ(robot_->operational_status(), OperationalStatus::ESTOP_NOT_RELEASED);
  EXPECT_FALSE(robot_->operational());
  EXPECT_FALSE(robot_->estop_released());
  EXPECT_TRUE(robot_->enabling_button_pressed());
  EXPECT_TRUE(robot_->fault());
  Apply([](SimState& s) {
    s.safety_state = 10;
    s.safety_inputs = {};
    s.system_state = 4;
  });
  EXPECT_TRUE(robot_->reduced());
  EXPECT_TRUE(robot_->operational());
  EXPECT_TRUE(robot_->estop_released());
  EXPECT_FALSE(robot_->fault());
  Apply([](SimState& s) { s.safety_state = 9; });
  EXPECT_TRUE(robot_->recovery());
  Apply([](SimState& s) { s.safety_state = 12; });
}

TEST_F(RobotSessionTest, ModeOutsideTheTableReadsUnknown) {
  for (const std::int16_t mode : {13, -1, 12, 7}) {
    Apply([mode](SimState& s) { s.mode = mode; });
    EXPECT_EQ(robot_->mode(), mode == 12  ? Mode::AUTO_RECOVERY
                              : mode == 7 ? Mode::NRT_PLAN_EXECUTION
                                          : Mode::UNKNOWN);
  }
  Apply([](SimState& s) { s.plan_info = {"pt", "n", "p", "1", "2", "plan", "50", "1"}; });
  const PlanInfo plan = robot_->plan_info();
  EXPECT_EQ(plan.assigned_plan_name, "plan");
  EXPECT_EQ(plan.velocity_scale, 50);
  EXPECT_TRUE(plan.waiting_for_step);
  Apply([](SimState& s) { s.mode = 1; });
  EXPECT_EQ(ErrorOf<std::logic_error>([] { robot_->plan_info(); }),
            "[ostrel::orva::Robot::plan_info] Robot is not in an applicable control mode");
}

TEST_F(RobotSessionTest, KeepsEveryEvent) {
  const std::size_t before = robot_->event_log().size();
  sim_->PublishEvent({3, 42, "overheated", "stop", "fan", "cool down"});
  sim_->PublishEvent({0, 43, "quiet", "", "", ""});
  ASSERT_TRUE(sim_->WaitUntil([&] { return robot_->event_log().size() == before + 2; }, 2s));
  const auto events = robot_->event_log();
  EXPECT_EQ(events[before].level, EventLevel::ERROR);
  EXPECT_EQ(events[before].id, 42);
  EXPECT_EQ(events[before].recommended_actions, "cool down");
  EXPECT_EQ(events[before + 1].id, 43);
  EXPECT_LE(std::chrono::system_clock::now() - events[before].timestamp, 2s);
}

TEST_F(RobotSessionTest, SendsAHeartbeatEvery50ms) {
  // The median of many intervals between arrivals: a late wake-up stretches one interval and
  // shortens the next, and a stall adds a few long ones, none of which moves the median far.
  // 35 to 75 ms holds a loaded machine's 50 ms beat and refuses a 25 or 100 ms one.
  constexpr std::size_t kIntervals = 40;
  ASSERT_TRUE(WaitFor([] { return sim_->heartbeat_count() > kIntervals; }, 20s));
  const auto beats = sim_->heartbeats();
  std::vector<double> intervals;
  for (std::size_t i = 1; i < beats.size(); ++i) {
    intervals.push_back(
        std::chrono::duration<double, std::milli>(beats[i].received - beats[i - 1].received)
            .count());
  }
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  const double median = intervals[intervals.size() / 2];
  EXPECT_GE(median, 35.0);
  EXPECT_LE(median, 75.0);
  for (const auto& beat : beats) EXPECT_FALSE(beat.data);
}

// Lost after a second without a new real-time states sample, timed from the last one the client
// counted: samples still on their way at the pause count too. A quiet limit of 1.5 s would take
// at least 1550 ms. The heartbeat goes on while the robot is lost.
TEST_F(RobotSessionTest, ConnectionLostAfterASecondOfSilenceAndRegained) {
  using std::chrono::steady_clock;
  const auto ms = [](steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  ASSERT_TRUE(robot_->connected());
  const auto& received = Client().rt_states_sub.receive_count;
  sim_->Pause(sim::Stream::kRealtimeStates);
  const auto paused = steady_clock::now();
  const std::uint64_t at_pause = received;
  std::uint64_t last_count = at_pause;
  auto last_counted = paused;
  ASSERT_TRUE(sim_->WaitUntil(
      [&] {
        if (received != last_count) {
          last_count = received;
          last_counted = steady_clock::now();
        }
        return !robot_->connected();
      },
      5s));
  const auto lost = steady_clock::now();
  const std::string counts = "count " + std::to_string(at_pause) + " at the pause; " +
                             std::to_string(last_count) + " at +" +
                             std::to_string(ms(last_counted - paused)) + " ms; lost at +" +
                             std::to_string(ms(lost - paused)) + " ms";
  EXPECT_GE(ms(lost - last_counted), 950) << counts;
  EXPECT_LT(ms(lost - last_counted), 1500) << counts;

  const std::size_t beats = sim_->heartbeat_count();
  EXPECT_TRUE(sim_->WaitUntil([beats] { return sim_->heartbeat_count() >= beats + 3; }, 2s))
      << "heartbeats while lost: " << sim_->heartbeat_count() - beats;
  EXPECT_FALSE(robot_->connected());
  const RobotStates last = robot_->states();  // the getters keep the last samples
  EXPECT_EQ(last.q.size(), 7U);
  sim_->Resume(sim::Stream::kRealtimeStates);
  EXPECT_TRUE(sim_->WaitUntil([] { return robot_->connected(); }, 3s));
}

TEST_F(RobotSessionTest, TimelinessFlagFollowsLateCommandsOfTheLastSecond) {
  const auto wait_flag = [](bool value, std::chrono::milliseconds timeout) {
    return sim_->WaitUntil([value] { return robot_->reached_timeliness_failure_limit() == value; },
                           timeout);
  };
  // Waits are generous: only the monitor's one-second window decides the flag, not how fast a
  // loaded machine gets there.
  ASSERT_TRUE(wait_flag(false, 10s));
  // 20 late commands are within 2 %. The flag reads false before the monitor has seen them too,
  // so a limit just below them shows the monitor has them in its window, and showing it again
  // after the check shows they were still there when the flag read false.
  Apply([](SimState& s) { s.missed_cmd_count += 20; });
  robot_->SetTimelinessFailureLimit(1.9);
  ASSERT_TRUE(wait_flag(true, 10s));
  robot_->SetTimelinessFailureLimit(2);
  EXPECT_TRUE(wait_flag(false, 10s)) << "20 late commands are within 2 %";
  robot_->SetTimelinessFailureLimit(1.9);
  EXPECT_TRUE(wait_flag(true, 10s)) << "the 20 left the window before the check";
  robot_->SetTimelinessFailureLimit(2);
  ASSERT_TRUE(wait_flag(false, 10s));
  // Stepped at once, so all 21 fall within one second however slow the machine is.
  const auto stepped = std::chrono::steady_clock::now();
  Apply([](SimState& s) { s.missed_cmd_count += 21; });
  EXPECT_TRUE(wait_flag(true, 10s)) << "21 late commands within a second exceed 2 %";
  EXPECT_TRUE(wait_flag(false, 10s));
  // They leave the window one second after the step; a longer window would keep them longer.
  const auto cleared = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - stepped)
                           .count();
  EXPECT_GE(cleared, 900);
  EXPECT_LT(cleared, 1500);

  robot_->SetTimelinessFailureLimit(0);
  Apply([](SimState& s) { s.missed_cmd_count += 1; });
  EXPECT_TRUE(wait_flag(true, 10s));
  robot_->SetTimelinessFailureLimit(2);
  EXPECT_TRUE(wait_flag(false, 10s));

  // A count that goes backwards (the robot restarted it) reads as a huge number of late
  // commands until the older samples have left the window. The step goes below every count of
  // the last second.
  Apply([](SimState& s) { s.missed_cmd_count -= 5; });
  EXPECT_TRUE(wait_flag(true, 10s));
  EXPECT_TRUE(wait_flag(false, 10s));
}

TEST_F(RobotSessionTest, TimelinessLimitOutsideZeroToHundredIsRefused) {
  for (const double bad : {-0.001, 100.001, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf<std::invalid_argument>([bad] { robot_->SetTimelinessFailureLimit(bad); }),
              "[ostrel::orva::Robot::SetTimelinessFailureLimit] Input parameter [percentage] is "
              "outside the valid range")
        << bad;
  }
  EXPECT_EQ(Client().timeliness_failure_limit, 2.0);
  robot_->SetTimelinessFailureLimit(100);
  EXPECT_EQ(Client().timeliness_failure_limit, 100.0);
  robot_->SetTimelinessFailureLimit(0);
  EXPECT_EQ(Client().timeliness_failure_limit, 0.0);
  robot_->SetTimelinessFailureLimit(2);
}

TEST_F(RobotSessionTest, MotionCommandsAreNumberedAndFittedToTheJointCount) {
  auto& pub = Client().motion_pub;
  pub.Reset();
  sim_->ClearLogs();
  orva_msgs::msg::JointCommand joint;
  joint.torques(std::vector<float>(6, 1.0F));    // wrong length: sent as 7 zeros
  joint.positions(std::vector<float>(7, 0.5F));  // right length: sent as is
  joint.friction_comp_scale(0.5F);
  ASSERT_TRUE(pub.SendJointCommand(2, joint).ok);
  orva_msgs::msg::CartesianCommand cartesian;
  cartesian.pose()[3] = 1.0F;
  ASSERT_TRUE(pub.SendCartesianCommand(9, cartesian).ok);
  ASSERT_TRUE(
      pub.SendMultiCartesianCommand(11, {cartesian, cartesian}, {std::vector<float>(7, 0.1F)}).ok);
  pub.Reset();
  ASSERT_TRUE(pub.SendJointCommand(2, joint).ok);
  ASSERT_TRUE(sim_->WaitUntil([] { return sim_->motion_command_count() == 4; }, 1s));
  const auto commands = sim_->motion_commands();
  const std::vector<float> zeros(7, 0.0F);
  const struct {
    std::uint64_t seq;
    std::uint32_t mode;
    std::size_t waypoints;
    float friction;
  } expected[] = {{1, 2, 0, 0.5F}, {2, 9, 0, 0}, {3, 11, 2, 0}, {1, 2, 0, 0.5F}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& c = commands[i];
    EXPECT_EQ(c.seq_num(), expected[i].seq);
    EXPECT_EQ(c.mode(), expected[i].mode);
    EXPECT_EQ(c.cart_cmds().size(), expected[i].waypoints);
    EXPECT_EQ(c.joint_cmd().friction_comp_scale(), expected[i].friction);
    EXPECT_EQ(c.joint_cmd().torques(), zeros);
    for (const auto* seq : {&c.joint_cmd().velocities(), &c.joint_cmd().accelerations(),
                            &c.joint_cmd().max_vel(), &c.joint_cmd().max_acc()}) {
      EXPECT_EQ(*seq, zeros);
    }
    const bool joint_command = expected[i].mode == 2;
    EXPECT_EQ(c.joint_cmd().positions(), joint_command ? std::vector<float>(7, 0.5F) : zeros);
    EXPECT_EQ(c.cart_cmd().pose()[3], expected[i].mode == 9 ? 1.0F : 0.0F);
  }
  EXPECT_EQ(commands[2].waypoint_joint_positions().size(), 1U);
  pub.Reset();
}

}  // namespace
}  // namespace ostrel::orva
