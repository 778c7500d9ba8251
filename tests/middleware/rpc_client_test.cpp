#include "middleware/fastdds_rpc_client.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <fastdds/dds/core/status/SubscriptionMatchedStatus.hpp>

#include "dds_test_support.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "middleware/nodes.hpp"
#include "thrown.hpp"

namespace ostrel::middleware2 {
namespace {

using orva_msgs::msg::RPCReply;
using orva_msgs::msg::RPCReplyPubSubType;
using orva_msgs::msg::RPCRequest;
using orva_msgs::msg::RPCRequestPubSubType;
using testing::kLoopback;
using testing::WaitFor;
using Client = FastDDSRpcClient<RPCRequestPubSubType, RPCReplyPubSubType>;
using Clock = std::chrono::steady_clock;

RPCRequest Request(std::uint16_t id) {
  RPCRequest request;
  request.cmd_id(id);
  return request;
}

RPCReply Answer(std::uint32_t id, std::int32_t tag = 0) {
  RPCReply reply;
  reply.cmd_id(id);
  reply.success(true);
  reply.int_container().push_back(tag);
  return reply;
}

// A scripted server: its script runs on the DDS listener thread for every request and answers
// through `Send` (at once) or `Later` (from a thread of its own, joined on destruction).
class Responder {
 public:
  using Script = std::function<void(const RPCRequest&, Responder&)>;

  Responder(eprosima::fastdds::dds::DomainParticipant* participant, const std::string& base,
            Script script)
      : script_(std::move(script)), publisher_(participant, base + "_reply") {
    publisher_.Init(10);
    subscriber_ = std::make_unique<FastDDSSubscriber<RPCRequestPubSubType>>(
        participant, base + "_request", [this] { OnRequest(); }, &request_, 1);
    subscriber_->Init(10);
  }

  ~Responder() {
    subscriber_.reset();  // no script runs any more
    for (auto& t : later_) t.join();
  }

  void Send(const RPCReply& reply) { EXPECT_TRUE(publisher_.Publish(reply)); }

  void Later(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    later_.emplace_back(std::move(action));
  }

  void SendLater(RPCReply reply, std::chrono::milliseconds delay) {
    Later([this, reply, delay] {
      std::this_thread::sleep_for(delay);
      Send(reply);
    });
  }

  struct Seen {
    std::uint16_t id;
    Clock::time_point at;
  };
  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  // Both directions matched with a client.
  bool Matched() {
    return testing::WaitMatched(publisher_.writer()) && WaitFor([this] {
             eprosima::fastdds::dds::SubscriptionMatchedStatus status;
             subscriber_->reader()->get_subscription_matched_status(status);
             return status.current_count >= 1;
           });
  }

 private:
  void OnRequest() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({request_.cmd_id(), Clock::now()});
    }
    script_(request_, *this);
  }

  Script script_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::vector<std::thread> later_;
  RPCRequest request_;
  FastDDSPublisher<RPCReplyPubSubType> publisher_;
  std::unique_ptr<FastDDSSubscriber<RPCRequestPubSubType>> subscriber_;
};

void Echo(const RPCRequest& request, Responder& responder) {
  RPCReply reply = Answer(request.cmd_id());
  reply.byte_container() = request.byte_container();
  responder.Send(reply);
}

void Silent(const RPCRequest&, Responder&) {}

// Clients and responders sit on different participants: a topic exists once per participant.
class RpcClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client_node_ = new DefaultNode("client_node", 0, 10, kLoopback);
    server_node_ = new DefaultNode("server_node", 0, 10, kLoopback);
  }
  static void TearDownTestSuite() {
    delete client_node_;
    delete server_node_;
  }

  // A fresh topic pair per test keeps earlier tests' replies away.
  std::string Base() {
    return std::string("rpc_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::unique_ptr<Responder> Serve(Responder::Script script, const std::string& base = "") {
    auto responder = std::make_unique<Responder>(server_node_->participant(),
                                                 base.empty() ? Base() : base, std::move(script));
    return responder;
  }
  std::unique_ptr<Client> Connect(Responder& responder, const std::string& base = "") {
    auto client =
        std::make_unique<Client>(client_node_->participant(), base.empty() ? Base() : base);
    EXPECT_TRUE(responder.Matched());
    return client;
  }

  static inline DefaultNode* client_node_ = nullptr;
  static inline DefaultNode* server_node_ = nullptr;
};

