/*
 * Carries the commanded targets. Joint targets are two variable-length float sequences, and
 * Cartesian targets are three fixed float arrays. Both are nested in AllExtraStreamData, the only
 * class here with a DDS type name and type support. Members are visited in declaration order,
 * which is the wire order.
 */
#pragma once

#include <array>
#include <vector>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace ostrel_bexa_msgs::msg {

class JointTargets : public ostrel::messages::Record<JointTargets> {
  OSTREL_MSG_OBJECT(q_d, std::vector<float>)
  OSTREL_MSG_OBJECT(dq_d, std::vector<float>)

 public:
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&JointTargets::q_d_);
    visit(&JointTargets::dq_d_);
  }
};

class CartesianTargets : public ostrel::messages::Record<CartesianTargets> {
  OSTREL_MSG_OBJECT(tcp_pose_d, std::array<float, 7>)
  OSTREL_MSG_OBJECT(tcp_vel_d, std::array<float, 6>)
  OSTREL_MSG_OBJECT(ext_wrench_d, std::array<float, 6>)

 public:
  // The arrays carry no count: 7 + 6 + 6 = 19 floats, or 76 bytes.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&CartesianTargets::tcp_pose_d_);
    visit(&CartesianTargets::tcp_vel_d_);
    visit(&CartesianTargets::ext_wrench_d_);
  }
};

// The data server's extra state stream: the commanded targets.
class AllExtraStreamData : public ostrel::messages::Record<AllExtraStreamData> {
  OSTREL_MSG_OBJECT(joint_targets, JointTargets)
  OSTREL_MSG_OBJECT(cartesian_targets, CartesianTargets)

 public:
  static constexpr const char* kTypeName = "ostrel_bexa_msgs::msg::dds_::AllExtraStreamData_";
  // Not plain, because the joint target vectors can have any length.
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&AllExtraStreamData::joint_targets_);
    visit(&AllExtraStreamData::cartesian_targets_);
  }
};

using AllExtraStreamDataPubSubType = ostrel::messages::PubSubType<AllExtraStreamData>;

}  // namespace ostrel_bexa_msgs::msg
