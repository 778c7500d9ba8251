/*
 * Builds and tears down the one DomainParticipant each node owns. Both node kinds go through the
 * same create and delete helpers and differ only in what they ask MakeParticipantQos for. The
 * participant is made in the constructor's initializer list, so a failed creation throws before
 * the node exists and no destructor runs.
 */
#include "middleware/nodes.hpp"

#include <stdexcept>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>

#include "middleware/creation_pause.hpp"
#include "middleware/participant_qos.hpp"

namespace ostrel::middleware2 {

namespace {

using eprosima::fastdds::dds::DomainParticipant;
using eprosima::fastdds::dds::DomainParticipantFactory;

// The factory singleton creates the participant with no listener. A null result becomes an
// exception, so a constructed node never holds a null participant, and the pause runs only on
// success.
DomainParticipant* CreateParticipant(std::uint32_t domain_id,
                                     const eprosima::fastdds::dds::DomainParticipantQos& qos) {
  DomainParticipant* participant = DomainParticipantFactory::get_instance()->create_participant(
      domain_id, qos, nullptr, eprosima::fastdds::dds::StatusMask::all());
  if (participant == nullptr) throw std::runtime_error("Failed to create DDS participant");
  PauseAfterCreation();
  return participant;
}

void DeleteParticipant(DomainParticipant* participant) {
  DomainParticipantFactory::get_instance()->delete_participant(participant);
}

}  // namespace

// Passes its own segment size and false for non_blocking_send.
DefaultNode::DefaultNode(const std::string& name, std::uint32_t shm_segment_size,
                         std::uint32_t domain_id,
                         const std::vector<std::string>& interface_whitelist)
    : participant_(CreateParticipant(
          domain_id, MakeParticipantQos(name, shm_segment_size, interface_whitelist, false))) {}

DefaultNode::~DefaultNode() { DeleteParticipant(participant_); }

// A segment size of 0 gives this node UDP only, and true makes its UDP sends non-blocking.
RealtimeUdpNode::RealtimeUdpNode(const std::string& name, std::uint32_t domain_id,
                                 const std::vector<std::string>& interface_whitelist)
    : participant_(
          CreateParticipant(domain_id, MakeParticipantQos(name, 0, interface_whitelist, true))) {}

RealtimeUdpNode::~RealtimeUdpNode() { DeleteParticipant(participant_); }

}  // namespace ostrel::middleware2
