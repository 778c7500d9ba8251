// Wire layouts of the data server's messages, byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "golden.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/ostrel_bexa_msgs/extra_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"

namespace {

using namespace ostrel_bexa_msgs::msg;
using ostrel::messages::DecodePayload;
using ostrel::messages::EncodePayload;
using ostrel::messages::testing::ExpectGolden;
using ostrel::messages::testing::Hex;
using ostrel::messages::testing::Ramp;
using ostrel::messages::testing::RampArray;
using ostrel::messages::testing::ToHex;
using ostrel::messages::testing::ToVector;
using ostrel::messages::testing::WireBytes;

// BasicSample and BasicBytes both use this table, so the values set and the bytes expected agree.
// Its mix of true and false makes any flag out of place show in the bytes.
constexpr bool kSafetyInputs[8] = {true, false, false, true, false, true, false, true};

// joints is the length of each of the twelve joint sequences, whose Ramp values start at 10, 20, …
// 120 in field order. The twelfth, aux_2, starts at 120.
AllBasicStreamData BasicSample(std::size_t joints) {
  AllBasicStreamData data;
  data.status().system_state(3);
  data.status().safety_state(-2);
  for (std::size_t i = 0; i < 8; ++i) data.status().safety_inputs()[i] = kSafetyInputs[i];
  // True at indices 0, 3, 6, 9, 12 and 15, six of the eighteen.
  for (std::size_t i = 0; i < 18; ++i) data.status().digital_inputs()[i] = i % 3 == 0;
  JointStates& joints_out = data.joint_states();
  std::vector<float>* sequences[] = {
      &joints_out.q(),           &joints_out.theta(),        &joints_out.dq(),
      &joints_out.dtheta(),      &joints_out.tau(),          &joints_out.tau_dot(),
      &joints_out.tau_ext(),     &joints_out.tau_interact(), &joints_out.tau_d(),
      &joints_out.temperature(), &joints_out.aux_1(),        &joints_out.aux_2()};
  for (std::size_t s = 0; s < 12; ++s) *sequences[s] = Ramp(joints, 10.0f * (s + 1));
  CartesianStates& cart = data.cartesian_states();
  cart.tcp_pose(RampArray<7>(200));
  cart.tcp_vel(RampArray<6>(300));
  cart.flange_pose(RampArray<7>(400));
  cart.ft_sensor_raw(RampArray<6>(500));
  cart.ext_wrench_in_tcp(RampArray<6>(600));
  cart.ext_wrench_in_tcp_raw(RampArray<6>(700));
  data.stamp().sec(1700000000);
  data.stamp().nanosec(123456789);
  return data;
}

// Gives the bytes that BasicSample(joints) must encode to, built for big-endian values when asked.
// safety_state -2 is written as 0xfffe. The status takes 2+2+8+18 = 30 bytes plus 2 of padding.
// Each joint sequence is a count and its floats, followed by 38 fixed cartesian floats and two
// stamp words.
WireBytes BasicBytes(std::size_t joints, bool big_endian = false) {
  WireBytes bytes(big_endian);
  bytes.U16(3).U16(0xfffe);
  for (bool input : kSafetyInputs) bytes.U8(input);
  for (std::size_t i = 0; i < 18; ++i) bytes.U8(i % 3 == 0);
  bytes.Pad(2);
  for (std::size_t s = 0; s < 12; ++s) {
    bytes.U32(static_cast<std::uint32_t>(joints)).F32s(Ramp(joints, 10.0f * (s + 1)));
  }
  bytes.F32s(Ramp(7, 200)).F32s(Ramp(6, 300)).F32s(Ramp(7, 400));
  bytes.F32s(Ramp(6, 500)).F32s(Ramp(6, 600)).F32s(Ramp(6, 700));
  bytes.U32(1700000000).U32(123456789);
  return bytes;
}

TEST(DataServerMessages, BasicStreamDataLayout) {
  WireBytes empty;
  // Empty: 32 for the status, 12 zero counts, 38 cartesian floats and 8 for the stamp, which is
  // 240 bytes plus the 4-byte header, 244.
  empty.Pad(30 + 2).Pad(12 * 4).Pad(38 * 4).Pad(8);
  ExpectGolden(AllBasicStreamData(), empty.bytes());
  EXPECT_EQ(empty.bytes().size(), 244u);

  ExpectGolden(BasicSample(7), BasicBytes(7).bytes());
  // With 7 joints each sequence adds 28 bytes: 244 + 12 × 28 = 580.
  EXPECT_EQ(BasicBytes(7).bytes().size(), 580u);
}

// The decode reports the byte order through the out pointer. Encoding again writes little-endian,
// giving exactly the bytes of BasicBytes(7).
TEST(DataServerMessages, BigEndianPayloadDecodesToTheSameValues) {
  AllBasicStreamData data;
  bool big_endian = false;
  ASSERT_TRUE(DecodePayload(BasicBytes(7, true).bytes().data(), BasicBytes(7, true).bytes().size(),
                            data, &big_endian));
  EXPECT_TRUE(big_endian);
  EXPECT_EQ(data.status().safety_state(), -2);
  EXPECT_EQ(ToHex(EncodePayload(data)), ToHex(BasicBytes(7).bytes()));

  EventLog log;
  // Level 2 and id 0x01020304 check 16- and 32-bit order. "d" takes 6 bytes and is padded by 2,
  // two empty texts follow, and recommended_actions is "r".
  ASSERT_TRUE(DecodePayload(WireBytes(true)
                                .U16(2)
                                .Pad(2)
                                .U32(0x01020304)
                                .Text("d")
                                .Pad(2)
                                .Text("")
                                .Pad(3)
                                .Text("")
                                .Pad(3)
                                .Text("r")
                                .bytes(),
                            log));
  EXPECT_EQ(log.level(), 2);
  EXPECT_EQ(log.id(), 0x01020304u);
  EXPECT_EQ(log.description(), "d");
  EXPECT_EQ(log.recommended_actions(), "r");
}

// Each decode sets every sequence to the count it reads, shrinking from 7 to 6 and then to 0
// rather than keeping older entries.
TEST(DataServerMessages, DecodingReplacesSequenceLengths) {
  AllBasicStreamData data;
  ASSERT_TRUE(DecodePayload(BasicBytes(7).bytes(), data));
  ASSERT_EQ(data.joint_states().aux_2().size(), 7u);
  ASSERT_TRUE(DecodePayload(BasicBytes(6).bytes(), data));
  EXPECT_EQ(data.joint_states().q().size(), 6u);
  // aux_2 is the twelfth sequence, so its ramp starts at 10 × 12 = 120.
  EXPECT_EQ(data.joint_states().aux_2(), Ramp(6, 120));
  ASSERT_TRUE(DecodePayload(BasicBytes(0).bytes(), data));
  EXPECT_TRUE(data.joint_states().temperature().empty());
}

TEST(DataServerMessages, ExtraStreamDataLayout) {
  AllExtraStreamData data;
  data.joint_targets().q_d(Ramp(7, 1));
  data.joint_targets().dq_d(Ramp(7, 2));
  data.cartesian_targets().tcp_pose_d(RampArray<7>(3));
  data.cartesian_targets().tcp_vel_d(RampArray<6>(4));
  data.cartesian_targets().ext_wrench_d(RampArray<6>(5));
  // Two target sequences carry counts of 7, then 7+6+6 = 19 fixed floats have none. The empty
  // layout below is two zero counts and those 19 floats.
  ExpectGolden(data, WireBytes()
                         .U32(7)
                         .F32s(Ramp(7, 1))
                         .U32(7)
                         .F32s(Ramp(7, 2))
                         .F32s(Ramp(7, 3))
                         .F32s(Ramp(6, 4))
                         .F32s(Ramp(6, 5))
                         .bytes());
  ExpectGolden(AllExtraStreamData(), WireBytes().Pad(8 + 19 * 4).bytes());
}

TEST(DataServerMessages, EventLogTexts) {
  EventLog empty;
  empty.level(3);
  empty.id(77);
  WireBytes empty_bytes;
  // Each empty text is a 4-byte length and one NUL, padded by 3 except the last: 8 + 3 × 8 + 5 =
  // 37.
  empty_bytes.U16(3).Pad(2).U32(77).Text("").Pad(3).Text("").Pad(3).Text("").Pad(3).Text("");
  ExpectGolden(empty, empty_bytes.bytes());
  EXPECT_EQ(empty_bytes.bytes().size(), 4u + 37u);

  EventLog log;
  log.level(4);
  log.id(0xdeadbeef);
  log.description("Overheat");
  log.consequences("a");
  log.probable_causes("xyz");
  log.recommended_actions(std::string(300, 'r'));  // longer than the 255 of the maximum size
  // "Overheat" takes 13 bytes padded by 3, "a" takes 6 padded by 2, and "xyz" takes 8 with no
  // padding. The 300-character text goes out whole.
  ExpectGolden(log, WireBytes()
                        .U16(4)
                        .Pad(2)
                        .U32(0xdeadbeef)
                        .Text("Overheat")
                        .Pad(3)
                        .Text("a")
                        .Pad(2)
                        .Text("xyz")
                        .Text(std::string(300, 'r'))
                        .bytes());
}

TEST(DataServerMessages, TextIsSentUpToItsFirstNul) {
  EventLog log;
  // The description holds 5 characters, with a NUL at index 2.
  log.description(std::string("ab\0cd", 5));
  const auto expected =
      WireBytes().Pad(8).Text("ab").Pad(1).Text("").Pad(3).Text("").Pad(3).Text("");
  // Only "ab" and its NUL are written (length 3, then 1 byte of padding). getCdrSerializedSize
  // matches this length once the 4-byte header is added.
  EXPECT_EQ(ToHex(EncodePayload(log)), ToHex(expected.bytes()));
  EXPECT_EQ(EventLog::getCdrSerializedSize(log) + 4, expected.bytes().size());
}

TEST(DataServerMessages, ReceivedTextsKeepWhatTheLengthCounts) {
  // Length 0 gives an empty text; a last counted byte that is not NUL is kept.
  EventLog log;
  log.description("stale");
  // The description's length is 0 with no bytes after it. consequences counts 3 bytes, "xyz", with
  // no NUL, and Pad(1) realigns the next length. The decode replaces the earlier "stale".
  ASSERT_TRUE(DecodePayload(WireBytes()
                                .Pad(8)
                                .U32(0)
                                .U32(3)
                                .U8('x')
                                .U8('y')
                                .U8('z')
                                .Pad(1)
                                .Text("")
                                .Pad(3)
                                .Text("")
                                .bytes(),
                            log));
  EXPECT_EQ(log.description(), "");
  EXPECT_EQ(log.consequences(), "xyz");
}

TEST(DataServerMessages, RequestAndReplyLayouts) {
  RPCRequest request;
  request.cmd_id(0x1234);
  // A data-server request is only its 16-bit cmd_id, so 0x1234 follows the header as 34 12.
  ExpectGolden(request, Hex("00 01 00 00 34 12"));

  RPCReply none;
  none.cmd_id(5);
  none.success(true);
  // A 16-bit cmd_id, the success byte and 1 byte of padding come first, then the string count
  // before the float count.
  ExpectGolden(none, WireBytes().U16(5).U8(1).Pad(1).U32(0).U32(0).bytes());

  RPCReply reply;
  reply.cmd_id(9);
  reply.string_container({"abc"});
  reply.float_container({1.5f, -2.0f});
  const auto reply_bytes =
      WireBytes().U16(9).U8(0).Pad(1).U32(1).Text("abc").U32(2).F32(1.5f).F32(-2.0f);
  ExpectGolden(reply, reply_bytes.bytes());
  EXPECT_EQ(reply_bytes.bytes().size(), 4u + 28u);

  RPCReply texts;
  texts.string_container({"", "hello", std::string(256, 'z')});
  texts.float_container(Ramp(101, 0));  // more items than the maximum size counts
  // Pad(4) holds a zero cmd_id, false success and padding. All three strings and all 101 floats go
  // out, and the 256-character string's 261 bytes are padded by 3.
  ExpectGolden(texts, WireBytes()
                          .Pad(4)
                          .U32(3)
                          .Text("")
                          .Pad(3)
                          .Text("hello")
                          .Pad(2)
                          .Text(std::string(256, 'z'))
                          .Pad(3)
                          .U32(101)
                          .F32s(Ramp(101, 0))
                          .bytes());
}

}  // namespace
