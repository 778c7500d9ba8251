#pragma once

#include "model/multibody.hpp"
#include "model/multibody_config.hpp"

namespace ostrel::orva_impl::rigid {

// Each works on the state of the last ForwardKinematics and ForwardVelocity, places the world
// inertias when they are not yet placed, sizes `out` to the coordinates (no allocation when it
// already has that size) and changes nothing else of the configuration but its scratch space.

// Joint-space mass matrix, exactly symmetric.
void MassMatrix(const Multibody& mb, MultibodyConfig& config, Eigen::MatrixXd& out);

// Joint torques that balance gravity, Coriolis and centrifugal effects at zero acceleration.
void NonlinearEffects(const Multibody& mb, MultibodyConfig& config, Eigen::VectorXd& out);

// The same with every velocity taken as zero: the torques that hold the bodies against gravity.
// Equal, bit for bit, to NonlinearEffects at zero velocities.
void GravityTorques(const Multibody& mb, MultibodyConfig& config, Eigen::VectorXd& out);

// Coriolis matrix as the sum over bodies b of
//   m J_v^T dJ_v + J_w^T R I_c R^T dJ_w + J_w^T [w]x R I_c R^T J_w
// with J_v the Jacobian of b's centre of mass, J_w its angular Jacobian, R its orientation, I_c
// its rotational inertia about the centre of mass in body axes and w its angular velocity.
// C * dq equals the velocity part of NonlinearEffects and dM/dt = C + C^T.
void CoriolisMatrix(const Multibody& mb, MultibodyConfig& config, Eigen::MatrixXd& out);

}  // namespace ostrel::orva_impl::rigid
