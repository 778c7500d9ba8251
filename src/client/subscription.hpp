#pragma once

#include <functional>
#include <memory>
#include <string>

#include "logger/logger.hpp"
#include "middleware/creation_pause.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace ostrel {
namespace orva_impl {

enum class ReaderProfile { kRealtime, kReliableDepth10 };

// Subscribes to "rt/" + prefix + suffix: samples are taken into `buffer` and `on_sample` runs
// after each one on the DDS thread. Pauses 100 ms afterwards so discovery can catch up.
template <typename PubSubType>
std::shared_ptr<middleware2::FastDDSSubscriber<PubSubType>> Subscribe(
    eprosima::fastdds::dds::DomainParticipant* participant, const std::string& prefix,
    const std::string& suffix, std::function<void()> on_sample, typename PubSubType::type* buffer,
    ReaderProfile profile) {
  const std::string topic = prefix + suffix;
  middleware2::Logger::LogDebugFormat("[ostrel::orva::Robot] Creating subscriber on topic: {}",
                                      topic);
  auto subscriber = std::make_shared<middleware2::FastDDSSubscriber<PubSubType>>(
      participant, topic, std::move(on_sample), buffer, 1);
  if (profile == ReaderProfile::kRealtime) {
    subscriber->InitRealtime();
  } else {
    subscriber->Init(10);
  }
  middleware2::PauseAfterCreation();
  return subscriber;
}

}  // namespace orva_impl
}  // namespace ostrel
