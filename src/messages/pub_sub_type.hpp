#pragma once

// DDS type support of the message types.
//
// How a message type plugs in: derive the value class `Foo` from `ostrel::messages::Record<Foo>`,
// declare its members in wire order with OSTREL_MSG_VALUE / OSTREL_MSG_OBJECT
// (messages/accessors.hpp), list them once in `static void VisitMembers(Visit&&)`, and give it
//   static constexpr const char* kTypeName = "<package>::msg::dds_::Foo_";
//   static constexpr bool kIsPlain = <true only for fixed-layout types>;
// then name its type support in the message's namespace:
//   using FooPubSubType = ostrel::messages::PubSubType<Foo>;
// The typed endpoints take that type support as template argument; `PubSubType<Foo>::type` is
// the message class.

#include <fastdds/rtps/common/SerializedPayload.h>
#include <fastdds/dds/topic/TopicDataType.hpp>

#include <cstdint>
#include <functional>
#include <new>

#include "messages/payload.hpp"

namespace ostrel::messages {

template <class Message>
class PubSubType : public eprosima::fastdds::dds::TopicDataType {
 public:
  using type = Message;

  PubSubType() {
    setName(Message::kTypeName);
    m_typeSize = static_cast<std::uint32_t>(TypeSize<Message>());
    m_isGetKeyDefined = false;
  }

  // Runs on DDS threads: must never throw (see messages/payload.hpp).
  bool serialize(void* data, eprosima::fastrtps::rtps::SerializedPayload_t* payload) override {
    std::size_t length = 0;
    bool big_endian = false;
    if (!EncodePayload(*static_cast<const Message*>(data), payload->data, payload->max_size,
                       &length, &big_endian)) {
      return false;
    }
    payload->encapsulation = big_endian ? CDR_BE : CDR_LE;
    payload->length = static_cast<std::uint32_t>(length);
    return true;
  }

  bool deserialize(eprosima::fastrtps::rtps::SerializedPayload_t* payload, void* data) override {
    bool big_endian = false;
    if (!DecodePayload(payload->data, payload->length, *static_cast<Message*>(data), &big_endian)) {
      return false;
    }
    payload->encapsulation = big_endian ? CDR_BE : CDR_LE;
    return true;
  }

  std::function<std::uint32_t()> getSerializedSizeProvider(void* data) override {
    return [data]() {
      return static_cast<std::uint32_t>(
          Message::getCdrSerializedSize(*static_cast<const Message*>(data)) + 4);
    };
  }

  void* createData() override { return new Message(); }

  void deleteData(void* data) override { delete static_cast<Message*>(data); }

  bool getKey(void* data, eprosima::fastrtps::rtps::InstanceHandle_t* handle,
              bool force_md5) override {
    static_cast<void>(data);
    static_cast<void>(handle);
    static_cast<void>(force_md5);
    return false;
  }

  bool is_bounded() const override { return Message::kIsPlain; }

  bool is_plain() const override { return Message::kIsPlain; }

  bool construct_sample(void* memory) const override {
    if (!Message::kIsPlain) return false;
    new (memory) Message();
    return true;
  }
};

}  // namespace ostrel::messages
