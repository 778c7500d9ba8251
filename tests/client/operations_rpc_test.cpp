/*
 * Drives OperationsRPC through a ScriptedChannel that replays queued replies and records each
 * request and the timeout given to each attempt. Each test queues replies, either with Then or by
 * assigning script, where an empty optional leaves that attempt unanswered. It then calls one rpc_
 * method and inspects channel_->requests. A reply counts only when its id equals the command id of
 * the request and it was not built as refused. The remaining checks cover how each call packs its
 * request, which container sizes it demands, and which failure text it returns.
 */
#include "client/operations_rpc.hpp"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/crc32.hpp"
#include "scripted_channel.hpp"

namespace ostrel::orva_impl {
namespace {

using Reply = OperationsRPC::Reply;
using Channel = ScriptedChannel<OperationsRPC::Request, Reply>;

// Returned once every attempt went unanswered; kRefused covers a reply that came back but was not
// accepted.
constexpr const char* kTimeout = "Failed to send remote call or server reply timeout";
constexpr const char* kRefused = "Remote procedure failed";

// gtest builds a new fixture for each test, so replies left queued by one test never reach
// another.
class OperationsRpcTest : public testing::Test {
 protected:
  OperationsRpcTest() { rpc_.UseChannel(channel_); }

  // A reply that the rpc accepts when the id equals the command id it sent, as the retry cases
  // below show.
  Reply ReplyTo(std::uint32_t id) { return MakeReply<Reply>(id); }

  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  OperationsRPC rpc_;
};

// Only a silent attempt is retried, up to three writes in all. A refusal or an id mismatch ends
// the call at once. 65537 and 1 share their low 16 bits, so refusing 65537 shows the whole 32-bit
// id is compared. In the late-reply case the first attempt is silent and the second receives id 2,
// so the call stops after 2 writes.
TEST_F(OperationsRpcTest, RetriesOnlyUnansweredAttemptsAndChecksTheReply) {
  const struct {
    const char* name;
    // One entry per attempt, in order; nullopt leaves that attempt unanswered.
    std::vector<std::optional<Reply>> script;
    RpcResult expected;
    // How many requests the rpc wrote before it succeeded or gave up.
    std::size_t writes;
  } cases[] = {
      {"never answered", {std::nullopt, std::nullopt, std::nullopt}, {false, kTimeout}, 3},
      {"answered on the third attempt", {std::nullopt, std::nullopt, ReplyTo(1)}, {true, ""}, 3},
      {"refused at once, not retried",
       {MakeReply<Reply>(1, false), ReplyTo(1)},
       {false, kRefused},
       1},
      {"id that only matches in 16 bits", {ReplyTo(65537)}, {false, kRefused}, 1},
      {"late reply to another request",
       {std::nullopt, ReplyTo(2), ReplyTo(1)},
       {false, kRefused},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is replaced and both logs are cleared, so replies that an earlier case left
    // unused cannot answer this one.
    channel_->script.assign(c.script.begin(), c.script.end());
    channel_->requests.clear();
    channel_->timeouts.clear();
    // Command id 1 with empty text and containers; every scripted reply is built around that id.
    const RpcResult result = rpc_.SendCommand(1, "", {}, {}, {});
    EXPECT_EQ(result.ok, c.expected.ok);
    EXPECT_EQ(result.message, c.expected.message);
    ASSERT_EQ(channel_->requests.size(), c.writes);
    for (const auto& request : channel_->requests) EXPECT_EQ(request.cmd_id(), 1);
    // A retried attempt gets the same timeout of 2.0 as the first.
    for (const double t : channel_->timeouts) EXPECT_EQ(t, 2.0);
  }
}

// The three calls consume the three queued replies in order. The 10001-character text arrives as
// 10000 characters.
TEST_F(OperationsRpcTest, SendCommandFillsTheContainersAndBoundsTheText) {
  channel_->Then(ReplyTo(12)).Then(ReplyTo(12)).Then(ReplyTo(7));
  ASSERT_TRUE(rpc_.SendCommand(12, std::string(10001, 'x'), {1, -2}, {0.1F}, {"a", "b"}).ok);
  // The text is read back through c_str, so this check sees only what comes before the zero byte.
  ASSERT_TRUE(rpc_.SendCommand(12, std::string("ab\0cd", 5), {}, {}, {}).ok);
  // SwitchMode sends command id 7 with the mode as its only integer, so its reply must carry 7.
  ASSERT_TRUE(rpc_.SwitchMode(5).ok);
  const auto& first = channel_->requests[0];
  EXPECT_EQ(std::string(first.text().c_str()), std::string(10000, 'x'));
  EXPECT_THAT(first.int_container(), testing::ElementsAre(1, -2));
  EXPECT_THAT(first.float_container(), testing::ElementsAre(0.1F));
  EXPECT_THAT(first.string_container(), testing::ElementsAre("a", "b"));
  EXPECT_EQ(std::string(channel_->requests[1].text().c_str()), "ab");
  EXPECT_EQ(channel_->requests[2].cmd_id(), 7);
  EXPECT_THAT(channel_->requests[2].int_container(), testing::ElementsAre(5));
}

// An accepted reply without any string still fails, and failed calls leave the output as it was.
// On success only the first string is taken.
TEST_F(OperationsRpcTest, ServerVersionNeedsAnAnswerWithAText) {
  std::string version = "old";
  channel_->Then(ReplyTo(3));  // accepted, but carries no text
  EXPECT_EQ(rpc_.GetServerVersion(version).message, "Failed to request Orva server version");
  channel_->Then(MakeReply<Reply>(3, false));
  EXPECT_EQ(rpc_.GetServerVersion(version).message, "Failed to request Orva server version");
  EXPECT_EQ(version, "old");
  Reply good = ReplyTo(3);
  good.string_container({"v1.9.4", "extra"});
  channel_->Then(good);
  EXPECT_TRUE(rpc_.GetServerVersion(version).ok);
  EXPECT_EQ(version, "v1.9.4");
}

// Values 0, 1, …, count-1, so each position in a reply's float container can be recognised by its
// value.
std::vector<float> Floats(int count) {
  std::vector<float> floats;
  for (int i = 0; i < count; ++i) floats.push_back(static_cast<float>(i));
  return floats;
}

// The four integers are DoF_e, DoF_m, DoF and the sensor flag, and the float container must hold
// exactly 4 × DoF values: for {1, 7, 8, 1}, 1 + 7 = 8 and 32 floats. Negative counts are refused
// even when they add up: -1 + 8 = 7 matches DoF, and INT_MAX + INT_MAX wraps to -2 in 32 bits.
// Fewer than four integers, or no string, gives the generic refusal.
TEST_F(OperationsRpcTest, RobotInfoAcceptsOnlyConsistentCountsAndLimits) {
  const char* const kBadCounts = "DoF_e + DoF_m != DoF";
  const char* const kBadFloats =
      "[ostrel::orva::Robot] Concatenated float container has invalid total size";
  const struct {
    const char* name;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    int floats;
    const char* failure;  // nullptr: success
  } cases[] = {
      {"good", {1, 7, 8, 1}, {"v2.0"}, 32, nullptr},
      {"no joints", {0, 0, 0, 0}, {"v2.0"}, 0, nullptr},
      {"short float container", {1, 7, 8, 1}, {"v2.0"}, 31, kBadFloats},
      {"long float container", {1, 7, 8, 1}, {"v2.0"}, 33, kBadFloats},
      {"counts do not add up", {0, 7, 8, 0}, {"v2.0"}, 32, kBadCounts},
      {"negative count that wraps to a match", {-1, 8, 7, 0}, {"v2.0"}, 28, kBadCounts},
      {"negative counts", {-2, -2, -4, 0}, {"v2.0"}, 0, kBadCounts},
      {"huge counts overflowing 32 bits", {INT_MAX, INT_MAX, -2, 0}, {"v2.0"}, 0, kBadCounts},
      {"huge consistent counts, few floats", {0, INT_MAX, INT_MAX, 0}, {"v2.0"}, 8, kBadFloats},
      {"too few integers", {1, 7, 8}, {"v2.0"}, 32, kRefused},
      {"no version text", {1, 7, 8, 1}, {}, 32, kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ReplyTo(6) carries the id that GetRobotInfo sends, so the reply gets past the id check and
    // reaches the size checks.
    Reply reply = ReplyTo(6);
    reply.int_container(c.ints);
    reply.string_container(c.strings);
    reply.float_container(Floats(c.floats));
    channel_->Then(reply);
    // A fresh info for each case, so the emptiness checks below see only what this call wrote.
    orva::RobotInfo info;
    const RpcResult result = rpc_.GetRobotInfo(info);
    if (c.failure == nullptr) {
      ASSERT_TRUE(result.ok) << result.message;
      EXPECT_EQ(info.software_ver, "v2.0");
      EXPECT_EQ(info.DoF_e, static_cast<std::size_t>(c.ints[0]));
      EXPECT_EQ(info.DoF_m, static_cast<std::size_t>(c.ints[1]));
      ASSERT_EQ(info.DoF, static_cast<std::size_t>(c.ints[2]));
      EXPECT_EQ(info.has_FT_sensor, c.ints[3] != 0);
      // The floats form four blocks of n: for n = 8, q_max is 0..7, q_min 8..15, dq_max 16..23 and
      // tau_max 24..31.
      const std::size_t n = info.DoF;
      ASSERT_EQ(info.q_max.size(), n);
      ASSERT_EQ(info.tau_max.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(info.q_max[i], i);  // upper limits come first
        EXPECT_EQ(info.q_min[i], n + i);
        EXPECT_EQ(info.dq_max[i], 2 * n + i);
        EXPECT_EQ(info.tau_max[i], 3 * n + i);
      }
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.message, c.failure);
      // Nothing was sized from a reply that did not carry the values.
      EXPECT_TRUE(info.q_min.empty() && info.q_max.empty());
      EXPECT_TRUE(info.dq_max.empty() && info.tau_max.empty());
    }
  }
}

// A successful download reply: the file name as its only string, the file bytes, and the given
// checksum list, which may be empty or wrong.
Reply FileReply(std::uint32_t id, const std::string& name, const std::vector<std::uint8_t>& bytes,
                std::vector<std::int32_t> crc) {
  Reply reply = MakeReply<Reply>(id);
  reply.string_container({name});
  reply.byte_container(bytes);
  reply.int_container(std::move(crc));
  return reply;
}

// The returned name must equal the requested one exactly; a.traj2 fails as well. The checksum must
// be the Crc32 of the returned bytes: no bytes with 0 passes, and no bytes with the checksum of
// "abc" fails. On any failure the output keeps its previous contents.
TEST_F(OperationsRpcTest, DownloadChecksNameThenChecksum) {
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
  // Cast to the int container's element type, the form in which the good case sends it.
  const auto crc = static_cast<std::int32_t>(Crc32(bytes.data(), bytes.size()));
  const struct {
    const char* name;
    Reply reply;
    const char* failure;
  } cases[] = {
      {"good", FileReply(62, "a.traj", bytes, {crc}), nullptr},
      {"empty file", FileReply(62, "a.traj", {}, {0}), nullptr},
      {"other name, right checksum", FileReply(62, "b.traj", bytes, {crc}),
       "Wrong filename is returned"},
      {"longer name", FileReply(62, "a.traj2", bytes, {crc}), "Wrong filename is returned"},
      {"wrong checksum", FileReply(62, "a.traj", bytes, {crc + 1}), "CRC32 checksum mismatch"},
      {"no checksum", FileReply(62, "a.traj", bytes, {}), "CRC32 checksum mismatch"},
      {"no bytes, the file's checksum", FileReply(62, "a.traj", {}, {crc}),
       "CRC32 checksum mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    channel_->Then(c.reply);
    // Prefilled with 9 so a failed download can be seen to leave it untouched.
    std::vector<std::uint8_t> out = {9};
    const RpcResult result = rpc_.DownloadFile(62, "a.traj", out);
    // The requested file name travels as the request's text.
    EXPECT_EQ(std::string(channel_->requests.back().text().c_str()), "a.traj");
    if (c.failure == nullptr) {
      EXPECT_TRUE(result.ok) << result.message;
      EXPECT_EQ(out, c.reply.byte_container());
    } else {
      EXPECT_EQ(result.message, c.failure);
      EXPECT_EQ(out, std::vector<std::uint8_t>{9});
    }
  }
  // A reply with no string at all fails as a wrong name, and no missing element is read.
  Reply no_name = ReplyTo(62);
  channel_->Then(no_name);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(rpc_.DownloadFile(62, "a.traj", out).message, "Wrong filename is returned");
}

// Name, mass, centre of mass and TCP location travel as floats in the request's tool record.
// GetToolParams sends id 34 for an empty name and 35 otherwise, passing the name through.
// GetCalibratedPayload copies mass and inertia from the reply.
TEST_F(OperationsRpcTest, ToolOperationsCarryTheToolRecord) {
  orva::ToolParams params;
  params.mass = 1.5;
  params.com = {0.1, 0.2, 0.3};
  params.tcp_location = {0, 0, 0.1, 1, 0, 0, 0};
  channel_->Then(ReplyTo(30));
  ASSERT_TRUE(rpc_.SendToolCommand(30, "gripper", params).ok);
  const auto& sent = channel_->requests.back().tool();
  EXPECT_EQ(sent.name(), "gripper");
  // The double inputs become floats in the request, so they are compared with float literals.
  EXPECT_EQ(sent.mass(), 1.5F);
  EXPECT_EQ(sent.com()[2], 0.3F);
  EXPECT_EQ(sent.tcp_location()[3], 1.0F);

  Reply current = ReplyTo(34);
  current.tool().name("flange");
  current.tool().mass(2.5F);
  current.tool().tcp_location()[2] = 0.25F;
  // One reply for each of the two GetToolParams calls below.
  channel_->Then(current).Then(ReplyTo(35));
  std::string name;
  orva::ToolParams out;
  ASSERT_TRUE(rpc_.GetToolParams("", name, out).ok);
  EXPECT_EQ(channel_->requests.back().cmd_id(), 34);
  EXPECT_EQ(channel_->requests.back().tool().name(), "");
  EXPECT_EQ(name, "flange");
  EXPECT_EQ(out.mass, 2.5);
  EXPECT_EQ(out.tcp_location[2], 0.25);
  ASSERT_TRUE(rpc_.GetToolParams("gripper", name, out).ok);
  EXPECT_EQ(channel_->requests.back().cmd_id(), 35);
  EXPECT_EQ(channel_->requests.back().tool().name(), "gripper");

  Reply payload = ReplyTo(37);
  payload.tool().mass(3.0F);
  payload.tool().inertia()[5] = 0.5F;
  payload.tool().tcp_location()[0] = 9.0F;
  channel_->Then(payload);
  orva::ToolParams calibrated;
  calibrated.tcp_location[0] = 4.0;
  ASSERT_TRUE(rpc_.GetCalibratedPayload(calibrated).ok);
  EXPECT_EQ(calibrated.mass, 3.0);
  EXPECT_EQ(calibrated.inertia[5], 0.5);
  EXPECT_EQ(calibrated.tcp_location[0], 4.0);  // the TCP pose is not part of the result
}

// The reply must hold exactly one integer and as many floats as the seed, eight here, and each
// size has its own message. The request packs the target's seven values and then the eight seed
// values into 15 floats, with false sent as the integer 0.
TEST_F(OperationsRpcTest, ReachabilityChecksBothReplySizes) {
  const std::vector<double> seed(8, 0.5);
  Reply short_floats = ReplyTo(10);
  short_floats.int_container({1});
  short_floats.float_container(std::vector<float>(7, 1.0F));
  Reply two_ints = ReplyTo(10);
  two_ints.int_container({1, 1});
  two_ints.float_container(std::vector<float>(8, 1.0F));
  Reply good = ReplyTo(10);
  good.int_container({1});
  good.float_container(std::vector<float>(8, 0.25F));
  channel_->Then(short_floats).Then(two_ints).Then(good);
  // first is taken from the reply's integer and second from its floats, widened to double.
  std::pair<bool, std::vector<double>> out;
  EXPECT_EQ(rpc_.CheckReachable({1, 2, 3, 1, 0, 0, 0}, seed, true, out).message,
            "Size of float container is unexpected");
  EXPECT_EQ(rpc_.CheckReachable({1, 2, 3, 1, 0, 0, 0}, seed, true, out).message,
            "Size of int container is unexpected");
  ASSERT_TRUE(rpc_.CheckReachable({1, 2, 3, 1, 0, 0, 0}, seed, false, out).ok);
  EXPECT_TRUE(out.first);
  EXPECT_EQ(out.second, std::vector<double>(8, 0.25));
  const auto& request = channel_->requests.back();
  EXPECT_THAT(request.int_container(), testing::ElementsAre(0));
  ASSERT_EQ(request.float_container().size(), 15U);
  EXPECT_EQ(request.float_container()[0], 1.0F);
  EXPECT_EQ(request.float_container()[14], 0.5F);
}

// The first reply lists the names, then one request follows for each name. Each value comes from
// its first non-empty container, in the order int, float, string, so e's float wins over its
// string. A single float gives a scalar and several give a vector. A refused name (c) is skipped
// without failing the call, and the repeated "a" keeps its first value, 5.
TEST_F(OperationsRpcTest, DeviceParamsTakeEachValueFromItsFirstFilledContainer) {
  Reply names = ReplyTo(43);
  names.string_container({"a", "b", "c", "d", "e", "a"});
  Reply a = ReplyTo(44);
  a.int_container({5});
  Reply b = ReplyTo(44);
  b.float_container({1.5F, 2.5F});
  Reply d = ReplyTo(44);
  d.string_container({"x"});
  Reply e = ReplyTo(44);
  e.float_container({0.5F});
  e.string_container({"ignored"});
  Reply a_again = ReplyTo(44);
  a_again.int_container({6});
  channel_->Then(names)
      .Then(a)
      .Then(b)
      .Then(MakeReply<Reply>(44, false))
      .Then(d)
      .Then(e)
      .Then(a_again);
  // A stale entry that the call must remove, since expected does not hold it.
  orva::DeviceParams params = {{"stale", 1}};
  ASSERT_TRUE(rpc_.GetDeviceParams("gripper", params).ok);
  const orva::DeviceParams expected = {
      {"a", 5}, {"b", std::vector<double>{1.5, 2.5}}, {"d", std::string("x")}, {"e", 0.5}};
  EXPECT_EQ(params, expected);
  // Each value request carries the device name and then the parameter name.
  EXPECT_THAT(channel_->requests[1].string_container(), testing::ElementsAre("gripper", "a"));

  // Two integers are not a supported value; the call fails on that name and stops.
  Reply two_ints = ReplyTo(44);
  two_ints.int_container({1, 2});
  channel_->Then(names).Then(two_ints);
  const std::size_t before = channel_->requests.size();
  EXPECT_EQ(rpc_.GetDeviceParams("gripper", params).message,
            "int vector is not a supported variant");
  EXPECT_EQ(channel_->requests.size(), before + 2);  // later names are not requested
}

// Exactly three integers, read as flag_a, the network port and flag_b, plus one string for the
// time zone, and four integers are refused. SetPtpConfig sends back the same layout.
TEST_F(OperationsRpcTest, PtpConfigNeedsThreeIntegersAndOneText) {
  Reply good = ReplyTo(111);
  good.int_container({1, 2, 0});
  good.string_container({"UTC+1"});
  Reply four = good;
  four.int_container({1, 2, 0, 0});
  channel_->Then(four).Then(good);
  orva::PtpConfig config;
  EXPECT_EQ(rpc_.GetPtpConfig(config).message, "Incorrect number of data in the server reply");
  ASSERT_TRUE(rpc_.GetPtpConfig(config).ok);
  EXPECT_TRUE(config.flag_a);
  EXPECT_EQ(config.network_port, orva::NetworkPort::PORT_2);
  EXPECT_FALSE(config.flag_b);
  EXPECT_EQ(config.time_zone, "UTC+1");
  channel_->Then(ReplyTo(112));
  ASSERT_TRUE(rpc_.SetPtpConfig(config).ok);
  EXPECT_THAT(channel_->requests.back().int_container(), testing::ElementsAre(1, 2, 0));
  EXPECT_THAT(channel_->requests.back().string_container(), testing::ElementsAre("UTC+1"));
}

// One integer is too few for the enabled and connected outputs, and six floats are too few for the
// seven-element pose. Each call fails with its own message and reads nothing past the end.
TEST_F(OperationsRpcTest, ShortRepliesFailWithoutReadingPastThem) {
  Reply one_int = ReplyTo(45);
  one_int.int_container({1});
  Reply six_floats = ReplyTo(53);
  six_floats.float_container(std::vector<float>(6, 1.0F));
  channel_->Then(one_int).Then(six_floats);
  bool enabled = false, connected = false;
  EXPECT_EQ(rpc_.GetDeviceState("gripper", enabled, connected).message, kRefused);
  std::array<double, 7> pose{};
  EXPECT_EQ(rpc_.GetWorkCoordPose("wc", pose).message,
            "Size mismatch between float_container and pose_output");
}

}  // namespace
}  // namespace ostrel::orva_impl
