/*
 * Checks the reliable and real-time QoS profile builders. Each builder is applied to a base with
 * unusual settings, and the test asserts which fields the profile overwrites: durability,
 * reliability kind, history, resource limits, memory policy and data sharing. It also asserts
 * which fields stay as in the base, such as max_instances, and max_blocking_time for the reliable
 * profiles. Requested depths below 1 are treated as 1, and the sample limits follow from the
 * depth.
 */
#include "middleware/endpoint_qos.hpp"

#include <gtest/gtest.h>

namespace ostrel::middleware2 {
namespace {

namespace dds = eprosima::fastdds::dds;

// The five history and resource-limit numbers a profile sets, gathered so one expected row can be
// compared field by field.
struct Limits {
  std::int32_t depth, max_samples, per_instance, allocated, extra;
};

template <typename Qos>
Limits LimitsOf(const Qos& qos) {
  return {qos.history().depth, qos.resource_limits().max_samples,
          qos.resource_limits().max_samples_per_instance, qos.resource_limits().allocated_samples,
          qos.resource_limits().extra_samples};
}

// Settings every profile must share: volatile durability, keep-last history,
// preallocated-with-realloc memory, and data sharing switched off with no directory or domain ids
// left over from the base; only the reliability kind differs.
template <typename Qos>
void ExpectProfile(const Qos& qos, const Limits& want, dds::ReliabilityQosPolicyKind reliability) {
  EXPECT_EQ(qos.durability().kind, dds::VOLATILE_DURABILITY_QOS);
  EXPECT_EQ(qos.reliability().kind, reliability);
  EXPECT_EQ(qos.history().kind, dds::KEEP_LAST_HISTORY_QOS);
  const Limits got = LimitsOf(qos);
  EXPECT_EQ(got.depth, want.depth);
  EXPECT_EQ(got.max_samples, want.max_samples);
  EXPECT_EQ(got.per_instance, want.per_instance);
  EXPECT_EQ(got.allocated, want.allocated);
  EXPECT_EQ(got.extra, want.extra);
  EXPECT_EQ(qos.endpoint().history_memory_policy,
            eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE);
  EXPECT_EQ(qos.data_sharing().kind(), dds::OFF);
  EXPECT_EQ(qos.data_sharing().shm_directory(), "");
  EXPECT_TRUE(qos.data_sharing().domain_ids().empty());
}

// A base whose values the profiles must overwrite or keep.
template <typename Qos>
Qos OddBase() {
  Qos base;
  base.durability().kind = dds::TRANSIENT_LOCAL_DURABILITY_QOS;
  base.history().kind = dds::KEEP_ALL_HISTORY_QOS;
  base.resource_limits().max_instances = 7;
  base.reliability().max_blocking_time = eprosima::fastrtps::Duration_t(3, 4);
  // Data sharing is switched on here with a directory and a domain id, so ExpectProfile can see
  // that the profiles clear both.
  base.data_sharing().on("/tmp/somewhere");
  base.data_sharing().add_domain_id(static_cast<std::uint16_t>(5));
  return base;
}

struct DepthCase {
  std::int32_t depth;
  Limits want;
};

// max_samples is ten times the effective depth, per-instance and allocated samples equal it, and
// extra_samples stays 1; depths 0 and -5 behave like 1, so both give {1, 10, 1, 1, 1}.
const DepthCase kDepths[] = {
    {10, {10, 100, 10, 10, 1}},
    {1, {1, 10, 1, 1, 1}},
    {0, {1, 10, 1, 1, 1}},
    {-5, {1, 10, 1, 1, 1}},
};

TEST(EndpointQos, ReliableProfileByDepth) {
  for (const auto& c : kDepths) {
    SCOPED_TRACE(c.depth);
    const auto writer = ReliableWriterQos(OddBase<dds::DataWriterQos>(), c.depth);
    ExpectProfile(writer, c.want, dds::RELIABLE_RELIABILITY_QOS);
    EXPECT_EQ(writer.publish_mode().kind, dds::ASYNCHRONOUS_PUBLISH_MODE);
    // Reliable profiles leave the base's blocking time and instance limit as they were.
    EXPECT_EQ(writer.reliability().max_blocking_time, eprosima::fastrtps::Duration_t(3, 4));
    EXPECT_EQ(writer.resource_limits().max_instances, 7);

    const auto reader = ReliableReaderQos(OddBase<dds::DataReaderQos>(), c.depth);
    ExpectProfile(reader, c.want, dds::RELIABLE_RELIABILITY_QOS);
    EXPECT_EQ(reader.reliability().max_blocking_time, eprosima::fastrtps::Duration_t(3, 4));
    EXPECT_EQ(reader.resource_limits().max_instances, 7);
  }
}

TEST(EndpointQos, ReliableWriterIsAsynchronousOverTheLibraryDefault) {
  // The library's own default writer publishes synchronously.
  ASSERT_EQ(dds::DataWriterQos().publish_mode().kind, dds::SYNCHRONOUS_PUBLISH_MODE);
  EXPECT_EQ(ReliableWriterQos(dds::DataWriterQos(), 10).publish_mode().kind,
            dds::ASYNCHRONOUS_PUBLISH_MODE);
}

TEST(EndpointQos, RealtimeProfile) {
  const Limits want{1, 10, 1, 1, 1};
  // Real-time profiles overwrite max_blocking_time with 0 s and 50000 ns, unlike the reliable
  // profiles, which keep the base value.
  const eprosima::fastrtps::Duration_t blocking(0, 50000);
  for (const bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous);
    const auto writer = RealtimeWriterQos(OddBase<dds::DataWriterQos>(), synchronous);
    ExpectProfile(writer, want, dds::BEST_EFFORT_RELIABILITY_QOS);
    EXPECT_EQ(writer.reliability().max_blocking_time, blocking);
    // The synchronous argument alone chooses the writer's publish mode.
    EXPECT_EQ(writer.publish_mode().kind,
              synchronous ? dds::SYNCHRONOUS_PUBLISH_MODE : dds::ASYNCHRONOUS_PUBLISH_MODE);
    EXPECT_EQ(writer.resource_limits().max_instances, 7);
  }
  const auto reader = RealtimeReaderQos(OddBase<dds::DataReaderQos>());
  ExpectProfile(reader, want, dds::BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(reader.reliability().max_blocking_time, blocking);
  EXPECT_EQ(reader.resource_limits().max_instances, 7);
}

}  // namespace
}  // namespace ostrel::middleware2
