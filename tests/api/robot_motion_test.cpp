// Mode switching, streamed and sent motion commands and automatic recovery against the
// simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "connected_robot.hpp"
#include "log_lines.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using namespace std::chrono_literals;
using sim::SimState;
using test::LogLinesSince;
using test::Outcome;

// Tests below build seven-element joint vectors, and a six-element one is refused as not matching
// the DoF, so this robot has seven joints.
constexpr test::RobotSetup kSetup{"Talvo4s-CMD01"};

using Clock = std::chrono::steady_clock;
using MotionCommands = orva_msgs::msg::MotionCommands;

// Narrows to float the way the message carries values, so exact comparisons with received fields
// use the same rounding.
std::vector<float> Floats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

// A mode the controller neither follows nor counts: it only logs the command.
constexpr std::int32_t kFenceMode = 0;

class RobotMotionTest : public test::ConnectedRobotTest<kSetup> {
 protected:
  // The modes of the motion commands written since the logs were cleared. A fence command
  // written after them marks the end: one writer delivers in order, so once the fence has
  // arrived, anything written before it has arrived too.
  static std::vector<std::uint32_t> SentModes() {
    // Sent through the client's motion publisher directly, so it does not depend on the `Robot`'s
    // mode checks.
    EXPECT_TRUE(Client().motion_pub.SendJointCommand(kFenceMode, {}).ok);
    EXPECT_TRUE(WaitFor([] {
      const auto log = sim_->motion_commands();
      // Only once the last logged command is the fence are all earlier commands known to have
      // arrived.
      return !log.empty() && log.back().mode() == kFenceMode;
    }));
    std::vector<std::uint32_t> modes;
    for (const auto& command : sim_->motion_commands()) modes.push_back(command.mode());
    // Drops the fence itself so only the commands under test remain.
    if (!modes.empty()) modes.pop_back();
    return modes;
  }
};

// A switch from mode 1 sends only the target request (none if the target is IDLE); every other
// current mode in the table starts with request 1, even when it is already in the target mode.
TEST_F(RobotMotionTest, SwitchRequestsPassThroughIdle) {
  struct Case {
    std::int16_t current;
    Mode target;
    std::vector<std::int32_t> requests;
  };
  const std::vector<Case> table{
      {1, Mode::IDLE, {}},
      {1, Mode::RT_JOINT_POSITION, {5}},
      {2, Mode::RT_JOINT_TORQUE, {1, 2}},
      {7, Mode::IDLE, {1}},
      {12, Mode::NRT_PRIMITIVE_EXECUTION, {1, 8}},
  };
  for (const Case& c : table) {
    EnterMode(c.current);
    sim_->ClearLogs();
    // Log lines are collected from this instant so earlier output does not count.
    const auto start = std::chrono::system_clock::now();
    robot_->SwitchMode(c.target);
    EXPECT_EQ(SwitchRequests(), c.requests) << "from " << c.current << " to " << int(c.target);
    EXPECT_EQ(sim_->state().mode, static_cast<int>(c.target));
    EXPECT_EQ(LogLinesSince(start, middleware2::log_level::INFO), std::vector<std::string>{})
        << "a quiet Robot logs no switch";
  }
}

// Refused switches raise before any request reaches the controller.
TEST_F(RobotMotionTest, SwitchRefusalsSendNothing) {
  struct Case {
    std::function<void(SimState&)> state;
    Mode target;
    std::string outcome;
  };
  const std::string tag = "[ostrel::orva::Robot::SwitchMode]";
  const std::vector<Case> table{
      {[](SimState&) {}, Mode::UNKNOWN, "invalid_argument: " + tag + " Invalid control mode input"},
      {[](SimState&) {}, Mode::AUTO_RECOVERY,
       "invalid_argument: " + tag + " Invalid control mode input"},
      {[](SimState& s) { s.safety_state = 72, s.safety_inputs[7] = true; }, Mode::IDLE,
       "logic_error: " + tag + " Robot is not operational: E-Stop not released"},
      {[](SimState& s) { s.mode = 0; }, Mode::IDLE,
       "logic_error: " + tag + " Robot is in an unknown control mode"},
      {[](SimState& s) { s.mode = 13; }, Mode::IDLE,
       "logic_error: " + tag + " Robot is in an unknown control mode"},
  };
  for (const Case& c : table) {
    // Rerun for each row to reset the simulator and robot, since each row changes the state.
    SetUp();
    // The e-stop row sets safety state 72 with safety input 7; modes 0 and 13 lie outside the
    // modes the later tests use (0 to 12) and are reported as unknown.
    Apply(c.state);
    EXPECT_EQ(Outcome([&] { robot_->SwitchMode(c.target); }), c.outcome);
    // The refusal happens before any request is sent.
    EXPECT_EQ(sim_->orva_request_count(), 0U) << c.outcome;
  }
}

