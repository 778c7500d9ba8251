#pragma once

#include "model/multibody.hpp"
#include "model/multibody_config.hpp"

namespace ostrel::orva_impl::rigid {

// 6 x dof Jacobian of body i's origin in the world frame: rows 0-2 the linear velocity of the
// origin, rows 3-5 the angular velocity. Columns of joints that do not move the body are zero.
void BodyJacobian(const Multibody& mb, const MultibodyConfig& config, int i, Eigen::MatrixXd& out);

// Its time derivative at the configuration's velocities, same layout.
void BodyJacobianDot(const Multibody& mb, const MultibodyConfig& config, int i,
                     Eigen::MatrixXd& out);

}  // namespace ostrel::orva_impl::rigid
