#pragma once

// Receives one message type on one DDS topic ("rt/" + name) with the reliable or the real-time
// reader profile. Every valid sample is taken into the caller's message object; the callback
// runs on every n-th of them (n = filtering factor) on a DDS listener thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "middleware/endpoint_qos.hpp"
#include "middleware/endpoint_support.hpp"
#include "middleware/topic_entities.hpp"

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
      : type_(new TPubSubType()), entities_(participant) {
    if (message == nullptr) throw std::invalid_argument("Input param <message> is nullptr");
    if (filtering_factor == 0) {
      throw std::out_of_range("Input param <filtering_factor> must be positive");
    }
    type_.register_type(participant);
    topic_name_ = DdsTopicName(topic_name);
    listener_.Attach(std::move(callback), message, filtering_factor);
  }

  virtual ~FastDDSSubscriber() = default;

  FastDDSSubscriber(const FastDDSSubscriber&) = delete;
  FastDDSSubscriber& operator=(const FastDDSSubscriber&) = delete;

  // Reliable profile with the given history depth (below 1 counts as 1).
  void Init(std::int32_t depth) {
    entities_.Create(
        topic_name_, type_.get_type_name(),
        [depth](const auto& base) { return ReliableReaderQos(base, depth); }, &listener_);
  }

  // Real-time profile.
  void InitRealtime() {
    entities_.Create(
        topic_name_, type_.get_type_name(),
        [](const auto& base) { return RealtimeReaderQos(base); }, &listener_);
  }

  const std::string& topic_name() const { return topic_name_; }
  eprosima::fastdds::dds::DataReader* reader() const { return entities_.endpoint(); }
  std::uint64_t sample_count() const { return listener_.sample_count(); }

 private:
  std::string topic_name_;
  eprosima::fastdds::dds::TypeSupport type_;
  FastDDSListener<TPubSubType> listener_;
  // Declared last, so the reader is deleted before the listener it calls is destroyed.
  TopicEntities<ReaderSide> entities_;
};

}  // namespace ostrel::middleware2
