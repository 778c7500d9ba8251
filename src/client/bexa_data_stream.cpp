/*
 * Mirrors the server's basic and extra streams. Each subscription delivers into its receive buffer
 * and calls OnBasicStreamData or OnExtraStreamData, which copies that buffer into the latest
 * sample under the stream's own mutex. Getters lock the same mutex, read only the latest copy and
 * widen float fields to double for the public types. robot_actions takes the two locks one after
 * the other, so its torque target and its extra targets may come from samples of different
 * moments. The destructor drops both subscribers before taking both locks.
 */
#include "client/bexa_data_stream.hpp"

#include <algorithm>

#include "client/subscription.hpp"
#include "client/topic_prefixes.hpp"
#include "client/world_wrench.hpp"

namespace ostrel {
namespace orva_impl {

namespace {

// Sequences of any length become a vector<double> with the same count as received.
template <typename Sequence>
void Widen(const Sequence& from, std::vector<double>& to) {
  to.assign(from.begin(), from.end());
}

// Fixed float arrays are copied element by element into the double array of the same size.
template <std::size_t N>
void Widen(const std::array<float, N>& from, std::array<double, N>& to) {
  std::copy(from.begin(), from.end(), to.begin());
}

}  // namespace

BexaDataStream::~BexaDataStream() {
  basic_subscriber_.reset();
  extra_subscriber_.reset();
  // Callbacks that started before the readers went away finish before the members do.
  std::scoped_lock wait_for_callbacks(basic_mutex_, extra_mutex_);
}

// Both callbacks capture this, which is why the destructor waits on both mutexes; both readers use
// the realtime profile.
RpcResult BexaDataStream::InitOn(eprosima::fastdds::dds::DomainParticipant* participant,
                                 const std::string& suffix) {
  basic_subscriber_ = Subscribe<ostrel_bexa_msgs::msg::AllBasicStreamDataPubSubType>(
      participant, kBasicStreamDataTopicPrefix, suffix, [this] { OnBasicStreamData(); },
      &basic_buffer_, ReaderProfile::kRealtime);
  extra_subscriber_ = Subscribe<ostrel_bexa_msgs::msg::AllExtraStreamDataPubSubType>(
      participant, kExtraStreamDataTopicPrefix, suffix, [this] { OnExtraStreamData(); },
      &extra_buffer_, ReaderProfile::kRealtime);
  return Succeeded();
}

void BexaDataStream::OnBasicStreamData() {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  // Getters read only this copy, taken under the lock, never the receive buffer itself.
  latest_basic_ = basic_buffer_;
}

void BexaDataStream::OnExtraStreamData() {
  std::lock_guard<std::mutex> lock(extra_mutex_);
  latest_extra_ = extra_buffer_;
}

// One lock means all three fields come from the same sample, which three separate getter calls
// would not guarantee.
BexaDataStream::StatusWords BexaDataStream::status_words() const {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  const auto& status = latest_basic_.status();
  return {status.system_state(), status.safety_state(), status.safety_inputs()};
}

std::uint16_t BexaDataStream::system_state() const {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  return latest_basic_.status().system_state();
}

std::int16_t BexaDataStream::safety_controller_state() const {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  return latest_basic_.status().safety_state();
}

std::array<bool, 8> BexaDataStream::safety_inputs() const {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  return latest_basic_.status().safety_inputs();
}

std::array<bool, 18> BexaDataStream::digital_inputs() const {
  std::lock_guard<std::mutex> lock(basic_mutex_);
  return latest_basic_.status().digital_inputs();
}

orva::RobotStates BexaDataStream::robot_states() const {
  orva::RobotStates states;
  {
    std::lock_guard<std::mutex> lock(basic_mutex_);
    const auto& stamp = latest_basic_.stamp();
    // The stamp is split into seconds and nanoseconds as carried in the message.
    states.timestamp = {stamp.sec(), stamp.nanosec()};
    const auto& joints = latest_basic_.joint_states();
    Widen(joints.q(), states.q);
    Widen(joints.theta(), states.theta);
    Widen(joints.dq(), states.dq);
    Widen(joints.dtheta(), states.dtheta);
    Widen(joints.tau(), states.tau);
    Widen(joints.tau_dot(), states.tau_dot);
    Widen(joints.tau_ext(), states.tau_ext);
    Widen(joints.tau_interact(), states.tau_interact);
    Widen(joints.temperature(), states.temperature);
    const auto& cartesian = latest_basic_.cartesian_states();
    Widen(cartesian.tcp_pose(), states.tcp_pose);
    Widen(cartesian.tcp_vel(), states.tcp_velocity);
    Widen(cartesian.flange_pose(), states.flange_pose);
    Widen(cartesian.ft_sensor_raw(), states.ft_sensor_raw);
    Widen(cartesian.ext_wrench_in_tcp(), states.ext_wrench_in_tcp);
    Widen(cartesian.ext_wrench_in_tcp_raw(), states.ext_wrench_in_tcp_raw);
  }
  // World wrenches are derived after the lock is released, working only from the fields already
  // copied into states.
  FillWorldWrenches(states);
  return states;
}

orva::RobotActions BexaDataStream::robot_actions() const {
  orva::RobotActions actions;
  {
    // The torque target comes from the basic stream and is read under its lock, which is released
    // before the extra stream's lock is taken.
    std::lock_guard<std::mutex> lock(basic_mutex_);
    Widen(latest_basic_.joint_states().tau_d(), actions.tau_d);
  }
  std::lock_guard<std::mutex> lock(extra_mutex_);
  const auto& joints = latest_extra_.joint_targets();
  Widen(joints.q_d(), actions.q_d);
  Widen(joints.dq_d(), actions.dq_d);
  const auto& cartesian = latest_extra_.cartesian_targets();
  Widen(cartesian.tcp_pose_d(), actions.tcp_pose_d);
  Widen(cartesian.tcp_vel_d(), actions.tcp_vel_d);
  Widen(cartesian.ext_wrench_d(), actions.ext_wrench_d);
  return actions;
}

}  // namespace orva_impl
}  // namespace ostrel