// Scripted replies are used in order: a failing first reply aborts at the IDLE step, and a failing
// second reply aborts at the target step.
TEST_F(RobotMotionTest, FailedSwitchRequests) {
  const std::string tag = "runtime_error: [ostrel::orva::Robot::SwitchMode]";
  EnterMode(5);
  sim_->QueueOrva(7, {sim::OrvaReplyScript::Fail()});
  EXPECT_EQ(Outcome([] { robot_->SwitchMode(Mode::RT_JOINT_TORQUE); }),
            tag + " Failed to switch control mode to IDLE");
  // Only the IDLE request went out; the target request is never tried after the first failure.
  EXPECT_EQ(SwitchRequests(), (std::vector<std::int32_t>{1}));

  sim_->ClearLogs();
  sim_->QueueOrva(7, {sim::OrvaReplyScript{}, sim::OrvaReplyScript::Fail()});
  EXPECT_EQ(Outcome([] { robot_->SwitchMode(Mode::RT_JOINT_TORQUE); }),
            tag + " Failed to switch control mode to [RT_JOINT_TORQUE]");
  EXPECT_EQ(SwitchRequests(), (std::vector<std::int32_t>{1, 2}));
  // After a failed target request the simulator stays in IDLE, the step that did succeed.
  EXPECT_EQ(sim_->state().mode, sim::kModeIdle);
}

// The target is requested once the robot has stopped, or after 700 ms when it does not: a robot
// that stops early is not held for the whole 700 ms, one that keeps moving not beyond them.
TEST_F(RobotMotionTest, SwitchWaitsForTheRobotToStop) {
  struct Case {
    std::chrono::milliseconds stopping_time;
    std::chrono::milliseconds at_least;
    std::chrono::milliseconds less_than;
  };
  // Stopping in 150 ms lets the switch finish well under 600 ms; stopping in 5000 ms is cut off at
  // the 700 ms limit, well under 3000 ms.
  for (const Case& c : {Case{150ms, 150ms, 600ms}, Case{5000ms, 700ms, 3000ms}}) {
    EnterMode(5);
    // Already moving before the switch, as a robot in motion is: a sample from before the IDLE
    // request then shows it moving too, not stopped. The IDLE request sets the real deadline.
    Apply([&](SimState& s) {
      s.stopping_speed = 0.5;
      s.stopping_time = c.stopping_time;
      s.stopping_until = std::chrono::steady_clock::time_point::max();
    });
    sim_->ClearLogs();
    const auto start = Clock::now();
    robot_->SwitchMode(Mode::RT_JOINT_IMPEDANCE);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(took.count(), c.at_least.count());
    EXPECT_LT(took.count(), c.less_than.count());
    // IDLE first, then the target's request, in both cases.
    EXPECT_EQ(SwitchRequests(), (std::vector<std::int32_t>{1, 3}));
  }
}

TEST_F(RobotMotionTest, SwitchReturnsBeforeTheNewModeShows) {
  // The simulator shows the new mode only 1.5 s after the request.
  Apply([](SimState& s) { s.mode_switch_delay = 1500ms; });
  robot_->SwitchMode(Mode::NRT_PLAN_EXECUTION);
  // `SwitchMode` returned while `mode()` still reports IDLE.
  EXPECT_EQ(robot_->mode(), Mode::IDLE);
  // The target shows up later without further calls.
  EXPECT_TRUE(sim_->WaitUntil([] { return robot_->mode() == Mode::NRT_PLAN_EXECUTION; }, 5s));
}

