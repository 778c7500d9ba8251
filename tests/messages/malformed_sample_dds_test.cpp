// A malformed sample arriving over DDS is dropped by the decoder; the receiving process keeps
// running and the next good sample still reaches the subscriber.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/payload.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/nodes.hpp"
#include "raw_writer.hpp"
#include "wire_bytes.hpp"

namespace {

using ostrel::messages::testing::WireBytes;
using ostrel_bexa_msgs::msg::EventLog;

using RawBytes = ostrel::test::RawSample;

TEST(MalformedSampleOverDds, IsDroppedAndTheNextGoodSampleArrives) {
  const std::vector<std::string> loopback{"127.0.0.1"};
  ostrel::middleware2::DefaultNode sender_node("messages_rogue_sender", 0, 10, loopback);
  ostrel::middleware2::DefaultNode receiver_node("messages_receiver", 0, 10, loopback);

  EventLog received;
  std::mutex mutex;
  std::vector<std::string> seen;
  ostrel::middleware2::FastDDSSubscriber<ostrel_bexa_msgs::msg::EventLogPubSubType> subscriber(
      receiver_node.participant(), "messages_event_log",
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(received.description());
      },
      &received, 1);
  subscriber.Init(10);
  // Sends arbitrary bytes under the event log's type name, as a faulty peer on the domain might.
  ostrel::middleware2::FastDDSPublisher<ostrel::test::RawPubSubType<EventLog>> rogue(
      sender_node.participant(), "messages_event_log");
  rogue.Init(10);

  EventLog good;
  good.description("after");
  const std::vector<std::uint8_t> good_bytes = ostrel::messages::EncodePayload(good);
  const std::vector<RawBytes> malformed = {
      {WireBytes().U16(1).Pad(2).U32(1).U32(0xfffffff0).bytes()},  // text longer than the sample
      {WireBytes().U16(1).Pad(2).U32(1).U32(0x40000000).Pad(64).bytes()},
      {std::vector<std::uint8_t>(good_bytes.begin(), good_bytes.begin() + 14)},  // truncated
      {{0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},  // header byte 0 not 0
  };
  const RawBytes valid{good_bytes};

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  auto seen_count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  };
  while (seen_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    for (const RawBytes& bad : malformed) rogue.Publish(bad);
    rogue.Publish(valid);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(seen.empty());
  for (const std::string& description : seen) EXPECT_EQ(description, "after");
}

}  // namespace
