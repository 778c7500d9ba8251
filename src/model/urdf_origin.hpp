#pragma once

#include <tinyxml2.h>

#include <Eigen/Core>
#include <optional>

namespace ostrel::orva_impl::rigid {

// The origin of one URDF joint, as the kinematics file sync copies it.
struct JointOrigin {
  std::optional<Eigen::Vector3d> xyz;  // present when the attribute is
  std::optional<Eigen::Vector3d> rpy;
};

// Reads the "origin" child of a URDF "joint" element, each attribute by three leading numbers
// as "%lf %lf %lf" would. Returns nothing when the joint has no origin, and also, after a WARN
// line, when "xyz" or "rpy" holds fewer than three numbers: such a joint is skipped rather than
// copied with values that were never read.
std::optional<JointOrigin> ReadJointOrigin(const tinyxml2::XMLElement& joint);

}  // namespace ostrel::orva_impl::rigid