TEST_F(RobotMotionTest, StopDoesNothingOnAFaultedRobot) {
  EnterMode(5);
  // With system state 14 `Stop` sends nothing and does not throw; with 4 it sends a switch to
  // IDLE.
  Apply([](SimState& s) { s.system_state = 14; });
  robot_->Stop();
  EXPECT_EQ(sim_->orva_request_count(), 0U);
  Apply([](SimState& s) { s.system_state = 4; });
  robot_->Stop();
  EXPECT_EQ(SwitchRequests(), (std::vector<std::int32_t>{1}));
}

// One command of each kind, as the controller receives it.
TEST_F(RobotMotionTest, MotionCommandContents) {
  const std::vector<double> q{0.1, -0.2, 0.3, -0.4, 0.5, -0.6, 0.7};
  const std::vector<double> dq(7, 0.25), acc(7, -1.5), lim(7, 2.0);
  const std::vector<float> zeros(7, 0.0F);
  const std::array<double, 7> pose{0.4, 0.1, 0.3, 0.0, 1.0, 0.0, 0.0};
  const std::array<double, 6> wrench{1, 2, 3, 0.1, 0.2, 0.3}, vel{0.01, 0, 0, 0, 0, 0.02};
  const std::array<double, 6> cart_acc{0.5, 0, 0, 0, 0, 0};
  NrtCartesianCmd waypoint;
  waypoint.pose = pose;
  // The comma operator sets two fields per statement.
  waypoint.max_linear_vel = 0.1, waypoint.max_angular_vel = 0.2;
  waypoint.max_linear_acc = 0.3, waypoint.max_angular_acc = 0.4;
  waypoint.duration = 1.5;
  struct Case {
    const char* name;
    std::int16_t mode;
    std::function<void()> call;
    std::function<void(const MotionCommands&)> check;
  };
  // Each row enters the mode the command needs, issues one command and inspects the last one
  // logged.
  const std::vector<Case> table{
      {"StreamJointTorque", 2, [&] { robot_->StreamJointTorque(q, true, false, 100); },
       [&](const MotionCommands& m) {
         EXPECT_EQ(m.joint_cmd().torques(), Floats(q));
         // The two booleans arrive inverted: `true` becomes `negated_flag_1` false and `false`
         // becomes `negated_flag_2` true.
         EXPECT_FALSE(m.joint_cmd().negated_flag_1());
         EXPECT_TRUE(m.joint_cmd().negated_flag_2());
         EXPECT_EQ(m.joint_cmd().friction_comp_scale(), 100.0F);
         // Fields the command does not use arrive as seven zeros, not empty.
         EXPECT_EQ(m.joint_cmd().positions(), zeros);
         EXPECT_EQ(m.joint_cmd().max_acc(), zeros);
       }},
      {"StreamJointPosition", 3, [&] { robot_->StreamJointPosition(q, dq, acc); },
       [&](const MotionCommands& m) {
         EXPECT_EQ(m.joint_cmd().positions(), Floats(q));
         EXPECT_EQ(m.joint_cmd().velocities(), Floats(dq));
         EXPECT_EQ(m.joint_cmd().accelerations(), Floats(acc));
         EXPECT_EQ(m.joint_cmd().torques(), zeros);
         // A joint command carries no Cartesian entries.
         EXPECT_TRUE(m.cart_cmds().empty());
       }},
      {"StreamCartesianMotionForce", 9,
       [&] { robot_->StreamCartesianMotionForce(pose, wrench, vel, cart_acc); },
       [&](const MotionCommands& m) {
         EXPECT_EQ(m.cart_cmd().pose()[4], 1.0F);
         EXPECT_EQ(m.cart_cmd().wrench()[1], 2.0F);
         EXPECT_EQ(m.cart_cmd().velocity()[5], 0.02F);
         EXPECT_EQ(m.cart_cmd().acceleration()[0], 0.5F);
         // A streamed Cartesian command leaves the limits and duration of a sent one at zero.
         EXPECT_EQ(m.cart_cmd().max_linear_vel(), 0.0F);
         EXPECT_EQ(m.cart_cmd().duration(), 0.0F);
         EXPECT_EQ(m.joint_cmd().positions(), zeros);
       }},
      {"SendJointPosition", 6,
       [&] {
         // A maximum acceleration of 1e-15 still passes the greater-than-zero check and arrives
         // unchanged as float.
         robot_->SendJointPosition(q, dq, lim, {1, 1, 1, 1, 1, 1, 1e-15});
       },
       [&](const MotionCommands& m) {
         EXPECT_EQ(m.joint_cmd().positions(), Floats(q));
         EXPECT_EQ(m.joint_cmd().max_vel(), Floats(lim));
         EXPECT_EQ(m.joint_cmd().max_acc()[6], 1e-15F);
         EXPECT_EQ(m.joint_cmd().accelerations(), zeros);
       }},
      {"SendCartesianMotionForce", 10,
       [&] { robot_->SendCartesianMotionForce(pose, wrench, vel, 0.1, 0.2, 0.3, 0.4); },
       [&](const MotionCommands& m) {
         EXPECT_EQ(m.cart_cmd().pose()[0], 0.4F);
         EXPECT_EQ(m.cart_cmd().max_angular_acc(), 0.4F);
         // A sent Cartesian command carries no acceleration.
         EXPECT_EQ(m.cart_cmd().acceleration()[0], 0.0F);
       }},
      {"SendMultiCartesianMotionForce", 11,
       [&] {
         robot_->SendMultiCartesianMotionForce({waypoint, waypoint}, {q, dq});
       },
       [&](const MotionCommands& m) {
         // Stops this row before indexing entry 1 if fewer entries arrived.
         ASSERT_EQ(m.cart_cmds().size(), 2U);
         EXPECT_EQ(m.cart_cmds()[1].duration(), 1.5F);
         EXPECT_EQ(m.cart_cmds()[1].max_linear_acc(), 0.3F);
         // The joint-position list arrives in order, one float vector per waypoint.
         EXPECT_EQ(m.waypoint_joint_positions(),
                   (std::vector<std::vector<float>>{Floats(q), Floats(dq)}));
         EXPECT_EQ(m.joint_cmd().torques(), zeros);
       }},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EnterMode(c.mode);
    sim_->ClearLogs();
    c.call();
    // Stops the row if the command never arrives, so `back()` below is not called on an empty log.
    ASSERT_TRUE(WaitForMotionCommands(1));
    const MotionCommands m = sim_->motion_commands().back();
    // The message's mode field equals the mode the robot was put in.
    EXPECT_EQ(m.mode(), static_cast<std::uint32_t>(c.mode));
    c.check(m);
  }
}

