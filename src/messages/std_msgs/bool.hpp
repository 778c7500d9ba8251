/*
 * A single bool as a fixed-layout message: one byte on the wire, accepted on decode only as 0 or
 * 1, with a TypeSize of Align(1, 4) + 4 = 8.
 */
#pragma once

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace std_msgs::msg {

// Heartbeat payload.
class Bool : public ostrel::messages::Record<Bool> {
  OSTREL_MSG_VALUE(data, bool)

 public:
  static constexpr const char* kTypeName = "std_msgs::msg::dds_::Bool_";
  static constexpr bool kIsPlain = true;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&Bool::data_);
  }
};

using BoolPubSubType = ostrel::messages::PubSubType<Bool>;

}  // namespace std_msgs::msg