TEST_F(RpcClient, RefusesTimeoutsBelowEpsilonAndWritesNothing) {
  auto responder = Serve(Echo);
  auto client = Connect(*responder);
  const double refused[] = {0.0, -1.0, 1e-17, -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (const double timeout : refused) {
    RPCReply reply;
    EXPECT_EQ(
        test::ErrorOf<std::invalid_argument>([&] { client->Call(Request(9), reply, timeout); }),
        "timeout_sec must be greater than 0")
        << timeout;
  }
  // The mutex was released each time, and only this request reaches the server.
  RPCReply reply;
  ASSERT_TRUE(client->Call(Request(1), reply, 5.0));
  const auto seen = responder->Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, 1);
}

TEST_F(RpcClient, ConstructionPausesAfterEachEndpoint) {
  const auto start = Clock::now();
  Client client(client_node_->participant(), Base());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
}

// Encodes nothing, so the data writer refuses every request.
struct UnwritableRequestPubSubType : RPCRequestPubSubType {
  bool serialize(void*, eprosima::fastrtps::rtps::SerializedPayload_t*) override { return false; }
};

TEST_F(RpcClient, FailedWriteReturnsFalseWithoutWaiting) {
  auto responder = Serve(Echo);
  // A participant of its own: one that already knows the request type keeps its encoder.
  DefaultNode node("unwritable_node", 0, 10, kLoopback);
  FastDDSRpcClient<UnwritableRequestPubSubType, RPCReplyPubSubType> client(node.participant(),
                                                                           Base());
  ASSERT_TRUE(responder->Matched());
  RPCReply reply = Answer(555);
  const auto start = Clock::now();
  EXPECT_FALSE(client.Call(Request(1), reply, 60.0));
  // Far below the time-out: the call did not wait for a reply.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(reply.cmd_id(), 555u);
  EXPECT_TRUE(responder->Requests().empty());
}

TEST_F(RpcClient, ReplyIsCopiedIntoTheCaller) {
  auto responder = Serve([](const RPCRequest& request, Responder& r) {
    RPCReply reply = Answer(request.cmd_id(), 77);
    reply.string_container() = {"a", "bc"};
    r.Send(reply);
  });
  auto client = Connect(*responder);
  for (std::uint16_t id : {3, 4}) {
    RPCReply reply;
    ASSERT_TRUE(client->Call(Request(id), reply, 5.0));
    EXPECT_EQ(reply.cmd_id(), id);
    EXPECT_TRUE(reply.success());
    EXPECT_EQ(reply.int_container(), std::vector<std::int32_t>{77});
    EXPECT_EQ(reply.string_container(), (std::vector<std::string>{"a", "bc"}));
  }
}

TEST_F(RpcClient, NoReplyReturnsFalseAndLeavesTheReplyAlone) {
  auto responder = Serve(Silent);
  auto client = Connect(*responder);
  // Below 1 ms the wait ends at once, as a time-out.
  const std::pair<double, double> cases[] = {{0.2, 0.2}, {0.0005, 0.0}};
  for (const auto& [timeout, waits_at_least] : cases) {
    RPCReply reply = Answer(555, 5);
    const auto start = Clock::now();
    EXPECT_FALSE(client->Call(Request(1), reply, timeout));
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), waits_at_least);
    EXPECT_EQ(reply.cmd_id(), 555u);
    EXPECT_EQ(reply.int_container(), std::vector<std::int32_t>{5});
  }
  EXPECT_TRUE(WaitFor([&] { return responder->Requests().size() == 2; }));
}

TEST_F(RpcClient, LateReplyCompletesTheNextCall) {
  // The answer to request 1 goes out only once request 2 has arrived: by then the first call has
  // timed out and the second one is waiting.
  auto responder = Serve([](const RPCRequest& request, Responder& r) {
    if (request.cmd_id() == 2) r.Send(Answer(1, 11));
  });
  auto client = Connect(*responder);
  RPCReply reply;
  EXPECT_FALSE(client->Call(Request(1), reply, 0.1));
  ASSERT_TRUE(client->Call(Request(2), reply, 10.0));
  EXPECT_EQ(reply.cmd_id(), 1u);
  EXPECT_EQ(reply.int_container(), std::vector<std::int32_t>{11});
}

