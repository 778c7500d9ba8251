// Two processes exchange the library's own messages over DDS on loopback: this process pings
// the pong process (a fork of itself) with motion commands, times each echo, then makes one
// request/reply call. Run it with `bash scripts/demo`, inside a private network namespace.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>

#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/logger.hpp"
#include "middleware/nodes.hpp"

namespace {

using namespace ostrel::middleware2;
using orva_msgs::msg::MotionCommands;
using orva_msgs::msg::MotionCommandsPubSubType;
using Clock = std::chrono::steady_clock;

// Fast-DDS 2.9.1's interface whitelist takes IPv4 address strings.
const std::vector<std::string> kLoopback{"127.0.0.1"};
constexpr int kPings = 5;

template <typename Publisher>
bool WaitMatched(Publisher& publisher, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  eprosima::fastdds::dds::PublicationMatchedStatus status;
  do {
    publisher.writer()->get_publication_matched_status(status);
    if (status.current_count > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return false;
}

// Echoes every ping and answers one request, then leaves.
int Pong() {
  DefaultNode node("ostrel_demo_pong", 0, 10, kLoopback);
  FastDDSPublisher<MotionCommandsPubSubType> pong(node.participant(), "demo_pong");
  pong.Init(10);
  MotionCommands ping;
  FastDDSSubscriber<MotionCommandsPubSubType> pings(
      node.participant(), "demo_ping", [&] { pong.Publish(ping); }, &ping, 1);
  pings.Init(10);

  FastDDSPublisher<orva_msgs::msg::RPCReplyPubSubType> replies(node.participant(),
                                                               "demo_rpc_reply");
  replies.Init(10);
  orva_msgs::msg::RPCRequest request;
  orva_msgs::msg::RPCReply reply;
  std::atomic<bool> answered{false};
  FastDDSSubscriber<orva_msgs::msg::RPCRequestPubSubType> requests(
      node.participant(), "demo_rpc_request",
      [&] {
        reply.cmd_id(request.cmd_id());
        reply.success(true);
        reply.string_container() = {"pong got: " + std::string(request.text().c_str())};
        replies.Publish(reply);
        answered = true;
      },
      &request, 1);
  requests.Init(10);

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!answered && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  replies.writer()->wait_for_acknowledgments({2, 0});
  return answered ? 0 : 1;
}

int Ping() {
  DefaultNode node("ostrel_demo_ping", 0, 10, kLoopback);
  std::mutex mutex;
  std::condition_variable arrived;
  MotionCommands echo;
  std::uint64_t last_seq = 0;
  FastDDSSubscriber<MotionCommandsPubSubType> pongs(
      node.participant(), "demo_pong",
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        last_seq = echo.seq_num();
        arrived.notify_all();
      },
      &echo, 1);
  pongs.Init(10);
  FastDDSPublisher<MotionCommandsPubSubType> pings(node.participant(), "demo_ping");
  pings.Init(10);
  if (!WaitMatched(pings, std::chrono::seconds(10))) {
    Logger::LogError("ostrel-demo: the pong process did not show up");
    return 1;
  }

  MotionCommands ping;
  ping.mode(3);
  int answered = 0;
  for (int i = 1; i <= kPings; ++i) {
    ping.seq_num(static_cast<std::uint64_t>(i));
    ping.joint_cmd().torques().assign(7, 0.5f * static_cast<float>(i));
    const auto sent = Clock::now();
    pings.Publish(ping);
    std::unique_lock<std::mutex> lock(mutex);
    const bool echoed = arrived.wait_for(lock, std::chrono::seconds(2),
                                         [&] { return last_seq == static_cast<std::uint64_t>(i); });
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
    if (echoed) {
      ++answered;
      Logger::LogInfoFormat("ping seq {} (7 joint torques of {} mNm) -> pong seq {} after {} us", i,
                            500 * i, static_cast<long long>(echo.seq_num()),
                            static_cast<long long>(us));
    } else {
      Logger::LogWarnFormat("ping seq {}: no pong", i);
    }
  }

  FastDDSRpcClient<orva_msgs::msg::RPCRequestPubSubType, orva_msgs::msg::RPCReplyPubSubType> rpc(
      node.participant(), "demo_rpc");
  orva_msgs::msg::RPCRequest request;
  request.cmd_id(42);
  request.text() = "hello from ping";
  orva_msgs::msg::RPCReply reply;
  const bool replied = rpc.Call(request, reply, 2.0);
  if (replied) {
    Logger::LogInfoFormat("request id 42 -> reply id {}, success {}, \"{}\"",
                          static_cast<int>(reply.cmd_id()), reply.success() ? "true" : "false",
                          reply.string_container().empty() ? "" : reply.string_container()[0]);
  } else {
    Logger::LogError("request id 42: no reply");
  }
  return answered == kPings && replied ? 0 : 1;
}

}  // namespace

int main() {
  // Fork before any DDS thread exists; the child is the pong process.
  const pid_t pong = fork();
  if (pong < 0) return 1;
  if (pong == 0) _exit(Pong());
  Logger::LogInfo("ostrel-demo: ping and pong processes on DDS domain 10, loopback only");
  const int ping_result = Ping();
  int status = 0;
  waitpid(pong, &status, 0);
  const bool ok = ping_result == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  Logger::LogInfo(ok ? "ostrel-demo: done" : "ostrel-demo: failed");
  return ok ? 0 : 1;
}
