// Wire layouts of the client's own messages and the heartbeat, byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "golden.hpp"
#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/realtime_states.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"

namespace {

using namespace orva_msgs::msg;
using ostrel::messages::DecodePayload;
using ostrel::messages::EncodePayload;
using ostrel::messages::testing::ExpectGolden;
using ostrel::messages::testing::Hex;
using ostrel::messages::testing::Ramp;
using ostrel::messages::testing::RampArray;
using ostrel::messages::testing::ToHex;
using ostrel::messages::testing::WireBytes;

// Builds one fully set cartesian command from a single base. The pose, wrench, velocity and
// acceleration arrays come from RampArray at base, base+10, base+20 and base+30, and the four
// limits and duration take base+40 to base+44. Each command in a message is then told apart by its
// values; Cartesian(3), for example, has duration 47.
CartesianCommand Cartesian(float base) {
  CartesianCommand command;
  command.pose(RampArray<7>(base));
  command.wrench(RampArray<6>(base + 10));
  command.velocity(RampArray<6>(base + 20));
  command.acceleration(RampArray<6>(base + 30));
  command.max_linear_vel(base + 40);
  command.max_angular_vel(base + 41);
  command.max_linear_acc(base + 42);
  command.max_angular_acc(base + 43);
  command.duration(base + 44);
  return command;
}

// Writes the bytes that Cartesian(base) must encode to: four fixed arrays with no count in front,
// then five floats. That is 30 floats, or 120 bytes, the 120 in the empty layout below.
void PutCartesian(WireBytes& bytes, float base) {
  bytes.F32s(Ramp(7, base)).F32s(Ramp(6, base + 10)).F32s(Ramp(6, base + 20));
  bytes.F32s(Ramp(6, base + 30)).F32s({base + 40, base + 41, base + 42, base + 43, base + 44});
}

TEST(ClientMessages, MotionCommandsLayouts) {
  WireBytes empty;
  // The empty message in field order: 8 for seq_num, 4 for mode, six zero sequence counts, 4 for
  // friction_comp_scale, then 2 flag bytes and 2 of padding. After that come the 120-byte
  // cartesian command and zero counts for cart_cmds and waypoint_joint_positions, 172 bytes after
  // the 4-byte header.
  empty.Pad(8 + 4 + 6 * 4 + 4 + 2 + 2 + 120 + 4 + 4);
  ExpectGolden(MotionCommands(), empty.bytes());
  EXPECT_EQ(empty.bytes().size(), 4u + 172u);

  MotionCommands joint;
  joint.seq_num(0x0102030405060708ull);
  joint.mode(11);
  JointCommand& cmd = joint.joint_cmd();
  cmd.torques(Ramp(7, 1));
  cmd.positions(Ramp(7, 2));
  cmd.velocities(Ramp(7, 3));
  cmd.accelerations(Ramp(7, 4));
  cmd.max_vel(Ramp(7, 5));
  cmd.max_acc(Ramp(7, 6));
  cmd.friction_comp_scale(0.75f);
  cmd.negated_flag_1(true);
  cmd.negated_flag_2(false);
  joint.cart_cmd(Cartesian(100));
  WireBytes joint_bytes;
  joint_bytes.U64(0x0102030405060708ull).U32(11);
  // Each of the six joint sequences goes out as a count of 7 and then its floats, in the order set
  // above, 32 bytes each.
  for (int s = 1; s <= 6; ++s) joint_bytes.U32(7).F32s(Ramp(7, static_cast<float>(s)));
  // The true flag is written as 1. After the two flag bytes, 2 bytes of padding bring the
  // cartesian command's floats back to a 4-byte boundary.
  joint_bytes.F32(0.75f).U8(1).U8(0).Pad(2);
  PutCartesian(joint_bytes, 100);
  // These are the zero counts for cart_cmds and waypoint_joint_positions. 340 payload bytes plus
  // the header make 344.
  joint_bytes.U32(0).U32(0);
  ExpectGolden(joint, joint_bytes.bytes());
  EXPECT_EQ(joint_bytes.bytes().size(), 344u);

  MotionCommands waypoints = joint;
  waypoints.cart_cmds({Cartesian(200), Cartesian(300)});
  waypoints.waypoint_joint_positions({Ramp(7, 400), Ramp(7, 500)});
  WireBytes waypoint_bytes;
  waypoint_bytes.U64(0x0102030405060708ull).U32(11);
  for (int s = 1; s <= 6; ++s) waypoint_bytes.U32(7).F32s(Ramp(7, static_cast<float>(s)));
  waypoint_bytes.F32(0.75f).U8(1).U8(0).Pad(2);
  PutCartesian(waypoint_bytes, 100);
  // This is the count of cart_cmds. Each cartesian command follows with no count of its own, while
  // each waypoint position list below carries its own count of 7.
  waypoint_bytes.U32(2);
  PutCartesian(waypoint_bytes, 200);
  PutCartesian(waypoint_bytes, 300);
  waypoint_bytes.U32(2).U32(7).F32s(Ramp(7, 400)).U32(7).F32s(Ramp(7, 500));
  ExpectGolden(waypoints, waypoint_bytes.bytes());
  // 340 + 2 × 120 for the commands + 2 × 32 for the position lists = 644.
  EXPECT_EQ(waypoint_bytes.bytes().size(), 4u + 644u);
}

// Decoding into a message that already holds data replaces it. received starts with one list of
// seven values and ends with exactly the two sent, and a second decode with no lists leaves none.
TEST(ClientMessages, ThreeWaypointsAndNoJointPositionsDecodeBack) {
  MotionCommands sent;
  sent.cart_cmds({Cartesian(1), Cartesian(2), Cartesian(3)});
  // The empty first list must come back as an empty entry, not be dropped.
  sent.waypoint_joint_positions({{}, Ramp(3, 9)});
  MotionCommands received;
  received.waypoint_joint_positions({Ramp(7, 0)});
  ASSERT_TRUE(DecodePayload(EncodePayload(sent), received));
  ASSERT_EQ(received.cart_cmds().size(), 3u);
  EXPECT_EQ(received.cart_cmds()[2].duration(), 47.0f);
  ASSERT_EQ(received.waypoint_joint_positions().size(), 2u);
  EXPECT_TRUE(received.waypoint_joint_positions()[0].empty());

  sent.waypoint_joint_positions().clear();
  ASSERT_TRUE(DecodePayload(EncodePayload(sent), received));
  EXPECT_TRUE(received.waypoint_joint_positions().empty());
}

TEST(ClientMessages, RequestLayouts) {
  WireBytes empty;
  // The empty request holds cmd_id and 2 padding bytes, then three zero counts. The text follows
  // as a length word plus one NUL, padded by 3, then a zero byte count and the tool's empty name.
  // Last come 68 bytes of tool floats: mass 4, com 12, inertia 24, tcp_location 28.
  empty.Pad(2 + 2 + 12).Text("").Pad(3).U32(0).Text("").Pad(3).Pad(68);
  ExpectGolden(RPCRequest(), empty.bytes());
  EXPECT_EQ(empty.bytes().size(), 4u + 104u);

  RPCRequest request;
  request.cmd_id(7);
  request.int_container({-1, 2});
  request.float_container({0.5f});
  request.string_container({"ab"});
  request.text() = std::string("file.txt");
  request.byte_container({1, 2, 3});
  request.tool().name("gripper");
  request.tool().mass(1.25f);
  request.tool().com(RampArray<3>(10));
  request.tool().inertia(RampArray<6>(20));
  request.tool().tcp_location(RampArray<7>(30));
  // -1 goes out as 0xffffffff. Each text is a length that counts its closing NUL, then the
  // characters and the NUL, so "ab" takes 7 bytes and is padded by 1, and "file.txt" takes 13 and
  // is padded by 3.
  const auto bytes = WireBytes()
                         .U16(7)
                         .Pad(2)
                         .U32(2)
                         .U32(0xffffffff)
                         .U32(2)
                         .U32(1)
                         .F32(0.5f)
                         .U32(1)
                         .Text("ab")
                         .Pad(1)
                         .Text("file.txt")
                         .Pad(3)
                         .U32(3)
                         .U8(1)
                         .U8(2)
                         .U8(3)
                         .Pad(1)
                         .Text("gripper")
                         .F32(1.25f)
                         .F32s(Ramp(3, 10))
                         .F32s(Ramp(6, 20))
                         .F32s(Ramp(7, 30))
                         .bytes();
  ExpectGolden(request, bytes);
  // The header, then cmd_id as a 16-bit little-endian value.
  EXPECT_EQ(ToHex({bytes.begin(), bytes.begin() + 6}), "00 01 00 00 07 00");
}

TEST(ClientMessages, ReplyLayouts) {
  WireBytes empty;
  // The reply has no text field. It holds a 4-byte cmd_id, the success byte and 3 padding bytes,
  // four zero counts, then the tool as in the request, 100 bytes in all.
  empty.Pad(4 + 1 + 3 + 16).Text("").Pad(3).Pad(68);
  ExpectGolden(RPCReply(), empty.bytes());
  EXPECT_EQ(empty.bytes().size(), 4u + 100u);

  RPCReply reply;
  reply.cmd_id(7);
  reply.success(true);
  reply.int_container({5});
  reply.float_container({-0.5f, 2.0f});
  reply.string_container({"x", "yz"});
  reply.byte_container({9});
  reply.tool().name("t");
  reply.tool().mass(2.0f);
  // The tool's com, inertia and tcp_location were left unset, so they go out as 64 zero bytes
  // after mass.
  const auto bytes = WireBytes()
                         .U32(7)
                         .U8(1)
                         .Pad(3)
                         .U32(1)
                         .U32(5)
                         .U32(2)
                         .F32(-0.5f)
                         .F32(2.0f)
                         .U32(2)
                         .Text("x")
                         .Pad(2)
                         .Text("yz")
                         .Pad(1)
                         .U32(1)
                         .U8(9)
                         .Pad(3)
                         .Text("t")
                         .Pad(2)
                         .F32(2.0f)
                         .Pad(64)
                         .bytes();
  ExpectGolden(reply, bytes);
  // Unlike the request's 16-bit id, the reply's cmd_id takes 4 bytes, so success is the ninth
  // byte.
  EXPECT_EQ(ToHex({bytes.begin(), bytes.begin() + 9}), "00 01 00 00 07 00 00 00 01");
}

TEST(ClientMessages, BoundedTextAssignmentAndWire) {
  RPCRequest request;
  // Assignment keeps at most 10000 characters, so the 10001st is dropped.
  request.text() = std::string(10001, 'a');
  EXPECT_EQ(request.text().size(), 10000u);
  EXPECT_EQ(std::string(request.text().c_str()), std::string(10000, 'a'));

  const std::vector<std::uint8_t> bytes = EncodePayload(request);
  // cmd_id, padding, three empty counts, then the text's length.
  WireBytes head;
  // The length 10001 counts the 10000 kept characters plus the closing NUL. The characters start
  // at byte 24 (4 header + 16 head + 4 length), so byte 24+9999 is the last 'a' and byte 24+10000
  // is the NUL.
  head.Pad(16).U32(10001);
  EXPECT_EQ(ToHex({bytes.begin(), bytes.begin() + 24}), ToHex(head.bytes()));
  EXPECT_EQ(bytes[24 + 9999], 'a');
  EXPECT_EQ(bytes[24 + 10000], 0);

  // Assignment stops at the first NUL of this 7-character string, leaving "abc".
  request.text() = std::string("abc\0def", 7);
  EXPECT_EQ(request.text().size(), 3u);
  EXPECT_EQ(std::string(request.text().c_str()), "abc");

  // A longer received text is cut to the bound.
  WireBytes received;
  // A length of 10051 carries 10050 characters plus the NUL, and Pad(1) realigns the following
  // count. decoded starts with 20 'z' so the check shows the decode replaced it.
  received.Pad(16).Text(std::string(10050, 'b')).Pad(1).U32(0).Text("").Pad(3).Pad(68);
  RPCRequest decoded;
  decoded.text() = std::string(20, 'z');
  ASSERT_TRUE(DecodePayload(received.bytes(), decoded));
  EXPECT_EQ(decoded.text().size(), 10000u);
  EXPECT_EQ(std::string(decoded.text().c_str()), std::string(10000, 'b'));

  // A received text with an inner NUL is kept up to it, as on assignment.
  WireBytes inner_nul;
  // The length 5 covers x, NUL, y, z and NUL, and Pad(3) realigns after those 5 bytes.
  inner_nul.Pad(16).U32(5).U8('x').U8(0).U8('y').U8('z').U8(0).Pad(3).U32(0).Text("").Pad(3).Pad(
      68);
  ASSERT_TRUE(DecodePayload(inner_nul.bytes(), decoded));
  EXPECT_EQ(decoded.text().size(), 1u);
  EXPECT_EQ(std::string(decoded.text().c_str()), "x");
}

TEST(ClientMessages, ByteContainerBeyondItsBoundStillTravels) {
  // 1000001 bytes, marked differently at the last one, decode back to the same count with both
  // ends intact.
  RPCReply reply;
  reply.byte_container(std::vector<std::uint8_t>(1000001, 0x5a));
  reply.byte_container().back() = 0xa5;
  RPCReply decoded;
  ASSERT_TRUE(DecodePayload(EncodePayload(reply), decoded));
  ASSERT_EQ(decoded.byte_container().size(), 1000001u);
  EXPECT_EQ(decoded.byte_container().back(), 0xa5);
  EXPECT_EQ(decoded.byte_container().front(), 0x5a);
}

TEST(ClientMessages, RealtimeStatesFixedPositions) {
  RealtimeStates states;
  states.flags().busy(true);
  states.flags().missed_cmd_count(0x0102030405060708ull);
  states.flags().mode(-1);
  states.gripper().width(0.08f);
  states.gripper().force(20.0f);
  states.gripper().is_moving(true);
  // busy is 1 byte, followed by 7 of padding so the 64-bit counter starts 8 bytes into the
  // payload. Then mode -1 as 0xffff, 2 of padding, width, force and the is_moving byte make 29
  // payload bytes plus the header, 33 in all.
  const auto bytes = WireBytes()
                         .U8(1)
                         .Pad(7)
                         .U64(0x0102030405060708ull)
                         .U16(0xffff)
                         .Pad(2)
                         .F32(0.08f)
                         .F32(20.0f)
                         .U8(1)
                         .bytes();
  ExpectGolden(states, bytes);
  ASSERT_EQ(bytes.size(), 33u);
  // Byte 12 is 4 header + 8, the counter's first byte, which holds its low byte 0x08 in
  // little-endian order. width sits at 4+8+8+2+2 = 24.
  EXPECT_EQ(bytes[12], 0x08);
  float width = 0;
  std::memcpy(&width, &bytes[24], 4);
  EXPECT_EQ(width, 0.08f);

  RealtimeStates decoded;
  ASSERT_TRUE(DecodePayload(bytes, decoded));
  EXPECT_EQ(decoded.flags().mode(), -1);
  EXPECT_EQ(decoded.flags().missed_cmd_count(), 0x0102030405060708ull);
}

TEST(ClientMessages, HeartbeatBool) {
  // The heartbeat is the header and one byte for its value.
  ExpectGolden(std_msgs::msg::Bool(), Hex("00 01 00 00 00"));
  std_msgs::msg::Bool on;
  on.data(true);
  ExpectGolden(on, Hex("00 01 00 00 01"));
}

}  // namespace
