#pragma once

// Small pieces shared by the typed publisher and subscriber.

#include <stdexcept>
#include <string>

namespace ostrel::middleware2 {

// Every topic of the system is named "rt/" + the endpoint's name.
inline std::string DdsTopicName(const std::string& name) { return "rt/" + name; }

// Throws std::runtime_error(text) when the DDS library returned no entity.
template <typename Entity>
void RequireCreated(const Entity* entity, const char* text) {
  if (entity == nullptr) throw std::runtime_error(text);
}

// The message class that a type-support class describes.
template <typename TPubSubType>
using MessageOf = typename TPubSubType::type;

}  // namespace ostrel::middleware2
