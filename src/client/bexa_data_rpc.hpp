#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/orva/data.hpp>

#include "client/rpc_channel.hpp"
#include "client/rpc_result.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"

namespace ostrel {
namespace middleware2 {
class DefaultNode;
}
namespace orva_impl {

// The data server's protocol: a command id out, texts or numbers back, one attempt of 2 s.
class BexaDataRpc {
 public:
  using Request = ostrel_bexa_msgs::msg::RPCRequest;
  using Reply = ostrel_bexa_msgs::msg::RPCReply;
  using Channel = RpcChannel<Request, Reply>;

  BexaDataRpc() = default;
  virtual ~BexaDataRpc() = default;

  RpcResult Init(middleware2::DefaultNode& node, const std::string& suffix);
  // Replaces the channel to the robot (Init makes the DDS one; tests script their own).
  void UseChannel(std::shared_ptr<Channel> channel) { client = std::move(channel); }

  RpcResult RequestStrings(std::uint16_t cmd_id, std::vector<std::string>& out);
  RpcResult GetServerVersion(std::string& out);
  RpcResult GetPrimitiveStates(std::vector<std::string>& out);
  // Throws std::invalid_argument or std::out_of_range when a number text does not convert.
  RpcResult GetPlanInfo(orva::PlanInfo& out);
  RpcResult GetConfigurationScore(std::array<double, 3>& first, std::array<double, 3>& second);

 private:
  std::shared_ptr<Channel> client;
};

}  // namespace orva_impl
}  // namespace ostrel
