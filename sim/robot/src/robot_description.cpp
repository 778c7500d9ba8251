/*
 * Describes the robot from SimOptions. A model family, chosen from the serial's prefix, supplies
 * per-joint position, velocity and torque limits and a home posture. External axes are placed
 * ahead of the manipulator joints. LimitsFor, FillRobotInfo and InitialState all use FamilyOf and
 * ExternalAxes, so the limits, the info reply and the starting state agree on joint count and
 * order.
 */
#include "robot_description.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ostrel::sim {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

struct Family {
  std::vector<double> q_limit_deg;  // symmetric: [-limit, +limit]
  std::vector<double> dq_max;
  std::vector<double> tau_max;
  std::vector<double> home_deg;
};

const Family& FamilyOf(const std::string& serial) {
  static const Family kTalvo4{{160, 130, 170, 150, 170, 185, 170},
                              {2.1, 2.1, 2.6, 2.6, 3.1, 3.1, 3.1},
                              {123, 123, 64, 64, 39, 39, 39},
                              {0, -40, 0, 90, 0, 40, 0}};
  static const Family kTalvo10{{160, 130, 170, 145, 170, 180, 170},
                               {1.6, 1.6, 2.1, 2.1, 2.6, 2.6, 2.6},
                               {320, 320, 176, 176, 110, 40, 40},
                               {0, -40, 0, 90, 0, 40, 0}};
  static const Family kOmbrine{{170, 120, 170}, {2.0, 2.0, 2.0}, {100, 100, 60}, {0, 0, 0}};
  // The prefix ends at the first '-' or '_'. For example, "Talvo10-A1" gives "Talvo10", and a
  // serial with neither character is used whole. Talvo10 matches as a starting prefix, Ombrine
  // only exactly, and any other serial gets the Talvo4 table.
  const std::string prefix = serial.substr(0, serial.find_first_of("-_"));
  if (prefix.rfind("Talvo10", 0) == 0) return kTalvo10;
  if (prefix == "Ombrine") return kOmbrine;
  return kTalvo4;
}

// Joints beyond a family's table repeat its last joint.
double Pick(const std::vector<double>& values, std::size_t joint) {
  // For a three-joint table, joint 5 gives min(5, 2) = 2, so the third entry is used.
  return values[std::min(joint, values.size() - 1)];
}

std::size_t ExternalAxes(const SimOptions& options) {
  // Capping at dof keeps dof - external from wrapping below zero.
  return std::min(options.external_axes, options.dof);
}

}  // namespace

std::vector<JointLimits> LimitsFor(const SimOptions& options) {
  const Family& family = FamilyOf(options.serial);
  const std::size_t external = ExternalAxes(options);
  std::vector<JointLimits> limits;
  limits.reserve(options.dof);
  // Every external axis gets the same fixed limits, regardless of model.
  for (std::size_t i = 0; i < external; ++i) limits.push_back({3.0, -3.0, 1.0, 500.0});
  // With dof 9 and 2 external axes, j runs 0 to 6, so the manipulator joints take table rows 0 to
  // 6.
  for (std::size_t j = 0; j + external < options.dof; ++j) {
    const double q = Pick(family.q_limit_deg, j) * kDegree;
    limits.push_back({q, -q, Pick(family.dq_max, j), Pick(family.tau_max, j)});
  }
  return limits;
}

void FillRobotInfo(const SimOptions& options, orva_msgs::msg::RPCReply& reply) {
  const std::size_t external = ExternalAxes(options);
  reply.string_container() = {options.software_version};
  // For example, dof 7 with no external axes and an F/T sensor gives {0, 7, 7, 1}.
  reply.int_container() = {static_cast<std::int32_t>(external),
                           static_cast<std::int32_t>(options.dof - external),
                           static_cast<std::int32_t>(options.dof), options.has_ft_sensor ? 1 : 0};
  const auto limits = LimitsFor(options);
  auto& floats = reply.float_container();
  floats.clear();
  // Four blocks of dof floats each, in the order q_max, q_min, dq_max, tau_max, so entry k of a
  // block belongs to joint k.
  for (const auto& l : limits) floats.push_back(static_cast<float>(l.q_max));
  for (const auto& l : limits) floats.push_back(static_cast<float>(l.q_min));
  for (const auto& l : limits) floats.push_back(static_cast<float>(l.dq_max));
  for (const auto& l : limits) floats.push_back(static_cast<float>(l.tau_max));
}

SimState InitialState(const SimOptions& options) {
  const Family& family = FamilyOf(options.serial);
  const std::size_t external = ExternalAxes(options);
  SimState state;
  state.q.assign(options.dof, 0.0);
  for (std::size_t j = 0; j + external < options.dof; ++j) {
    // Joints beyond the home table start at 0, unlike limits, which repeat the last entry.
    // External axes also start at 0.
    state.q[external + j] = (j < family.home_deg.size() ? family.home_deg[j] : 0.0) * kDegree;
  }
  const std::vector<double> zeros(options.dof, 0.0);
  state.theta = state.q;
  state.dq = state.dtheta = state.tau = state.tau_dot = state.tau_ext = state.tau_interact =
      state.tau_d = zeros;
  state.temperature.assign(options.dof, 30.0);
  state.q_target = state.q_d = state.q;
  state.dq_d = zeros;
  return state;
}

}  // namespace ostrel::sim
