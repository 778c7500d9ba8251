// Streamed (real-time) and sent (non-real-time) motion commands. The streamed ones run in the
// application's control loop: one read of each state, the command written straight into the
// publisher's message, no allocation unless a check fails.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include <ostrel/orva/robot.hpp>

#include "api/command_checks.hpp"
#include "api/command_support.hpp"
#include "api/robot_impl.hpp"
#include "logger/logger.hpp"

namespace ostrel {
namespace orva {

using orva_impl::CheckSendCartesianMotionForce;
using orva_impl::CheckSendJointPosition;
using orva_impl::CheckSendMultiCartesianMotionForce;
using orva_impl::CheckStreamJointPosition;
using orva_impl::CheckStreamJointTorque;
using orva_impl::CommandTag;
using orva_impl::CurrentMode;
using orva_impl::RequireMode;
using orva_impl::RequireOperational;

namespace {

using JointCommand = orva_impl::MotionCommandsPub::JointCommand;
using CartesianCommand = orva_impl::MotionCommandsPub::CartesianCommand;

// The checks every motion command starts with; returns the current mode, read once, so the
// command is sent under the mode it was checked against.
std::int16_t CheckMotionState(const Robot::Impl& impl, const char* method,
                              std::initializer_list<Mode> accepted, bool streamed) {
  // The operational state is checked first, then the mode; the timeliness warning below only logs
  // and never blocks the command.
  RequireOperational(impl, method);
  const std::int16_t mode = CurrentMode(impl);
  RequireMode(mode, method, accepted);
  // Only streamed commands with verbose logging report the client's timeliness_failure flag.
  if (streamed && impl.client->timeliness_failure && impl.verbose) {
    middleware2::Logger::LogWarn(
        CommandTag(method) +
        " Timeliness failure: the number of commands that failed to arrive the robot in real "
        "time has reached the specified limit. Performance degradation and unexpected behavior "
        "may occur, please use with caution!");
  }
  return mode;
}

// Resizes to the length of from and narrows each double to float, e.g. 0.1 becomes
// 0.100000001490116.
void AssignFloats(std::vector<float>& to, const std::vector<double>& from) {
  to.assign(from.begin(), from.end());
}

// Both sides have length N, so the copy never resizes or runs past either end.
template <std::size_t N>
void AssignFloats(std::array<float, N>& to, const std::array<double, N>& from) {
  std::copy(from.begin(), from.end(), to.begin());
}

// Zeroes the friction scale and stores false in both negated flags. These are the same stored
// values StreamJointTorque writes for friction_comp_scale 0 with both flags true.
void ClearScalars(JointCommand& joint) {
  joint.friction_comp_scale(0.0F);
  joint.negated_flag_1(false);
  joint.negated_flag_2(false);
}

// Zeroes acceleration, every limit and the duration. Callers must write any of those they use
// after this call, because a later call would wipe them.
void FillCartesian(CartesianCommand& cart, const std::array<double, 7>& pose,
                   const std::array<double, 6>& wrench, const std::array<double, 6>& velocity) {
  AssignFloats(cart.pose(), pose);
  AssignFloats(cart.wrench(), wrench);
  AssignFloats(cart.velocity(), velocity);
  cart.acceleration().fill(0.0F);
  cart.max_linear_vel(0.0F);
  cart.max_angular_vel(0.0F);
  cart.max_linear_acc(0.0F);
  cart.max_angular_acc(0.0F);
  cart.duration(0.0F);
}

// Narrows the four limits to float, both for SendCartesianMotionForce and for each multi-waypoint
// entry.
void FillLimits(CartesianCommand& cart, double max_linear_vel, double max_angular_vel,
                double max_linear_acc, double max_angular_acc) {
  cart.max_linear_vel(static_cast<float>(max_linear_vel));
  cart.max_angular_vel(static_cast<float>(max_angular_vel));
  cart.max_linear_acc(static_cast<float>(max_linear_acc));
  cart.max_angular_acc(static_cast<float>(max_angular_acc));
}

}  // namespace

void Robot::StreamJointTorque(const std::vector<double>& torques, bool flag_1, bool flag_2,
                              double friction_comp_scale) {
  const char* const method = "StreamJointTorque";
  // The accepted mode is a single constant, so the returned mode is not needed and the constant is
  // sent.
  CheckMotionState(*pimpl, method, {Mode::RT_JOINT_TORQUE}, true);
  CheckStreamJointTorque(pimpl->info.DoF, torques, friction_comp_scale);
  // The publisher hands over its message and dof. torques keeps the caller's length while every
  // other vector is sized to dof. The flags are stored inverted: flag_1 true is stored as false.
  pimpl->client->motion_pub.FillJointCommand(
      static_cast<int>(Mode::RT_JOINT_TORQUE), [&](JointCommand& joint, std::uint64_t dof) {
        AssignFloats(joint.torques(), torques);
        joint.positions().assign(dof, 0.0F);
        joint.velocities().assign(dof, 0.0F);
        joint.accelerations().assign(dof, 0.0F);
        joint.max_vel().assign(dof, 0.0F);
        joint.max_acc().assign(dof, 0.0F);
        joint.friction_comp_scale(static_cast<float>(friction_comp_scale));
        joint.negated_flag_1(!flag_1);
        joint.negated_flag_2(!flag_2);
      });
}

void Robot::StreamJointPosition(const std::vector<double>& positions,
                                const std::vector<double>& velocities,
                                const std::vector<double>& accelerations) {
  const char* const method = "StreamJointPosition";
  // Either impedance or position mode is accepted, and the command is filled under the mode read
  // in the check.
  const std::int16_t mode =
      CheckMotionState(*pimpl, method, {Mode::RT_JOINT_IMPEDANCE, Mode::RT_JOINT_POSITION}, true);
  CheckStreamJointPosition(pimpl->info.DoF, positions, velocities, accelerations);
  // Real-time position commands carry accelerations but zero max_vel and max_acc.
  pimpl->client->motion_pub.FillJointCommand(mode, [&](JointCommand& joint, std::uint64_t dof) {
    joint.torques().assign(dof, 0.0F);
    AssignFloats(joint.positions(), positions);
    AssignFloats(joint.velocities(), velocities);
    AssignFloats(joint.accelerations(), accelerations);
    joint.max_vel().assign(dof, 0.0F);
    joint.max_acc().assign(dof, 0.0F);
    ClearScalars(joint);
  });
}

void Robot::StreamCartesianMotionForce(const std::array<double, 7>& pose,
                                       const std::array<double, 6>& wrench,
                                       const std::array<double, 6>& velocity,
                                       const std::array<double, 6>& acceleration) {
  CheckMotionState(*pimpl, "StreamCartesianMotionForce", {Mode::RT_CARTESIAN_MOTION_FORCE}, true);
  // Acceleration is the one field zeroed by FillCartesian that this command overwrites; the limits
  // and duration stay zero.
  pimpl->client->motion_pub.FillCartesianCommand(static_cast<int>(Mode::RT_CARTESIAN_MOTION_FORCE),
                                                 [&](CartesianCommand& cart) {
                                                   FillCartesian(cart, pose, wrench, velocity);
                                                   AssignFloats(cart.acceleration(), acceleration);
                                                 });
}

void Robot::SendJointPosition(const std::vector<double>& positions,
                              const std::vector<double>& velocities,
                              const std::vector<double>& max_vel,
                              const std::vector<double>& max_acc) {
  // The non-real-time joint command sends max_vel and max_acc with zero accelerations, the
  // opposite split from StreamJointPosition.
  const std::int16_t mode = CheckMotionState(
      *pimpl, "SendJointPosition", {Mode::NRT_JOINT_IMPEDANCE, Mode::NRT_JOINT_POSITION}, false);
  CheckSendJointPosition(pimpl->info.DoF, positions, velocities, max_vel, max_acc);
  pimpl->client->motion_pub.FillJointCommand(mode, [&](JointCommand& joint, std::uint64_t dof) {
    joint.torques().assign(dof, 0.0F);
    AssignFloats(joint.positions(), positions);
    AssignFloats(joint.velocities(), velocities);
    joint.accelerations().assign(dof, 0.0F);
    AssignFloats(joint.max_vel(), max_vel);
    AssignFloats(joint.max_acc(), max_acc);
    ClearScalars(joint);
  });
}

void Robot::SendCartesianMotionForce(const std::array<double, 7>& pose,
                                     const std::array<double, 6>& wrench,
                                     const std::array<double, 6>& velocity, double max_linear_vel,
                                     double max_angular_vel, double max_linear_acc,
                                     double max_angular_acc) {
  const std::int16_t mode =
      CheckMotionState(*pimpl, "SendCartesianMotionForce",
                       {Mode::NRT_CARTESIAN_MOTION_FORCE, Mode::NRT_SUPER_PRIMITIVE}, false);
  // The check covers the four limits, which FillLimits then writes over the zeros FillCartesian
  // leaves.
  CheckSendCartesianMotionForce(max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc);
  pimpl->client->motion_pub.FillCartesianCommand(mode, [&](CartesianCommand& cart) {
    FillCartesian(cart, pose, wrench, velocity);
    FillLimits(cart, max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc);
  });
}

void Robot::SendMultiCartesianMotionForce(const std::vector<NrtCartesianCmd>& cart_cmds,
                                          const std::vector<std::vector<double>>& joint_pos) {
  // NRT_SUPER_PRIMITIVE is the only accepted mode and also the one the waypoints are sent under.
  CheckMotionState(*pimpl, "SendMultiCartesianMotionForce", {Mode::NRT_SUPER_PRIMITIVE}, false);
  CheckSendMultiCartesianMotionForce(pimpl->info.DoF, cart_cmds, joint_pos);
  // One message per waypoint is built here; limits and duration are written after FillCartesian so
  // they are not zeroed.
  std::vector<CartesianCommand> waypoints(cart_cmds.size());
  for (std::size_t i = 0; i < cart_cmds.size(); ++i) {
    const NrtCartesianCmd& cmd = cart_cmds[i];
    FillCartesian(waypoints[i], cmd.pose, cmd.wrench, cmd.velocity);
    FillLimits(waypoints[i], cmd.max_linear_vel, cmd.max_angular_vel, cmd.max_linear_acc,
               cmd.max_angular_acc);
    waypoints[i].duration(static_cast<float>(cmd.duration));
  }
  // Rows are narrowed one by one, each keeping its own length; an empty joint_pos gives an empty
  // positions list.
  std::vector<std::vector<float>> positions(joint_pos.size());
  for (std::size_t i = 0; i < joint_pos.size(); ++i) AssignFloats(positions[i], joint_pos[i]);
  pimpl->client->motion_pub.SendMultiCartesianCommand(static_cast<int>(Mode::NRT_SUPER_PRIMITIVE),
                                                      waypoints, positions);
}

}  // namespace orva
}  // namespace ostrel
