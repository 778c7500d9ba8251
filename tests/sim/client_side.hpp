// The client end of every topic of the simulated controller, built from the raw middleware
// endpoints, so the sim's tests do not depend on the client core.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"
#include "ostrel/sim/wire.hpp"

namespace ostrel::sim::testing {

// Keeps the newest sample of a topic and counts them.
template <typename PubSubType>
class Latest {
 public:
  using Message = middleware2::MessageOf<PubSubType>;

  // The subscriber writes each sample into buffer_ and then calls OnSample, which publishes it to
  // readers.
  Latest(eprosima::fastdds::dds::DomainParticipant* participant, const std::string& topic,
         bool realtime)
      : subscriber_(std::make_shared<middleware2::FastDDSSubscriber<PubSubType>>(
            participant, topic, [this] { OnSample(); }, &buffer_, 1)) {
    // Stream topics use the realtime setup; the request/reply and event topics use the ordinary
    // one.
    if (realtime) {
      subscriber_->InitRealtime();
    } else {
      subscriber_->Init(10);
    }
  }

  // Returns a copy taken under the lock, so a reader never sees a sample while OnSample is
  // overwriting latest_.
  Message get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
  }
  // count_ is atomic and read without the lock; OnSample raises it only after latest_ holds the
  // new sample, so once a caller sees count n, get() returns the nth sample or a newer one.
  std::uint64_t count() const { return count_; }

 private:
  // Copies buffer_ into latest_ so that get() needs only mutex_ and never reads buffer_, which the
  // subscriber fills.
  void OnSample() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      latest_ = buffer_;
    }
    ++count_;
  }

  // Filled by the subscriber just before it calls OnSample.
  Message buffer_;
  mutable std::mutex mutex_;
  Message latest_;
  std::atomic<std::uint64_t> count_{0};
  // Declared last, so it is constructed after the buffer, mutex, copy and counter its callback
  // uses, and destroyed before them.
  std::shared_ptr<middleware2::FastDDSSubscriber<PubSubType>> subscriber_;
};

using OrvaRpc = middleware2::FastDDSRpcClient<orva_msgs::msg::RPCRequestPubSubType,
                                              orva_msgs::msg::RPCReplyPubSubType>;
using BexaRpc = middleware2::FastDDSRpcClient<ostrel_bexa_msgs::msg::RPCRequestPubSubType,
                                              ostrel_bexa_msgs::msg::RPCReplyPubSubType>;

// Members are initialised in declaration order, so both nodes exist before any endpoint is created
// on their participants.
struct ClientSide {
  // Every topic name ends in suffix, so this client pairs only with the controller that publishes
  // under that suffix.
  explicit ClientSide(const std::string& suffix)
      : default_node("sim_test_default_node", 0, 10, {"127.0.0.1"}),
        realtime_node("sim_test_rt_udp_node", 10, {"127.0.0.1"}),
        orva(default_node.participant(), "ostrel_orva/RPC/" + suffix),
        bexa(default_node.participant(), "ostrel_bexa/non_stream_rpc/" + suffix),
        // A second reader of the reply topic, on the other participant: one participant holds one
        // topic of a name, and the request/reply client already has it.
        orva_replies(realtime_node.participant(), "ostrel_orva/RPC/" + suffix + "_reply", false),
        realtime_states(realtime_node.participant(), "ostrel_orva/rt_states/" + suffix, true),
        basic(realtime_node.participant(), "ostrel_bexa/basic_stream_data/" + suffix, true),
        extra(realtime_node.participant(), "ostrel_bexa/extra_stream_data/" + suffix, true),
        events(default_node.participant(), "ostrel_bexa/robot_log/" + suffix, false),
        heartbeat(std::make_shared<middleware2::FastDDSPublisher<std_msgs::msg::BoolPubSubType>>(
            default_node.participant(), "ostrel_orva/heartbeat/" + suffix)),
        motion(std::make_shared<
               middleware2::FastDDSPublisher<orva_msgs::msg::MotionCommandsPubSubType>>(
            realtime_node.participant(), "ostrel_orva/motion_commands/" + suffix)) {
    // The two publishers are initialised here, in the constructor body; the readers initialise
    // themselves in Latest's constructor.
    heartbeat->Init(10);
    motion->InitRealtime(true);
  }

  // One operations request; false when no reply came within the timeout.
  bool CallOrva(std::uint16_t cmd_id, orva_msgs::msg::RPCReply& reply, double timeout_s = 2.0,
                std::vector<std::int32_t> ints = {}) {
    // Only cmd_id and the ints are filled; every other container of the request stays empty.
    orva_msgs::msg::RPCRequest request;
    request.cmd_id(cmd_id);
    request.int_container() = std::move(ints);
    // The reply is meaningful only when this returns true.
    return orva.Call(request, reply, timeout_s);
  }

  bool CallBexa(std::uint16_t cmd_id, ostrel_bexa_msgs::msg::RPCReply& reply,
                double timeout_s = 2.0) {
    ostrel_bexa_msgs::msg::RPCRequest request;
    request.cmd_id(cmd_id);
    return bexa.Call(request, reply, timeout_s);
  }

  // Discovery takes a moment; requests written before it are lost.
  bool WaitUntilMatched() {
    // At most 20 rounds; each call waits at most 0.25 s, so a controller that never answers is
    // given up on after a bounded wait.
    for (int attempt = 0; attempt < 20; ++attempt) {
      orva_msgs::msg::RPCReply orva_reply;
      ostrel_bexa_msgs::msg::RPCReply bexa_reply;
      // Calls are chained with &&, so the data-server call is made only after the operations call
      // has been answered; matching also needs one sample from each of the three streams, while
      // events and orva_replies are not waited for.
      if (CallOrva(3, orva_reply, 0.25) && CallBexa(1, bexa_reply, 0.25) &&
          realtime_states.count() > 0 && basic.count() > 0 && extra.count() > 0) {
        return true;
      }
    }
    return false;
  }

  middleware2::DefaultNode default_node;
  middleware2::RealtimeUdpNode realtime_node;
  OrvaRpc orva;
  BexaRpc bexa;
  Latest<orva_msgs::msg::RPCReplyPubSubType> orva_replies;
  Latest<orva_msgs::msg::RealtimeStatesPubSubType> realtime_states;
  Latest<ostrel_bexa_msgs::msg::AllBasicStreamDataPubSubType> basic;
  Latest<ostrel_bexa_msgs::msg::AllExtraStreamDataPubSubType> extra;
  Latest<ostrel_bexa_msgs::msg::EventLogPubSubType> events;
  std::shared_ptr<middleware2::FastDDSPublisher<std_msgs::msg::BoolPubSubType>> heartbeat;
  std::shared_ptr<middleware2::FastDDSPublisher<orva_msgs::msg::MotionCommandsPubSubType>> motion;
};

// Polls `done` every 2 ms until it holds or the timeout passes.
template <typename Done>
bool Eventually(const Done& done, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  // A steady clock keeps the deadline unaffected by changes to the wall clock.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // On timeout done() is asked once more, so a condition that became true during the last sleep
    // still counts as success.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace ostrel::sim::testing
