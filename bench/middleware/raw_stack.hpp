/*
 * Builds the raw Fast-DDS counterparts of the library's endpoints for the latency benchmark.
 * RawParticipant owns a domain-10 participant whose only transport is UDPv4 limited to the
 * loopback address. RawWriter and RawReader each create their own publisher or subscriber and an
 * "rt/"-prefixed topic on such a participant and apply RawProfile, so both ends of an exchange get
 * the same settings. RawReader takes each arriving sample into a message the caller owns and then
 * runs the caller's callback, and RawRpcClient joins one writer and one reader into a blocking
 * call. Writers and readers delete their entities on the participant in their destructors, so the
 * participant has to outlive them.
 */
#pragma once

// The floor of the latency benchmark: the same exchanges written directly on the Fast-DDS API,
// with the same participant, writer and reader settings as the library's nodes and profiles.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

namespace bench {

namespace dds = eprosima::fastdds::dds;

class RawParticipant {
 public:
  explicit RawParticipant(bool realtime) {
    dds::DomainParticipantQos qos;
    auto& discovery = qos.wire_protocol().builtin.discovery_config;
    discovery.initial_announcements.count = 100;
    // Builtin transports are switched off so the single UDPv4 descriptor below is the only
    // transport; non_blocking_send is set only for the real-time participant.
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
    udp->interfaceWhiteList = {"127.0.0.1"};  // IPv4 address strings in Fast-DDS 2.9.1
    udp->non_blocking_send = realtime;
    qos.transport().user_transports.push_back(udp);
    participant_ = dds::DomainParticipantFactory::get_instance()->create_participant(10, qos);
  }
  // Deletes the participant; every writer and reader made on it must already be gone.
  ~RawParticipant() {
    dds::DomainParticipantFactory::get_instance()->delete_participant(participant_);
  }
  RawParticipant(const RawParticipant&) = delete;
  RawParticipant& operator=(const RawParticipant&) = delete;
  dds::DomainParticipant* participant() const { return participant_; }

 private:
  dds::DomainParticipant* participant_;
};

// Profile values written out by hand: reliable keep-last 10 or best-effort keep-last 1.
template <typename Qos>
void RawProfile(Qos& qos, bool realtime) {
  // Resource limits follow depth: real-time gives depth 1, max_samples 10, 1 per instance and 1
  // allocated; reliable gives depth 10, 100, 10 and 10, with extra_samples 1 either way.
  const int depth = realtime ? 1 : 10;
  qos.durability().kind = dds::VOLATILE_DURABILITY_QOS;
  if (realtime) {
    qos.reliability().kind = dds::BEST_EFFORT_RELIABILITY_QOS;
    // The duration is {seconds, nanoseconds}, so a best-effort write may block for at most 50
    // microseconds.
    qos.reliability().max_blocking_time = {0, 50000};
  } else {
    qos.reliability().kind = dds::RELIABLE_RELIABILITY_QOS;
  }
  qos.history().kind = dds::KEEP_LAST_HISTORY_QOS;
  qos.history().depth = depth;
  qos.resource_limits().max_samples = 10 * depth;
  qos.resource_limits().max_samples_per_instance = depth;
  qos.resource_limits().allocated_samples = depth;
  qos.resource_limits().extra_samples = 1;
  qos.endpoint().history_memory_policy =
      eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
  // With data sharing off, samples between processes go through the UDP transport configured on
  // the participant.
  qos.data_sharing().off();
}

template <typename PubSubType>
class RawWriter {
 public:
  using Message = typename PubSubType::type;
  RawWriter(dds::DomainParticipant* participant, const std::string& name, bool realtime)
      : participant_(participant), type_(new PubSubType()) {
    // The type is registered on the participant before the topic that names it is created.
    type_.register_type(participant_);
    publisher_ = participant_->create_publisher(dds::PUBLISHER_QOS_DEFAULT);
    topic_ =
        participant_->create_topic("rt/" + name, type_.get_type_name(), dds::TOPIC_QOS_DEFAULT);
    dds::DataWriterQos qos = publisher_->get_default_datawriter_qos();
    RawProfile(qos, realtime);
    // Real-time writers publish synchronously, sending on the caller's thread; the others hand the
    // sample to Fast-DDS's asynchronous publishing thread.
    qos.publish_mode().kind =
        realtime ? dds::SYNCHRONOUS_PUBLISH_MODE : dds::ASYNCHRONOUS_PUBLISH_MODE;
    writer_ = publisher_->create_datawriter(topic_, qos);
  }
  // Deletion runs in reverse order of creation: the writer before its publisher, then the topic.
  ~RawWriter() {
    publisher_->delete_datawriter(writer_);
    participant_->delete_publisher(publisher_);
    participant_->delete_topic(topic_);
  }
  // write() takes a non-const pointer, hence the const_cast; the result tells whether Fast-DDS
  // accepted the sample.
  bool Publish(const Message& message) { return writer_->write(const_cast<Message*>(&message)); }
  dds::DataWriter* writer() const { return writer_; }

