#pragma once

// The two quality-of-service profiles shared by every typed endpoint, as values a test can
// inspect. Each function writes its profile over `base` (the DDS publisher's or subscriber's
// default QoS) and leaves every other value as it was.
//
// Reliable profile: reliable, volatile, keep last d (d = depth when above 0, else 1) with
// resource limits 10*d / d / d / extra 1, asynchronous publishing.
// Real-time profile: best effort blocking at most 50 us, volatile, keep last 1, limits 10/1/1/1.
// Both: preallocated-with-realloc history memory and data sharing off.

#include <cstdint>

#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>

namespace ostrel::middleware2 {

eprosima::fastdds::dds::DataWriterQos ReliableWriterQos(eprosima::fastdds::dds::DataWriterQos base,
                                                        std::int32_t depth);
eprosima::fastdds::dds::DataWriterQos RealtimeWriterQos(eprosima::fastdds::dds::DataWriterQos base,
                                                        bool synchronous);

eprosima::fastdds::dds::DataReaderQos ReliableReaderQos(eprosima::fastdds::dds::DataReaderQos base,
                                                        std::int32_t depth);
eprosima::fastdds::dds::DataReaderQos RealtimeReaderQos(eprosima::fastdds::dds::DataReaderQos base);

}  // namespace ostrel::middleware2
