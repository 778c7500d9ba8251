// Malformed payloads must decode to false, never throw and never allocate beyond the input.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "golden.hpp"
#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"

namespace {

using ostrel::messages::DecodePayload;
using ostrel::messages::testing::Hex;
using ostrel::messages::testing::WireBytes;

// Wraps decoding into a fresh message of the given type as a type-erased callable, so one table
// can mix rows for different message types.
template <class Message>
std::function<bool(const std::vector<std::uint8_t>&)> DecodesAs() {
  return [](const std::vector<std::uint8_t>& bytes) {
    Message message;
    return DecodePayload(bytes, message);
  };
}

// One table row: a label for the failure trace, the decoder to run, the raw payload including its
// 4-byte encapsulation header, and whether decoding must succeed.
struct Case {
  const char* what;
  std::function<bool(const std::vector<std::uint8_t>&)> decode;
  std::vector<std::uint8_t> bytes;
  bool accepted;
};

TEST(MalformedPayload, DecodeResults) {
  using BoolMsg = std_msgs::msg::Bool;
  using BexaReply = ostrel_bexa_msgs::msg::RPCReply;
  using OrvaReply = orva_msgs::msg::RPCReply;
  // WireBytes writes the little-endian header itself, while the Hex rows spell it out. The rows
  // cover header byte checks (the options bytes are not checked, so "ab cd" still decodes), bool
  // bytes other than 0 or 1, and element counts or text lengths larger than the bytes that follow.
  const Case cases[] = {
      {"empty payload", DecodesAs<BoolMsg>(), {}, false},
      {"header cut short", DecodesAs<BoolMsg>(), Hex("00 01 00"), false},
      {"header byte 0 not 0", DecodesAs<BoolMsg>(), Hex("01 01 00 00 00"), false},
      {"unknown representation bit", DecodesAs<BoolMsg>(), Hex("00 05 00 00 00"), false},
      {"high representation bit", DecodesAs<BoolMsg>(), Hex("00 81 00 00 00"), false},
      {"parameter-list flag accepted", DecodesAs<BoolMsg>(), Hex("00 03 00 00 01"), true},
      {"options ignored", DecodesAs<BoolMsg>(), Hex("00 01 ab cd 01"), true},
      {"bool byte 2", DecodesAs<BoolMsg>(), Hex("00 01 00 00 02"), false},
      {"bool byte ff", DecodesAs<BoolMsg>(), Hex("00 01 00 00 ff"), false},
      {"reply success byte 2", DecodesAs<OrvaReply>(),
       WireBytes().U32(7).U8(2).Pad(3).Pad(16).Text("").Pad(3).Pad(68).bytes(), false},
      {"bool in an input array is 2", DecodesAs<ostrel_bexa_msgs::msg::AllBasicStreamData>(),
       WireBytes().Pad(4).U8(0).U8(2).Pad(24).Pad(2).Pad(48).Pad(152).Pad(8).bytes(), false},
      {"string count ffffffff", DecodesAs<BexaReply>(),
       WireBytes().U16(1).U8(1).Pad(1).U32(0xffffffff).bytes(), false},
      {"string count beyond the strings sent", DecodesAs<BexaReply>(),
       WireBytes().U16(1).U8(1).Pad(1).U32(3).Text("abc").U32(0).bytes(), false},
      {"float count beyond the bytes left", DecodesAs<BexaReply>(),
       WireBytes().U16(1).U8(1).Pad(1).U32(0).U32(0x40000000).F32(1).bytes(), false},
      {"text length beyond the bytes left", DecodesAs<ostrel_bexa_msgs::msg::EventLog>(),
       WireBytes().Pad(8).U32(0xfffffff0).U8('a').bytes(), false},
      {"waypoint count ffffffff", DecodesAs<orva_msgs::msg::MotionCommands>(),
       WireBytes().Pad(172 - 8).U32(0xffffffff).bytes(), false},
      {"inner joint-position count ffffffff", DecodesAs<orva_msgs::msg::MotionCommands>(),
       WireBytes().Pad(172 - 4).U32(1).U32(0xffffffff).bytes(), false},
      {"byte container count ffffffff", DecodesAs<OrvaReply>(),
       WireBytes().U32(7).U8(1).Pad(3).Pad(12).U32(0xffffffff).bytes(), false},
  };
  // Each case's label is attached to any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at the opposite of the expected result, so a decode that throws, and therefore never
    // assigns it, also fails the equality check below.
    bool result = !c.accepted;
    EXPECT_NO_THROW(result = c.decode(c.bytes));
    EXPECT_EQ(result, c.accepted);
  }
}

}  // namespace
