// Exchanges that must cross the UDP transport, with the peer in a second process.

#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dds_test_support.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"
#include "peer_process.hpp"

namespace ostrel::middleware2 {
namespace {

using testing::kLoopback;
using testing::PeerProcess;
using testing::WaitFor;

TEST(TwoProcesses, RequestReplyCarriesAMegabyte) {
  PeerProcess peer({OSTREL_DDS_PEER, "rpc-echo", "peer_rpc"});
  ASSERT_TRUE(peer.started());
  DefaultNode node("client", 0, 10, kLoopback);
  FastDDSRpcClient<orva_msgs::msg::RPCRequestPubSubType, orva_msgs::msg::RPCReplyPubSubType> client(
      node.participant(), "peer_rpc");

  orva_msgs::msg::RPCRequest request;
  orva_msgs::msg::RPCReply reply;
  request.cmd_id(1);
  // The peer needs a moment to start and match; a request before that goes unanswered.
  bool answered = false;
  for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
    answered = client.Call(request, reply, 0.5);
  }
  ASSERT_TRUE(answered);

  request.cmd_id(2);
  request.byte_container().resize(1000000);
  for (std::size_t i = 0; i < request.byte_container().size(); ++i) {
    request.byte_container()[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  // A stale answer to an earlier attempt may still come first; the ids tell them apart.
  for (int attempt = 0; attempt < 3 && reply.cmd_id() != 2; ++attempt) {
    ASSERT_TRUE(client.Call(request, reply, 10.0));
  }
  EXPECT_EQ(reply.cmd_id(), 2u);
  EXPECT_TRUE(reply.success());
  EXPECT_TRUE(reply.byte_container() == request.byte_container());
}

TEST(TwoProcesses, RealtimeSamplesCrossBothWays) {
  PeerProcess peer({OSTREL_DDS_PEER, "rt-relay", "relay_in", "relay_out"});
  ASSERT_TRUE(peer.started());
  RealtimeUdpNode node("rt_test", 10, kLoopback);
  std_msgs::msg::Bool echoed;
  std::atomic<int> received{0};
  FastDDSSubscriber<std_msgs::msg::BoolPubSubType> back(
      node.participant(), "relay_out", [&] { received += echoed.data() ? 1 : 0; }, &echoed, 1);
  back.InitRealtime();
  FastDDSPublisher<std_msgs::msg::BoolPubSubType> out(node.participant(), "relay_in");
  out.InitRealtime(true);
  std_msgs::msg::Bool message;
  message.data(true);
  EXPECT_TRUE(WaitFor(
      [&] {
        EXPECT_TRUE(out.Publish(message));
        return received > 0;
      },
      std::chrono::seconds(20)));
}

}  // namespace
}  // namespace ostrel::middleware2