 private:
  dds::DomainParticipant* participant_;
  dds::TypeSupport type_;
  dds::Publisher* publisher_ = nullptr;
  dds::Topic* topic_ = nullptr;
  dds::DataWriter* writer_ = nullptr;
};

template <typename PubSubType>
class RawReader : public dds::DataReaderListener {
 public:
  using Message = typename PubSubType::type;
  RawReader(dds::DomainParticipant* participant, const std::string& name, bool realtime,
            std::function<void()> on_sample, Message* message)
      : participant_(participant),
        type_(new PubSubType()),
        on_sample_(std::move(on_sample)),
        message_(message) {
    type_.register_type(participant_);
    subscriber_ = participant_->create_subscriber(dds::SUBSCRIBER_QOS_DEFAULT);
    topic_ =
        participant_->create_topic("rt/" + name, type_.get_type_name(), dds::TOPIC_QOS_DEFAULT);
    dds::DataReaderQos qos = subscriber_->get_default_datareader_qos();
    RawProfile(qos, realtime);
    // The reader registers itself as listener, so on_data_available runs on Fast-DDS's listener
    // thread, not the caller's.
    reader_ = subscriber_->create_datareader(topic_, qos, this);
  }
  ~RawReader() override {
    subscriber_->delete_datareader(reader_);
    participant_->delete_subscriber(subscriber_);
    participant_->delete_topic(topic_);
  }
  // Takes one sample per notification straight into the caller's message; the callback runs only
  // for a successful take that carries valid data.
  void on_data_available(dds::DataReader* reader) override {
    if (reader->take_next_sample(message_, &info_) ==
            eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK &&
        info_.valid_data) {
      on_sample_();
    }
  }

 private:
  dds::DomainParticipant* participant_;
  dds::TypeSupport type_;
  std::function<void()> on_sample_;
  Message* message_;
  dds::SampleInfo info_;
  dds::Subscriber* subscriber_ = nullptr;
  dds::Topic* topic_ = nullptr;
  dds::DataReader* reader_ = nullptr;
};

// A plain blocking call: write the request, wait on a condition variable for the reply.
template <typename RequestType, typename ReplyType>
class RawRpcClient {
 public:
  using Request = typename RequestType::type;
  using Reply = typename ReplyType::type;
  RawRpcClient(dds::DomainParticipant* participant, const std::string& base)
      : writer_(participant, base + "_request", false),
        reader_(
            participant, base + "_reply", false, [this] { OnReply(); }, &incoming_) {}

  // waiting_ is set and arrived_ cleared before the request goes out, so a reply arriving before
  // the wait begins still sets arrived_ and is not missed. If publishing fails the call returns
  // false without waiting; otherwise the reply is copied out only when one arrived within
  // timeout_sec.
  bool Call(const Request& request, Reply& reply, double timeout_sec) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_ = false;
    waiting_ = true;
    lock.unlock();
    if (!writer_.Publish(request)) return false;
    lock.lock();
    const bool ok =
        cv_.wait_for(lock, std::chrono::duration<double>(timeout_sec), [this] { return arrived_; });
    waiting_ = false;
    if (ok) reply = latest_;
    return ok;
  }

 private:
  // Swaps the taken reply into latest_ whether or not a call is waiting, so incoming_ becomes the
  // buffer for the next take; only a waiting call is signalled. Any reply sets arrived_, a late
  // one to an earlier call included, which is why RpcSession compares cmd_id.
  void OnReply() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(incoming_, latest_);
    if (!waiting_) return;
    arrived_ = true;
    cv_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool waiting_ = false;
  bool arrived_ = false;
  Reply incoming_;
  Reply latest_;
  // Declared after the mutex, the condition variable and the reply buffers the reader's callback
  // touches, so they are built after those members and destroyed before them.
  RawWriter<RequestType> writer_;
  RawReader<ReplyType> reader_;
};

}  // namespace bench
