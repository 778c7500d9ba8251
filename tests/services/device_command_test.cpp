// How a device command map is laid out in the request's three parallel containers.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/device_command.hpp"

namespace ostrel::orva_impl::services {

using orva::DeviceCommands;

namespace {

// One row of the table: a label for the trace, the map given to EncodeDeviceCommand, and the three
// containers it must yield, where entry i of ints, floats and strings all describe the same
// command.
struct Case {
  const char* what;
  DeviceCommands commands;
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;
};

// An int or bool lands in ints with 0.0f at its index in floats, a double lands in floats with 0
// in ints, and strings carry name<type>. Entries follow ascending byte order of names, not
// insertion order, so "B" precedes "a" and "b".
TEST(DeviceCommandTest, EncodesEachTypeAtItsPositionInNameOrder) {
  const std::vector<Case> cases{
      {"empty map", {}, {}, {}, {}},
      {"bool in the int container", {{"isInit", true}}, {1}, {0.0f}, {"isInit<bool>"}},
      {"false", {{"on", false}}, {0}, {0.0f}, {"on<bool>"}},
      {"int", {{"count", -7}}, {-7}, {0.0f}, {"count<int>"}},
      {"int extremes",
       {{"a", std::numeric_limits<int>::min()}, {"b", std::numeric_limits<int>::max()}},
       {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
       {0.0f, 0.0f},
       {"a<int>", "b<int>"}},
      {"double narrowed to float", {{"x", 0.1}}, {0}, {0.1f}, {"x<double>"}},
      {"ascending names whatever the insertion order",
       {{"targetWidth", 0.02}, {"targetVel", 0.05}},
       {0, 0},
       {0.05f, 0.02f},
       {"targetVel<double>", "targetWidth<double>"}},
      {"upper case before lower case",
       {{"b", 1}, {"B", true}, {"a", 2.5}},
       {1, 0, 1},
       {0.0f, 2.5f, 0.0f},
       {"B<bool>", "a<double>", "b<int>"}},
  };
  for (const Case& c : cases) {
    // The assertions below are the same for every case, so the trace is what names the failing
    // row.
    SCOPED_TRACE(c.what);
    const EncodedDeviceCommand encoded = EncodeDeviceCommand(c.commands);
    EXPECT_EQ(encoded.ints, c.ints);
    EXPECT_EQ(encoded.floats, c.floats);
    EXPECT_EQ(encoded.strings, c.strings);
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::services
