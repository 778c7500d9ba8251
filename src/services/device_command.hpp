#pragma once

// How a device command map travels: three parallel containers, one position per parameter.

#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/orva/device.hpp>

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::DeviceCommands;

struct EncodedDeviceCommand {
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  // Each parameter name ends with the type tag ("<bool>", "<int>" or "<double>") that tells the
  // robot which numeric container holds its value.
  std::vector<std::string> strings;
};

// In the map's own (ascending byte) order. Throws std::logic_error for a value holding no
// alternative.
EncodedDeviceCommand EncodeDeviceCommand(const DeviceCommands& commands);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