// A switch resets the publisher: the numbering restarts at 1.
TEST_F(RobotMotionTest, SequenceNumbersRestartAfterASwitch) {
  const std::vector<double> q(7, 0.1), zero(7, 0.0);
  robot_->SwitchMode(Mode::RT_JOINT_POSITION);
  // The wait is needed because `SwitchMode` returns before the new mode shows, and streaming
  // before that would be refused.
  ASSERT_TRUE(sim_->WaitUntil([] { return robot_->mode() == Mode::RT_JOINT_POSITION; }, 2s));
  for (int i = 0; i < 3; ++i) robot_->StreamJointPosition(q, zero, zero);
  robot_->SwitchMode(Mode::RT_JOINT_POSITION);
  ASSERT_TRUE(sim_->WaitUntil([] { return robot_->mode() == Mode::RT_JOINT_POSITION; }, 2s));
  robot_->StreamJointPosition(q, zero, zero);
  ASSERT_TRUE(WaitForMotionCommands(4));
  std::vector<std::uint64_t> seq;
  for (const auto& m : sim_->motion_commands()) seq.push_back(m.seq_num());
  // Three streamed commands numbered 1 to 3, then numbering starts again at 1 after the second
  // switch into the same mode.
  EXPECT_EQ(seq, (std::vector<std::uint64_t>{1, 2, 3, 1}));
}

