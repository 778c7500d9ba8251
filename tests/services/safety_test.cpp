// Safety against the simulated controller. This binary carries its own build of the password
// check, set up for kPassword; see CMakeLists.txt.
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/safety.hpp>

#include "safety_test_password.hpp"
#include "service_session.hpp"

namespace ostrel::orva::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The exact comparisons with default_limits() below depend on degrees / 180 * kPi giving the same
// double as the library's table.
constexpr double kPi = 3.141592653589793;

// Narrows each value to float, as the setters carry limits in the request's float container;
// expected values go through the same conversion.
std::vector<float> Floats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

using SafetyTest = ServiceSession;

// Checks run in a fixed order: the Robot's implementation and client first, then the password,
// then whether the model's defaults exist; a refused construction sends nothing.
TEST_F(SafetyTest, ConstructionChecksInOrder) {
  // Taken before any attempt, so the final comparison shows failed constructions release every
  // client reference they took.
  const long holders = ClientHolders();
  // Before the password.
  ExpectConstructionChecks("Safety", [] { Safety safety(robot(), "wrong"); });
  // Near misses of kPassword, differing by whitespace, case, a missing first character or a
  // doubled copy, all get the same message.
  for (const std::string& password :
       std::vector<std::string>{"wrong", "", kPassword + " ", " " + kPassword, "TEST-ONLY-PA55",
                                "test-only-pa55", kPassword.substr(1), kPassword + kPassword}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { Safety safety(robot(), password); }),
              "[ostrel::orva::Safety] The provided password is incorrect");
  }
  // For models without finalized defaults the password is still checked first; only the correct
  // one reaches the logic_error naming the model.
  for (const auto model : {Robot::Impl::kCorvaneL, Robot::Impl::kCorvaneH, Robot::Impl::kUnknown}) {
    // Restored when each iteration ends, so later tests see the real model.
    ScopedValue<Robot::Impl::RobotModel> other(RobotAccess::Pimpl(robot())->model, model);
    EXPECT_EQ(ErrorOf<std::invalid_argument>([] { Safety safety(robot(), "wrong"); }),
              "[ostrel::orva::Safety] The provided password is incorrect");
    EXPECT_EQ(ErrorOf<std::logic_error>([] { Safety safety(robot(), kPassword); }),
              "[ostrel::orva::Safety] Default safety limits of robot model [" +
                  RobotAccess::ModelName(robot()) + "] is not finalized");
  }
  EXPECT_EQ(ClientHolders(), holders);
  EXPECT_THAT(SentIds(), IsEmpty());
}

// default_limits() returns the model's fixed table, while current_limits() derives from
// robot().info() with the margins of CurrentSafetyLimits.
TEST_F(SafetyTest, DefaultCurrentLimitsAndInputs) {
  Safety safety(robot(), kPassword);  // a Talvo4s
  const SafetyLimits defaults = safety.default_limits();
  EXPECT_EQ(defaults.q_min[0], -162.5 / 180 * kPi);
  EXPECT_EQ(defaults.q_max[3], 156.5 / 180 * kPi);
  EXPECT_EQ(defaults.dq_max_reduced, std::vector<double>(7, 75.0 / 180 * kPi));

  const RobotInfo info = robot().info();
  const SafetyLimits normal = safety.current_limits();
  ASSERT_EQ(normal.q_min.size(), 7u);
  EXPECT_EQ(normal.q_min[1], info.q_min[1] - 0.0436332);
  EXPECT_EQ(normal.q_max[6], info.q_max[6] + 0.0436332);
  EXPECT_EQ(normal.dq_max_normal[2], info.dq_max[2] + 0.174533);
  EXPECT_THAT(normal.dq_max_reduced, IsEmpty());

  // State 10 is the reduced state; input 5 is set in the same update to show safety_inputs()
  // follows the stream.
  sim().Update([](SimState& s) {
    s.safety_state = 10;
    s.safety_inputs[5] = true;
  });
  // The new state reaches the client over the stream, not at once, so the test waits for it.
  ASSERT_TRUE(WaitFor([&] { return robot().reduced(); }));
  const SafetyLimits reduced = safety.current_limits();
  EXPECT_THAT(reduced.dq_max_normal, IsEmpty());
  EXPECT_EQ(reduced.dq_max_reduced[0], info.dq_max[0] + 0.174533);
  EXPECT_THAT(safety.safety_inputs(),
              ElementsAre(false, false, false, false, false, true, false, false));
  // The getters read data the client already holds: none of them sent a request.
  EXPECT_THAT(SentIds(), IsEmpty());
}

