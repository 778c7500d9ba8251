#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/rigid_body.hpp"

namespace ostrel::orva_impl::rigid {

// A fixed-base tree of rigid bodies, frozen for computation. Body i hangs from its parent by
// joint i; body 0 is the root, fixed to the world frame by joint 0, so joint and body indices
// coincide. Bodies are in depth-first order, so a parent always precedes its children. Every
// moving joint owns one generalised coordinate; coordinates follow joint index order.
class Multibody {
 public:
  struct Link {
    std::string name;
    std::string joint_name;
    int parent = -1;  // -1 for the root
    JointType type = JointType::kFixed;
    Eigen::Vector3d axis = Eigen::Vector3d::UnitX();  // unit, in the body's frame
    Pose origin;                                      // joint frame in the parent's frame
    Inertia inertia;
    int dof_index = -1;  // coordinate of the joint, -1 for a fixed one
  };

  Multibody() = default;
  explicit Multibody(std::vector<Link> links);

  int body_count() const { return static_cast<int>(links_.size()); }
  int dof() const { return dof_; }
  const Link& body(int i) const { return links_[static_cast<std::size_t>(i)]; }
  const std::vector<Link>& bodies() const { return links_; }
  std::vector<std::string> body_names() const;

  // Index of the body of that name, -1 when there is none.
  int BodyIndex(const std::string& name) const;

  // Bodies whose joints move body i, from the root outwards (i itself last when it moves).
  const std::vector<int>& support(int i) const { return support_[static_cast<std::size_t>(i)]; }

  // Joint motion worked out once: the joint frame turned by angle q about the axis is, in the
  // parent's frame, origin.rotation + sin(q) * sine_term + (1 - cos(q)) * versine_term.
  struct Motion {
    Eigen::Matrix3d sine_term = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d versine_term = Eigen::Matrix3d::Zero();
    Eigen::Vector3d axis_in_parent = Eigen::Vector3d::Zero();
  };
  const Motion& motion(int i) const { return motions_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<Link> links_;
  std::vector<Motion> motions_;
  std::vector<std::vector<int>> support_;
  std::unordered_map<std::string, int> index_;
  int dof_ = 0;
};

}  // namespace ostrel::orva_impl::rigid
