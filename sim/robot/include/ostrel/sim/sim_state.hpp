// Everything the simulated controller publishes, as plain values a test can read and set.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/sim/sim_services.hpp"

namespace ostrel::sim {

// Control-mode numbers as the controller reports them in its real-time states.
enum SimMode : std::int16_t {
  kModeIdle = 1,
  kModeRtJointImpedance = 3,
  kModeNrtJointImpedance = 4,
  kModeRtJointPosition = 5,
  kModeNrtJointPosition = 6,
  kModeNrtPlanExecution = 7,
  kModeNrtPrimitiveExecution = 8,
  kModeRtCartesianMotionForce = 9,
  kModeAutoRecovery = 12,
};

struct SimState;

// A calibration raising or lowering busy, and how many Orva requests the log held then: it
// places the change among the logged requests without timing either.
struct BusyChange {
  bool busy = false;
  std::size_t orva_requests = 0;
};

// A change the controller makes by itself once `due` comes (a mode taking effect, a fault
// clearing); the streaming thread applies it.
struct TimedChange {
  std::chrono::steady_clock::time_point due;
  std::function<void(SimState&)> apply;
};

struct SimState {
  // Real-time states of the Orva server.
  std::int16_t mode = kModeIdle;
  bool busy = false;
  std::uint64_t missed_cmd_count = 0;
  double gripper_width = 0.0;
  double gripper_force = 0.0;
  bool gripper_moving = false;

  // Basic stream data of the Bexa server. The defaults make a ready robot: safety controller
  // NORMAL (12) and system state STOPPED_EXTERNAL_AUTO (4), e-stop released.
  std::uint16_t system_state = 4;
  std::int16_t safety_state = 12;
  std::array<bool, 8> safety_inputs{};
  std::array<bool, 18> digital_inputs{};
  std::vector<double> q, theta, dq, dtheta, tau, tau_dot, tau_ext, tau_interact, tau_d, temperature;
  std::array<double, 7> tcp_pose{0.5, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0};
  std::array<double, 6> tcp_vel{};
  std::array<double, 7> flange_pose{0.5, 0.0, 0.6, 1.0, 0.0, 0.0, 0.0};
  std::array<double, 6> ft_sensor_raw{};
  std::array<double, 6> ext_wrench_in_tcp{};
  std::array<double, 6> ext_wrench_in_tcp_raw{};
  // Seconds and nanoseconds; unset, each sample carries the system clock's time.
  std::optional<std::array<std::int32_t, 2>> stamp;

  // Extra stream data of the Bexa server.
  std::vector<double> q_d, dq_d;
  std::array<double, 7> tcp_pose_d{0.5, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0};
  std::array<double, 6> tcp_vel_d{};
  std::array<double, 6> ext_wrench_d{};

  // Where the joints are heading: q follows it with a first-order lag. Joint-position motion
  // commands set it; a mode switch makes the robot hold where it is.
  std::vector<double> q_target;

  // The eight texts of the data server's plan-info reply.
  std::vector<std::string> plan_info{"", "", "", "", "", "", "100", "0"};

  // Commands (command_handlers.cpp). A mode switch takes effect this long after its request;
  // 0: before the reply.
  std::chrono::milliseconds mode_switch_delay{0};
  // After a switch to IDLE every joint reports this speed (rad/s) for `stopping_time`.
  double stopping_speed = 0.0;
  std::chrono::milliseconds stopping_time{0};
  std::chrono::steady_clock::time_point stopping_until{};
  // ClearFault returns a faulted robot to system state 4 this long after the request, unless
  // the fault persists.
  bool fault_persists = false;
  std::chrono::milliseconds fault_clear_time{0};
  // The plan list; a plan outside it does not start.
  std::vector<std::string> plans;
  // "name = value" texts of the global variables and of the primitive states.
  std::vector<std::string> global_variables;
  std::vector<std::string> primitive_states;
  // Levels of the digital outputs as the last request left them.
  std::array<std::int32_t, 18> digital_outputs{};
  // Real-time commands more than this apart count as late (missed_cmd_count).
  std::chrono::microseconds late_command_gap{2000};
  std::chrono::steady_clock::time_point last_realtime_command{};
  std::vector<TimedChange> timed_changes;
  std::vector<BusyChange> busy_changes;

  // What the service classes store on the robot (service_handlers.cpp).
  SimServices services;
};

}  // namespace ostrel::sim
