#pragma once

// A faulty peer on the domain: writes arbitrary bytes as samples of a real message type, under
// that type's name, so a reader of the type receives them as they are.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fastdds/dds/topic/TopicDataType.hpp>

#include "middleware/fastdds_publisher.hpp"

namespace ostrel::test {

struct RawSample {
  std::vector<std::uint8_t> bytes;
};

// Type support that passes the bytes through untouched in both directions.
template <class Message>
class RawPubSubType : public eprosima::fastdds::dds::TopicDataType {
 public:
  using type = RawSample;

  RawPubSubType() {
    setName(Message::kTypeName);
    m_typeSize = kMaxBytes;
    m_isGetKeyDefined = false;
  }
  bool serialize(void* data, eprosima::fastrtps::rtps::SerializedPayload_t* payload) override {
    const auto& bytes = static_cast<RawSample*>(data)->bytes;
    if (bytes.size() > payload->max_size) return false;
    if (!bytes.empty()) std::memcpy(payload->data, bytes.data(), bytes.size());
    payload->length = static_cast<std::uint32_t>(bytes.size());
    return true;
  }
  bool deserialize(eprosima::fastrtps::rtps::SerializedPayload_t* payload, void* data) override {
    static_cast<RawSample*>(data)->bytes.assign(payload->data, payload->data + payload->length);
    return true;
  }
  std::function<std::uint32_t()> getSerializedSizeProvider(void* data) override {
    return
        [data] { return static_cast<std::uint32_t>(static_cast<RawSample*>(data)->bytes.size()); };
  }
  void* createData() override { return new RawSample(); }
  void deleteData(void* data) override { delete static_cast<RawSample*>(data); }
  bool getKey(void*, eprosima::fastrtps::rtps::InstanceHandle_t*, bool) override { return false; }

  static constexpr std::uint32_t kMaxBytes = 512 * 1024;
};

// One topic's raw writer, reliable at depth 10 (it matches best-effort readers too).
class RawWriter {
 public:
  virtual ~RawWriter() = default;
  virtual bool Publish(const std::vector<std::uint8_t>& bytes) = 0;
  virtual std::size_t matched_readers() const = 0;
};

template <class Message>
class RawWriterOf final : public RawWriter {
 public:
  RawWriterOf(eprosima::fastdds::dds::DomainParticipant* participant, const std::string& topic)
      : publisher_(std::make_shared<Publisher>(participant, topic)) {
    publisher_->Init(10);
  }
  bool Publish(const std::vector<std::uint8_t>& bytes) override {
    return publisher_->Publish(RawSample{bytes});
  }
  std::size_t matched_readers() const override {
    eprosima::fastdds::dds::PublicationMatchedStatus status;
    publisher_->writer()->get_publication_matched_status(status);
    return static_cast<std::size_t>(status.current_count);
  }

 private:
  using Publisher = middleware2::FastDDSPublisher<RawPubSubType<Message>>;
  std::shared_ptr<Publisher> publisher_;
};

}  // namespace ostrel::test
