#pragma once

#include <string>

#include "model/multibody.hpp"
#include "model/multibody_config.hpp"

namespace ostrel::orva_impl::rigid::testing {

// Text of a file in the fixture folder.
std::string FixtureText(const std::string& name);

// The seven-joint test arm without its side branch "camera".
std::string ArmWithoutBranch();

// The test arm with its side branch turning about x: eight joints, two of them siblings.
std::string ArmWithMovingBranch();

// A multibody with its configuration, evaluated at q, dq under gravity.
struct Evaluated {
  Multibody mb;
  MultibodyConfig config;

  explicit Evaluated(Multibody multibody, const Eigen::Vector3d& gravity = Eigen::Vector3d::Zero());
  void Set(const Eigen::VectorXd& q, const Eigen::VectorXd& dq);
};

Evaluated FromUrdf(const std::string& text, const Eigen::Vector3d& gravity);

// A reproducible state with positions in [-1.5, 1.5] (prismatic ones in [-0.1, 0.1]) and
// velocities in [-2, 2].
void RandomState(const Multibody& mb, unsigned seed, Eigen::VectorXd& q, Eigen::VectorXd& dq);

// ||actual - expected|| / max(||expected||, 1e-12)
double RelativeError(const Eigen::MatrixXd& actual, const Eigen::MatrixXd& expected);

}  // namespace ostrel::orva_impl::rigid::testing
