/*
 * Builds each operations request from a command id plus text, int, float, string, byte or tool
 * fields. It sends the request through the channel set by Init or UseChannel, with up to kAttempts
 * tries. It then unpacks the reply's containers into the library's types. Getters compare reply
 * sizes against what they expect and return a failed result on a mismatch instead of throwing. A
 * channel must be set before any request, since every send dereferences client.
 */
#include "client/operations_rpc.hpp"

#include <algorithm>

#include "client/command_ids.hpp"
#include "client/crc32.hpp"
#include "client/dds_rpc_channel.hpp"
#include "client/topic_prefixes.hpp"
#include "logger/logger.hpp"
#include "middleware/nodes.hpp"

namespace ostrel {
namespace orva_impl {

using middleware2::Logger;

namespace {

// Narrows each double to float for the wire, so values lose precision beyond float's roughly seven
// significant digits.
template <std::size_t N>
std::array<float, N> ToFloats(const std::array<double, N>& values) {
  std::array<float, N> out{};
  std::transform(values.begin(), values.end(), out.begin(),
                 [](double v) { return static_cast<float>(v); });
  return out;
}

// Widening float to double is exact, so values read back equal what the robot sent.
template <std::size_t N>
std::array<double, N> ToDoubles(const std::array<float, N>& values) {
  std::array<double, N> out{};
  std::copy(values.begin(), values.end(), out.begin());
  return out;
}

// Flags travel in int containers as 1 or 0.
std::int32_t AsInt(bool flag) { return flag ? 1 : 0; }

}  // namespace

// Only the channel object is made here, and no request reaches the robot.
RpcResult OperationsRPC::Init(middleware2::DefaultNode& node, const std::string& suffix) {
  client =
      MakeDdsRpcChannel<orva_msgs::msg::RPCRequestPubSubType, orva_msgs::msg::RPCReplyPubSubType>(
          node, kOperationsRpcTopicPrefix, suffix);
  return Succeeded();
}

// All requests except the per-parameter reads in GetDeviceParams go through here.
RpcResult OperationsRPC::Send(const Request& request, Reply& reply) {
  return Exchange(*client, request, reply, kAttempts);
}

RpcResult OperationsRPC::SendIdOnly(std::uint16_t cmd_id, Reply& reply) {
  Request request;
  request.cmd_id(cmd_id);
  return Send(request, reply);
}

RpcResult OperationsRPC::SendCommand(std::uint16_t cmd_id, const std::string& text,
                                     const std::vector<std::int32_t>& ints,
                                     const std::vector<float>& floats,
                                     const std::vector<std::string>& strings) {
  Request request;
  request.cmd_id(cmd_id);
  // The bounded text keeps what comes before any NUL, at most 10000 characters.
  request.text() = text;
  request.int_container(ints);
  request.float_container(floats);
  request.string_container(strings);
  Reply reply;
  return Send(request, reply);
}

RpcResult OperationsRPC::SwitchMode(int mode) {
  // The mode travels as the single int, and text, floats and strings stay empty.
  return SendCommand(orva_cmd::kSwitchMode, "", {mode}, {}, {});
}

RpcResult OperationsRPC::GetStringList(std::uint16_t cmd_id, std::vector<std::string>& out) {
  Reply reply;
  RpcResult result = SendIdOnly(cmd_id, reply);
  // Moving out of the reply avoids a copy. On failure, out keeps its old contents.
  if (result.ok) out = std::move(reply.string_container());
  return result;
}

RpcResult OperationsRPC::GetServerVersion(std::string& out) {
  std::vector<std::string> list;
  // A reply with an empty list counts as a failure even when the call itself succeeded, and out
  // then keeps its old value.
  if (!GetStringList(orva_cmd::kServerVersion, list).ok || list.empty()) {
    return Failed("Failed to request Orva server version");
  }
  out = list.front();
  Logger::LogDebugFormat("Received server version = {}", out);
  Logger::LogDebug("[ostrel::orva::Robot] Synced server version");
  return Succeeded();
}

RpcResult OperationsRPC::GetRobotInfo(orva::RobotInfo& info) {
  Reply reply;
  RpcResult result = SendIdOnly(orva_cmd::kRobotInfo, reply);
  if (!result.ok) return result;
  const auto& ints = reply.int_container();
  // The reply needs the software version string and at least four ints: DoF_e, DoF_m, total DoF
  // and the force-torque sensor flag.
  if (reply.string_container().empty() || ints.size() < 4) {
    return FailedWithDebugLog(kRpcFailedText);
  }
  info.software_ver = reply.string_container().front();
  // Counts are sign-extended as the robot sends them, but only non-negative counts that add up
  // (in 64 bits) are accepted, so a bad reply can never size the limit vectors.
  const std::int64_t dof_e = ints[0], dof_m = ints[1], dof = ints[2];
  // The counts are stored before they are validated, so on the failures below info already holds
  // them and the software version.
  info.DoF_e = static_cast<std::size_t>(dof_e);
  info.DoF_m = static_cast<std::size_t>(dof_m);
  info.DoF = static_cast<std::size_t>(dof);
  info.has_FT_sensor = ints[3] != 0;
  if (dof_e < 0 || dof_m < 0 || dof < 0 || dof_e + dof_m != dof) {
    return FailedWithDebugLog("DoF_e + DoF_m != DoF");
  }
  const auto& floats = reply.float_container();
  const auto n = static_cast<std::size_t>(dof);
  // DoF 7, for example, needs exactly 28 floats. A reply with 27 or 29 fails before any limit
  // vector is touched.
  if (floats.size() != 4 * n) {
    const char* const text =
        "[ostrel::orva::Robot] Concatenated float container has invalid total size";
    Logger::LogError(text);
    return Failed(text);
  }
  // Four blocks of DoF values: upper position limits first, then lower, velocity, torque.
  info.q_max.assign(floats.begin(), floats.begin() + n);
  info.q_min.assign(floats.begin() + n, floats.begin() + 2 * n);
  info.dq_max.assign(floats.begin() + 2 * n, floats.begin() + 3 * n);
  // The last block runs to the end, which holds exactly n values because of the size check above.
  info.tau_max.assign(floats.begin() + 3 * n, floats.end());
  return Succeeded();
}

RpcResult OperationsRPC::SendToolCommand(std::uint16_t cmd_id, const std::string& tool_name,
                                         const orva::ToolParams& params) {
  Request request;
  request.cmd_id(cmd_id);
  auto& tool = request.tool();
  tool.name(tool_name);
  tool.mass(static_cast<float>(params.mass));
  tool.com(ToFloats(params.com));
  // com, inertia and tcp_location are fixed-size arrays, so their lengths always match the tool
  // message.
  tool.inertia(ToFloats(params.inertia));
  tool.tcp_location(ToFloats(params.tcp_location));
  Reply reply;
  return Send(request, reply);
}

RpcResult OperationsRPC::GetToolParams(const std::string& tool_name, std::string& out_name,
                                       orva::ToolParams& out_params) {
  Request request;
  // An empty name asks for the current tool's parameters. Otherwise the name goes in the request's
  // tool.
  if (tool_name.empty()) {
    request.cmd_id(orva_cmd::kCurrentToolParams);
  } else {
    request.cmd_id(orva_cmd::kNamedToolParams);
    request.tool().name(tool_name);
  }
  Reply reply;
  RpcResult result = Send(request, reply);
  if (!result.ok) return result;
  const auto& tool = reply.tool();
  // out_name takes the name from the reply, not from the request.
  out_name = tool.name();
  out_params.mass = tool.mass();
  out_params.com = ToDoubles(tool.com());
  out_params.inertia = ToDoubles(tool.inertia());
  out_params.tcp_location = ToDoubles(tool.tcp_location());
  return result;
}

RpcResult OperationsRPC::GetCalibratedPayload(orva::ToolParams& out_params) {
  Reply reply;
  RpcResult result = SendIdOnly(orva_cmd::kCalibratedPayload, reply);
  if (!result.ok) return result;
  const auto& tool = reply.tool();
  out_params.mass = tool.mass();
  out_params.com = ToDoubles(tool.com());
  out_params.inertia = ToDoubles(tool.inertia());
  return result;
}

RpcResult OperationsRPC::DownloadFile(std::uint16_t cmd_id, const std::string& file_name,
                                      std::vector<std::uint8_t>& out_bytes) {
  Request request;
  request.cmd_id(cmd_id);
  request.text() = file_name;
  Reply reply;
  RpcResult result = Send(request, reply);
  if (!result.ok) return result;
  const auto& names = reply.string_container();
  // The reply's first string must equal the requested name, so a reply carrying another file is
  // refused.
  if (names.empty() || names.front() != file_name) {
    return FailedWithDebugLog("Wrong filename is returned");
  }
  auto& bytes = reply.byte_container();
  const auto& ints = reply.int_container();
  // The checksum travels as a signed int32 and is compared after conversion to unsigned, so -1,
  // for example, matches a CRC of 0xFFFFFFFF.
  if (ints.empty() ||
      Crc32(bytes.data(), bytes.size()) != static_cast<std::uint32_t>(ints.front())) {
    return FailedWithDebugLog("CRC32 checksum mismatch");
  }
  // The bytes move out only after both checks pass. On any failure, out_bytes keeps its old
  // contents.
  out_bytes = std::move(bytes);
  return result;
}

RpcResult OperationsRPC::UploadFile(std::uint16_t cmd_id, const std::string& file_name,
                                    std::int32_t crc32, const std::vector<std::uint8_t>& content) {
  Request request;
  request.cmd_id(cmd_id);
  request.text() = file_name;
  // The caller supplies the CRC already as int32, and this method neither computes nor checks it.
  request.int_container({crc32});
  request.byte_container(content);
  Reply reply;
  return Send(request, reply);
}

RpcResult OperationsRPC::GetPtpConfig(orva::PtpConfig& out) {
  Reply reply;
  RpcResult result = SendIdOnly(orva_cmd::kGetPtpConfig, reply);
  if (!result.ok) return result;
  const auto& ints = reply.int_container();
  const auto& strings = reply.string_container();
  // Exactly three ints and one string are required. A reply with more or fewer fails before out is
  // written.
  if (ints.size() != 3 || strings.size() != 1) {
    return FailedWithDebugLog("Incorrect number of data in the server reply");
  }
  out.flag_a = ints[0] != 0;
  out.network_port = static_cast<orva::NetworkPort>(ints[1]);
  out.time_zone = strings[0];
  // flag_b comes from the third int, after the port, which is the order SetPtpConfig sends.
  out.flag_b = ints[2] != 0;
  return result;
}

RpcResult OperationsRPC::SetPtpConfig(const orva::PtpConfig& config) {
  return SendCommand(
      orva_cmd::kSetPtpConfig, "",
      {AsInt(config.flag_a), static_cast<std::int32_t>(config.network_port), AsInt(config.flag_b)},
      {}, {config.time_zone});
}

RpcResult OperationsRPC::CheckReachable(const std::array<double, 7>& pose,
                                        const std::vector<double>& seed, bool free_orientation,
                                        std::pair<bool, std::vector<double>>& out) {
  Request request;
  request.cmd_id(orva_cmd::kCheckReachable);
  // The floats go as the 7 pose values followed by the seed, so the robot tells them apart by
  // position alone.
  request.int_container({AsInt(free_orientation)});
  auto& floats = request.float_container();
  floats.reserve(pose.size() + seed.size());
  for (const double v : pose) floats.push_back(static_cast<float>(v));
  for (const double v : seed) floats.push_back(static_cast<float>(v));
  Reply reply;
  RpcResult result = Send(request, reply);
  if (!result.ok) return result;
  const auto& ints = reply.int_container();
  if (ints.size() != 1) {
    Logger::LogDebugFormat("Size of int container is {}, expecting 1", ints.size());
    return Failed("Size of int container is unexpected");
  }
  const auto& joints = reply.float_container();
  // A seed of 7 values needs exactly 7 joint values back, and an empty seed accepts only an empty
  // float container.
  if (joints.size() != seed.size()) {
    Logger::LogDebugFormat("Size of float container is {}, expecting {}", joints.size(),
                           seed.size());
    return Failed("Size of float container is unexpected");
  }
  // out is written only after both size checks pass.
  out.first = ints[0] != 0;
  out.second.assign(joints.begin(), joints.end());
  return result;
}

RpcResult OperationsRPC::GetDeviceState(const std::string& device_name, bool& enabled,
                                        bool& connected) {
  Request request;
  request.cmd_id(orva_cmd::kDeviceState);
  request.string_container({device_name});
  Reply reply;
  RpcResult result = Send(request, reply);
  if (!result.ok) return result;
  const auto& ints = reply.int_container();
  // Ints beyond the first two are ignored.
  if (ints.size() < 2) return FailedWithDebugLog(kRpcFailedText);
  enabled = ints[0] != 0;
  connected = ints[1] != 0;
  return result;
}

RpcResult OperationsRPC::GetDeviceParams(const std::string& device_name, orva::DeviceParams& out) {
  Request names_request;
  names_request.cmd_id(orva_cmd::kDeviceParamNames);
  names_request.string_container({device_name});
  Reply names_reply;
  RpcResult result = Send(names_request, names_reply);
  if (!result.ok) return result;
  const std::vector<std::string> names = names_reply.string_container();
  // out is cleared only after the name request succeeds, so a failed first request leaves it
  // untouched. A failure on a later name returns with only the values gathered so far.
  out.clear();
  for (const auto& name : names) {
    Request request;
    request.cmd_id(orva_cmd::kDeviceParamValue);
    request.string_container({device_name, name});
    Reply reply;
    // Value requests call CallWithAttempts and Accepted directly instead of Send. This lets a
    // refused parameter be skipped with a warning rather than ending the whole read.
    if (!CallWithAttempts(*client, request, reply, kAttempts)) {
      return FailedWithDebugLog(kRpcTimeoutText);
    }
    if (!Accepted(request, reply)) {
      Logger::LogWarnFormat(
          "[ostrel::orva::Device::params] Data type of parameter [{}] is not supported yet and "
          "will be omitted",
          name);
      continue;
    }
    const auto& ints = reply.int_container();
    const auto& floats = reply.float_container();
    auto& strings = reply.string_container();
    // The variant is chosen by which container is filled. One int gives int, one float gives
    // double, several floats give a vector of doubles, one string gives a string, and several
    // strings give a string list. A reply with none of these adds nothing, and several ints fail
    // the whole read.
    if (!ints.empty()) {
      if (ints.size() > 1) return FailedWithDebugLog("int vector is not a supported variant");
      // emplace keeps the first value if a name appears twice in the list.
      out.emplace(name, static_cast<int>(ints[0]));
    } else if (floats.size() == 1) {
      out.emplace(name, static_cast<double>(floats[0]));
    } else if (!floats.empty()) {
      out.emplace(name, std::vector<double>(floats.begin(), floats.end()));
    } else if (strings.size() == 1) {
      out.emplace(name, std::move(strings[0]));
    } else if (!strings.empty()) {
      out.emplace(name, std::move(strings));
    }
  }
  return Succeeded();
}

RpcResult OperationsRPC::GetWorkCoordPose(const std::string& name,
                                          std::array<double, 7>& out_pose) {
  Request request;
  request.cmd_id(orva_cmd::kWorkCoordPose);
  request.string_container({name});
  Reply reply;
  RpcResult result = Send(request, reply);
  if (!result.ok) return result;
  const auto& floats = reply.float_container();
  // The pose needs exactly seven floats. Any other count fails before out_pose is touched.
  if (floats.size() != out_pose.size()) {
    return FailedWithDebugLog("Size mismatch between float_container and pose_output");
  }
  std::copy(floats.begin(), floats.end(), out_pose.begin());
  return result;
}

}  // namespace orva_impl
}  // namespace ostrel
