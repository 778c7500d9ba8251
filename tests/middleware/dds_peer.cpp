// The other process of the two-process DDS tests. It serves until its standard input closes
// (or a time limit passes), so the test that started it decides how long it lives.
//
//   middleware_dds_peer rpc-echo BASE     answers every request on BASE with its id and bytes
//   middleware_dds_peer rt-relay IN OUT   republishes every real-time Bool from IN on OUT

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "messages/orva_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"

namespace {

using namespace ostrel::middleware2;

const std::vector<std::string> kLoopback{"127.0.0.1"};

void ServeUntilStdinCloses() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  char buffer[64];
  for (int waited_ms = 0; waited_ms < 120000; waited_ms += 100) {
    if (poll(&in, 1, 100) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
  }
}

int RpcEcho(const std::string& base) {
  DefaultNode node("peer_rpc", 0, 10, kLoopback);
  FastDDSPublisher<orva_msgs::msg::RPCReplyPubSubType> replies(node.participant(), base + "_reply");
  replies.Init(10);
  orva_msgs::msg::RPCRequest request;
  orva_msgs::msg::RPCReply reply;
  FastDDSSubscriber<orva_msgs::msg::RPCRequestPubSubType> requests(
      node.participant(), base + "_request",
      [&] {
        reply.cmd_id(request.cmd_id());
        reply.success(true);
        reply.byte_container() = request.byte_container();
        replies.Publish(reply);
      },
      &request, 1);
  requests.Init(10);
  ServeUntilStdinCloses();
  return 0;
}

int RtRelay(const std::string& in, const std::string& out) {
  RealtimeUdpNode node("peer_relay", 10, kLoopback);
  FastDDSPublisher<std_msgs::msg::BoolPubSubType> relay(node.participant(), out);
  relay.InitRealtime(true);
  std_msgs::msg::Bool message;
  FastDDSSubscriber<std_msgs::msg::BoolPubSubType> source(
      node.participant(), in, [&] { relay.Publish(message); }, &message, 1);
  source.InitRealtime();
  ServeUntilStdinCloses();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "rpc-echo") == 0) return RpcEcho(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "rt-relay") == 0) return RtRelay(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s rpc-echo BASE | rt-relay IN OUT\n", argv[0]);
  return 2;
}
