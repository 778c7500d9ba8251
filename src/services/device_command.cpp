/*
 * Flattens a DeviceCommands map into the three equal-length vectors the command RPC takes, one
 * index per map entry.
 */
#include "services/device_command.hpp"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::DeviceCommands;

EncodedDeviceCommand EncodeDeviceCommand(const DeviceCommands& commands) {
  EncodedDeviceCommand out;
  // All three vectors are sized up front so that index i exists in each; the numeric container an
  // entry does not use keeps its 0 or 0.0f at that index.
  out.ints.assign(commands.size(), 0);
  out.floats.assign(commands.size(), 0.0f);
  out.strings.assign(commands.size(), std::string());
  std::size_t i = 0;
  for (const auto& entry : commands) {
    // A lambda may not capture a structured binding in C++17, so the pair's members are named.
    const std::string& key = entry.first;
    const auto& value = entry.second;
    if (value.valueless_by_exception()) {
      throw std::logic_error(
          Tagged("Device::Command", "Input parameter [commands] contains unsupported data type"));
    }
    std::visit(
        [&](auto v) {
          using T = decltype(v);
          if constexpr (std::is_same_v<T, bool>) {
            out.ints[i] = v ? 1 : 0;
            out.strings[i] = key + "<bool>";
          } else if constexpr (std::is_same_v<T, int>) {
            out.ints[i] = v;
            out.strings[i] = key + "<int>";
          } else {
            // Every other alternative lands here, narrowed to float; for example {"x", 0.5} gives
            // floats[i] = 0.5f and strings[i] = "x<double>", leaving ints[i] at 0.
            out.floats[i] = static_cast<float>(v);
            out.strings[i] = key + "<double>";
          }
        },
        value);
    ++i;
  }
  return out;
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
