#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>

#include "client/rpc_result.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace ostrel {
namespace orva_impl {

// The robot's event log: every entry received is kept for the life of the client and printed.
class BexaLogEvent {
 public:
  using Message = ostrel_bexa_msgs::msg::EventLog;

  BexaLogEvent() = default;
  virtual ~BexaLogEvent();
  BexaLogEvent(const BexaLogEvent&) = delete;
  BexaLogEvent& operator=(const BexaLogEvent&) = delete;

  template <typename Node>
  RpcResult Init(Node& node, const std::string& suffix) {
    return InitOn(node.participant(), suffix);
  }

  // Every event so far, oldest first; the list itself is kept.
  std::vector<orva::RobotEvent> events() const;

  // Receive buffer and callback of the subscription; tests feed samples through them.
  Message& buffer() { return buffer_; }
  void OnEventLog();

 private:
  RpcResult InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& suffix);

  Message buffer_;
  std::shared_ptr<middleware2::FastDDSSubscriber<ostrel_bexa_msgs::msg::EventLogPubSubType>>
      subscriber_;
  std::vector<orva::RobotEvent> events_;
  mutable std::mutex mutex_;
};

}  // namespace orva_impl
}  // namespace ostrel
