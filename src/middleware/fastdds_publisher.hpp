#pragma once

// Sends one message type on one DDS topic ("rt/" + name) with the reliable or the real-time
// writer profile. Construct, set up once with Init or InitRealtime, then Publish.

#include <cstdint>
#include <string>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "middleware/endpoint_qos.hpp"
#include "middleware/endpoint_support.hpp"

namespace ostrel::middleware2 {

template <typename TPubSubType>
class FastDDSPublisher {
 public:
  using Message = MessageOf<TPubSubType>;

  // `participant` must be live and outlive the publisher. Registers the message type with it;
  // creates no DDS entity.
  FastDDSPublisher(eprosima::fastdds::dds::DomainParticipant* participant,
                   const std::string& topic_name)
      : participant_(participant), type_(new TPubSubType()) {
    type_.register_type(participant_);
    topic_name_ = DdsTopicName(topic_name);
  }

  virtual ~FastDDSPublisher() {
    if (writer_ != nullptr) publisher_->delete_datawriter(writer_);
    if (publisher_ != nullptr) participant_->delete_publisher(publisher_);
    if (topic_ != nullptr) participant_->delete_topic(topic_);
  }

  FastDDSPublisher(const FastDDSPublisher&) = delete;
  FastDDSPublisher& operator=(const FastDDSPublisher&) = delete;

  // Reliable profile with the given history depth (below 1 counts as 1).
  void Init(std::int32_t depth) {
    SetUp([depth](const auto& base) { return ReliableWriterQos(base, depth); });
  }

  // Real-time profile; `synchronous` sends on the writing thread.
  void InitRealtime(bool synchronous) {
    SetUp([synchronous](const auto& base) { return RealtimeWriterQos(base, synchronous); });
  }

  // True when the data writer accepted the sample. Only after a successful set-up.
  bool Publish(const Message& message) {
    // DataWriter::write takes a non-const pointer but only reads the sample.
    return writer_->write(const_cast<Message*>(&message));
  }

  const std::string& topic_name() const { return topic_name_; }
  eprosima::fastdds::dds::DataWriter* writer() const { return writer_; }

 private:
  template <typename MakeQos>
  void SetUp(const MakeQos& make_qos) {
    namespace dds = eprosima::fastdds::dds;
    publisher_ =
        participant_->create_publisher(dds::PUBLISHER_QOS_DEFAULT, nullptr, dds::StatusMask::all());
    RequireCreated(publisher_, "Failed to create DDS publisher");
    topic_ = participant_->create_topic(topic_name_, type_.get_type_name(), dds::TOPIC_QOS_DEFAULT,
                                        nullptr, dds::StatusMask::all());
    RequireCreated(topic_, "Failed to create DDS publisher topic");
    writer_ =
        publisher_->create_datawriter(topic_, make_qos(publisher_->get_default_datawriter_qos()),
                                      nullptr, dds::StatusMask::all());
    RequireCreated(writer_, "Failed to create DDS data writer");
  }

  std::string topic_name_;
  eprosima::fastdds::dds::DomainParticipant* participant_;
  eprosima::fastdds::dds::Publisher* publisher_ = nullptr;
  eprosima::fastdds::dds::Topic* topic_ = nullptr;
  eprosima::fastdds::dds::DataWriter* writer_ = nullptr;
  eprosima::fastdds::dds::TypeSupport type_;
};

}  // namespace ostrel::middleware2
