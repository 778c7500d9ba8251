/*
 * Collects the robot's event log. The subscription (ReaderProfile::kReliableDepth10) fills buffer_
 * and calls OnEventLog, which turns the sample into a RobotEvent stamped with the local receive
 * time, appends it under mutex_ and prints levels 1 to 4. events() returns a copy of the list
 * under the same lock. The destructor drops the subscriber before waiting on mutex_.
 */
#include "client/bexa_log_event.hpp"

#include <chrono>

#include "client/subscription.hpp"
#include "client/topic_prefixes.hpp"
#include "logger/logger.hpp"

namespace ostrel {
namespace orva_impl {

BexaLogEvent::~BexaLogEvent() {
  subscriber_.reset();
  // A callback that started before the reader went away finishes before the members do.
  std::lock_guard<std::mutex> wait_for_callback(mutex_);
}

RpcResult BexaLogEvent::InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                               const std::string& suffix) {
  subscriber_ = Subscribe<ostrel_bexa_msgs::msg::EventLogPubSubType>(
      participant, kRobotLogTopicPrefix, suffix, [this] { OnEventLog(); }, &buffer_,
      ReaderProfile::kReliableDepth10);
  return Succeeded();
}

std::vector<orva::RobotEvent> BexaLogEvent::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

void BexaLogEvent::OnEventLog() {
  orva::RobotEvent event;
  // The level is cast without a range check.
  event.level = static_cast<orva::EventLevel>(buffer_.level());
  event.id = static_cast<std::int32_t>(buffer_.id());
  event.description = buffer_.description();
  event.consequences = buffer_.consequences();
  event.probable_causes = buffer_.probable_causes();
  event.recommended_actions = buffer_.recommended_actions();
  // The time recorded is when the sample was handled here, not a time carried in the message.
  event.timestamp =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Events of any other level are still kept in the list but are not printed.
  const int level = buffer_.level();
  if (level >= 1 && level <= 4) {
    middleware2::Logger::LogFormat(level, "[Event Log] [{}] {}", static_cast<int>(buffer_.id()),
                                   buffer_.description());
  }
}

}  // namespace orva_impl
}  // namespace ostrel
