#pragma once

// The two DDS participants of a robot connection: DefaultNode for ordinary traffic and
// RealtimeUdpNode, whose UDP transport never blocks on send, for real-time traffic. Every
// endpoint created on a node's participant must be destroyed before the node.

#include <cstdint>
#include <string>
#include <vector>

namespace eprosima::fastdds::dds {
class DomainParticipant;
}

namespace ostrel::middleware2 {

// `interface_whitelist`: IPv4 address strings (Fast-DDS 2.9.1's interfaceWhiteList takes
// addresses such as "127.0.0.1", not interface names); empty means every interface.
class DefaultNode {
 public:
  // A `shm_segment_size` of 0 adds no shared-memory transport. Throws std::runtime_error
  // "Failed to create DDS participant"; a successful construction pauses 100 ms.
  DefaultNode(const std::string& name, std::uint32_t shm_segment_size, std::uint32_t domain_id,
              const std::vector<std::string>& interface_whitelist);
  virtual ~DefaultNode();
  DefaultNode(const DefaultNode&) = delete;
  DefaultNode& operator=(const DefaultNode&) = delete;

  eprosima::fastdds::dds::DomainParticipant* participant() const { return participant_; }

 private:
  eprosima::fastdds::dds::DomainParticipant* participant_;
};

class RealtimeUdpNode {
 public:
  // Throws std::runtime_error "Failed to create DDS participant"; a successful construction
  // pauses 100 ms.
  RealtimeUdpNode(const std::string& name, std::uint32_t domain_id,
                  const std::vector<std::string>& interface_whitelist);
  virtual ~RealtimeUdpNode();
  RealtimeUdpNode(const RealtimeUdpNode&) = delete;
  RealtimeUdpNode& operator=(const RealtimeUdpNode&) = delete;

  eprosima::fastdds::dds::DomainParticipant* participant() const { return participant_; }

 private:
  eprosima::fastdds::dds::DomainParticipant* participant_;
};

}  // namespace ostrel::middleware2
