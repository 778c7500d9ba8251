// The two request/reply protocols the controller answers, and their handler tables.
#pragma once

#include <cstdint>
#include <map>

#include "ostrel/sim/wire.hpp"

namespace ostrel::sim {

class SimCore;

// The Orva server's operations protocol.
struct OrvaProtocol {
  using Request = orva_msgs::msg::RPCRequest;
  using RequestPubSubType = orva_msgs::msg::RPCRequestPubSubType;
  using Reply = orva_msgs::msg::RPCReply;
  using ReplyPubSubType = orva_msgs::msg::RPCReplyPubSubType;
  static constexpr const char* kTopicPrefix = "ostrel_orva/RPC/";
};

// The Bexa data server's protocol.
struct BexaProtocol {
  using Request = ostrel_bexa_msgs::msg::RPCRequest;
  using RequestPubSubType = ostrel_bexa_msgs::msg::RPCRequestPubSubType;
  using Reply = ostrel_bexa_msgs::msg::RPCReply;
  using ReplyPubSubType = ostrel_bexa_msgs::msg::RPCReplyPubSubType;
  static constexpr const char* kTopicPrefix = "ostrel_bexa/non_stream_rpc/";
};

// Carries out one command on the controller and fills the reply's containers; returns whether
// the command succeeded. Runs on the protocol's worker thread.
template <typename Protocol>
using Handler = bool (*)(SimCore& core, const typename Protocol::Request& request,
                         typename Protocol::Reply& reply);

template <typename Protocol>
using HandlerTable = std::map<std::uint16_t, Handler<Protocol>>;

const HandlerTable<OrvaProtocol>& OrvaHandlers();
const HandlerTable<BexaProtocol>& BexaHandlers();

}  // namespace ostrel::sim
