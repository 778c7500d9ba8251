/*
 * Copies `SimState` fields into the stream messages that `SimCore` reuses, converting doubles to
 * floats. `SimCore` calls each function with the state mutex held. The real-time fill writes only
 * the flags and gripper fields. The basic fill writes status, joints, Cartesian values and a
 * stamp, and the extra fill writes the joint and Cartesian targets.
 */
#include "state_messages.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::sim {
namespace {

// Resizes in place, so a stream whose joint count does not change allocates nothing.
void CopyFloats(const std::vector<double>& from, std::vector<float>& to) {
  // The destination takes the source's length, so an empty source empties the field and a 7-joint
  // state always gives 7 entries.
  to.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = static_cast<float>(from[i]);
}

// Loops over the destination's size and reads the same index from the source, so the source must
// have at least that many elements; nothing is resized.
template <typename From, typename To>
void CopyArray(const From& from, To& to) {
  for (std::size_t i = 0; i < to.size(); ++i) to[i] = static_cast<float>(from[i]);
}

}  // namespace

// Only the fields set here change; the rest keep whatever the reused message already held.
void FillRealtimeStates(const SimState& state, orva_msgs::msg::RealtimeStates& msg) {
  auto& flags = msg.flags();
  flags.busy(state.busy);
  flags.missed_cmd_count(state.missed_cmd_count);
  flags.mode(state.mode);
  auto& gripper = msg.gripper();
  gripper.width(static_cast<float>(state.gripper_width));
  gripper.force(static_cast<float>(state.gripper_force));
  gripper.is_moving(state.gripper_moving);
}

void FillBasicStreamData(const SimState& state, std::chrono::system_clock::time_point now,
                         ostrel_bexa_msgs::msg::AllBasicStreamData& msg) {
  auto& status = msg.status();
  status.system_state(state.system_state);
  status.safety_state(state.safety_state);
  status.safety_inputs() = state.safety_inputs;
  status.digital_inputs() = state.digital_inputs;

  auto& joints = msg.joint_states();
  CopyFloats(state.q, joints.q());
  CopyFloats(state.theta, joints.theta());
  CopyFloats(state.dq, joints.dq());
  CopyFloats(state.dtheta, joints.dtheta());
  CopyFloats(state.tau, joints.tau());
  CopyFloats(state.tau_dot, joints.tau_dot());
  CopyFloats(state.tau_ext, joints.tau_ext());
  CopyFloats(state.tau_interact, joints.tau_interact());
  CopyFloats(state.tau_d, joints.tau_d());
  CopyFloats(state.temperature, joints.temperature());

  auto& cart = msg.cartesian_states();
  CopyArray(state.tcp_pose, cart.tcp_pose());
  CopyArray(state.tcp_vel, cart.tcp_vel());
  CopyArray(state.flange_pose, cart.flange_pose());
  CopyArray(state.ft_sensor_raw, cart.ft_sensor_raw());
  CopyArray(state.ext_wrench_in_tcp, cart.ext_wrench_in_tcp());
  CopyArray(state.ext_wrench_in_tcp_raw, cart.ext_wrench_in_tcp_raw());

  // A stamp set in the state overrides the clock and is sent exactly as stored.
  if (state.stamp) {
    msg.stamp().sec((*state.stamp)[0]);
    msg.stamp().nanosec((*state.stamp)[1]);
    return;
  }
  // The time since the epoch splits into whole seconds and the remainder; for example, 1.25 s
  // gives sec 1 and nanosec 250000000.
  const auto since_epoch = now.time_since_epoch();
  const auto sec = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanosec = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - sec);
  msg.stamp().sec(static_cast<std::int32_t>(sec.count()));
  msg.stamp().nanosec(static_cast<std::int32_t>(nanosec.count()));
}

void FillExtraStreamData(const SimState& state, ostrel_bexa_msgs::msg::AllExtraStreamData& msg) {
  CopyFloats(state.q_d, msg.joint_targets().q_d());
  CopyFloats(state.dq_d, msg.joint_targets().dq_d());
  auto& cart = msg.cartesian_targets();
  CopyArray(state.tcp_pose_d, cart.tcp_pose_d());
  CopyArray(state.tcp_vel_d, cart.tcp_vel_d());
  CopyArray(state.ext_wrench_d, cart.ext_wrench_d());
}

}  // namespace ostrel::sim