// Each motion command runs in the modes of its row, under the current mode, and in every other
// mode is refused with nothing sent; a robot that is not operational or a bad argument refuses
// it before anything is sent too.
TEST_F(RobotMotionTest, MotionRefusalsSendNothing) {
  const std::vector<double> q(7, 0.0), six(6, 0.0), ones(7, 1.0);
  const std::array<double, 7> pose{0, 0, 0, 1, 0, 0, 0};
  const std::array<double, 6> w{};
  NrtCartesianCmd waypoint;
  waypoint.max_linear_vel = waypoint.max_angular_vel = 1;
  waypoint.max_linear_acc = waypoint.max_angular_acc = 1;
  const std::string tag = "[ostrel::orva::Robot::";

  struct Command {
    const char* name;
    std::vector<std::int16_t> modes;
    std::function<void()> call;
  };
  const std::vector<Command> commands{
      {"StreamJointTorque", {2}, [&] { robot_->StreamJointTorque(q, true, true, 0); }},
      {"StreamJointPosition", {3, 5}, [&] { robot_->StreamJointPosition(q, q, q); }},
      {"StreamCartesianMotionForce",
       {9},
       [&] { robot_->StreamCartesianMotionForce(pose, w, w, w); }},
      {"SendJointPosition", {4, 6}, [&] { robot_->SendJointPosition(q, q, ones, ones); }},
      {"SendCartesianMotionForce",
       {10, 11},
       [&] { robot_->SendCartesianMotionForce(pose, w, w, 1, 1, 1, 1); }},
      {"SendMultiCartesianMotionForce",
       {11},
       [&] { robot_->SendMultiCartesianMotionForce({waypoint}, {q}); }},
  };
  // Every mode from 0 to 12 is tried with every command, including modes listed for no command.
  for (std::int16_t mode = 0; mode <= 12; ++mode) {
    EnterMode(mode);
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
      sim_->ClearLogs();
      // Listed modes must run and send exactly one command in that mode; all others must throw and
      // send nothing.
      const bool runs = std::find(c.modes.begin(), c.modes.end(), mode) != c.modes.end();
      EXPECT_EQ(Outcome(c.call), runs ? "ok"
                                      : "logic_error: " + tag + c.name +
                                            "] Robot is not in an applicable control mode");
      // `SentModes` uses the fence, so an absent command is shown absent rather than merely late.
      EXPECT_EQ(SentModes(), runs ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(mode)}
                                  : std::vector<std::uint32_t>{});
    }
  }

  struct Case {
    std::int16_t mode;
    std::function<void(SimState&)> state;
    std::function<void()> call;
    std::string outcome;
  };
  // Under e-stop, motion commands raise `runtime_error`, while `SwitchMode` raises `logic_error`
  // for the same state.
  const auto estop = [](SimState& s) { s.safety_state = 72, s.safety_inputs[7] = true; };
  const auto ready = [](SimState&) {};
  const std::vector<Case> table{
      {2, estop, [&] { robot_->StreamJointTorque(q, true, true, 0); },
       "runtime_error: " + tag +
           "StreamJointTorque] Robot is not operational: E-Stop not released"},
      {2, ready, [&] { robot_->StreamJointTorque(q, true, true, 100.5); },
       "invalid_argument: " + tag +
           "StreamJointTorque] Input parameter [friction_comp_scale] is outside the valid range"},
      {5, ready, [&] { robot_->StreamJointPosition(q, six, q); },
       "invalid_argument: " + tag +
           "StreamJointPosition] Size of input vector [velocities] does not match robot DoF"},
      {6, ready, [&] { robot_->SendJointPosition(q, q, q, q); },
       "invalid_argument: " + tag +
           "SendJointPosition] Input parameters [max_vel] and [max_acc] must be greater than 0"},
      {10, estop, [&] { robot_->SendMultiCartesianMotionForce({}, {}); },
       "runtime_error: " + tag +
           "SendMultiCartesianMotionForce] Robot is not operational: E-Stop not released"},
  };
  for (const Case& c : table) {
    // Reset between rows because each row changes the simulator's state.
    SetUp();
    EnterMode(c.mode);
    Apply(c.state);
    EXPECT_EQ(Outcome(c.call), c.outcome);
    EXPECT_EQ(SentModes(), std::vector<std::uint32_t>{}) << c.outcome;
  }
}

