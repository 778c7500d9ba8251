#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/rpc_result.hpp"
#include "messages/orva_msgs/motion_commands.hpp"
#include "middleware/fastdds_publisher.hpp"

namespace ostrel {
namespace middleware2 {
class RealtimeUdpNode;
}
namespace orva_impl {

// The client's one writer of motion commands. One message is reused for every command: each
// send replaces the part it concerns, numbers the command and writes it synchronously.
class MotionCommandsPub {
 public:
  using Message = orva_msgs::msg::MotionCommands;
  using JointCommand = orva_msgs::msg::JointCommand;
  using CartesianCommand = orva_msgs::msg::CartesianCommand;
  using Publisher = middleware2::FastDDSPublisher<orva_msgs::msg::MotionCommandsPubSubType>;

  MotionCommandsPub() = default;
  virtual ~MotionCommandsPub() = default;
  MotionCommandsPub(const MotionCommandsPub&) = delete;
  MotionCommandsPub& operator=(const MotionCommandsPub&) = delete;

  RpcResult Init(middleware2::RealtimeUdpNode& node, const std::string& suffix);
  void SetDoF(std::uint64_t dof);
  // Sequence numbers restart at 1 and the message is cleared.
  void Reset();

  RpcResult SendJointCommand(std::int32_t mode, const JointCommand& command);
  RpcResult SendCartesianCommand(std::int32_t mode, const CartesianCommand& command);

  // The same sends with the command written straight into the retained message by
  // `fill(part, dof)`, which sets every member of the part: the real-time path, which
  // allocates nothing once the sequences have the robot's size.
  template <typename Fill>
  RpcResult FillJointCommand(std::int32_t mode, Fill&& fill) {
    std::lock_guard<std::mutex> lock(mutex_);
    fill(message_.joint_cmd(), dof_);
    message_.cart_cmd() = CartesianCommand();
    ClearWaypoints();
    Stamp(mode);
    return Publish();
  }
  template <typename Fill>
  RpcResult FillCartesianCommand(std::int32_t mode, Fill&& fill) {
    std::lock_guard<std::mutex> lock(mutex_);
    fill(message_.cart_cmd());
    ClearJointCommand();
    ClearWaypoints();
    Stamp(mode);
    return Publish();
  }
  RpcResult SendMultiCartesianCommand(std::int32_t mode,
                                      const std::vector<CartesianCommand>& commands,
                                      const std::vector<std::vector<float>>& joint_positions);

 private:
  // Empties the parts a command does not use; sequences keep their storage.
  void ClearJointCommand();
  void ClearWaypoints();
  void Stamp(std::int32_t mode);
  RpcResult Publish();

  std::shared_ptr<Publisher> publisher_;
  Message message_;
  std::uint64_t seq_num_ = 0;
  std::uint64_t dof_ = 0;
  std::mutex mutex_;
};

}  // namespace orva_impl
}  // namespace ostrel
