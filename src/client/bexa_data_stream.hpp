#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <ostrel/orva/data.hpp>

#include "client/rpc_result.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/extra_stream_data.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace ostrel {
namespace orva_impl {

// The data server's basic and extra streams, newest sample of each, turned into the public
// states and actions on request.
class BexaDataStream {
 public:
  using BasicMessage = ostrel_bexa_msgs::msg::AllBasicStreamData;
  using ExtraMessage = ostrel_bexa_msgs::msg::AllExtraStreamData;

  BexaDataStream() = default;
  virtual ~BexaDataStream();
  BexaDataStream(const BexaDataStream&) = delete;
  BexaDataStream& operator=(const BexaDataStream&) = delete;

  template <typename Node>
  RpcResult Init(Node& node, const std::string& suffix) {
    return InitOn(node.participant(), suffix);
  }

  // The status fields of the newest basic sample, read together under one lock.
  struct StatusWords {
    std::uint16_t system_state = 0;
    std::int16_t safety_state = 0;
    std::array<bool, 8> safety_inputs = {};
  };
  StatusWords status_words() const;

  std::uint16_t system_state() const;
  std::int16_t safety_controller_state() const;
  std::array<bool, 8> safety_inputs() const;
  std::array<bool, 18> digital_inputs() const;
  orva::RobotStates robot_states() const;
  orva::RobotActions robot_actions() const;

  // Receive buffers and callbacks of the subscriptions; tests feed samples through them.
  BasicMessage& basic_buffer() { return basic_buffer_; }
  ExtraMessage& extra_buffer() { return extra_buffer_; }
  void OnBasicStreamData();
  void OnExtraStreamData();

 private:
  RpcResult InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& suffix);

  BasicMessage basic_buffer_;
  BasicMessage latest_basic_;
  ExtraMessage extra_buffer_;
  ExtraMessage latest_extra_;
  std::shared_ptr<
      middleware2::FastDDSSubscriber<ostrel_bexa_msgs::msg::AllBasicStreamDataPubSubType>>
      basic_subscriber_;
  std::shared_ptr<
      middleware2::FastDDSSubscriber<ostrel_bexa_msgs::msg::AllExtraStreamDataPubSubType>>
      extra_subscriber_;
  mutable std::mutex basic_mutex_;
  mutable std::mutex extra_mutex_;
};

}  // namespace orva_impl
}  // namespace ostrel
