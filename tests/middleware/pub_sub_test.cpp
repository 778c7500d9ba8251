/*
 * Exercises the FastDDS publisher and subscriber wrappers with a boolean message: topic naming,
 * the QoS each init path applies, reliable and realtime delivery, callback filtering, taking
 * samples without a callback, argument checks and clean-up after a failed set-up. Nodes shared by
 * the fixture give writers and readers separate participants on domain 10. Each test uses its own
 * topic name, so samples from one test cannot reach another. Subscribers decode into a message
 * owned by the caller, and the callback reads it.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/topic/TopicDescription.hpp>

#include "dds_test_support.hpp"
#include "messages/std_msgs/bool.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"
#include "middleware/participant_qos.hpp"
#include "thrown.hpp"

namespace ostrel::middleware2 {
namespace {

using std_msgs::msg::Bool;
using std_msgs::msg::BoolPubSubType;
using testing::kLoopback;
using testing::WaitFor;
using testing::WaitMatched;
using Publisher = FastDDSPublisher<BoolPubSubType>;
using Subscriber = FastDDSSubscriber<BoolPubSubType>;

Bool Make(bool value) {
  Bool message;
  message.data(value);
  return message;
}

// Counts callbacks and keeps the message content seen at each one.
struct Recorder {
  Bool message;
  std::mutex mutex;
  std::vector<bool> seen;
  std::atomic<int> calls{0};

  // The lambda captures this, so the Recorder must outlive the subscriber holding the callback. It
  // reads the subscriber's target message, so it records the content of the sample just taken.
  std::function<void()> Callback() {
    return [this] {
      {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(message.data());
      }
      // Incremented only after the entry is stored, so once calls reaches n, Seen() returns at
      // least n entries.
      ++calls;
    };
  }
  // Returns a copy taken under the lock, so callers can compare it while the listener thread keeps
  // appending.
  std::vector<bool> Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
};

// A topic may exist once per participant, so writers and readers sit on different nodes.
class PubSub : public ::testing::Test {
 protected:
  // The nodes are created once for the whole suite and reused by every test, which is why each
  // test picks a topic name of its own.
  static void SetUpTestSuite() {
    writer_node_ = new DefaultNode("writer_node", 0, 10, kLoopback);
    reader_node_ = new DefaultNode("reader_node", 0, 10, kLoopback);
    rt_writer_node_ = new RealtimeUdpNode("rt_writer_node", 10, kLoopback);
    rt_reader_node_ = new RealtimeUdpNode("rt_reader_node", 10, kLoopback);
  }
  static void TearDownTestSuite() {
    delete writer_node_;
    delete reader_node_;
    delete rt_writer_node_;
    delete rt_reader_node_;
  }
  static inline DefaultNode* writer_node_ = nullptr;
  static inline DefaultNode* reader_node_ = nullptr;
  static inline RealtimeUdpNode* rt_writer_node_ = nullptr;
  static inline RealtimeUdpNode* rt_reader_node_ = nullptr;
};

TEST_F(PubSub, TopicNamesGetThePrefix) {
  // The empty name shows that the prefix alone becomes the topic name. The second name shows that
  // slashes and dashes pass through unchanged.
  for (const std::string name : {"", "robot_a-1/x"}) {
    Publisher publisher(writer_node_->participant(), name);
    Bool message;
    Subscriber subscriber(reader_node_->participant(), name, nullptr, &message, 1);
    EXPECT_EQ(publisher.topic_name(), "rt/" + name);
    EXPECT_EQ(subscriber.topic_name(), "rt/" + name);
    publisher.Init(10);
    subscriber.Init(10);
    EXPECT_EQ(publisher.writer()->get_topic()->get_name(), "rt/" + name);
    EXPECT_EQ(subscriber.reader()->get_topicdescription()->get_name(), "rt/" + name);
  }
}

TEST_F(PubSub, EntitiesCarryTheProfiles) {
  Publisher reliable(writer_node_->participant(), "qos_reliable");
  reliable.Init(10);
  Publisher realtime(rt_writer_node_->participant(), "qos_realtime");
  realtime.InitRealtime(true);
  // Each entity's QoS must equal the profile helper applied to its parent's default QoS, using the
  // same argument that was given to its init call.
  EXPECT_EQ(
      reliable.writer()->get_qos(),
      ReliableWriterQos(reliable.writer()->get_publisher()->get_default_datawriter_qos(), 10));
  EXPECT_EQ(
      realtime.writer()->get_qos(),
      RealtimeWriterQos(realtime.writer()->get_publisher()->get_default_datawriter_qos(), true));

  Bool message;
  Subscriber reliable_reader(reader_node_->participant(), "qos_reliable", nullptr, &message, 1);
  reliable_reader.Init(0);
  Subscriber realtime_reader(rt_reader_node_->participant(), "qos_realtime", nullptr, &message, 1);
  realtime_reader.InitRealtime();
  EXPECT_EQ(reliable_reader.reader()->get_qos(),
            ReliableReaderQos(
                reliable_reader.reader()->get_subscriber()->get_default_datareader_qos(), 0));
  EXPECT_EQ(
      realtime_reader.reader()->get_qos(),
      RealtimeReaderQos(realtime_reader.reader()->get_subscriber()->get_default_datareader_qos()));
}

TEST_F(PubSub, ReliableDeliversEverySampleInOrder) {
  Recorder recorder;
  // The subscriber is set up before the publisher, and WaitMatched blocks until the writer sees
  // it, so no sample is written while there is no reader.
  Subscriber subscriber(reader_node_->participant(), "reliable_order", recorder.Callback(),
                        &recorder.message, 1);
  subscriber.Init(10);
  Publisher publisher(writer_node_->participant(), "reliable_order");
  publisher.Init(10);
  ASSERT_TRUE(WaitMatched(publisher.writer()));

  // Repeated and alternating values make both a lost sample and a reordering visible in the
  // recorded sequence.
  const std::vector<bool> sent{true, false, false, true, true, false};
  for (const bool value : sent) ASSERT_TRUE(publisher.Publish(Make(value)));
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == static_cast<int>(sent.size()); }));
  EXPECT_EQ(recorder.Seen(), sent);
  EXPECT_EQ(subscriber.sample_count(), sent.size());
}

TEST_F(PubSub, RealtimeDelivers) {
  for (const bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    // A separate topic for each loop pass keeps a sample from the first pass out of the second.
    const std::string topic = synchronous ? "rt_sync" : "rt_async";
    Recorder recorder;
    Subscriber subscriber(rt_reader_node_->participant(), topic, recorder.Callback(),
                          &recorder.message, 1);
    subscriber.InitRealtime();
    Publisher publisher(rt_writer_node_->participant(), topic);
    publisher.InitRealtime(synchronous);
    ASSERT_TRUE(WaitMatched(publisher.writer()));
    // Best effort: keep writing until one arrives.
    EXPECT_TRUE(WaitFor([&] {
      EXPECT_TRUE(publisher.Publish(Make(true)));
      return recorder.calls > 0;
    }));
    EXPECT_TRUE(recorder.Seen().front());
  }
}

TEST_F(PubSub, FilteringFactorCallsOnEveryNthSample) {
  Recorder recorder;
  // With a factor of 3, the callback runs on samples 3 and 6 of 7. Sample 3 is true and sample 6
  // is false, so there are two calls recording {true, false}, while sample_count reaches 7.
  auto subscriber = std::make_unique<Subscriber>(reader_node_->participant(), "filtered",
                                                 recorder.Callback(), &recorder.message, 3);
  subscriber->Init(10);
  Publisher publisher(writer_node_->participant(), "filtered");
  publisher.Init(10);
  ASSERT_TRUE(WaitMatched(publisher.writer()));

  // Only the third and the seventh sample are true, so each callback shows which one it saw.
  const bool sent[] = {false, false, true, false, false, false, true};
  for (const bool value : sent) ASSERT_TRUE(publisher.Publish(Make(value)));
  // Waiting on sample_count rather than on calls makes sure the seventh sample, which triggers no
  // callback, has been taken.
  ASSERT_TRUE(WaitFor([&] { return subscriber->sample_count() == 7; }));
  EXPECT_EQ(recorder.calls, 2);
  EXPECT_EQ(recorder.Seen(), (std::vector<bool>{true, false}));
  subscriber.reset();  // the reader's deletion waits for a listener call in progress
  // The seventh sample still lands in the message although no callback ran for it, so the message
  // ends as true.
  EXPECT_TRUE(recorder.message.data());
}

TEST_F(PubSub, EmptyCallbackStillTakesSamplesWithoutCounting) {
  Bool message;
  auto subscriber = std::make_shared<Subscriber>(reader_node_->participant(), "no_callback",
                                                 nullptr, &message, 1);
  subscriber->Init(10);
  Publisher publisher(writer_node_->participant(), "no_callback");
  publisher.Init(10);
  ASSERT_TRUE(WaitMatched(publisher.writer()));
  ASSERT_TRUE(publisher.Publish(Make(true)));
  // Waiting up to 5 seconds for the reader's acknowledgement makes sure the sample was delivered
  // before the count is read. Without a callback, sample_count stays 0.
  ASSERT_TRUE(publisher.writer()->wait_for_acknowledgments({5, 0}) ==
              eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK);
  EXPECT_EQ(subscriber->sample_count(), 0u);
  subscriber.reset();  // the reader's deletion waits for a listener call in progress
  EXPECT_TRUE(message.data());
}

TEST_F(PubSub, NotificationWithNothingToTakeDoesNothing) {
  Bool message = Make(true);
  Subscriber subscriber(reader_node_->participant(), "nothing_to_take", nullptr, &message, 1);
  subscriber.Init(10);
  int calls = 0;
  // This listener is driven by hand, outside the subscriber, and on_data_available is called while
  // the reader holds no sample.
  FastDDSListener<BoolPubSubType> listener;
  listener.Attach([&calls] { ++calls; }, &message, 1);
  listener.on_data_available(subscriber.reader());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(listener.sample_count(), 0u);
  // Neither the callback nor the count moved, and the message keeps the true it started with.
  EXPECT_TRUE(message.data());
}

TEST(SubscriberArguments, RefusedBeforeRegistering) {
  DefaultNode node("args_node", 0, 10, kLoopback);
  Bool message;
  struct Case {
    Bool* message;
    std::uint32_t factor;
    std::string outcome;
  };
  // A null message is reported even when the factor is also 0, so the message check comes first.
  const Case cases[] = {
      {nullptr, 0, "invalid_argument: Input param <message> is nullptr"},
      {nullptr, 1, "invalid_argument: Input param <message> is nullptr"},
      {&message, 0, "out_of_range: Input param <filtering_factor> must be positive"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::Outcome([&] {
                Subscriber subscriber(
                    node.participant(), "t", [] {}, c.message, c.factor);
              }),
              c.outcome);
  }
  // After every refusal the message type is still unknown to the participant, so the checks ran
  // before the type was registered.
  EXPECT_EQ(node.participant()->find_type(Bool::kTypeName).get(), nullptr);
}

// A second topic of one name on one participant is refused, which fails the set-up part-way.
// The participant can be deleted only when no endpoint left an entity on it.
template <typename Endpoint, typename... Args>
void ExpectPartialSetUpCleansUp(const char* text, Args&&... args) {
  namespace dds = eprosima::fastdds::dds;
  // The participant is created directly rather than through a node, so the test can call
  // delete_participant itself and read its return code.
  auto* factory = dds::DomainParticipantFactory::get_instance();
  dds::DomainParticipant* participant = factory->create_participant(
      10, MakeParticipantQos("partial", 0, kLoopback, false), nullptr, dds::StatusMask::all());
  ASSERT_NE(participant, nullptr);
  {
    // The args are passed as lvalues rather than forwarded, because the same arguments go to three
    // endpoints.
    Endpoint first(participant, "dup", args...);
    first.Init(10);
    // This endpoint is constructed but never set up, so its destructor must delete nothing it did
    // not create.
    Endpoint never_set_up(participant, "dup", args...);
    Endpoint second(participant, "dup", args...);
    EXPECT_EQ(test::ErrorOf<std::runtime_error>([&] { second.Init(10); }), text);
    // While first and its entities remain, deleting the participant is refused.
    EXPECT_EQ(factory->delete_participant(participant),
              eprosima::fastrtps::types::ReturnCode_t::RETCODE_PRECONDITION_NOT_MET);
  }
  // Once all three destructors have run, nothing is left on the participant and deletion succeeds.
  EXPECT_EQ(factory->delete_participant(participant),
            eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK);
}

TEST(PartialSetUp, DestructorDeletesOnlyWhatWasCreated) {
  ExpectPartialSetUpCleansUp<Publisher>("Failed to create DDS publisher topic");
  Bool message;
  // An empty callback and a factor of 1 pass the argument checks, so the failure comes only from
  // the duplicate topic.
  ExpectPartialSetUpCleansUp<Subscriber>("Failed to create DDS subscriber topic",
                                         std::function<void()>(), &message, 1u);
}

}  // namespace
}  // namespace ostrel::middleware2
