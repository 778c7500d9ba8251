#pragma once

// Receives one message type on one DDS topic ("rt/" + name) with the reliable or the real-time
// reader profile. Every valid sample is taken into the caller's message object; the callback
// runs on every n-th of them (n = filtering factor) on a DDS listener thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "middleware/endpoint_qos.hpp"
#include "middleware/endpoint_support.hpp"

namespace ostrel::middleware2 {

template <typename TPubSubType>
class FastDDSListener : public eprosima::fastdds::dds::DataReaderListener {
 public:
  using Message = MessageOf<TPubSubType>;

  void Attach(std::function<void()> callback, Message* message, std::uint32_t filtering_factor) {
    callback_ = std::move(callback);
    message_ = message;
    filtering_factor_ = filtering_factor;
  }

  // Takes exactly one sample per notification, straight into the caller's message object.
  void on_data_available(eprosima::fastdds::dds::DataReader* reader) override {
    if (reader->take_next_sample(message_, &info_) !=
        eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK) {
      return;
    }
    if (!info_.valid_data || !callback_) return;
    const std::uint64_t count = sample_count_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count % filtering_factor_ == 0) callback_();
  }

  std::uint64_t sample_count() const { return sample_count_.load(std::memory_order_relaxed); }

 private:
  Message* message_ = nullptr;
  eprosima::fastdds::dds::SampleInfo info_;
  std::function<void()> callback_;
  std::uint32_t filtering_factor_ = 1;
  std::atomic<std::uint64_t> sample_count_{0};  // atomic only so that tests may read it
};

template <typename TPubSubType>
class FastDDSSubscriber {
 public:
  using Message = MessageOf<TPubSubType>;

  // `participant` must be live and outlive the subscriber; `message` must outlive it too.
  // Throws std::invalid_argument for a null message and std::out_of_range for a filtering
  // factor of 0, before registering the message type. Creates no DDS entity.
  FastDDSSubscriber(eprosima::fastdds::dds::DomainParticipant* participant,
                    const std::string& topic_name, std::function<void()> callback, Message* message,
                    std::uint32_t filtering_factor)
      : participant_(participant), type_(new TPubSubType()) {
    if (message == nullptr) throw std::invalid_argument("Input param <message> is nullptr");
    if (filtering_factor == 0) {
      throw std::out_of_range("Input param <filtering_factor> must be positive");
    }
    type_.register_type(participant_);
    topic_name_ = DdsTopicName(topic_name);
    listener_.Attach(std::move(callback), message, filtering_factor);
  }

  // The reader goes first, so the listener member is never called after it is destroyed.
  virtual ~FastDDSSubscriber() {
    if (reader_ != nullptr) subscriber_->delete_datareader(reader_);
    if (subscriber_ != nullptr) participant_->delete_subscriber(subscriber_);
    if (topic_ != nullptr) participant_->delete_topic(topic_);
  }

  FastDDSSubscriber(const FastDDSSubscriber&) = delete;
  FastDDSSubscriber& operator=(const FastDDSSubscriber&) = delete;

  // Reliable profile with the given history depth (below 1 counts as 1).
  void Init(std::int32_t depth) {
    SetUp([depth](const auto& base) { return ReliableReaderQos(base, depth); });
  }

  // Real-time profile.
  void InitRealtime() {
    SetUp([](const auto& base) { return RealtimeReaderQos(base); });
  }

  const std::string& topic_name() const { return topic_name_; }
  eprosima::fastdds::dds::DataReader* reader() const { return reader_; }
  std::uint64_t sample_count() const { return listener_.sample_count(); }

 private:
  template <typename MakeQos>
  void SetUp(const MakeQos& make_qos) {
    namespace dds = eprosima::fastdds::dds;
    subscriber_ = participant_->create_subscriber(dds::SUBSCRIBER_QOS_DEFAULT, nullptr,
                                                  dds::StatusMask::all());
    RequireCreated(subscriber_, "Failed to create DDS subscriber");
    topic_ = participant_->create_topic(topic_name_, type_.get_type_name(), dds::TOPIC_QOS_DEFAULT,
                                        nullptr, dds::StatusMask::all());
    RequireCreated(topic_, "Failed to create DDS subscriber topic");
    reader_ =
        subscriber_->create_datareader(topic_, make_qos(subscriber_->get_default_datareader_qos()),
                                       &listener_, dds::StatusMask::all());
    RequireCreated(reader_, "Failed to create DDS reader");
  }

  std::string topic_name_;
  eprosima::fastdds::dds::DomainParticipant* participant_;
  eprosima::fastdds::dds::Subscriber* subscriber_ = nullptr;
  eprosima::fastdds::dds::Topic* topic_ = nullptr;
  eprosima::fastdds::dds::DataReader* reader_ = nullptr;
  eprosima::fastdds::dds::TypeSupport type_;
  FastDDSListener<TPubSubType> listener_;
};

}  // namespace ostrel::middleware2
