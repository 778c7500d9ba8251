/*
 * Fills a default-constructed participant QoS with discovery and transport settings and returns it
 * by value for the nodes to hand to the participant factory.
 */
#include "middleware/participant_qos.hpp"

#include <memory>

#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastdds/rtps/transport/shared_mem/SharedMemTransportDescriptor.h>

namespace ostrel::middleware2 {

eprosima::fastdds::dds::DomainParticipantQos MakeParticipantQos(
    const std::string& name, std::uint32_t shm_segment_size,
    const std::vector<std::string>& interface_whitelist, bool non_blocking_send) {
  using eprosima::fastdds::rtps::SharedMemTransportDescriptor;
  using eprosima::fastdds::rtps::UDPv4TransportDescriptor;

  eprosima::fastdds::dds::DomainParticipantQos qos;
  qos.name() = name;  // the bounded name keeps the first 255 characters

  auto& builtin = qos.wire_protocol().builtin;
  builtin.discovery_config.discoveryProtocol =
      eprosima::fastrtps::rtps::DiscoveryProtocol_t::SIMPLE;
  builtin.discovery_config.use_SIMPLE_EndpointDiscoveryProtocol = true;
  builtin.discovery_config.m_simpleEDP.use_PublicationWriterANDSubscriptionReader = true;
  builtin.discovery_config.m_simpleEDP.use_PublicationReaderANDSubscriptionWriter = true;
  builtin.discovery_config.initial_announcements.count = 100;

  // With the built-in transports off, the participant has only the descriptors pushed below, so
  // UDP is always present and shared memory only on request.
  qos.transport().use_builtin_transports = false;
  if (shm_segment_size != 0) {
    auto shm = std::make_shared<SharedMemTransportDescriptor>();
    shm->segment_size(shm_segment_size);
    // Shared memory is pushed before UDP, so it comes first in the transport list.
    qos.transport().user_transports.push_back(shm);
  }
  auto udp = std::make_shared<UDPv4TransportDescriptor>();
  // The list is copied unchanged, an empty one included.
  udp->interfaceWhiteList = interface_whitelist;
  udp->non_blocking_send = non_blocking_send;
  qos.transport().user_transports.push_back(udp);
  return qos;
}

}  // namespace ostrel::middleware2
