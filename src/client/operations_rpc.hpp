#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/device.hpp>
#include <ostrel/orva/maintenance.hpp>
#include <ostrel/orva/tool.hpp>

#include "client/rpc_channel.hpp"
#include "client/rpc_result.hpp"
#include "messages/orva_msgs/rpc.hpp"

namespace ostrel {
namespace middleware2 {
class DefaultNode;
}
namespace orva_impl {

// The robot's operations protocol: one request per operation, keyed by command id, with up to
// three attempts of 2 s each. Nothing here throws for a refused or unanswered request.
class OperationsRPC {
 public:
  using Request = orva_msgs::msg::RPCRequest;
  using Reply = orva_msgs::msg::RPCReply;
  using Channel = RpcChannel<Request, Reply>;

  static constexpr int kAttempts = 3;

  OperationsRPC() = default;
  virtual ~OperationsRPC() = default;

  RpcResult Init(middleware2::DefaultNode& node, const std::string& suffix);
  // Replaces the channel to the robot (Init makes the DDS one; tests script their own).
  void UseChannel(std::shared_ptr<Channel> channel) { client = std::move(channel); }

  RpcResult SendCommand(std::uint16_t cmd_id, const std::string& text,
                        const std::vector<std::int32_t>& ints, const std::vector<float>& floats,
                        const std::vector<std::string>& strings);
  RpcResult SwitchMode(int mode);
  RpcResult GetStringList(std::uint16_t cmd_id, std::vector<std::string>& out);
  RpcResult GetServerVersion(std::string& out);

  RpcResult GetRobotInfo(orva::RobotInfo& info);
  RpcResult SendToolCommand(std::uint16_t cmd_id, const std::string& tool_name,
                            const orva::ToolParams& params);
  RpcResult GetToolParams(const std::string& tool_name, std::string& out_name,
                          orva::ToolParams& out_params);
  RpcResult GetCalibratedPayload(orva::ToolParams& out_params);
  RpcResult DownloadFile(std::uint16_t cmd_id, const std::string& file_name,
                         std::vector<std::uint8_t>& out_bytes);
  RpcResult UploadFile(std::uint16_t cmd_id, const std::string& file_name, std::int32_t crc32,
                       const std::vector<std::uint8_t>& content);
  RpcResult GetPtpConfig(orva::PtpConfig& out);
  RpcResult SetPtpConfig(const orva::PtpConfig& config);
  RpcResult CheckReachable(const std::array<double, 7>& pose, const std::vector<double>& seed,
                           bool free_orientation, std::pair<bool, std::vector<double>>& out);
  RpcResult GetDeviceState(const std::string& device_name, bool& enabled, bool& connected);
  RpcResult GetDeviceParams(const std::string& device_name, orva::DeviceParams& out);
  RpcResult GetWorkCoordPose(const std::string& name, std::array<double, 7>& out_pose);

 private:
  // Sends a request whose command id is already set and applies the reply checks.
  RpcResult Send(const Request& request, Reply& reply);
  RpcResult SendIdOnly(std::uint16_t cmd_id, Reply& reply);

  std::shared_ptr<Channel> client;
};

}  // namespace orva_impl
}  // namespace ostrel
