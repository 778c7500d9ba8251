#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <ostrel/orva/gripper.hpp>

#include "client/rpc_result.hpp"
#include "messages/orva_msgs/realtime_states.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace ostrel {
namespace orva_impl {

// The Orva server's compact real-time state, newest sample only, plus a count of samples that
// the connection monitor watches.
class RealtimeStatesSub {
 public:
  using Message = orva_msgs::msg::RealtimeStates;

  RealtimeStatesSub() = default;
  virtual ~RealtimeStatesSub();
  RealtimeStatesSub(const RealtimeStatesSub&) = delete;
  RealtimeStatesSub& operator=(const RealtimeStatesSub&) = delete;

  template <typename Node>
  RpcResult Init(Node& node, const std::string& suffix) {
    return InitOn(node.participant(), suffix);
  }

  std::uint64_t missed_cmd_count() const;
  bool busy() const;
  std::int16_t mode() const;
  orva::GripperStates gripper_states() const;

  // Receive buffer and callback of the subscription; tests feed samples through them.
  Message& buffer() { return buffer_; }
  void OnRealtimeStates();

  // Samples received since construction; never reset.
  std::atomic<std::uint64_t> receive_count{0};

 private:
  RpcResult InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& suffix);

  Message buffer_;
  Message latest_;
  std::shared_ptr<middleware2::FastDDSSubscriber<orva_msgs::msg::RealtimeStatesPubSubType>>
      subscriber_;
  mutable std::mutex mutex_;
};

}  // namespace orva_impl
}  // namespace ostrel
