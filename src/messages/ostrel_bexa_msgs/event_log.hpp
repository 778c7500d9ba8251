/*
 * Holds one event log entry: two numeric codes followed by four texts, visited in wire order. Each
 * text goes out as a 32-bit length, its characters and a NUL, and on decode a final NUL is
 * dropped. The entry is not plain because the texts vary in length; the maximum size counts 255
 * characters per text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "messages/accessors.hpp"
#include "messages/pub_sub_type.hpp"

namespace ostrel_bexa_msgs::msg {

// One entry of the robot's event log.
class EventLog : public ostrel::messages::Record<EventLog> {
  OSTREL_MSG_VALUE(level, std::uint16_t)
  OSTREL_MSG_VALUE(id, std::uint32_t)
  OSTREL_MSG_OBJECT(description, std::string)
  OSTREL_MSG_OBJECT(consequences, std::string)
  OSTREL_MSG_OBJECT(probable_causes, std::string)
  OSTREL_MSG_OBJECT(recommended_actions, std::string)

 public:
  static constexpr const char* kTypeName = "ostrel_bexa_msgs::msg::dds_::EventLog_";
  static constexpr bool kIsPlain = false;

  template <class Visit>
  static void VisitMembers(Visit&& visit) {
    visit(&EventLog::level_);
    visit(&EventLog::id_);
    visit(&EventLog::description_);
    visit(&EventLog::consequences_);
    visit(&EventLog::probable_causes_);
    visit(&EventLog::recommended_actions_);
  }
};

using EventLogPubSubType = ostrel::messages::PubSubType<EventLog>;

}  // namespace ostrel_bexa_msgs::msg
