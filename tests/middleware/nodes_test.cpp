/*
 * Checks the participant QoS that MakeParticipantQos builds and the participants the two node
 * types create from it. The QoS test walks a table of shared-memory segment sizes, whitelists and
 * send modes, then inspects the resulting transport list and discovery settings. The node test
 * builds one participant of each kind on domain 10, times each construction, and reads the QoS
 * back from the live participant.
 */
#include "middleware/nodes.hpp"

#include <chrono>
#include <memory>
#include <string>

#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastdds/rtps/transport/shared_mem/SharedMemTransportDescriptor.h>
#include <gtest/gtest.h>
#include <fastdds/dds/domain/DomainParticipant.hpp>

#include "middleware/participant_qos.hpp"

namespace ostrel::middleware2 {
namespace {

using eprosima::fastdds::rtps::SharedMemTransportDescriptor;
using eprosima::fastdds::rtps::UDPv4TransportDescriptor;

// Whitelist holding only the loopback interface, shared by the cases and the node constructors so
// the UDP descriptor's whitelist can be compared with it.
const std::vector<std::string> kLoopback{"127.0.0.1"};

// Returns null when the descriptor belongs to another transport type, and the callers turn that
// into a failed assertion instead of a crash.
const UDPv4TransportDescriptor* AsUdp(
    const std::shared_ptr<eprosima::fastdds::rtps::TransportDescriptorInterface>& t) {
  return dynamic_cast<const UDPv4TransportDescriptor*>(t.get());
}

TEST(ParticipantQos, TransportsAndDiscovery) {
  struct Case {
    std::uint32_t segment;
    bool non_blocking;
    std::vector<std::string> whitelist;
  };
  const Case cases[] = {
      {0, false, {}},
      {0, true, kLoopback},
      {1 << 20, false, {"127.0.0.1", "10.0.0.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    const auto qos = MakeParticipantQos("n", c.segment, c.whitelist, c.non_blocking);
    EXPECT_EQ(std::string(qos.name().c_str()), "n");
    EXPECT_FALSE(qos.transport().use_builtin_transports);
    const auto& transports = qos.transport().user_transports;
    // A segment size of zero means UDP only. Any other size, such as 1 << 20 = 1048576 bytes, puts
    // a shared-memory transport ahead of UDP, giving two.
    ASSERT_EQ(transports.size(), c.segment == 0 ? 1u : 2u);
    if (c.segment != 0) {
      const auto* shm = dynamic_cast<const SharedMemTransportDescriptor*>(transports[0].get());
      ASSERT_NE(shm, nullptr);
      EXPECT_EQ(shm->segment_size(), c.segment);
    }
    // UDP is last in both layouts, so back() finds it whether or not shared memory was added.
    const auto* udp = AsUdp(transports.back());
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->interfaceWhiteList, c.whitelist);
    EXPECT_EQ(udp->non_blocking_send, c.non_blocking);

    const auto& discovery = qos.wire_protocol().builtin.discovery_config;
    EXPECT_EQ(discovery.discoveryProtocol, eprosima::fastrtps::rtps::DiscoveryProtocol_t::SIMPLE);
    EXPECT_TRUE(discovery.use_SIMPLE_EndpointDiscoveryProtocol);
    EXPECT_TRUE(discovery.m_simpleEDP.use_PublicationWriterANDSubscriptionReader);
    EXPECT_TRUE(discovery.m_simpleEDP.use_PublicationReaderANDSubscriptionWriter);
    EXPECT_EQ(discovery.initial_announcements.count, 100u);
    // The announcement period keeps the library's default.
    EXPECT_EQ(discovery.initial_announcements.period,
              eprosima::fastrtps::rtps::InitialAnnouncementConfig().period);
  }
}

TEST(ParticipantQos, LongNameKeepsFirst255Characters) {
  std::string name;
  // Builds 300 characters cycling from 'a' to 'z', 45 more than the 255 the name is expected to
  // keep.
  for (int i = 0; i < 300; ++i) name += static_cast<char>('a' + i % 26);
  const auto qos = MakeParticipantQos(name, 0, kLoopback, false);
  EXPECT_EQ(std::string(qos.name().c_str()), name.substr(0, 255));
}

template <typename Node, typename... Args>
std::chrono::milliseconds TimeConstruction(std::unique_ptr<Node>& node, Args&&... args) {
  const auto start = std::chrono::steady_clock::now();
  node = std::make_unique<Node>(std::forward<Args>(args)...);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(Nodes, CreateParticipantsWithTheirTransportsAndPause) {
  std::unique_ptr<DefaultNode> plain;
  std::unique_ptr<DefaultNode> with_shm;
  std::unique_ptr<RealtimeUdpNode> realtime;
  // Each construction must take at least 100 ms: UDP only, with a 1 << 20 byte segment, and the
  // realtime node, which takes no segment argument.
  EXPECT_GE(TimeConstruction(plain, "ostrel_orva_default_node", 0u, 10u, kLoopback).count(), 100);
  EXPECT_GE(TimeConstruction(with_shm, "with_shm", 1u << 20, 10u, kLoopback).count(), 100);
  EXPECT_GE(TimeConstruction(realtime, "ostrel_orva_rt_udp_node", 10u, kLoopback).count(), 100);

  struct Expect {
    eprosima::fastdds::dds::DomainParticipant* participant;
    const char* name;
    std::size_t transports;
    bool non_blocking;
  };
  // The plain node expects one transport and the shared-memory node two. The realtime node has a
  // single UDP transport, and it alone has non-blocking send turned on.
  const Expect expects[] = {
      {plain->participant(), "ostrel_orva_default_node", 1, false},
      {with_shm->participant(), "with_shm", 2, false},
      {realtime->participant(), "ostrel_orva_rt_udp_node", 1, true},
  };
  for (const auto& e : expects) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(e.participant, nullptr);
    // All three constructors were given domain 10.
    EXPECT_EQ(e.participant->get_domain_id(), 10u);
    const auto qos = e.participant->get_qos();
    EXPECT_EQ(std::string(qos.name().c_str()), e.name);
    ASSERT_EQ(qos.transport().user_transports.size(), e.transports);
    const auto* udp = AsUdp(qos.transport().user_transports.back());
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->interfaceWhiteList, kLoopback);
    EXPECT_EQ(udp->non_blocking_send, e.non_blocking);
  }
}

}  // namespace
}  // namespace ostrel::middleware2
