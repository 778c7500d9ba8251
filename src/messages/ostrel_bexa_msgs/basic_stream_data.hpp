/*
 * Defines the basic state stream as four nested records (status, joint states, Cartesian states,
 * stamp), each listing its members in VisitMembers. Record<Derived> walks that list to encode,
 * decode and size the payload, so the order of the visit calls is the byte layout on the wire.
 * Only AllBasicStreamData has a DDS type name and type support; the inner records are written
 * inline inside it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace ostrel_bexa_msgs::msg {

// Status words and inputs; always at the start of the payload.
class BasicStatus : public ostrel::messages::Record<BasicStatus> {
  OSTREL_MSG_VALUE(system_state, std::uint16_t)
  OSTREL_MSG_VALUE(safety_state, std::int16_t)
  OSTREL_MSG_OBJECT(safety_inputs, std::array<bool, 8>)
  OSTREL_MSG_OBJECT(digital_inputs, std::array<bool, 18>)

 public:
  // On the wire this is two 16-bit words, then 8 and 18 bools of one byte each; decoding rejects
  // any bool byte other than 0 or 1.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&BasicStatus::system_state_);
    visit(&BasicStatus::safety_state_);
    visit(&BasicStatus::safety_inputs_);
    visit(&BasicStatus::digital_inputs_);
  }
};

// Joint states, one item per joint in each sequence.
class JointStates : public ostrel::messages::Record<JointStates> {
  OSTREL_MSG_OBJECT(q, std::vector<float>)
  OSTREL_MSG_OBJECT(theta, std::vector<float>)
  OSTREL_MSG_OBJECT(dq, std::vector<float>)
  OSTREL_MSG_OBJECT(dtheta, std::vector<float>)
  OSTREL_MSG_OBJECT(tau, std::vector<float>)
  OSTREL_MSG_OBJECT(tau_dot, std::vector<float>)
  OSTREL_MSG_OBJECT(tau_ext, std::vector<float>)
  OSTREL_MSG_OBJECT(tau_interact, std::vector<float>)
  OSTREL_MSG_OBJECT(tau_d, std::vector<float>)
  OSTREL_MSG_OBJECT(temperature, std::vector<float>)
  OSTREL_MSG_OBJECT(aux_1, std::vector<float>)
  OSTREL_MSG_OBJECT(aux_2, std::vector<float>)

 public:
  // Each vector is written as a 32-bit count followed by its floats, so the twelve sequences may
  // differ in length; with no bound passed, the maximum size counts 100 items per vector.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&JointStates::q_);
    visit(&JointStates::theta_);
    visit(&JointStates::dq_);
    visit(&JointStates::dtheta_);
    visit(&JointStates::tau_);
    visit(&JointStates::tau_dot_);
    visit(&JointStates::tau_ext_);
    visit(&JointStates::tau_interact_);
    visit(&JointStates::tau_d_);
    visit(&JointStates::temperature_);
    visit(&JointStates::aux_1_);
    visit(&JointStates::aux_2_);
  }
};

class CartesianStates : public ostrel::messages::Record<CartesianStates> {
  OSTREL_MSG_OBJECT(tcp_pose, std::array<float, 7>)
  OSTREL_MSG_OBJECT(tcp_vel, std::array<float, 6>)
  OSTREL_MSG_OBJECT(flange_pose, std::array<float, 7>)
  OSTREL_MSG_OBJECT(ft_sensor_raw, std::array<float, 6>)
  OSTREL_MSG_OBJECT(ext_wrench_in_tcp, std::array<float, 6>)
  OSTREL_MSG_OBJECT(ext_wrench_in_tcp_raw, std::array<float, 6>)

 public:
  // Fixed arrays carry no count: 7 + 6 + 7 + 6 + 6 + 6 = 38 floats, or 152 bytes, written back to
  // back.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&CartesianStates::tcp_pose_);
    visit(&CartesianStates::tcp_vel_);
    visit(&CartesianStates::flange_pose_);
    visit(&CartesianStates::ft_sensor_raw_);
    visit(&CartesianStates::ext_wrench_in_tcp_);
    visit(&CartesianStates::ext_wrench_in_tcp_raw_);
  }
};

class StreamStamp : public ostrel::messages::Record<StreamStamp> {
  OSTREL_MSG_VALUE(sec, std::int32_t)
  OSTREL_MSG_VALUE(nanosec, std::int32_t)

 public:
  // Two 32-bit integers, 8 bytes after 4-byte alignment.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&StreamStamp::sec_);
    visit(&StreamStamp::nanosec_);
  }
};

// The data server's basic state stream.
class AllBasicStreamData : public ostrel::messages::Record<AllBasicStreamData> {
  OSTREL_MSG_OBJECT(status, BasicStatus)
  OSTREL_MSG_OBJECT(joint_states, JointStates)
  OSTREL_MSG_OBJECT(cartesian_states, CartesianStates)
  OSTREL_MSG_OBJECT(stamp, StreamStamp)

 public:
  // PubSubType passes this to setName, and DDS peers match on it, so it must equal the name the
  // other side registers.
  static constexpr const char* kTypeName = "ostrel_bexa_msgs::msg::dds_::AllBasicStreamData_";
  // False makes is_bounded and is_plain report false and construct_sample refuse, since the
  // vectors give each sample a variable size.
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&AllBasicStreamData::status_);
    visit(&AllBasicStreamData::joint_states_);
    visit(&AllBasicStreamData::cartesian_states_);
    visit(&AllBasicStreamData::stamp_);
  }
};

using AllBasicStreamDataPubSubType = ostrel::messages::PubSubType<AllBasicStreamData>;

}  // namespace ostrel_bexa_msgs::msg
