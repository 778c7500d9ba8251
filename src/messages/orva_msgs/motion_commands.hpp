/*
 * Declares the motion command message sent to the robot. MotionCommands carries a sequence number
 * and a mode, one joint-space part, one Cartesian target, a list of Cartesian waypoints and a list
 * of joint-position waypoints. Each class declares its fields with the accessor macros.
 * VisitMembers then passes a member pointer for each field to a visitor, in the order the fields
 * are declared. Only MotionCommands has a type name and a PubSubType; JointCommand and
 * CartesianCommand travel inside it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace orva_msgs::msg {

// Joint-space part of a motion command; one item per joint in each sequence.
class JointCommand : public ostrel::messages::Record<JointCommand> {
  // Nothing in this class checks the lengths of the six vectors or that they agree with one
  // another.
  OSTREL_MSG_OBJECT(torques, std::vector<float>)
  OSTREL_MSG_OBJECT(positions, std::vector<float>)
  OSTREL_MSG_OBJECT(velocities, std::vector<float>)
  OSTREL_MSG_OBJECT(accelerations, std::vector<float>)
  OSTREL_MSG_OBJECT(max_vel, std::vector<float>)
  OSTREL_MSG_OBJECT(max_acc, std::vector<float>)
  OSTREL_MSG_VALUE(friction_comp_scale, float)
  OSTREL_MSG_VALUE(negated_flag_1, bool)
  OSTREL_MSG_VALUE(negated_flag_2, bool)

 public:
  // A new field needs both a macro line and a visit line. A field without a visit line is never
  // seen by the visitor.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&JointCommand::torques_);
    visit(&JointCommand::positions_);
    visit(&JointCommand::velocities_);
    visit(&JointCommand::accelerations_);
    visit(&JointCommand::max_vel_);
    visit(&JointCommand::max_acc_);
    visit(&JointCommand::friction_comp_scale_);
    visit(&JointCommand::negated_flag_1_);
    visit(&JointCommand::negated_flag_2_);
  }
};

// Cartesian target or waypoint: 30 float32 back to back.
class CartesianCommand : public ostrel::messages::Record<CartesianCommand> {
  // The 7 + 6 + 6 + 6 array floats plus the five scalar floats give the 30 float32 of the class
  // comment.
  OSTREL_MSG_OBJECT(pose, std::array<float, 7>)
  OSTREL_MSG_OBJECT(wrench, std::array<float, 6>)
  OSTREL_MSG_OBJECT(velocity, std::array<float, 6>)
  OSTREL_MSG_OBJECT(acceleration, std::array<float, 6>)
  OSTREL_MSG_VALUE(max_linear_vel, float)
  OSTREL_MSG_VALUE(max_angular_vel, float)
  OSTREL_MSG_VALUE(max_linear_acc, float)
  OSTREL_MSG_VALUE(max_angular_acc, float)
  OSTREL_MSG_VALUE(duration, float)

 public:
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&CartesianCommand::pose_);
    visit(&CartesianCommand::wrench_);
    visit(&CartesianCommand::velocity_);
    visit(&CartesianCommand::acceleration_);
    visit(&CartesianCommand::max_linear_vel_);
    visit(&CartesianCommand::max_angular_vel_);
    visit(&CartesianCommand::max_linear_acc_);
    visit(&CartesianCommand::max_angular_acc_);
    visit(&CartesianCommand::duration_);
  }
};

// One streamed or sent motion command.
class MotionCommands : public ostrel::messages::Record<MotionCommands> {
  // mode is carried as uint32 here, while the real-time state reports its mode as int16.
  OSTREL_MSG_VALUE(seq_num, std::uint64_t)
  OSTREL_MSG_VALUE(mode, std::uint32_t)
  OSTREL_MSG_OBJECT(joint_cmd, JointCommand)
  OSTREL_MSG_OBJECT(cart_cmd, CartesianCommand)
  OSTREL_MSG_OBJECT(cart_cmds, std::vector<CartesianCommand>)
  OSTREL_MSG_OBJECT(waypoint_joint_positions, std::vector<std::vector<float>>)

 public:
  // This is the DDS type name, and the publisher and the robot's reader must use the same one for
  // their endpoints to match.
  static constexpr const char* kTypeName = "orva_msgs::msg::dds_::MotionCommands_";
  // This is false here, where vectors make the size vary. RealtimeStates, which has only
  // fixed-size fields, sets it to true.
  static constexpr bool kIsPlain = false;

  // waypoint_joint_positions is a vector of joint vectors, holding one inner vector per waypoint.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&MotionCommands::seq_num_);
    visit(&MotionCommands::mode_);
    visit(&MotionCommands::joint_cmd_);
    visit(&MotionCommands::cart_cmd_);
    visit(&MotionCommands::cart_cmds_);
    visit(&MotionCommands::waypoint_joint_positions_);
  }
};

using MotionCommandsPubSubType = ostrel::messages::PubSubType<MotionCommands>;

}  // namespace orva_msgs::msg
