/*
 * Keeps only the newest real-time state sample from the robot. The subscription writes each
 * incoming sample into buffer_ and then calls OnRealtimeStates, which copies it into latest_ under
 * mutex_ and counts it. Every getter reads latest_ under the same mutex. Before InitOn has run, or
 * before the first sample arrives, the getters return the values of a default-constructed message.
 */
#include "client/realtime_states_sub.hpp"

#include "client/subscription.hpp"
#include "client/topic_prefixes.hpp"

namespace ostrel {
namespace orva_impl {

RealtimeStatesSub::~RealtimeStatesSub() {
  subscriber_.reset();
  // A callback that started before the reader went away finishes before the members do.
  std::lock_guard<std::mutex> wait_for_callback(mutex_);
}

RpcResult RealtimeStatesSub::InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                                    const std::string& suffix) {
  // The callback captures this, which is why the destructor resets subscriber_ and then waits on
  // mutex_ before the other members are destroyed.
  subscriber_ = Subscribe<orva_msgs::msg::RealtimeStatesPubSubType>(
      participant, kRealtimeStatesTopicPrefix, suffix, [this] { OnRealtimeStates(); }, &buffer_,
      ReaderProfile::kRealtime);
  return Succeeded();
}

void RealtimeStatesSub::OnRealtimeStates() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The whole message is copied in one step, so the getters, which lock the same mutex, only
    // ever see fields that came from one sample.
    latest_ = buffer_;
  }
  // The counter is atomic, so it is incremented outside the lock.
  ++receive_count;
}

std::uint64_t RealtimeStatesSub::missed_cmd_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return latest_.flags().missed_cmd_count();
}

bool RealtimeStatesSub::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return latest_.flags().busy();
}

std::int16_t RealtimeStatesSub::mode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::int16_t>(latest_.flags().mode());
}

// All three gripper fields are read under one lock, so width, force and is_moving always come from
// the same sample.
orva::GripperStates RealtimeStatesSub::gripper_states() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& gripper = latest_.gripper();
  orva::GripperStates states;
  states.width = gripper.width();
  states.force = gripper.force();
  states.is_moving = gripper.is_moving();
  return states;
}

}  // namespace orva_impl
}  // namespace ostrel
