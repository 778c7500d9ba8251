/*
 * Builds the two QoS profiles by writing policies onto a copy of the base QoS. ApplyReliable sets
 * history, resource limits, memory mode and data sharing. ApplyRealtime reuses it at depth 1 and
 * then switches to best effort. Only the writer functions add a publish mode.
 */
#include "middleware/endpoint_qos.hpp"

namespace ostrel::middleware2 {

namespace dds = eprosima::fastdds::dds;

namespace {

// Writer and reader QoS share these policies under the same accessor names.
template <typename Qos>
void ApplyReliable(Qos& qos, std::int32_t depth) {
  // A depth of 0 or less becomes 1. For example, depth 5 gives history 5, max_samples 50, and 5
  // per instance and allocated.
  const std::int32_t d = depth > 0 ? depth : 1;
  qos.durability().kind = dds::VOLATILE_DURABILITY_QOS;
  qos.reliability().kind = dds::RELIABLE_RELIABILITY_QOS;
  qos.history().kind = dds::KEEP_LAST_HISTORY_QOS;
  qos.history().depth = d;
  qos.resource_limits().max_samples = 10 * d;
  qos.resource_limits().max_samples_per_instance = d;
  qos.resource_limits().allocated_samples = d;
  qos.resource_limits().extra_samples = 1;
  qos.endpoint().history_memory_policy =
      eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
  qos.data_sharing().off();
}

template <typename Qos>
void ApplyRealtime(Qos& qos) {
  // This must run first, because the next line overwrites the reliable kind it sets; swapping the
  // order would leave the endpoint reliable.
  ApplyReliable(qos, 1);
  qos.reliability().kind = dds::BEST_EFFORT_RELIABILITY_QOS;
  // Duration_t(0, 50000) means 0 seconds and 50000 nanoseconds, which is 50 microseconds.
  qos.reliability().max_blocking_time = eprosima::fastrtps::Duration_t(0, 50000);
}

}  // namespace

dds::DataWriterQos ReliableWriterQos(dds::DataWriterQos base, std::int32_t depth) {
  ApplyReliable(base, depth);
  // Fast-DDS 2.9.1 defaults writers to synchronous publishing; this profile sends from the
  // library's own thread.
  base.publish_mode().kind = dds::ASYNCHRONOUS_PUBLISH_MODE;
  return base;
}

dds::DataWriterQos RealtimeWriterQos(dds::DataWriterQos base, bool synchronous) {
  ApplyRealtime(base);
  // Synchronous mode sends from the calling thread inside write.
  base.publish_mode().kind =
      synchronous ? dds::SYNCHRONOUS_PUBLISH_MODE : dds::ASYNCHRONOUS_PUBLISH_MODE;
  return base;
}

// Readers have no publish mode, so only the shared policies apply.
dds::DataReaderQos ReliableReaderQos(dds::DataReaderQos base, std::int32_t depth) {
  ApplyReliable(base, depth);
  return base;
}

dds::DataReaderQos RealtimeReaderQos(dds::DataReaderQos base) {
  ApplyRealtime(base);
  return base;
}

}  // namespace ostrel::middleware2
