/*
 * Builds world-frame Jacobians of a body's origin, and their time derivatives, from the joint axes
 * that kinematics and velocity passes leave in each BodyState; each walks the body's supporting
 * joints and fills one column per joint at its dof_index.
 */
#include "model/jacobian.hpp"

namespace ostrel::orva_impl::rigid {

void BodyJacobian(const Multibody& mb, const MultibodyConfig& config, int i, Eigen::MatrixXd& out) {
  out.resize(6, mb.dof());
  out.setZero();
  const Eigen::Vector3d& point = config.bodies[static_cast<std::size_t>(i)].position;
  for (const int j : mb.support(i)) {
    const BodyState& s = config.bodies[static_cast<std::size_t>(j)];
    auto column = out.col(mb.body(j).dof_index);
    // The joint's linear axis plus its angular axis crossed with the body origin: the velocity a
    // unit motion of that joint gives the origin.
    column.head<3>() = s.axis_linear + s.axis_angular.cross(point);
    column.tail<3>() = s.axis_angular;
  }
}

void BodyJacobianDot(const Multibody& mb, const MultibodyConfig& config, int i,
                     Eigen::MatrixXd& out) {
  out.resize(6, mb.dof());
  out.setZero();
  const BodyState& body = config.bodies[static_cast<std::size_t>(i)];
  const Eigen::Vector3d& point = body.position;
  const Eigen::Vector3d point_velocity = body.OriginVelocity();
  for (const int j : mb.support(i)) {
    const BodyState& s = config.bodies[static_cast<std::size_t>(j)];
    auto column = out.col(mb.body(j).dof_index);
    // Product rule on axis_linear + axis_angular × point: the axis derivatives, plus the angular
    // axis crossed with the origin's own velocity.
    column.head<3>() =
        s.axis_dot_linear + s.axis_dot_angular.cross(point) + s.axis_angular.cross(point_velocity);
    column.tail<3>() = s.axis_dot_angular;
  }
}

}  // namespace ostrel::orva_impl::rigid