TEST_F(RobotMotionTest, AutoRecoveryMovesJointsBackInsideTheirLimits) {
  // Outside recovery: nothing happens.
  robot_->RunAutoRecovery();
  EXPECT_EQ(sim_->orva_request_count(), 0U);

  const RobotInfo info = robot_->info();
  std::vector<double> q = initial_.q;
  // Joint 0 is 0.05 beyond its upper limit and joint 1 is 0.05 below its lower one.
  q[0] = info.q_max[0] + 0.05;
  q[1] = info.q_min[1] - 0.05;
  Apply([&](SimState& s) {
    s.safety_state = 9;
    s.q = q;
  });
  robot_->RunAutoRecovery();
  // Recovery switches straight to mode 12 with no IDLE request first.
  EXPECT_EQ(SwitchRequests(), (std::vector<std::int32_t>{12}));
  ASSERT_TRUE(WaitForMotionCommands(1));
  const auto m = sim_->motion_commands().back();
  EXPECT_EQ(m.mode(), 12U);
  std::vector<double> targets = q;
  // Targets move 0.18 inside the violated limit, e.g. q_max + 0.05 becomes q_max - 0.18; joints
  // within limits keep their measured positions.
  targets[0] = info.q_max[0] - 0.18;
  targets[1] = info.q_min[1] + 0.18;
  EXPECT_EQ(m.joint_cmd().positions(), Floats(targets));
  // Every joint is given 0.18 maximum velocity, 0.5 maximum acceleration and zero target velocity.
  EXPECT_EQ(m.joint_cmd().max_vel(), std::vector<float>(7, 0.18F));
  EXPECT_EQ(m.joint_cmd().max_acc(), std::vector<float>(7, 0.5F));
  EXPECT_EQ(m.joint_cmd().velocities(), std::vector<float>(7, 0.0F));
}

TEST_F(RobotMotionTest, AutoRecoveryRefusesWithoutAPositionPerJoint) {
  Apply([](SimState& s) {
    s.safety_state = 9;
    // One measured joint position short of the DoF.
    s.q.pop_back();
    s.q_target = s.q;
  });
  EXPECT_EQ(Outcome([] { robot_->RunAutoRecovery(); }),
            "runtime_error: [ostrel::orva::Robot::RunAutoRecovery] Size of measured joint "
            "positions does not match robot DoF");
  // The size check fails before the mode switch and before any joint command.
  EXPECT_EQ(sim_->orva_request_count(), 0U);
  EXPECT_EQ(sim_->motion_command_count(), 0U);
}

// A robot that stops answering while it still moves ends the wait instead of hanging it.
TEST_F(RobotMotionTest, AutoRecoveryStopsWaitingWhenTheConnectionIsLost) {
  Apply([](SimState& s) {
    s.safety_state = 9;
    s.stopping_speed = 0.5;
    // Keeps the robot moving for 30 s, far longer than the test waits.
    s.stopping_until = std::chrono::steady_clock::now() + 30s;
  });
  // Silenced once the recovery has sent its joint command and waits for the robot.
  std::thread silence([] {
    WaitForMotionCommands(1);
    // Stopping the realtime state stream is what the robot sees as a lost connection.
    sim_->Pause(sim::Stream::kRealtimeStates);
  });
  EXPECT_EQ(Outcome([] { robot_->RunAutoRecovery(); }),
            "runtime_error: [ostrel::orva::Robot::RunAutoRecovery] Lost connection to the robot "
            "before the recovery completed");
  // Joined before resuming, so the pause is known to have happened before the stream is restarted.
  silence.join();
  sim_->Resume(sim::Stream::kRealtimeStates);
  // Waits for the connection to return so later tests start connected.
  EXPECT_TRUE(sim_->WaitUntil([] { return robot_->connected(); }, 3s));
}

