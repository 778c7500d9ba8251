// Value texts come from the robot (primitive states, global variables): any bytes must either
// read as a value or fail with the reader's logic_error family, never crash or throw otherwise.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/param_text.hpp"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::orva_impl;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    // What was read must print again.
    ValueToString(StringToValue(text));
  } catch (const std::logic_error&) {
  }
  try {
    MapToString(StringsToMap(Lines(text)));
  } catch (const std::logic_error&) {
  }
  return 0;
}