TEST_F(RpcClient, InfiniteTimeoutWaitsForTheReply) {
  auto responder = Serve([](const RPCRequest& request, Responder& r) {
    r.SendLater(Answer(request.cmd_id(), 8), std::chrono::milliseconds(300));
  });
  auto client = Connect(*responder);
  RPCReply reply;
  ASSERT_TRUE(client->Call(Request(6), reply, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(reply.cmd_id(), 6u);
}

TEST_F(RpcClient, SecondReplyDuringOneWaitCompletesNothingMore) {
  // Request 1 is answered twice, request 2 never, every other request once, in order.
  auto responder = Serve([](const RPCRequest& request, Responder& r) {
    if (request.cmd_id() == 2) return;
    r.Send(Answer(request.cmd_id(), 1));
    if (request.cmd_id() == 1) r.Send(Answer(1, 2));
  });
  auto client = Connect(*responder);
  RPCReply reply;
  ASSERT_TRUE(client->Call(Request(1), reply, 5.0));
  EXPECT_EQ(reply.cmd_id(), 1u);
  // Replies arrive in order: once the answer to the latest request is back, the second answer
  // to request 1 has been handled and no reply is outstanding.
  std::uint16_t fence = 100;
  do {
    ASSERT_TRUE(client->Call(Request(++fence), reply, 5.0));
  } while (reply.cmd_id() != fence);
  RPCReply next = Answer(999);
  EXPECT_FALSE(client->Call(Request(2), next, 0.3));
  EXPECT_EQ(next.cmd_id(), 999u);
}

TEST_F(RpcClient, CallsOnOneClientRunOneAfterAnother) {
  auto responder = Serve(Silent);
  auto client = Connect(*responder);
  Clock::time_point first_started;
  auto first = std::async(std::launch::async, [&] {
    RPCReply reply;
    first_started = Clock::now();
    return client->Call(Request(1), reply, 0.5);
  });
  ASSERT_TRUE(WaitFor([&] { return responder->Requests().size() == 1; }));
  RPCReply reply;
  EXPECT_FALSE(client->Call(Request(2), reply, 0.1));
  EXPECT_FALSE(first.get());
  const auto seen = responder->Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The second request was written only after the first call's full wait, which began after
  // `first_started`; delivery delays can only add to this.
  EXPECT_GE(seen[1].at - first_started, std::chrono::milliseconds(500));
}

TEST_F(RpcClient, ConcurrentCallersEachGetTheirReply) {
  auto responder = Serve(Echo);
  auto client = Connect(*responder);
  constexpr int kThreads = 4;
  constexpr int kCalls = 25;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        const auto id = static_cast<std::uint16_t>(100 * (t + 1) + i);
        RPCReply reply;
        if (!client->Call(Request(id), reply, 5.0) || reply.cmd_id() != id) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(RpcClient, LateAndDoubleRepliesUnderConcurrentCallers) {
  // Every request is answered twice, once at once and once later, so replies keep landing while
  // other callers copy theirs; each reply must still arrive whole.
  auto responder = Serve([](const RPCRequest& request, Responder& r) {
    RPCReply reply = Answer(request.cmd_id(), request.cmd_id());
    reply.byte_container().assign(4096, static_cast<std::uint8_t>(request.cmd_id()));
    r.Send(reply);
    r.SendLater(reply, std::chrono::milliseconds(3));
  });
  auto client = Connect(*responder);
  std::atomic<int> torn{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const auto id = static_cast<std::uint16_t>(10 * t + i % 10 + 1);
        RPCReply reply;
        if (!client->Call(Request(id), reply, 5.0)) continue;
        ++answered;
        const auto tag = static_cast<std::uint8_t>(reply.cmd_id());
        const bool whole =
            reply.int_container() ==
                std::vector<std::int32_t>{static_cast<std::int32_t>(reply.cmd_id())} &&
            reply.byte_container() == std::vector<std::uint8_t>(4096, tag);
        if (!whole) ++torn;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(answered, 60);
}

TEST_F(RpcClient, TwoClientsWaitAtTheSameTime) {
  // The first server answers only once the second one has heard from its client, which can
  // happen only while the first call is still waiting.
  std::promise<void> second_heard;
  auto heard = second_heard.get_future().share();
  auto first_server = Serve(
      [heard](const RPCRequest& request, Responder& r) {
        r.Later([heard, &r, id = request.cmd_id()] {
          if (heard.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
            r.Send(Answer(id));
          }
        });
      },
      "rpc_pair_a");
  auto second_server = Serve(
      [&second_heard](const RPCRequest& request, Responder& r) {
        second_heard.set_value();
        r.Send(Answer(request.cmd_id()));
      },
      "rpc_pair_b");
  auto first_client = Connect(*first_server, "rpc_pair_a");
  auto second_client = Connect(*second_server, "rpc_pair_b");
  auto first = std::async(std::launch::async, [&] {
    RPCReply reply;
    return first_client->Call(Request(1), reply, 10.0);
  });
  ASSERT_TRUE(WaitFor([&] { return first_server->Requests().size() == 1; }));
  RPCReply reply;
  EXPECT_TRUE(second_client->Call(Request(2), reply, 5.0));
  EXPECT_TRUE(first.get());
}

}  // namespace
}  // namespace ostrel::middleware2
