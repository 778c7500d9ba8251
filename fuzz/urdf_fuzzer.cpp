// Robot model descriptions come from the robot: any text must read into a multibody tree or
// fail with std::runtime_error naming the fault, never crash or throw anything else.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/body_graph.hpp"
#include "model/urdf_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::orva_impl::rigid;
  const std::string urdf(reinterpret_cast<const char*>(data), size);
  try {
    ReadUrdf(urdf).MakeMultibody();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
