/*
 * Answers the model's dynamics and kinematics queries from the held multibody and its
 * configuration while holding the recursive mutex. It forwards the robot-side queries,
 * reachability and configuration score, to the client's RPC calls and turns a missing reply into
 * std::runtime_error. The public Model methods only forward to Impl, which does the locking.
 */
#include <stdexcept>

#include <ostrel/orva/robot.hpp>

#include "model/configuration_score.hpp"
#include "model/dynamics.hpp"
#include "model/jacobian.hpp"
#include "model/model_impl.hpp"

namespace ostrel {
namespace orva {
namespace {

namespace rigid = orva_impl::rigid;
using Lock = std::lock_guard<std::recursive_mutex>;

// What `compute` writes into a new result, under the model's lock.
template <typename Out, typename Compute>
Out Computed(std::recursive_mutex& mutex, Compute compute) {
  // The lock is held while compute writes into out, and the lock_guard releases it even when
  // compute throws.
  Lock lock(mutex);
  // For the Eigen dynamic types used here, a default-constructed Out is an empty 0x0 object that
  // compute fills.
  Out out;
  compute(out);
  return out;
}

}  // namespace

int Model::Impl::BodyIndex(const std::string& link_name, const char* operation) const {
  // Takes the lock itself so it can be called alone; the mutex is recursive, so calling it from a
  // Computed lambda that already holds it does not deadlock.
  Lock lock(mutex);
  const int index = multibody.BodyIndex(link_name);
  if (index < 0) {
    // The operation is the public method's short name, e.g. "J" gives "[ostrel::orva::Model::J]
    // The specified link [x] does not exist".
    throw std::invalid_argument(std::string("[ostrel::orva::Model::") + operation +
                                "] The specified link [" + link_name + "] does not exist");
  }
  return index;
}

Eigen::MatrixXd Model::Impl::MassMatrix() {
  return Computed<Eigen::MatrixXd>(mutex,
                                   [&](auto& out) { rigid::MassMatrix(multibody, config, out); });
}

Eigen::MatrixXd Model::Impl::CoriolisMatrix() {
  return Computed<Eigen::MatrixXd>(
      mutex, [&](auto& out) { rigid::CoriolisMatrix(multibody, config, out); });
}

// The engine computes gravity torques as if every velocity were zero without touching the
// configuration, so the state Update left is kept as it is.
Eigen::VectorXd Model::Impl::GravityForce() {
  return Computed<Eigen::VectorXd>(
      mutex, [&](auto& out) { rigid::GravityTorques(multibody, config, out); });
}

Eigen::VectorXd Model::Impl::CoriolisForce() {
  // Holding the lock across both computations keeps Update from changing the state between them,
  // so both terms come from one configuration; the nested locks in Computed and GravityForce
  // re-enter the recursive mutex.
  Lock lock(mutex);
  // The velocity-dependent torques are the nonlinear effects minus the gravity torques, e.g. 5.0 -
  // 3.0 = 2.0 for a joint carrying 3.0 of gravity torque.
  return Computed<Eigen::VectorXd>(
             mutex, [&](auto& out) { rigid::NonlinearEffects(multibody, config, out); }) -
         GravityForce();
}

Eigen::MatrixXd Model::Impl::Jacobian(const std::string& link_name) {
  return Computed<Eigen::MatrixXd>(mutex, [&](auto& out) {
    // BodyIndex runs inside the lambda under the lock, so a missing link throws before any
    // Jacobian is computed and nothing is returned.
    rigid::BodyJacobian(multibody, config, BodyIndex(link_name, "J"), out);
  });
}

Eigen::MatrixXd Model::Impl::JacobianDot(const std::string& link_name) {
  return Computed<Eigen::MatrixXd>(mutex, [&](auto& out) {
    rigid::BodyJacobianDot(multibody, config, BodyIndex(link_name, "dJ"), out);
  });
}

Eigen::Matrix4d Model::Impl::Transform(const std::string& link_name) {
  // Only the stored body state is read, so the pose is the one from the last forward kinematics.
  Lock lock(mutex);
  return rigid::BodyTransform(config, BodyIndex(link_name, "T"));
}

std::vector<std::string> Model::Impl::LinkNames() const {
  Lock lock(mutex);
  return multibody.body_names();
}

std::pair<bool, std::vector<double>> Model::Impl::reachable(
    const std::array<double, 7>& pose, const std::vector<double>& seed_positions,
    bool free_orientation) const {
  // The seed needs exactly one entry per degree of freedom; e.g. a 7-DoF robot rejects a 6-entry
  // seed before any request is sent.
  if (seed_positions.size() != robot->info().DoF) {
    throw std::invalid_argument(
        "[ostrel::orva::Model::reachable] Size of input vector [seed_positions] does not match "
        "robot DoF");
  }
  // This starts as not reachable with no joints and is passed to the request to receive the reply.
  std::pair<bool, std::vector<double>> result{false, {}};
  if (!client->operations_rpc.CheckReachable(pose, seed_positions, free_orientation, result).ok) {
    throw std::runtime_error("[ostrel::orva::Model::reachable] No reply from the robot");
  }
  return result;
}

std::pair<double, double> Model::Impl::configuration_score() const {
  std::array<double, 3> first{};
  std::array<double, 3> second{};
  // Only the third entry of each reply array goes into the scores.
  if (!client->bexa_data_rpc.GetConfigurationScore(first, second).ok) {
    throw std::runtime_error("[ostrel::orva::Model::configuration_score] No reply from the robot");
  }
  return orva_impl::ConfigurationScores(first[2], second[2]);
}

// These public methods only forward to Impl.
Eigen::MatrixXd Model::M() { return pimpl->MassMatrix(); }
Eigen::MatrixXd Model::C() { return pimpl->CoriolisMatrix(); }
Eigen::VectorXd Model::g() { return pimpl->GravityForce(); }
Eigen::VectorXd Model::c() { return pimpl->CoriolisForce(); }
Eigen::MatrixXd Model::J(const std::string& link_name) { return pimpl->Jacobian(link_name); }
Eigen::MatrixXd Model::dJ(const std::string& link_name) { return pimpl->JacobianDot(link_name); }
Eigen::Matrix4d Model::T(const std::string& link_name) { return pimpl->Transform(link_name); }
std::vector<std::string> Model::link_names() const { return pimpl->LinkNames(); }

std::pair<bool, std::vector<double>> Model::reachable(const std::array<double, 7>& pose,
                                                      const std::vector<double>& seed_positions,
                                                      bool free_orientation) const {
  return pimpl->reachable(pose, seed_positions, free_orientation);
}

std::pair<double, double> Model::configuration_score() const {
  return pimpl->configuration_score();
}

}  // namespace orva
}  // namespace ostrel
