// Argument checks of the Robot commands, without a robot: every bounded argument at, inside and
// outside its bounds and NaN; sizes; the mode and model table; texts to send.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/command_checks.hpp"
#include "thrown.hpp"

namespace ostrel::orva_impl {

using orva::CoordType;
using orva::kModeNames;
using orva::kNominalJointStiffness;
using orva::Mode;
using orva::NrtCartesianCmd;
using orva::RobotInfo;

using test::Outcome;

namespace {

// NaN is the last probe of every bound. Any comparison with NaN is false, so a check built only
// from "value < lo" and "value > hi" would let it through; the tests require it to be refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kDoF = 7;

// How a refused argument reads in Outcome().
std::string Invalid(const std::string& text) { return "invalid_argument: " + text; }

// A 7-joint robot whose limits fix the table bounds below. K_q_nom is row 0 of
// kNominalJointStiffness, so K_q at joint 3 tops out at 4200. tau_max[2] = 64 gives the
// max_torques bound, q_min/q_max give -2.0..2.5 for ref_positions, and K_x_nom[4] = 1500 gives the
// K_x bound.
RobotInfo Info() {
  RobotInfo info;
  info.DoF = info.DoF_m = kDoF;
  info.K_x_nom = {10000, 10000, 10000, 1500, 1500, 1500};
  info.K_q_nom = kNominalJointStiffness[0];
  info.q_min.assign(kDoF, -2.0);
  info.q_max.assign(kDoF, 2.5);
  info.tau_max = {123, 123, 64, 64, 39, 39, 39};
  return info;
}

// Takes the vector by value and returns a copy with element i replaced. For example, With(stiff,
// 3, v) is seven 100s with joint 3 set to v. i is not checked and must be below the size.
std::vector<double> With(std::vector<double> values, std::size_t i, double v) {
  values[i] = v;
  return values;
}

// One closed interval [lo, hi]; `call` passes the value in the argument's place.
struct Bounded {
  // Printed next to the probed value when an expectation fails.
  const char* name;
  double lo;
  double hi;
  // Runs the check with the probe placed in the argument under test; every other argument is held
  // at a valid value.
  std::function<void(double)> call;
  // The message expected when the probe is refused, without the "invalid_argument: " prefix.
  std::string text;
};

TEST(CommandChecksTest, BoundedArgumentsAcceptTheirClosedRangeAndRefuseNaN) {
  const RobotInfo info = Info();
  const std::vector<double> zeros(kDoF, 0.0);
  // 100 lies inside K_q's [0, 4200] and 0.5 inside Z_q's [0.3, 0.8], so only the probed element
  // can trip a check.
  const std::vector<double> stiff(kDoF, 100.0), damp(kDoF, 0.5), ones(kDoF, 1.0);
  const std::string range = " contains value outside the valid range";
  const std::vector<Bounded> table{
      {"friction_comp_scale", 0, 100, [&](double v) { CheckStreamJointTorque(kDoF, zeros, v); },
       "[ostrel::orva::Robot::StreamJointTorque] Input parameter [friction_comp_scale] is outside "
       "the valid range"},
      {"linear_manipulability", 0, 1, [](double v) { CheckNullSpaceObjectives(v, 0, 0.1); },
       "[ostrel::orva::Robot::SetNullSpaceObjectives] Input parameter [linear_manipulability] is "
       "outside the valid range"},
      {"angular_manipulability", 0, 1, [](double v) { CheckNullSpaceObjectives(0, v, 0.1); },
       "[ostrel::orva::Robot::SetNullSpaceObjectives] Input parameter [angular_manipulability] "
       "is outside the valid range"},
      {"ref_positions_tracking", 0.1, 1, [](double v) { CheckNullSpaceObjectives(0, 0, v); },
       "[ostrel::orva::Robot::SetNullSpaceObjectives] Input parameter [ref_positions_tracking] "
       "is outside the valid range"},
      {"max_linear_vel", 0.005, 2,
       [](double v) {
         // The probe sits in the second member, and the others are held at 1.
         CheckForceControlAxis({1, v, 1});
       },
       "[ostrel::orva::Robot::SetForceControlAxis] Input parameter [max_linear_vel]" + range},
      {"K_q", 0, info.K_q_nom[3],
       [&](double v) { CheckJointImpedance(info, With(stiff, 3, v), damp); },
       "[ostrel::orva::Robot::SetJointImpedance] Input parameter [K_q]" + range},
      {"Z_q", 0.3, 0.8, [&](double v) { CheckJointImpedance(info, stiff, With(damp, 6, v)); },
       "[ostrel::orva::Robot::SetJointImpedance] Input parameter [Z_q]" + range},
      {"max_torques", 0, 64, [&](double v) { CheckMaxContactTorque(info, With(zeros, 2, v)); },
       "[ostrel::orva::Robot::SetMaxContactTorque] Input parameter [max_torques]" + range},
      {"inertia_scales", 0.75, 1, [&](double v) { CheckJointInertiaScale(info, With(ones, 0, v)); },
       "[ostrel::orva::Robot::SetJointInertiaScale] Input parameter [inertia_scales]" + range},
      {"ref_positions", -2.0, 2.5,
       [&](double v) { CheckNullSpacePosture(info, With(zeros, 5, v)); },
       "[ostrel::orva::Robot::SetNullSpacePosture] Input parameter [ref_positions]" + range},
      {"K_x", 0, 1500,
       [&](double v) {
         // The probe sits at index 4, whose bound is K_x_nom[4] = 1500. The other stiffnesses stay
         // at 1 and all dampings at 0.5.
         CheckCartesianImpedance(info, {1, 1, 1, 1, v, 1}, {.5, .5, .5, .5, .5, .5});
       },
       "[ostrel::orva::Robot::SetCartesianImpedance] Input parameter [K_x]" + range},
      {"Z_x", 0.3, 0.8,
       [&](double v) {
         // The probe sits at index 1, and the stiffnesses stay at 1.
         CheckCartesianImpedance(info, {1, 1, 1, 1, 1, 1}, {.5, v, .5, .5, .5, .5});
       },
       "[ostrel::orva::Robot::SetCartesianImpedance] Input parameter [Z_x]" + range},
  };
  for (const Bounded& b : table) {
    // For Z_q, with lo 0.3 and hi 0.8, the probes are 0.3, 0.8 and 0.55 (accepted) and
    // 0.299999999, 0.800000001 and NaN (refused).
    const double span = b.hi - b.lo;
    const std::string refused = Invalid(b.text);
    const std::vector<std::pair<double, std::string>> values{
        {b.lo, "ok"},           {b.hi, "ok"},           {b.lo + span / 2, "ok"},
        {b.lo - 1e-9, refused}, {b.hi + 1e-9, refused}, {kNaN, refused}};
    for (const auto& [value, outcome] : values) {
      EXPECT_EQ(Outcome([&] { b.call(value); }), outcome) << b.name << " = " << value;
    }
  }
}

// Values that must be at least a bound (0, or 2^-52 for "greater than 0").
TEST(CommandChecksTest, LowerBoundedArgumentsRefuseValuesBelowAndNaN) {
  const std::vector<double> q(kDoF, 0.0), one(kDoF, 1.0);
  const std::string positive_limits =
      "Input parameters [max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc] must "
      "be greater than 0";
  // All four limits are 1, so the first waypoint passes and only the probed second waypoint can
  // fail.
  NrtCartesianCmd waypoint;
  waypoint.max_linear_vel = waypoint.max_angular_vel = waypoint.max_linear_acc =
      waypoint.max_angular_acc = 1;
  const auto multi = [&](NrtCartesianCmd cmd) {
    // Two waypoints and two joint vectors, so the count check passes.
    CheckSendMultiCartesianMotionForce(kDoF, {waypoint, cmd}, {q, q});
  };
  // Here hi is unused. For the 2^-52 rows, 2^-52 itself must pass and 2^-53 must fail.
  const std::vector<Bounded> table{
      {"max_acc", 2.220446049250313e-16, 0,
       [&](double v) { CheckSendJointPosition(kDoF, q, q, one, With(one, 4, v)); },
       "[ostrel::orva::Robot::SendJointPosition] Input parameters [max_vel] and [max_acc] must be "
       "greater than 0"},
      {"max_vel", 2.220446049250313e-16, 0,
       [&](double v) { CheckSendJointPosition(kDoF, q, q, With(one, 0, v), one); },
       "[ostrel::orva::Robot::SendJointPosition] Input parameters [max_vel] and [max_acc] must be "
       "greater than 0"},
      {"max_angular_acc", 2.220446049250313e-16, 0,
       [](double v) { CheckSendCartesianMotionForce(1, 1, 1, v); },
       "[ostrel::orva::Robot::SendCartesianMotionForce] " + positive_limits},
      {"waypoint max_linear_vel", 2.220446049250313e-16, 0,
       [&](double v) {
         // A copy of the valid waypoint, so only one field differs.
         NrtCartesianCmd cmd = waypoint;
         cmd.max_linear_vel = v;
         multi(cmd);
       },
       "[ostrel::orva::Robot::SendMultiCartesianMotionForce] " + positive_limits},
      {"duration", 0, 0,
       [&](double v) {
         NrtCartesianCmd cmd = waypoint;
         cmd.duration = v;
         multi(cmd);
       },
       "[ostrel::orva::Robot::SendMultiCartesianMotionForce] Input parameter [duration] cannot be "
       "negative"},
      {"max_wrench", 0, 0,
       [](double v) {
         // The probe sits in the third of six components.
         CheckMaxContactWrench({0, 0, v, 0, 0, 0});
       },
       "[ostrel::orva::Robot::SetMaxContactWrench] Input parameter [max_wrench] contains negative "
       "value"},
  };
  for (const Bounded& b : table) {
    const std::string refused = Invalid(b.text);
    const std::vector<std::pair<double, std::string>> values{
        {b.lo, "ok"},
        {b.lo + 1e-15, "ok"},
        {1e6, "ok"},
        {b.lo == 0 ? -1e-300 : b.lo / 2, refused},
        {kNaN, refused}};
    for (const auto& [value, outcome] : values) {
      EXPECT_EQ(Outcome([&] { b.call(value); }), outcome) << b.name << " = " << value;
    }
  }
  // The limit texts name the first failing rule in order: sizes before values.
  EXPECT_EQ(Outcome([&] {
              // {1, 0} is both the wrong size and holds a zero, and the expected text is the size
              // error.
              CheckSendJointPosition(kDoF, q, q, one, {1, 0});
            }),
            Invalid("[ostrel::orva::Robot::SendJointPosition] Size of input vector [max_acc] "
                    "does not match robot DoF"));
}

// Values -1 to 13 cover both sides of the valid range. Only 1 to 11 are accepted as targets for
// model 2, so 0 (UNKNOWN) and 12 (AUTO_RECOVERY) are refused too.
TEST(CommandChecksTest, ModeTargetsPerRobotModel) {
  constexpr std::int32_t kOmbrine = 9, kTalvo4s = 2;
  const std::string invalid = "[ostrel::orva::Robot::SwitchMode] Invalid control mode input";
  for (int value = -1; value <= 13; ++value) {
    const Mode mode = static_cast<Mode>(value);
    const bool valid = value >= 1 && value <= 11;
    EXPECT_EQ(Outcome([&] { CheckSwitchModeInput(mode, kTalvo4s); }),
              valid ? "ok" : Invalid(invalid))
        << "mode " << value;
    // On model 9, values 2 to 6 are refused in addition, with the mode's name from kModeNames in
    // the text.
    const bool joint_mode = value >= 2 && value <= 6;
    const std::string text = !valid ? invalid
                             : joint_mode
                                 ? "[ostrel::orva::Robot::SwitchMode] Control mode [" +
                                       kModeNames[value] + "] is not yet supported on Ombrine"
                                 : "";
    EXPECT_EQ(Outcome([&] { CheckSwitchModeInput(mode, kOmbrine); }),
              valid && !joint_mode ? "ok" : Invalid(text))
        << "Ombrine, mode " << value;
  }
}

TEST(CommandChecksTest, SizesAreCheckedBeforeValuesAndAgainstTheRobotsOwnVectors) {
  const RobotInfo info = Info();
  const std::vector<double> seven(kDoF, 0.5), six(6, 0.5), none;
  // Each limit vector is one short while DoF stays 7. Seven-element inputs must then fail, which
  // shows sizes are checked against the robot's own vectors and not only against DoF.
  RobotInfo short_limits = info;
  short_limits.K_q_nom.pop_back();
  short_limits.tau_max.pop_back();
  short_limits.q_max.pop_back();
  const std::string tag = "[ostrel::orva::Robot::";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  const std::vector<Case> table{
      {"torques", [&] { CheckStreamJointTorque(kDoF, six, 1000); },
       tag + "StreamJointTorque] Size of input vector [torques] does not match robot DoF"},
      {"accelerations", [&] { CheckStreamJointPosition(kDoF, seven, seven, six); },
       tag + "StreamJointPosition] Size of input vector [accelerations] does not match robot DoF"},
      {"K_q", [&] { CheckJointImpedance(info, six, seven); },
       tag + "SetJointImpedance] Size of input vector [K_q] does not match robot DoF"},
      {"Z_q", [&] { CheckJointImpedance(info, seven, six); },
       tag + "SetJointImpedance] Size of input vector [Z_q] does not match robot DoF"},
      {"K_q_nom short", [&] { CheckJointImpedance(short_limits, seven, seven); },
       tag + "SetJointImpedance] Size of input vector [K_q] does not match robot DoF"},
      {"tau_max short", [&] { CheckMaxContactTorque(short_limits, seven); },
       tag + "SetMaxContactTorque] Size of input vector [max_torques] does not match robot DoF"},
      {"q_max short", [&] { CheckNullSpacePosture(short_limits, seven); },
       tag + "SetNullSpacePosture] Size of input vector [ref_positions] does not match robot DoF"},
      {"inertia_scales", [&] { CheckJointInertiaScale(info, none); },
       tag + "SetJointInertiaScale] Size of input vector [inertia_scales] does not match robot "
             "DoF"},
      {"empty cart_cmds", [&] { CheckSendMultiCartesianMotionForce(kDoF, {}, {seven}); },
       tag + "SendMultiCartesianMotionForce] Input parameter [cart_cmds] cannot be empty"},
      {"empty joint_pos", [&] { CheckSendMultiCartesianMotionForce(kDoF, {{}}, {}); },
       tag + "SendMultiCartesianMotionForce] Input parameter [joint_pos] cannot be empty"},
      {"waypoint counts",
       [&] {
         // Two commands against three joint vectors.
         CheckSendMultiCartesianMotionForce(kDoF, {{}, {}}, {seven, seven, seven});
       },
       tag + "SendMultiCartesianMotionForce] [cart_cmds] and [joint_pos] must contain the same "
             "number of waypoints"},
      {"joint vector of 6", [&] { CheckSendMultiCartesianMotionForce(kDoF, {{}}, {six}); },
       tag + "SendMultiCartesianMotionForce] Each joint position vector in [joint_pos] must "
             "contain 7 elements"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(Outcome(c.call), Invalid(c.text)) << c.name;
  }
  // Joint by joint: joint 0's bad damping is found before joint 1's bad stiffness.
  EXPECT_EQ(Outcome([&] {
              // Joint 0's damping 0.9 exceeds 0.8 and joint 1's stiffness -1 is below 0. Z_q is
              // reported, so both vectors are checked joint by joint rather than all of K_q first.
              CheckJointImpedance(info, {1, -1, 1, 1, 1, 1, 1}, {0.9, .5, .5, .5, .5, .5, .5});
            }),
            Invalid(tag + "SetJointImpedance] Input parameter [Z_q] contains value outside the "
                          "valid range"));
  // With an empty damping vector the check accepts and returns 0.7 for every joint.
  EXPECT_EQ(CheckJointImpedance(info, seven, none), std::vector<double>(kDoF, 0.7));
}

TEST(CommandChecksTest, DigitalOutputsVelocityScaleAndFrames) {
  // 18 ports, where a port missing from the map stays -1, true becomes 1 and false becomes 0.
  std::vector<std::int32_t> expected(18, -1);
  expected[0] = 1;
  expected[17] = 0;
  EXPECT_EQ(DigitalOutputLevels({{0, true}, {17, false}}), expected);
  EXPECT_EQ(DigitalOutputLevels({}), std::vector<std::int32_t>(18, -1));
  EXPECT_EQ(Outcome([] {
              // Index 18 is past the last port (17), and the call fails as a whole even though
              // port 3 is valid.
              DigitalOutputLevels({{3, true}, {18, true}});
            }),
            Invalid("[ostrel::orva::Robot::SetDigitalOutputs] Input map contains port index "
                    "outside the valid range"));
  EXPECT_EQ(Outcome([] { CheckVelocityScale(100); }), "ok");
  EXPECT_EQ(Outcome([] { CheckVelocityScale(101); }),
            Invalid("[ostrel::orva::Robot::SetVelocityScale] Input parameter [velocity_scale] "
                    "cannot exceed 100%"));
  EXPECT_EQ(ForceControlFrameName(CoordType::WORLD), "WORLD");
  EXPECT_EQ(ForceControlFrameName(CoordType::TCP), "TCP");
  // CoordType value 2 is neither WORLD nor TCP.
  EXPECT_EQ(Outcome([] { ForceControlFrameName(static_cast<CoordType>(2)); }),
            Invalid("[ostrel::orva::Robot::SetForceControlFrame] Input parameter [root_coord] is "
                    "invalid"));
}

TEST(CommandChecksTest, TextsTheRobotWouldCutAreRefused) {
  const std::string tag = "[ostrel::orva::Robot::ExecutePlan] Input parameter [plan_name]";
  const auto check = [](const std::string& text) {
    // Captures text by value, so the returned callable keeps its own copy after check returns.
    return [text] { CheckTextToSend("ExecutePlan", "Input parameter [plan_name]", text); };
  };
  const std::vector<std::pair<std::string, std::string>> table{
      {std::string(10000, 'p'), "ok"},
      {std::string(10001, 'p'),
       "length_error: " + tag +
           " is too long to transmit (requires 10001/10000 bytes of bandwidth)"},
      {std::string("plan\0other", 10),
       Invalid(tag + " contains a null character, which the robot cannot receive")},
  };
  for (const auto& [text, outcome] : table) {
    EXPECT_EQ(Outcome(check(text)), outcome) << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace ostrel::orva_impl
