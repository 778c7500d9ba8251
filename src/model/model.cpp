/*
 * Builds and refreshes the rigid-body model behind Model: Reload fetches the tool parameters and
 * the URDF from the robot's server, checks the parsed degrees of freedom, attaches the tool unless
 * it is named "Flange", and swaps in a new Multibody and configuration. Update copies joint
 * positions and velocities into that configuration and reruns forward kinematics and velocity.
 * Reload and Update take the same recursive mutex, and the public Model methods only forward to
 * Impl.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <ostrel/orva/robot.hpp>

#include "api/robot_access.hpp"
#include "base/transform.hpp"
#include "client/command_ids.hpp"
#include "logger/logger.hpp"
#include "model/model_impl.hpp"
#include "model/tool_body.hpp"
#include "model/urdf_reader.hpp"
#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva {
namespace {

using middleware2::Logger;
namespace rigid = orva_impl::rigid;

// The tool record as the tool body takes it: the inertia about the centre of mass as a matrix,
// used unrotated, and the centre of mass moved from the flange frame into the TCP frame.
void AttachToolInUse(rigid::BodyGraph& graph, const ToolParams& tool) {
  base::Transform tcp;
  tcp.SetPose(tool.tcp_location);
  // With no TCP rotation, a centre of mass at flange z = 0.1 and a TCP at z = 0.15 gives z = -0.05
  // in the TCP frame.
  const Eigen::Vector3d com_tcp =
      tcp.Inverse().Apply(Eigen::Vector3d(tool.com[0], tool.com[1], tool.com[2]));
  const auto& i = tool.inertia;  // Ixx, Iyy, Izz, Ixy, Ixz, Iyz
  Eigen::Matrix3d inertia;
  // Each product of inertia is mirrored across the diagonal, so the matrix is symmetric.
  inertia << i[0], i[3], i[4], i[3], i[1], i[5], i[4], i[5], i[2];
  rigid::AttachTool(graph, tool.mass, inertia, com_tcp, tcp);
}

}  // namespace

Model::Impl::Impl(const Robot& owner, const Eigen::Vector3d& gravity_vector)
    : gravity(gravity_vector),
      client(orva_impl::services::AcquireClient(owner, "Model")),
      robot(&owner) {
  // Refused before Reload, so no data is downloaded for this model.
  if (RobotAccess::Model(owner) == Robot::Impl::kOmbrine) {
    throw std::logic_error("[ostrel::orva::Model] Ombrine is not supported");
  }
  // Construction fails with Reload's exceptions when the server data cannot be fetched or does not
  // match the robot.
  Reload();
}

orva_impl::RpcResult Model::Impl::GetUrdfContent(std::string& urdf) const {
  std::vector<std::uint8_t> bytes;
  // The URDF is requested by the robot's serial number; `urdf` is left untouched when the call
  // fails.
  orva_impl::RpcResult result = client->operations_rpc.DownloadFile(
      orva_impl::orva_cmd::kDownloadUrdf, robot->info().serial_num + ".urdf", bytes);
  if (result.ok) urdf.assign(bytes.begin(), bytes.end());
  return result;
}

rigid::BodyGraph Model::Impl::SyncDataFromServer(std::string& tool_name, ToolParams& tool_params) {
  // Tool data is fetched first, so a failure here skips the URDF download.
  if (!client->operations_rpc.GetToolParams("", tool_name, tool_params).ok) {
    throw std::runtime_error("[ostrel::orva::Model] Failed to sync tool model data from server");
  }
  Logger::LogDebug("[ostrel::orva::Model::Reload] Synced tool model data from server");
  std::string urdf;
  if (!GetUrdfContent(urdf).ok) {
    throw std::runtime_error("[ostrel::orva::Model] Failed to sync robot model data from server");
  }
  Logger::LogDebug("[ostrel::orva::Model::Reload] Synced robot model data from server");
  return rigid::ReadUrdf(urdf);
}

void Model::Impl::Reload() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  std::string tool_name;
  ToolParams tool;
  rigid::BodyGraph graph = SyncDataFromServer(tool_name, tool);
  // The bare arm is built first, so its DoF is checked against the robot's before any tool is
  // added.
  rigid::Multibody built = graph.MakeMultibody();
  const std::uint64_t robot_dof = robot->info().DoF;
  if (static_cast<std::uint64_t>(built.dof()) != robot_dof) {
    throw std::logic_error(
        "[ostrel::orva::Model] Incorrect robot degrees of freedom parsed from URDF: [" +
        std::to_string(built.dof()) + "], expecting [" + std::to_string(robot_dof) + "]");
  }
  if (tool_name == "Flange") {
    Logger::LogDebug("[ostrel::orva::Model] No end-effector tool installed");
  } else {
    AttachToolInUse(graph, tool);
    // The multibody is rebuilt from the graph, which now holds the tool.
    built = graph.MakeMultibody();
    Logger::LogDebug("[ostrel::orva::Model] Robot tool detected, including new tool model");
  }
  // A fresh configuration is the zero one with its kinematics computed, so the link poses are
  // right even before the first Update.
  rigid::MultibodyConfig built_config(built);
  // The constructor's gravity is applied again on every reload.
  built_config.gravity = gravity;
  // The members are replaced only after every step above has succeeded, so a Reload that throws
  // leaves the previous model and configuration in use.
  multibody = std::move(built);
  config = std::move(built_config);
  Logger::LogDebug("[ostrel::orva::Model] Reload complete");
}

void Model::Impl::Update(const std::vector<double>& positions,
                         const std::vector<double>& velocities) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const auto dof = static_cast<std::size_t>(multibody.dof());
  if (positions.size() != dof) {
    throw std::invalid_argument(
        "[ostrel::orva::Model::Update] Size of input vector [positions] does not match robot DoF");
  }
  if (velocities.size() != dof) {
    throw std::invalid_argument(
        "[ostrel::orva::Model::Update] Size of input vector [velocities] does not match robot "
        "DoF");
  }
  // Both sizes are checked first, so a mismatched call changes neither q nor dq.
  config.q = Eigen::Map<const Eigen::VectorXd>(positions.data(), positions.size());
  config.dq = Eigen::Map<const Eigen::VectorXd>(velocities.data(), velocities.size());
  // Kinematics runs before velocity, so the velocity pass sees the poses for the new q; the
  // dynamics and Jacobian functions read both results.
  rigid::ForwardKinematics(multibody, config);
  rigid::ForwardVelocity(multibody, config);
}

Model::Model(const Robot& robot, const Eigen::Vector3d& gravity)
    : pimpl(std::make_unique<Impl>(robot, gravity)) {}

Model::~Model() = default;

void Model::Reload() { pimpl->Reload(); }

void Model::Update(const std::vector<double>& positions, const std::vector<double>& velocities) {
  pimpl->Update(positions, velocities);
}

}  // namespace orva
}  // namespace ostrel
