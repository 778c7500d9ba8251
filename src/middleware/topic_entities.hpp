/*
 * WriterSide and ReaderSide are traits that bind TopicEntities to either the publishing or the
 * subscribing half of the DDS API. Each supplies the parent and endpoint types, their create and
 * delete calls, and the error texts. TopicEntities calls only these static functions plus the
 * participant's own topic calls, so the typed publisher and subscriber share one creation and
 * teardown path. endpoint() stays null until Create has gone through all three steps.
 */
#pragma once

// The three DDS entities behind one typed endpoint: a publisher or subscriber, the topic and a
// data writer or reader, created in that order on a participant and deleted in that order.
// Entities created before a failure stay recorded, so the destructor deletes exactly those.

#include <string>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/Topic.hpp>

#include "middleware/endpoint_support.hpp"

namespace ostrel::middleware2 {

// The publishing half: a Publisher parent with a DataWriter endpoint.
struct WriterSide {
  using Parent = eprosima::fastdds::dds::Publisher;
  using Endpoint = eprosima::fastdds::dds::DataWriter;
  using Qos = eprosima::fastdds::dds::DataWriterQos;
  using Listener = eprosima::fastdds::dds::DataWriterListener;
  // RequireCreated throws these texts, so the message names which of the three steps failed.
  static constexpr const char* kParentError = "Failed to create DDS publisher";
  static constexpr const char* kTopicError = "Failed to create DDS publisher topic";
  static constexpr const char* kEndpointError = "Failed to create DDS data writer";

  // Uses the library's default publisher QoS and gives the publisher no listener of its own.
  static Parent* CreateParent(eprosima::fastdds::dds::DomainParticipant* participant) {
    return participant->create_publisher(eprosima::fastdds::dds::PUBLISHER_QOS_DEFAULT, nullptr,
                                         eprosima::fastdds::dds::StatusMask::all());
  }
  // The base that make_qos rewrites is this publisher's default writer QoS, not a fixed value.
  static Qos DefaultQos(const Parent* parent) { return parent->get_default_datawriter_qos(); }
  static Endpoint* CreateEndpoint(Parent* parent, eprosima::fastdds::dds::Topic* topic,
                                  const Qos& qos, Listener* listener) {
    return parent->create_datawriter(topic, qos, listener,
                                     eprosima::fastdds::dds::StatusMask::all());
  }
  static void DeleteEndpoint(Parent* parent, Endpoint* endpoint) {
    parent->delete_datawriter(endpoint);
  }
  static void DeleteParent(eprosima::fastdds::dds::DomainParticipant* participant, Parent* parent) {
    participant->delete_publisher(parent);
  }
};

// Mirrors WriterSide for the subscribing half: a Subscriber parent with a DataReader endpoint.
struct ReaderSide {
  using Parent = eprosima::fastdds::dds::Subscriber;
  using Endpoint = eprosima::fastdds::dds::DataReader;
  using Qos = eprosima::fastdds::dds::DataReaderQos;
  using Listener = eprosima::fastdds::dds::DataReaderListener;
  static constexpr const char* kParentError = "Failed to create DDS subscriber";
  static constexpr const char* kTopicError = "Failed to create DDS subscriber topic";
  static constexpr const char* kEndpointError = "Failed to create DDS reader";

  // Uses the default subscriber QoS and no listener on the subscriber itself.
  static Parent* CreateParent(eprosima::fastdds::dds::DomainParticipant* participant) {
    return participant->create_subscriber(eprosima::fastdds::dds::SUBSCRIBER_QOS_DEFAULT, nullptr,
                                          eprosima::fastdds::dds::StatusMask::all());
  }
  // The reader QoS handed to make_qos starts from this subscriber's default.
  static Qos DefaultQos(const Parent* parent) { return parent->get_default_datareader_qos(); }
  static Endpoint* CreateEndpoint(Parent* parent, eprosima::fastdds::dds::Topic* topic,
                                  const Qos& qos, Listener* listener) {
    return parent->create_datareader(topic, qos, listener,
                                     eprosima::fastdds::dds::StatusMask::all());
  }
  static void DeleteEndpoint(Parent* parent, Endpoint* endpoint) {
    parent->delete_datareader(endpoint);
  }
  static void DeleteParent(eprosima::fastdds::dds::DomainParticipant* participant, Parent* parent) {
    participant->delete_subscriber(parent);
  }
};

template <typename Side>
class TopicEntities {
 public:
  // `participant` must be live and outlive these entities.
  explicit TopicEntities(eprosima::fastdds::dds::DomainParticipant* participant)
      : participant_(participant) {}

  // The endpoint goes before its parent, and the topic goes last. DDS does not delete a publisher
  // or subscriber that still has endpoints, nor a topic still used by one. The null checks cover a
  // partial Create. For example, if the topic step failed, only parent_ is set, so only the parent
  // is deleted.
  ~TopicEntities() {
    if (endpoint_ != nullptr) Side::DeleteEndpoint(parent_, endpoint_);
    if (parent_ != nullptr) Side::DeleteParent(participant_, parent_);
    if (topic_ != nullptr) participant_->delete_topic(topic_);
  }

  TopicEntities(const TopicEntities&) = delete;
  TopicEntities& operator=(const TopicEntities&) = delete;

  // Creates the three entities with the default parent and topic QoS and the endpoint QoS that
  // `make_qos` writes over the parent's default; throws std::runtime_error for the first one
  // the library does not create.
  template <typename MakeQos>
  void Create(const std::string& topic_name, const std::string& type_name, const MakeQos& make_qos,
              typename Side::Listener* listener) {
    // Each pointer is stored before it is checked, so when a later step throws, the entities
    // already made stay recorded for the destructor.
    parent_ = Side::CreateParent(participant_);
    RequireCreated(parent_, Side::kParentError);
    topic_ =
        participant_->create_topic(topic_name, type_name, eprosima::fastdds::dds::TOPIC_QOS_DEFAULT,
                                   nullptr, eprosima::fastdds::dds::StatusMask::all());
    RequireCreated(topic_, Side::kTopicError);
    // make_qos gets the parent's default endpoint QoS and returns the QoS actually used. The
    // listener is passed straight through, so it must outlive the endpoint.
    endpoint_ =
        Side::CreateEndpoint(parent_, topic_, make_qos(Side::DefaultQos(parent_)), listener);
    RequireCreated(endpoint_, Side::kEndpointError);
  }

  eprosima::fastdds::dds::DomainParticipant* participant() const { return participant_; }
  typename Side::Endpoint* endpoint() const { return endpoint_; }

 private:
  // Not owned, and never deleted here.
  eprosima::fastdds::dds::DomainParticipant* participant_;
  typename Side::Parent* parent_ = nullptr;
  eprosima::fastdds::dds::Topic* topic_ = nullptr;
  typename Side::Endpoint* endpoint_ = nullptr;
};

}  // namespace ostrel::middleware2
