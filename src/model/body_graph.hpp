#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/multibody.hpp"
#include "model/rigid_body.hpp"

namespace ostrel::orva_impl::rigid {

struct Body {
  std::string name;
  Inertia inertia;
};

struct Joint {
  std::string name;
  JointType type = JointType::kFixed;
  // Unit axis in the joint frame, which is also the child's frame; unused by fixed joints.
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  std::string parent;
  std::string child;
  // Joint frame in the parent's frame at zero joint position.
  Pose origin;
};

// Bodies and the joints linking them, as read from a robot description and before they are
// arranged into a tree. Joints keep the order they were added in: it orders siblings.
class BodyGraph {
 public:
  // Both throw std::runtime_error on a repeated name; AddJoint also when a link it names is
  // unknown or the child already has a parent joint.
  void AddBody(Body body);
  void AddJoint(Joint joint);

  bool HasBody(const std::string& name) const { return body_index_.count(name) != 0; }
  const std::vector<Body>& bodies() const { return bodies_; }
  const std::vector<Joint>& joints() const { return joints_; }

  // The fixed-base tree rooted at the one body that is no joint's child: bodies depth first,
  // siblings in the order of their joints. Throws std::runtime_error unless every body is
  // reached from that single root.
  Multibody MakeMultibody() const;

 private:
  std::vector<Body> bodies_;
  std::vector<Joint> joints_;
  std::unordered_map<std::string, std::size_t> body_index_;
  std::unordered_map<std::string, std::size_t> joint_index_;
  std::unordered_map<std::string, std::size_t> parent_joint_;  // child body name -> joint
};

}  // namespace ostrel::orva_impl::rigid
