// A reader that hands every sample it receives to a callback. The controller side drains its
// reader on each notification, so no sample waits for the next one, and its motion-command
// reader keeps a deeper history than the client's real-time profile so a burst is not lost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "middleware/endpoint_qos.hpp"
#include "middleware/endpoint_support.hpp"

namespace ostrel::sim {

using ReaderQos = eprosima::fastdds::dds::DataReaderQos;

// The reader side of the client's reliable writers.
inline ReaderQos ReliableQos(const ReaderQos& base) {
  return middleware2::ReliableReaderQos(base, 10);
}

// Best effort like the client's real-time writer, but keeping `depth` samples.
inline ReaderQos DeepBestEffortQos(const ReaderQos& base, std::int32_t depth) {
  ReaderQos qos = middleware2::RealtimeReaderQos(base);
  qos.history().depth = depth;
  qos.resource_limits().max_samples = depth;
  qos.resource_limits().max_samples_per_instance = depth;
  qos.resource_limits().allocated_samples = depth;
  return qos;
}

template <typename PubSubType>
class SampleReader : private eprosima::fastdds::dds::DataReaderListener {
 public:
  using Message = middleware2::MessageOf<PubSubType>;
  using Callback = std::function<void(const Message&)>;

  // `topic` is the name without the "rt/" that the DDS topic gets; `make_qos` turns the
  // subscriber's default reader QoS into this reader's.
  template <typename MakeQos>
  SampleReader(eprosima::fastdds::dds::DomainParticipant* participant, const std::string& topic,
               const MakeQos& make_qos, Callback on_sample)
      : participant_(participant), type_(new PubSubType()), on_sample_(std::move(on_sample)) {
    namespace dds = eprosima::fastdds::dds;
    type_.register_type(participant_);
    try {
      subscriber_ = participant_->create_subscriber(dds::SUBSCRIBER_QOS_DEFAULT);
      middleware2::RequireCreated(subscriber_, "Failed to create DDS subscriber");
      topic_ = participant_->create_topic(middleware2::DdsTopicName(topic), type_.get_type_name(),
                                          dds::TOPIC_QOS_DEFAULT);
      middleware2::RequireCreated(topic_, "Failed to create DDS subscriber topic");
      reader_ = subscriber_->create_datareader(
          topic_, make_qos(subscriber_->get_default_datareader_qos()), this);
      middleware2::RequireCreated(reader_, "Failed to create DDS reader");
    } catch (...) {
      Release();
      throw;
    }
  }

  ~SampleReader() override { Release(); }

  SampleReader(const SampleReader&) = delete;
  SampleReader& operator=(const SampleReader&) = delete;

 private:
  void on_data_available(eprosima::fastdds::dds::DataReader* reader) override {
    // The DDS library holds this reader's lock while it notifies, so notifications never
    // overlap, even when intra-process writers deliver on their own threads; a lock of ours
    // here would invert the order with the one take_next_sample takes.
    eprosima::fastdds::dds::SampleInfo info;
    while (reader->take_next_sample(&sample_, &info) ==
           eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK) {
      if (info.valid_data) on_sample_(sample_);
    }
  }

  void Release() {
    if (reader_ != nullptr) subscriber_->delete_datareader(reader_);
    reader_ = nullptr;
    if (subscriber_ != nullptr) participant_->delete_subscriber(subscriber_);
    subscriber_ = nullptr;
    if (topic_ != nullptr) participant_->delete_topic(topic_);
    topic_ = nullptr;
  }

  eprosima::fastdds::dds::DomainParticipant* participant_;
  eprosima::fastdds::dds::TypeSupport type_;
  Callback on_sample_;
  eprosima::fastdds::dds::Subscriber* subscriber_ = nullptr;
  eprosima::fastdds::dds::Topic* topic_ = nullptr;
  eprosima::fastdds::dds::DataReader* reader_ = nullptr;
  Message sample_;
};

}  // namespace ostrel::sim
