/*
 * Declares the compact real-time state the robot publishes. A flags block holds busy, the
 * missed-command count and the mode, and a gripper block holds width, force and a moving flag.
 * Both blocks contain only fixed-size scalars, and RealtimeStates sets kIsPlain to true.
 * RealtimeStatesSub reads these fields through the const getters.
 */
#pragma once

#include <cstdint>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace orva_msgs::msg {

// These fields are read by RealtimeStatesSub's busy, missed_cmd_count and mode getters. A new
// field also needs a line in VisitMembers.
class RealtimeFlags : public ostrel::messages::Record<RealtimeFlags> {
  OSTREL_MSG_VALUE(busy, bool)
  OSTREL_MSG_VALUE(missed_cmd_count, std::uint64_t)
  OSTREL_MSG_VALUE(mode, std::int16_t)

 public:
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&RealtimeFlags::busy_);
    visit(&RealtimeFlags::missed_cmd_count_);
    visit(&RealtimeFlags::mode_);
  }
};

// RealtimeStatesSub::gripper_states copies these fields one by one into orva::GripperStates.
class GripperData : public ostrel::messages::Record<GripperData> {
  OSTREL_MSG_VALUE(width, float)
  OSTREL_MSG_VALUE(force, float)
  OSTREL_MSG_VALUE(is_moving, bool)

 public:
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&GripperData::width_);
    visit(&GripperData::force_);
    visit(&GripperData::is_moving_);
  }
};

// The robot's compact real-time state; every wire position is fixed.
class RealtimeStates : public ostrel::messages::Record<RealtimeStates> {
  OSTREL_MSG_OBJECT(flags, RealtimeFlags)
  OSTREL_MSG_OBJECT(gripper, GripperData)

 public:
  static constexpr const char* kTypeName = "orva_msgs::msg::dds_::RealtimeStates_";
  static constexpr bool kIsPlain = true;

  // Flags are visited before gripper, matching the order in which they are declared.
  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&RealtimeStates::flags_);
    visit(&RealtimeStates::gripper_);
  }
};

using RealtimeStatesPubSubType = ostrel::messages::PubSubType<RealtimeStates>;

}  // namespace orva_msgs::msg