TEST_F(RobotMotionTest, QuietRobotDoesNotWarnOfTimelinessFailure) {
  // A limit of 0 is exceeded by a single late command.
  robot_->SetTimelinessFailureLimit(0);
  EnterMode(2);
  Apply([](SimState& s) { ++s.missed_cmd_count; });
  ASSERT_TRUE(WaitFor([] { return robot_->reached_timeliness_failure_limit(); }));
  const auto start = std::chrono::system_clock::now();
  robot_->StreamJointTorque(std::vector<double>(7, 0.0), false, false, 0);
  // The quiet robot stays silent even though the limit was reached.
  EXPECT_EQ(LogLinesSince(start, middleware2::log_level::WARN), std::vector<std::string>{});
  // Sets the limit back so later tests on this robot are not held to 0.
  robot_->SetTimelinessFailureLimit(2);
}

// The same commands on a verbose Robot, which reports what it did in the log.
constexpr test::RobotSetup kVerbose{"Talvo4s-CMD02", true};

class VerboseMotionTest : public test::ConnectedRobotTest<kVerbose> {};

// Each switch writes exactly one INFO line naming the new mode.
TEST_F(VerboseMotionTest, SwitchLogsTheModeItSwitchedTo) {
  struct Case {
    std::int16_t current;
    Mode target;
    const char* name;
  };
  for (const Case& c :
       {Case{1, Mode::IDLE, "IDLE"}, Case{1, Mode::RT_JOINT_TORQUE, "RT_JOINT_TORQUE"},
        Case{5, Mode::NRT_PLAN_EXECUTION, "NRT_PLAN_EXECUTION"}}) {
    EnterMode(c.current);
    const auto start = std::chrono::system_clock::now();
    robot_->SwitchMode(c.target);
    EXPECT_EQ(LogLinesSince(start, middleware2::log_level::INFO),
              std::vector<std::string>{"[ostrel::orva::Robot] Control mode switched to [" +
                                       std::string(c.name) + "]"});
  }
}

// Each streamed command warns while the late commands of the last second exceed the limit; a
// sent command does not.
TEST_F(VerboseMotionTest, StreamedCommandsWarnOfTimelinessFailure) {
  const std::vector<double> q(7, 0.0);
  const std::array<double, 7> pose{0.4, 0, 0.3, 1, 0, 0, 0};
  const std::array<double, 6> zero{};
  struct Case {
    std::int16_t mode;
    std::function<void()> call;
    std::string warning;
  };
  // Each streamed command's warning is its method tag followed by this text.
  const std::string failure =
      " Timeliness failure: the number of commands that failed to arrive the robot in real time "
      "has reached the specified limit. Performance degradation and unexpected behavior may "
      "occur, please use with caution!";
  const std::string tag = "[ostrel::orva::Robot::";
  const std::vector<Case> table{
      {2, [&] { robot_->StreamJointTorque(q, false, false, 0); },
       tag + "StreamJointTorque]" + failure},
      {3, [&] { robot_->StreamJointPosition(q, q, q); }, tag + "StreamJointPosition]" + failure},
      {9, [&] { robot_->StreamCartesianMotionForce(pose, zero, zero, zero); },
       tag + "StreamCartesianMotionForce]" + failure},
      {6,
       [&] {
         robot_->SendJointPosition(q, q, std::vector<double>(7, 1), std::vector<double>(7, 1));
       },
       ""},
  };
  // At 0, one late command is enough to reach the limit.
  robot_->SetTimelinessFailureLimit(0);
  for (const Case& c : table) {
    SCOPED_TRACE(c.mode);
    EnterMode(c.mode);
    // One late command is over a limit of 0 % for the second it stays in the window.
    Apply([](SimState& s) { ++s.missed_cmd_count; });
    // Waits until the robot itself reports the limit, so the warning is not raced.
    ASSERT_TRUE(WaitFor([] { return robot_->reached_timeliness_failure_limit(); }));
    const auto start = std::chrono::system_clock::now();
    c.call();
    const auto warnings = LogLinesSince(start, middleware2::log_level::WARN);
    // A streamed command gives exactly one warning; `SendJointPosition`, whose row expects an
    // empty text, gives none.
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
  // Back to 2 so later tests on this robot do not see warnings.
  robot_->SetTimelinessFailureLimit(2);
}

}  // namespace
}  // namespace ostrel::orva
