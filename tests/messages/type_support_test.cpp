// The DDS type support as the DDS library drives it: names, sizes, flags, and encode/decode
// through a SerializedPayload_t.

#include <gtest/gtest.h>

#include <memory>

#include "hex.hpp"
#include "messages/std_msgs/bool.hpp"

namespace {

using eprosima::fastrtps::rtps::SerializedPayload_t;
using ostrel::messages::testing::Hex;
using ostrel::messages::testing::ToHex;

template <class Support>
void CheckSupport(const char* name, std::uint32_t type_size, bool plain) {
  SCOPED_TRACE(name);
  Support support;
  EXPECT_EQ(support.getName(), std::string(name));
  EXPECT_EQ(support.m_typeSize, type_size);
  EXPECT_FALSE(support.m_isGetKeyDefined);
  EXPECT_EQ(support.is_bounded(), plain);
  EXPECT_EQ(support.is_plain(), plain);

  using Message = typename Support::type;
  alignas(Message) unsigned char memory[sizeof(Message)];
  EXPECT_EQ(support.construct_sample(memory), plain);
  if (plain) reinterpret_cast<Message*>(memory)->~Message();

  void* sample = support.createData();
  ASSERT_NE(sample, nullptr);
  SerializedPayload_t payload(type_size);
  ASSERT_TRUE(support.serialize(sample, &payload));
  EXPECT_EQ(payload.encapsulation, CDR_LE);
  EXPECT_EQ(support.getSerializedSizeProvider(sample)(), payload.length);
  EXPECT_TRUE(support.deserialize(&payload, sample));
  eprosima::fastrtps::rtps::InstanceHandle_t handle;
  EXPECT_FALSE(support.getKey(sample, &handle, true));
  EXPECT_FALSE(handle.isDefined());
  support.deleteData(sample);
}

TEST(TypeSupport, NamesSizesAndFlags) {
  CheckSupport<std_msgs::msg::BoolPubSubType>("std_msgs::msg::dds_::Bool_", 8, true);
}

TEST(TypeSupport, SerializeFailsOnShortPayloadAndDeserializeRejectsMalformedBytes) {
  std_msgs::msg::BoolPubSubType support;
  std_msgs::msg::Bool message;
  message.data(true);

  SerializedPayload_t small(4);
  EXPECT_FALSE(support.serialize(&message, &small));

  SerializedPayload_t payload(8);
  ASSERT_TRUE(support.serialize(&message, &payload));
  EXPECT_EQ(ToHex({payload.data, payload.data + payload.length}), "00 01 00 00 01");

  payload.data[4] = 2;  // a bool byte must be 0 or 1
  EXPECT_FALSE(support.deserialize(&payload, &message));
}

}  // namespace
