#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>

namespace ostrel::middleware2 {

// The participant QoS of a node, built from the library's built-in defaults (never from the
// factory default, which a profile file could change): simple discovery with 100 initial
// announcements, built-in transports off, an optional shared-memory transport first (segment
// size 0 means none), then one UDPv4 transport.
//
// `interface_whitelist` is handed unchanged to Fast-DDS 2.9.1's interfaceWhiteList, which takes
// IPv4 address strings such as "127.0.0.1", not interface names; empty means every interface.
eprosima::fastdds::dds::DomainParticipantQos MakeParticipantQos(
    const std::string& name, std::uint32_t shm_segment_size,
    const std::vector<std::string>& interface_whitelist, bool non_blocking_send);

}  // namespace ostrel::middleware2
