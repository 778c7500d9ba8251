#pragma once

// The robot's kinematics and dynamics, computed locally from the robot's own model description.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/** Rigid-body model of the connected robot and of the tool in use, built from the URDF the
 * robot serves. Joint-space results follow the robot's joint order; link results are in the
 * robot's base frame. Call Update after construction and after every Reload before the
 * computed queries. Calls on one Model are serialised. The Robot must outlive the Model. */
class OSTREL_ORVA_API Model {
 public:
  /** Builds the model; gravity is the gravitational acceleration in the base frame [m/s^2]. */
  explicit Model(const Robot& robot,
                 const Eigen::Vector3d& gravity = Eigen::Vector3d(0.0, 0.0, -9.81));
  virtual ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  /** Rebuilds the model from the robot's URDF and the tool now in use. When it fails, the
   * model held before stays in use. */
  void Reload();
  /** Sets the joint positions [rad] and velocities [rad/s] that the queries use. */
  void Update(const std::vector<double>& positions, const std::vector<double>& velocities);

  /** Joint-space mass matrix, DoF x DoF. */
  Eigen::MatrixXd M();
  /** Coriolis matrix, DoF x DoF. */
  Eigen::MatrixXd C();
  /** Joint torques that hold the robot against gravity. */
  Eigen::VectorXd g();
  /** Coriolis and centrifugal joint torques. */
  Eigen::VectorXd c();
  /** Jacobian of the link frame's origin in the base frame, 6 x DoF: linear rows first. */
  Eigen::MatrixXd J(const std::string& link_name);
  /** Time derivative of J at the current velocities. */
  Eigen::MatrixXd dJ(const std::string& link_name);
  /** Pose of the link frame in the base frame as a homogeneous transform. */
  Eigen::Matrix4d T(const std::string& link_name);
  /** Names of all links of the model, the root first ("tool" when a tool is in use). */
  std::vector<std::string> link_names() const;

  /** Asks the robot whether the pose (position, quaternion w, x, y, z) is reachable from the
   * seed joint positions; returns the answer and the joint positions it found. */
  std::pair<bool, std::vector<double>> reachable(const std::array<double, 7>& pose,
                                                 const std::vector<double>& seed_positions,
                                                 bool free_orientation) const;
  /** Two scores of the current configuration, each in [0, 100], from the robot. */
  std::pair<double, double> configuration_score() const;

  /** Copies the robot's joint origins into a URDF template, in place. */
  void SyncURDF(const std::string& template_urdf_path);
  /** Copies the robot's joint origins into the "kinematics" section of a YAML template, in
   * place; returns the number of joints synced. */
  std::size_t SyncKinematicsYAML(const std::string& template_yaml_path);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
