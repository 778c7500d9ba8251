/*
 * Checks the client-side arguments of robot commands. Each check throws `std::invalid_argument`,
 * whose text begins with the `CommandTag` of the command, at the first rule broken. Text checks
 * throw `std::length_error` for length instead. When the input passes, a check simply returns. A
 * few checks also compute what the caller sends: default damping, a frame name, and a port-level
 * vector. Checks run in a fixed order, so with several bad inputs the first check wins.
 */
#include "api/command_checks.hpp"

#include <stdexcept>

namespace ostrel {
namespace orva_impl {

using orva::CoordType;
using orva::kModeNames;
using orva::Mode;
using orva::NrtCartesianCmd;
using orva::RobotInfo;

namespace {

// Compared against `robot_model` in `CheckSwitchModeInput`.
constexpr std::int32_t kOmbrineModel = 9;

// Marked `[[noreturn]]`, so `ForceControlFrameName` may end with it and need no return after the
// switch.
[[noreturn]] void Refuse(const char* method, const std::string& text) {
  throw std::invalid_argument(CommandTag(method) + " " + text);
}

// Requires an exact size match; the message names only `name`, even when the vector checked
// belongs to the robot info.
void RequireDoF(const char* method, const char* name, std::size_t dof, std::size_t size) {
  if (size != dof) {
    Refuse(method, std::string("Size of input vector [") + name + "] does not match robot DoF");
  }
}

void RequireEachInRange(const char* method, const char* name, bool in_range) {
  if (!in_range) {
    Refuse(method,
           std::string("Input parameter [") + name + "] contains value outside the valid range");
  }
}

void RequireInRange(const char* method, const char* name, double x, double lo, double hi) {
  if (!InRange(x, lo, hi)) {
    Refuse(method, std::string("Input parameter [") + name + "] is outside the valid range");
  }
}

// Message shared by the single and multi-waypoint Cartesian checks.
const char* const kLimitsNotPositive =
    "Input parameters [max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc] must "
    "be greater than 0";

bool LimitsPositive(double max_linear_vel, double max_angular_vel, double max_linear_acc,
                    double max_angular_acc) {
  return Positive(max_linear_vel) && Positive(max_angular_vel) && Positive(max_linear_acc) &&
         Positive(max_angular_acc);
}

}  // namespace

// "SwitchMode" gives "[ostrel::orva::Robot::SwitchMode]".
std::string CommandTag(const char* method) {
  return std::string("[ostrel::orva::Robot::") + method + "]";
}

void CheckSwitchModeInput(Mode mode, std::int32_t robot_model) {
  const int value = static_cast<int>(mode);
  // Checking the integer value catches any cast value outside the enumerators from `IDLE` through
  // `NRT_SUPER_PRIMITIVE`.
  if (!(value >= static_cast<int>(Mode::IDLE) &&
        value <= static_cast<int>(Mode::NRT_SUPER_PRIMITIVE))) {
    Refuse("SwitchMode", "Invalid control mode input");
  }
  // Refuses the contiguous block from `RT_JOINT_TORQUE` through `NRT_JOINT_POSITION`, so this
  // depends on the enum's order. `kModeNames[value]` is indexed only after the range check above.
  if (robot_model == kOmbrineModel && value >= static_cast<int>(Mode::RT_JOINT_TORQUE) &&
      value <= static_cast<int>(Mode::NRT_JOINT_POSITION)) {
    Refuse("SwitchMode",
           "Control mode [" + kModeNames[value] + "] is not yet supported on Ombrine");
  }
}

void CheckStreamJointTorque(std::size_t dof, const std::vector<double>& torques,
                            double friction_comp_scale) {
  RequireDoF("StreamJointTorque", "torques", dof, torques.size());
  // The scale is bounded to 0 through 100.
  RequireInRange("StreamJointTorque", "friction_comp_scale", friction_comp_scale, 0, 100);
}

void CheckStreamJointPosition(std::size_t dof, const std::vector<double>& positions,
                              const std::vector<double>& velocities,
                              const std::vector<double>& accelerations) {
  // Only the three lengths are checked; the values themselves are not.
  RequireDoF("StreamJointPosition", "positions", dof, positions.size());
  RequireDoF("StreamJointPosition", "velocities", dof, velocities.size());
  RequireDoF("StreamJointPosition", "accelerations", dof, accelerations.size());
}

void CheckSendJointPosition(std::size_t dof, const std::vector<double>& positions,
                            const std::vector<double>& velocities,
                            const std::vector<double>& max_vel,
                            const std::vector<double>& max_acc) {
  const char* const method = "SendJointPosition";
  RequireDoF(method, "positions", dof, positions.size());
  RequireDoF(method, "velocities", dof, velocities.size());
  RequireDoF(method, "max_vel", dof, max_vel.size());
  RequireDoF(method, "max_acc", dof, max_acc.size());
  // All four sizes are checked first, so this loop's indexing stays within every vector.
  for (std::size_t i = 0; i < dof; ++i) {
    if (!Positive(max_vel[i]) || !Positive(max_acc[i])) {
      Refuse(method, "Input parameters [max_vel] and [max_acc] must be greater than 0");
    }
  }
}

void CheckSendCartesianMotionForce(double max_linear_vel, double max_angular_vel,
                                   double max_linear_acc, double max_angular_acc) {
  if (!LimitsPositive(max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc)) {
    Refuse("SendCartesianMotionForce", kLimitsNotPositive);
  }
}

void CheckSendMultiCartesianMotionForce(std::size_t dof,
                                        const std::vector<NrtCartesianCmd>& cart_cmds,
                                        const std::vector<std::vector<double>>& joint_pos) {
  const char* const method = "SendMultiCartesianMotionForce";
  // Order: both lists non-empty, equal counts, each joint vector of `dof` length, then limits and
  // duration per command. For example, two commands with one joint vector fail on the count.
  if (cart_cmds.empty()) Refuse(method, "Input parameter [cart_cmds] cannot be empty");
  if (joint_pos.empty()) Refuse(method, "Input parameter [joint_pos] cannot be empty");
  if (cart_cmds.size() != joint_pos.size()) {
    Refuse(method, "[cart_cmds] and [joint_pos] must contain the same number of waypoints");
  }
  for (const auto& q : joint_pos) {
    if (q.size() != dof) {
      Refuse(method, "Each joint position vector in [joint_pos] must contain " +
                         std::to_string(dof) + " elements");
    }
  }
  for (const auto& cmd : cart_cmds) {
    if (!LimitsPositive(cmd.max_linear_vel, cmd.max_angular_vel, cmd.max_linear_acc,
                        cmd.max_angular_acc)) {
      Refuse(method, kLimitsNotPositive);
    }
    // The negated test also rejects a NaN duration; zero is allowed.
    if (!(cmd.duration >= 0)) Refuse(method, "Input parameter [duration] cannot be negative");
  }
}

void CheckVelocityScale(unsigned int velocity_scale) {
  // Unsigned, so only the upper bound needs a check; 100 itself passes.
  if (velocity_scale > 100) {
    Refuse("SetVelocityScale", "Input parameter [velocity_scale] cannot exceed 100%");
  }
}

std::vector<double> CheckJointImpedance(const RobotInfo& info, const std::vector<double>& K_q,
                                        const std::vector<double>& Z_q) {
  const char* const method = "SetJointImpedance";
  // An empty `Z_q` becomes 0.7 for each joint and is returned so the caller sends it; with 7
  // joints that gives seven 0.7 values. A non-empty `Z_q` of the wrong length fails at the `Z_q`
  // size check below.
  std::vector<double> damping = Z_q.empty() ? std::vector<double>(info.DoF, 0.7) : Z_q;
  // The nominal stiffness bounds K_q, so it must have an entry per joint as well.
  RequireDoF(method, "K_q", info.DoF, K_q.size());
  // A mismatch of the nominal stiffness table is also reported as "K_q".
  RequireDoF(method, "K_q", info.DoF, info.K_q_nom.size());
  RequireDoF(method, "Z_q", info.DoF, damping.size());
  for (std::size_t i = 0; i < info.DoF; ++i) {
    RequireEachInRange(method, "K_q", InRange(K_q[i], 0, info.K_q_nom[i]));
    RequireEachInRange(method, "Z_q", InRange(damping[i], 0.3, 0.8));
  }
  return damping;
}

void CheckMaxContactTorque(const RobotInfo& info, const std::vector<double>& max_torques) {
  const char* const method = "SetMaxContactTorque";
  RequireDoF(method, "max_torques", info.DoF, max_torques.size());
  // Ensures `tau_max` has an entry for every index the loop reads.
  RequireDoF(method, "max_torques", info.DoF, info.tau_max.size());
  for (std::size_t i = 0; i < info.DoF; ++i) {
    RequireEachInRange(method, "max_torques", InRange(max_torques[i], 0, info.tau_max[i]));
  }
}

void CheckJointInertiaScale(const RobotInfo& info, const std::vector<double>& inertia_scales) {
  const char* const method = "SetJointInertiaScale";
  // The size is checked before the loop; each scale must lie within 0.75 through 1.
  RequireDoF(method, "inertia_scales", info.DoF, inertia_scales.size());
  for (const double scale : inertia_scales) {
    RequireEachInRange(method, "inertia_scales", InRange(scale, 0.75, 1));
  }
}

void CheckCartesianImpedance(const RobotInfo& info, const std::array<double, 6>& K_x,
                             const std::array<double, 6>& Z_x) {
  const char* const method = "SetCartesianImpedance";
  // Both arrays hold six values, and `K_x_nom` is read at the same six indices.
  for (std::size_t i = 0; i < K_x.size(); ++i) {
    RequireEachInRange(method, "K_x", InRange(K_x[i], 0, info.K_x_nom[i]));
    RequireEachInRange(method, "Z_x", InRange(Z_x[i], 0.3, 0.8));
  }
}

void CheckMaxContactWrench(const std::array<double, 6>& max_wrench) {
  for (const double value : max_wrench) {
    // The negated test rejects NaN as well as negatives; zero passes.
    if (!(value >= 0)) {
      Refuse("SetMaxContactWrench", "Input parameter [max_wrench] contains negative value");
    }
  }
}

void CheckNullSpacePosture(const RobotInfo& info, const std::vector<double>& ref_positions) {
  const char* const method = "SetNullSpacePosture";
  RequireDoF(method, "ref_positions", info.DoF, ref_positions.size());
  // Both joint-limit tables must match the DoF before the loop indexes them.
  RequireDoF(method, "ref_positions", info.DoF, info.q_min.size());
  RequireDoF(method, "ref_positions", info.DoF, info.q_max.size());
  for (std::size_t i = 0; i < info.DoF; ++i) {
    RequireEachInRange(method, "ref_positions",
                       InRange(ref_positions[i], info.q_min[i], info.q_max[i]));
  }
}

void CheckNullSpaceObjectives(double linear_manipulability, double angular_manipulability,
                              double ref_positions_tracking) {
  const char* const method = "SetNullSpaceObjectives";
  RequireInRange(method, "linear_manipulability", linear_manipulability, 0, 1);
  RequireInRange(method, "angular_manipulability", angular_manipulability, 0, 1);
  // The tracking weight has a lower bound of 0.1, not 0 like the two manipulability weights.
  RequireInRange(method, "ref_positions_tracking", ref_positions_tracking, 0.1, 1);
}

void CheckForceControlAxis(const std::array<double, 3>& max_linear_vel) {
  for (const double value : max_linear_vel) {
    // Each of the three axes must lie within 0.005 through 2.
    RequireEachInRange("SetForceControlAxis", "max_linear_vel", InRange(value, 0.005, 2));
  }
}

std::string ForceControlFrameName(CoordType root_coord) {
  // There is no default case; any value other than the two listed falls out of the switch to
  // `Refuse`.
  switch (root_coord) {
    case CoordType::WORLD:
      return "WORLD";
    case CoordType::TCP:
      return "TCP";
  }
  Refuse("SetForceControlFrame", "Input parameter [root_coord] is invalid");
}

std::vector<std::int32_t> DigitalOutputLevels(const std::map<unsigned int, bool>& digital_outputs) {
  // 18 ports, where -1 marks a port the map leaves untouched; for example, {3: true, 5: false}
  // sets index 3 to 1 and index 5 to 0, and the rest stay -1.
  std::vector<std::int32_t> levels(18, -1);
  for (const auto& [port, level] : digital_outputs) {
    // Ports 0 through 17 are valid; a larger key throws, and the levels built so far are discarded
    // with the exception.
    if (port > 17) {
      Refuse("SetDigitalOutputs", "Input map contains port index outside the valid range");
    }
    levels[port] = level ? 1 : 0;
  }
  return levels;
}

void CheckTextToSend(const char* method, const char* subject, const std::string& text) {
  // Length is checked before content, so an over-long text with a null character reports the
  // length, as `std::length_error` with the actual size and `kMaxRequestText` in the message.
  if (text.size() > kMaxRequestText) {
    throw std::length_error(CommandTag(method) + " " + subject +
                            " is too long to transmit (requires " + std::to_string(text.size()) +
                            "/" + std::to_string(kMaxRequestText) + " bytes of bandwidth)");
  }
  // Any embedded '\0' is refused, wherever it appears.
  if (text.find('\0') != std::string::npos) {
    throw std::invalid_argument(CommandTag(method) + " " + subject +
                                " contains a null character, which the robot cannot receive");
  }
}

}  // namespace orva_impl
}  // namespace ostrel
