#pragma once

// Sends one message type on one DDS topic ("rt/" + name) with the reliable or the real-time
// writer profile. Construct, set up once with Init or InitRealtime, then Publish.

#include <cstdint>
#include <string>

#include <fastdds/dds/topic/TypeSupport.hpp>

#include "middleware/endpoint_qos.hpp"
#include "middleware/endpoint_support.hpp"
#include "middleware/topic_entities.hpp"

namespace ostrel::middleware2 {

template <typename TPubSubType>
class FastDDSPublisher {
 public:
  using Message = MessageOf<TPubSubType>;

  // `participant` must be live and outlive the publisher. Registers the message type with it;
  // creates no DDS entity.
  FastDDSPublisher(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& topic_name)
      : type_(new TPubSubType()), entities_(participant) {
    type_.register_type(participant);
    topic_name_ = DdsTopicName(topic_name);
  }

  virtual ~FastDDSPublisher() = default;

  FastDDSPublisher(const FastDDSPublisher&) = delete;
  FastDDSPublisher& operator=(const FastDDSPublisher&) = delete;

  // Reliable profile with the given history depth (below 1 counts as 1).
  void Init(std::int32_t depth) {
    entities_.Create(
        topic_name_, type_.get_type_name(),
        [depth](const auto& base) { return ReliableWriterQos(base, depth); }, nullptr);
  }

  // Real-time profile; `synchronous` sends on the writing thread.
  void InitRealtime(bool synchronous) {
    entities_.Create(
        topic_name_, type_.get_type_name(),
        [synchronous](const auto& base) { return RealtimeWriterQos(base, synchronous); }, nullptr);
  }

  // True when the data writer accepted the sample. Only after a successful set-up.
  bool Publish(const Message& message) {
    // DataWriter::write takes a non-const pointer but only reads the sample.
    return entities_.endpoint()->write(const_cast<Message*>(&message));
  }

  const std::string& topic_name() const { return topic_name_; }
  eprosima::fastdds::dds::DataWriter* writer() const { return entities_.endpoint(); }

 private:
  std::string topic_name_;
  eprosima::fastdds::dds::TypeSupport type_;
  TopicEntities<WriterSide> entities_;  // deleted before the type support is released
};

}  // namespace ostrel::middleware2