// A lite Robot receives no stream data, so the stream getters give their defaults there: every
// input released and the normal safety state, while the full Robot sees the robot's own.
TEST_F(SafetyTest, ALiteRobotShowsTheStreamDefaults) {
  Apply([](SimState& s) {
    s.safety_state = 10;
    s.safety_inputs[5] = true;
    s.safety_inputs[7] = true;
  });
  // The full Robot must already see the reduced state before the lite one is built.
  ASSERT_TRUE(robot().reduced());
  Robot lite(kServiceRobot.serial, test::kLoopback, false, true);
  Safety safety(lite, kPassword);
  // Inputs 5 and 7 are set on the controller, yet all eight read false here.
  EXPECT_THAT(safety.safety_inputs(), Each(false));
  const SafetyLimits limits = safety.current_limits();
  // Only dq_max_normal is filled, so the lite Robot reports the normal state despite state 10.
  EXPECT_EQ(limits.dq_max_normal.size(), 7u);
  EXPECT_THAT(limits.dq_max_reduced, IsEmpty());
  // A Safety on the full Robot at the same moment reports the reduced state, so the difference
  // comes from the Robot, not the controller.
  EXPECT_THAT(Safety(robot(), kPassword).current_limits().dq_max_normal, IsEmpty());
}

// The setters get empty or zero arguments that would fail their own checks, yet each reports the
// mode, so mode is checked first.
TEST_F(SafetyTest, SettersNeedIdleModeAndSendNothingOtherwise) {
  Safety safety(robot(), kPassword);
  const SafetyLimits d = safety.default_limits();
  const std::vector<std::pair<std::string, std::function<void()>>> setters{
      {"SetJointPositionLimits", [&] { safety.SetJointPositionLimits(d.q_min, d.q_max); }},
      {"SetJointVelocityNormalLimits", [&] { safety.SetJointVelocityNormalLimits({}); }},
      {"SetJointVelocityReducedLimits", [&] { safety.SetJointVelocityReducedLimits({}); }},
      {"SetJointOutputTorqueRegulator", [&] { safety.SetJointOutputTorqueRegulator(0, 0); }},
  };
  for (const Mode mode : {Mode::NRT_JOINT_IMPEDANCE, Mode::AUTO_RECOVERY}) {
    EnterMode(mode);
    for (const auto& [method, call] : setters) {
      EXPECT_EQ(ErrorOf<std::logic_error>(call),
                "[ostrel::orva::Safety::" + method + "] Robot is not in IDLE mode");
    }
  }
  EXPECT_THAT(SentIds(), IsEmpty());
}

