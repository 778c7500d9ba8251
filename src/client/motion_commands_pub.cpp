/*
 * Publishes one reused motion-commands message. Each send, under the mutex, writes one part (joint
 * command, Cartesian command or waypoint list) and resets the other parts. Stamp then numbers the
 * message and fits the joint sequences to the DoF, and Publish writes it. Init must run first,
 * because Publish fails while no publisher exists. SetDoF should come before joint sends, because
 * with the initial DoF of 0 every joint sequence is emptied.
 */
#include "client/motion_commands_pub.hpp"

#include "client/topic_prefixes.hpp"
#include "logger/logger.hpp"
#include "middleware/creation_pause.hpp"
#include "middleware/nodes.hpp"

namespace ostrel {
namespace orva_impl {

using middleware2::Logger;

namespace {

// With dof 7, for example, a 6-value positions vector becomes seven zeros, and so does an empty
// one.
void FitToDoF(std::vector<float>& values, std::uint64_t dof) {
  // A sequence of another length carries nothing usable: all of it becomes zeros.
  if (values.size() != dof) values.assign(dof, 0.0F);
}

}  // namespace

RpcResult MotionCommandsPub::Init(middleware2::RealtimeUdpNode& node, const std::string& suffix) {
  const std::string topic = kMotionCommandsTopicPrefix + suffix;
  Logger::LogDebugFormat("[ostrel::orva::Robot] Creating publisher on topic: {}", topic);
  auto publisher = std::make_shared<Publisher>(node.participant(), topic);
  publisher->InitRealtime(true);
  middleware2::PauseAfterCreation();
  publisher_ = std::move(publisher);
  return Succeeded();
}

void MotionCommandsPub::SetDoF(std::uint64_t dof) {
  std::lock_guard<std::mutex> lock(mutex_);
  dof_ = dof;
}

void MotionCommandsPub::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  message_ = Message();
  seq_num_ = 0;
}

RpcResult MotionCommandsPub::SendJointCommand(std::int32_t mode, const JointCommand& command) {
  return FillJointCommand(mode,
                          [&command](JointCommand& joint, std::uint64_t) { joint = command; });
}

RpcResult MotionCommandsPub::SendCartesianCommand(std::int32_t mode,
                                                  const CartesianCommand& command) {
  return FillCartesianCommand(mode, [&command](CartesianCommand& cart) { cart = command; });
}

RpcResult MotionCommandsPub::SendMultiCartesianCommand(
    std::int32_t mode, const std::vector<CartesianCommand>& commands,
    const std::vector<std::vector<float>>& joint_positions) {
  std::lock_guard<std::mutex> lock(mutex_);
  message_.cart_cmds() = commands;
  message_.waypoint_joint_positions() = joint_positions;
  // Multi-Cartesian sends clear the joint part and the single Cartesian command, so only the
  // waypoints carry targets.
  ClearJointCommand();
  message_.cart_cmd() = CartesianCommand();
  Stamp(mode);
  return Publish();
}

void MotionCommandsPub::ClearJointCommand() {
  auto& joint = message_.joint_cmd();
  joint.torques().clear();
  joint.positions().clear();
  joint.velocities().clear();
  joint.accelerations().clear();
  joint.max_vel().clear();
  joint.max_acc().clear();
  joint.friction_comp_scale(0.0F);
  joint.negated_flag_1(false);
  joint.negated_flag_2(false);
}

void MotionCommandsPub::ClearWaypoints() {
  message_.cart_cmds().clear();
  message_.waypoint_joint_positions().clear();
}

void MotionCommandsPub::Stamp(std::int32_t mode) {
  // Pre-increment makes the first stamped message after construction or Reset carry sequence
  // number 1.
  message_.seq_num(++seq_num_);
  message_.mode(static_cast<std::uint32_t>(mode));
  auto& joint = message_.joint_cmd();
  FitToDoF(joint.torques(), dof_);
  FitToDoF(joint.positions(), dof_);
  FitToDoF(joint.velocities(), dof_);
  FitToDoF(joint.accelerations(), dof_);
  FitToDoF(joint.max_vel(), dof_);
  FitToDoF(joint.max_acc(), dof_);
}

RpcResult MotionCommandsPub::Publish() {
  // A write failure is logged and returned as a failed result. The sequence number Stamp already
  // consumed stays consumed.
  if (publisher_ && publisher_->Publish(message_)) return Succeeded();
  const char* const text = "[ostrel::orva::Robot] Failed to publish motion commands message";
  Logger::LogError(text);
  return Failed(text);
}

}  // namespace orva_impl
}  // namespace ostrel
