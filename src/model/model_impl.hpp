#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/orva/model.hpp>
#include <ostrel/orva/tool.hpp>

#include "client/orva_client.hpp"
#include "client/rpc_result.hpp"
#include "model/body_graph.hpp"
#include "model/multibody.hpp"
#include "model/multibody_config.hpp"

namespace ostrel {
namespace orva {

// The engine's coordinate vector is in the robot's joint order: coordinates follow joint index
// order of the tool-less tree, and the fixed tool body takes none and shifts none.
class Model::Impl {
 public:
  Impl(const Robot& robot, const Eigen::Vector3d& gravity);
  virtual ~Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Builds a new model from the robot and replaces the held one only once it is complete, so a
  // failure leaves the previous model in use.
  void Reload();
  // The robot's URDF read into bodies and joints, with the name and parameters of the tool in
  // use. Throws on a failed request and with the reader's text on an unreadable URDF.
  orva_impl::rigid::BodyGraph SyncDataFromServer(std::string& tool_name, ToolParams& tool_params);
  // Downloads the robot's own URDF; `urdf` is left untouched on failure.
  orva_impl::RpcResult GetUrdfContent(std::string& urdf) const;

  Eigen::MatrixXd MassMatrix();
  Eigen::MatrixXd CoriolisMatrix();
  Eigen::VectorXd GravityForce();
  Eigen::VectorXd CoriolisForce();
  Eigen::MatrixXd Jacobian(const std::string& link_name);
  Eigen::MatrixXd JacobianDot(const std::string& link_name);
  Eigen::Matrix4d Transform(const std::string& link_name);
  std::vector<std::string> LinkNames() const;
  void Update(const std::vector<double>& positions, const std::vector<double>& velocities);

  std::pair<bool, std::vector<double>> reachable(const std::array<double, 7>& pose,
                                                 const std::vector<double>& seed_positions,
                                                 bool free_orientation) const;
  std::pair<double, double> configuration_score() const;

  // The application's description files, updated from the robot's URDF; no lock needed.
  void SyncURDF(const std::string& template_urdf_path) const;
  std::size_t SyncKinematicsYAML(const std::string& template_yaml_path) const;

 private:
  // Index of the body, or std::invalid_argument with the operation's "does not exist" text.
  int BodyIndex(const std::string& link_name, const char* operation) const;

  orva_impl::rigid::Multibody multibody;
  orva_impl::rigid::MultibodyConfig config;
  const Eigen::Vector3d gravity;
  std::shared_ptr<orva_impl::OrvaClient> client;
  const Robot* robot = nullptr;
  mutable std::recursive_mutex mutex;
};

}  // namespace orva
}  // namespace ostrel