// Each setter sends one request, ids 100 to 103, with its values in order and the other containers
// left empty.
TEST_F(SafetyTest, SettersSendTheirContainers) {
  Safety safety(robot(), kPassword);
  const SafetyLimits d = safety.default_limits();
  // A minimum above its maximum is the robot's to judge.
  safety.SetJointPositionLimits(d.q_max, d.q_min);
  const auto positions = LastRequest(100);
  std::vector<float> expected = Floats(d.q_max);
  // The first argument's values come first, then the second's, whichever is larger.
  for (const double v : d.q_min) expected.push_back(static_cast<float>(v));
  EXPECT_THAT(positions.float_container(), ElementsAreArray(expected));
  EXPECT_THAT(positions.int_container(), IsEmpty());
  EXPECT_THAT(positions.string_container(), IsEmpty());
  EXPECT_STREQ(positions.text().c_str(), "");

  const std::vector<double> lowest(7, 0.872665);
  safety.SetJointVelocityNormalLimits(d.dq_max_normal);
  EXPECT_THAT(LastRequest(101).float_container(), ElementsAreArray(Floats(d.dq_max_normal)));
  safety.SetJointVelocityReducedLimits(lowest);
  EXPECT_THAT(LastRequest(102).float_container(), ElementsAreArray(Floats(lowest)));
  // The largest accepted threshold arrives unchanged in the int container, and the simulator
  // stores it as int32.
  safety.SetJointOutputTorqueRegulator(0.25, 2147483647u);
  EXPECT_THAT(LastRequest(103).int_container(), ElementsAre(2147483647));
  EXPECT_THAT(LastRequest(103).float_container(), ElementsAre(0.25f));
  EXPECT_THAT(SentIds(), ElementsAre(100, 101, 102, 103));
  EXPECT_EQ(sim().state().services.torque_regulator_ints, std::vector<std::int32_t>{2147483647});

  // Clears the request log so the later SentIds() check covers only the refused calls.
  sim().ClearLogs();
  EXPECT_EQ(
      ErrorOf<std::invalid_argument>(
          [&] { safety.SetJointOutputTorqueRegulator(0.25, 2147483648u); }),
      "[ostrel::orva::Safety::SetJointOutputTorqueRegulator] Input parameter [error_threshold] is "
      "outside the valid range");
  // Six values for a seven-joint robot.
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
              safety.SetJointVelocityReducedLimits({1, 1, 1, 1, 1, 1});
            }),
            "[ostrel::orva::Safety::SetJointVelocityReducedLimits] Size of input vector "
            "[max_velocities] does not match robot DoF");
  {
    // A robot reporting more arm joints than its model's table has entries.
    ScopedValue<std::size_t> more(RobotAccess::Pimpl(robot())->info.DoF_m, 8);
    // Eight values to match DoF_m 8, still refused because the model's table has seven.
    std::vector<double> eight = d.q_min;
    eight.push_back(0);
    EXPECT_EQ(
        ErrorOf<std::invalid_argument>([&] { safety.SetJointPositionLimits(eight, eight); }),
        "[ostrel::orva::Safety::SetJointPositionLimits] Size of input vector [min_positions] does "
        "not match robot DoF");
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [&] { safety.SetJointVelocityNormalLimits(std::vector<double>(8, 1.0)); }),
              "[ostrel::orva::Safety::SetJointVelocityNormalLimits] Size of input vector "
              "[max_velocities] does not match robot DoF");
  }
  EXPECT_THAT(SentIds(), IsEmpty());

  // Every setter request now fails at the simulator; valid inputs make each call reach the send.
  for (const int id : {100, 101, 102, 103}) sim().ScriptOrva(id, OrvaReplyScript::Fail());
  const std::vector<std::pair<std::string, std::function<void()>>> setters{
      {"SetJointPositionLimits", [&] { safety.SetJointPositionLimits(d.q_min, d.q_max); }},
      {"SetJointVelocityNormalLimits", [&] { safety.SetJointVelocityNormalLimits(lowest); }},
      {"SetJointVelocityReducedLimits", [&] { safety.SetJointVelocityReducedLimits(lowest); }},
      {"SetJointOutputTorqueRegulator", [&] { safety.SetJointOutputTorqueRegulator(1, 1); }},
  };
  for (const auto& [method, call] : setters) {
    EXPECT_EQ(ErrorOf<std::runtime_error>(call),
              "[ostrel::orva::Safety::" + method + "] Failed to deliver the request");
  }
}

}  // namespace
}  // namespace ostrel::orva::testing
