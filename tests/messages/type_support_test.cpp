// The DDS type support as the DDS library drives it: names, sizes, flags, and encode/decode
// through a SerializedPayload_t.

#include <gtest/gtest.h>

#include <memory>

#include "hex.hpp"
#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/realtime_states.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/ostrel_bexa_msgs/extra_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"

namespace {

using eprosima::fastrtps::rtps::SerializedPayload_t;
using ostrel::messages::testing::Hex;
using ostrel::messages::testing::ToHex;

// Drives one PubSubType as the DDS library would. Across the calls below, type_size is max_size
// plus the 4-byte header rounded up to a multiple of 4 (Bool: 1 + 4 = 5, giving 8), and only the
// plain types report bounded and plain.
template <class Support>
void CheckSupport(const char* name, std::size_t max_size, std::uint32_t type_size, bool plain) {
  SCOPED_TRACE(name);
  Support support;
  EXPECT_EQ(Support::type::getMaxCdrSerializedSize(), max_size);
  EXPECT_EQ(support.getName(), std::string(name));
  EXPECT_EQ(support.m_typeSize, type_size);
  EXPECT_FALSE(support.m_isGetKeyDefined);
  EXPECT_EQ(support.is_bounded(), plain);
  EXPECT_EQ(support.is_plain(), plain);

  using Message = typename Support::type;
  // Raw aligned storage: construct_sample must build a message in place only for plain types, so
  // the destructor is run only in that case.
  alignas(Message) unsigned char memory[sizeof(Message)];
  EXPECT_EQ(support.construct_sample(memory), plain);
  if (plain) reinterpret_cast<Message*>(memory)->~Message();

  // The sample from createData is released by deleteData at the end; the payload buffer of
  // type_size bytes is large enough for any serialized sample.
  void* sample = support.createData();
  ASSERT_NE(sample, nullptr);
  SerializedPayload_t payload(type_size);
  ASSERT_TRUE(support.serialize(sample, &payload));
  // Serialization writes the little-endian encapsulation.
  EXPECT_EQ(payload.encapsulation, CDR_LE);
  // The size provider must agree with the number of bytes serialize wrote.
  EXPECT_EQ(support.getSerializedSizeProvider(sample)(), payload.length);
  EXPECT_TRUE(support.deserialize(&payload, sample));
  eprosima::fastrtps::rtps::InstanceHandle_t handle;
  // No type has a key, so getKey fails and leaves the handle undefined.
  EXPECT_FALSE(support.getKey(sample, &handle, true));
  EXPECT_FALSE(handle.isDefined());
  support.deleteData(sample);
}

// Type names follow the pattern package::msg::dds_::Name_, and only the RPC request of
// ostrel_bexa_msgs, RealtimeStates and Bool are plain.
TEST(TypeSupport, NamesSizesAndFlags) {
  namespace bexa = ostrel_bexa_msgs::msg;
  namespace orva = orva_msgs::msg;
  CheckSupport<bexa::AllBasicStreamDataPubSubType>(
      "ostrel_bexa_msgs::msg::dds_::AllBasicStreamData_", 5040, 5044, false);
  CheckSupport<bexa::AllExtraStreamDataPubSubType>(
      "ostrel_bexa_msgs::msg::dds_::AllExtraStreamData_", 884, 888, false);
  CheckSupport<bexa::EventLogPubSubType>("ostrel_bexa_msgs::msg::dds_::EventLog_", 1048, 1052,
                                         false);
  CheckSupport<bexa::RPCRequestPubSubType>("ostrel_bexa_msgs::msg::dds_::RPCRequest_", 2, 8, true);
  CheckSupport<bexa::RPCReplyPubSubType>("ostrel_bexa_msgs::msg::dds_::RPCReply_", 26412, 26416,
                                         false);
  CheckSupport<orva::MotionCommandsPubSubType>("orva_msgs::msg::dds_::MotionCommands_", 54972,
                                               54976, false);
  CheckSupport<orva::RPCRequestPubSubType>("orva_msgs::msg::dds_::RPCRequest_", 1037156, 1037160,
                                           false);
  CheckSupport<orva::RPCReplyPubSubType>("orva_msgs::msg::dds_::RPCReply_", 1027152, 1027156,
                                         false);
  CheckSupport<orva::RealtimeStatesPubSubType>("orva_msgs::msg::dds_::RealtimeStates_", 29, 36,
                                               true);
  CheckSupport<std_msgs::msg::BoolPubSubType>("std_msgs::msg::dds_::Bool_", 1, 8, true);
}

// Maximum sizes of the records nested inside the messages, each measured from offset 0.
TEST(TypeSupport, NestedRecordMaximumSizes) {
  namespace bexa = ostrel_bexa_msgs::msg;
  namespace orva = orva_msgs::msg;
  EXPECT_EQ(bexa::BasicStatus::getMaxCdrSerializedSize(), 30u);
  EXPECT_EQ(bexa::JointStates::getMaxCdrSerializedSize(), 4848u);
  EXPECT_EQ(bexa::CartesianStates::getMaxCdrSerializedSize(), 152u);
  EXPECT_EQ(bexa::StreamStamp::getMaxCdrSerializedSize(), 8u);
  EXPECT_EQ(bexa::JointTargets::getMaxCdrSerializedSize(), 808u);
  EXPECT_EQ(bexa::CartesianTargets::getMaxCdrSerializedSize(), 76u);
  EXPECT_EQ(orva::JointCommand::getMaxCdrSerializedSize(), 2430u);
  EXPECT_EQ(orva::CartesianCommand::getMaxCdrSerializedSize(), 120u);
  EXPECT_EQ(orva::ToolRecord::getMaxCdrSerializedSize(), 328u);
  EXPECT_EQ(orva::RealtimeFlags::getMaxCdrSerializedSize(), 18u);
  EXPECT_EQ(orva::GripperData::getMaxCdrSerializedSize(), 9u);
  // Sizes depend on where a record starts: padding comes from the running position.
  EXPECT_EQ(orva::GripperData::getMaxCdrSerializedSize(18), 11u);
  // Both start offsets, 18 and 2442, are 2 past a multiple of 4, and in both cases the record
  // needs 2 bytes more than it does from offset 0.
  EXPECT_EQ(orva::CartesianCommand::getMaxCdrSerializedSize(2442), 122u);
  // No record defines a key, so its key size is 0.
  EXPECT_EQ(orva::RealtimeFlags::getKeyMaxCdrSerializedSize(), 0u);
  EXPECT_FALSE(orva::MotionCommands::isKeyDefined());
}

// Header bytes "00 00" mark big-endian data; deserialize must record that order in the payload's
// encapsulation field.
TEST(TypeSupport, DecodingRecordsTheSenderByteOrder) {
  std_msgs::msg::BoolPubSubType support;
  std_msgs::msg::Bool message;
  SerializedPayload_t payload(8);
  const auto big_endian = Hex("00 00 00 00 01");
  std::copy(big_endian.begin(), big_endian.end(), payload.data);
  payload.length = 5;
  // Set to the other byte order first, so the check at the end shows deserialize wrote the value
  // it read from the header.
  payload.encapsulation = CDR_LE;
  ASSERT_TRUE(support.deserialize(&payload, &message));
  EXPECT_TRUE(message.data());
  EXPECT_EQ(payload.encapsulation, CDR_BE);
}

// A 4-byte payload cannot hold the 4-byte header plus the bool byte, so serialize must fail rather
// than truncate.
TEST(TypeSupport, SerializeFailsOnShortPayloadAndDeserializeRejectsMalformedBytes) {
  std_msgs::msg::BoolPubSubType support;
  std_msgs::msg::Bool message;
  message.data(true);

  SerializedPayload_t small(4);
  EXPECT_FALSE(support.serialize(&message, &small));

  SerializedPayload_t payload(8);
  ASSERT_TRUE(support.serialize(&message, &payload));
  // Little-endian header "00 01 00 00" followed by the single bool byte.
  EXPECT_EQ(ToHex({payload.data, payload.data + payload.length}), "00 01 00 00 01");

  payload.data[4] = 2;  // a bool byte must be 0 or 1
  EXPECT_FALSE(support.deserialize(&payload, &message));
}

}  // namespace
