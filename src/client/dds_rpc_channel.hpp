#pragma once

#include <memory>
#include <string>

#include "client/rpc_channel.hpp"
#include "middleware/fastdds_rpc_client.hpp"

namespace ostrel {
namespace orva_impl {

// The channel to the real robot: a DDS request/reply client on "rt/<topic>_request|_reply".
template <typename RequestPubSubType, typename ReplyPubSubType>
class DdsRpcChannel final
    : public RpcChannel<typename RequestPubSubType::type, typename ReplyPubSubType::type> {
 public:
  using Client = middleware2::FastDDSRpcClient<RequestPubSubType, ReplyPubSubType>;

  DdsRpcChannel(eprosima::fastdds::dds::DomainParticipant* participant, const std::string& topic)
      : client_(std::make_shared<Client>(participant, topic)) {}

  bool Call(const typename RequestPubSubType::type& request, typename ReplyPubSubType::type& reply,
            double timeout_sec) override {
    return client_->Call(request, reply, timeout_sec);
  }

 private:
  std::shared_ptr<Client> client_;
};

// Makes the DDS channel for the topic prefix + suffix, as both request layers do in Init.
template <typename RequestPubSubType, typename ReplyPubSubType, typename Node>
std::shared_ptr<DdsRpcChannel<RequestPubSubType, ReplyPubSubType>> MakeDdsRpcChannel(
    Node& node, const std::string& prefix, const std::string& suffix) {
  const std::string topic = prefix + suffix;
  middleware2::Logger::LogDebugFormat("[ostrel::orva::Robot] Creating RPC client on topic: {}",
                                      topic);
  return std::make_shared<DdsRpcChannel<RequestPubSubType, ReplyPubSubType>>(node.participant(),
                                                                             topic);
}

}  // namespace orva_impl
}  // namespace ostrel
