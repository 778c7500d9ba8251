/*
 * Turns joint-position commands into a target for the simulated joints and moves the joints toward
 * it. ApplyMotionCommand sets q_target, q_d and dq_d. FollowTarget is called per step and moves q
 * part of the way, then mirrors q and dq into theta and dtheta. HoldPosition sets the target to
 * the current q.
 */
#include "motion.hpp"

#include <cmath>
#include <cstddef>

namespace ostrel::sim {
namespace {

bool IsJointPositionMode(std::int64_t mode) {
  return mode == kModeRtJointImpedance || mode == kModeNrtJointImpedance ||
         mode == kModeRtJointPosition || mode == kModeNrtJointPosition;
}

}  // namespace

void ApplyMotionCommand(const orva_msgs::msg::MotionCommands& command, SimState& state) {
  const auto& positions = command.joint_cmd().positions();
  if (!IsJointPositionMode(command.mode()) ||
      command.mode() != static_cast<std::uint32_t>(state.mode)) {
    return;
  }
  if (positions.empty() || positions.size() != state.q.size()) return;
  state.q_target.assign(positions.begin(), positions.end());
  state.q_d = state.q_target;
  const auto& velocities = command.joint_cmd().velocities();
  // Velocities are zero unless the command gives exactly one per joint.
  state.dq_d.assign(state.q.size(), 0.0);
  if (velocities.size() == state.q.size()) state.dq_d.assign(velocities.begin(), velocities.end());
}

void FollowTarget(double dt, double time_constant, SimState& state) {
  if (dt <= 0.0 || state.q_target.size() != state.q.size()) return;
  // With dt 0.01 and time constant 0.1, gain is 1 - e^-0.1 ≈ 0.095, so each step closes about 9.5%
  // of the remaining gap. A non-positive time constant jumps straight to the target.
  const double gain = time_constant > 0.0 ? 1.0 - std::exp(-dt / time_constant) : 1.0;
  state.dq.resize(state.q.size());
  for (std::size_t i = 0; i < state.q.size(); ++i) {
    const double step = gain * (state.q_target[i] - state.q[i]);
    state.q[i] += step;
    state.dq[i] = step / dt;
  }
  state.theta = state.q;
  state.dtheta = state.dq;
}

void HoldPosition(SimState& state) {
  state.q_target = state.q;
  state.q_d = state.q;
  state.dq_d.assign(state.q.size(), 0.0);
}

}  // namespace ostrel::sim
