#pragma once

// Helpers of the DDS tests: every participant is confined to loopback (and the tests run in a
// private network namespace), and waits on DDS delivery are bounded.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>

namespace ostrel::middleware2::testing {

// Fast-DDS 2.9.1's interfaceWhiteList takes IPv4 address strings.
inline const std::vector<std::string> kLoopback{"127.0.0.1"};

// Polls `done` until it holds or `limit` passes; returns its last value.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool WaitMatched(eprosima::fastdds::dds::DataWriter* writer, int readers = 1) {
  return WaitFor([&] {
    eprosima::fastdds::dds::PublicationMatchedStatus status;
    writer->get_publication_matched_status(status);
    return status.current_count >= readers;
  });
}

}  // namespace ostrel::middleware2::testing
