// What the simulated controller stores for the service classes: tools, work coordinates,
// devices, the last safety limits and PTP settings it took, and how its calibrations run.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::sim {

struct SimTool {
  std::string name;
  double mass = 0.0;
  std::array<double, 3> com{};
  std::array<double, 6> inertia{};
  std::array<double, 7> tcp_location{};
};

struct SimWorkCoord {
  std::string name;
  std::array<double, 7> pose{};
};

// A parameter's value as the robot sends it: the reply containers that are filled tell its type.
struct SimDeviceParam {
  std::string name;
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;
  // The robot refuses to report it.
  bool refused = false;
};

struct SimDevice {
  std::string name;
  bool enabled = false;
  bool connected = true;
  // A gripper's commands move the gripper width and force of the real-time states.
  bool gripper = false;
  std::vector<SimDeviceParam> params;
};

// A gripper with double ranges, and a sensor whose parameters take every kind of value.
std::vector<SimDevice> DefaultDevices();

struct SimCalibration {
  // How long the calibration plan or primitive keeps the robot busy, and whether the robot is
  // in a fault state (system state 14) when it ends.
  std::chrono::milliseconds duration{1200};
  bool faults = false;
  // How long after the request busy is raised; 0: before the reply.
  std::chrono::milliseconds busy_delay{0};
};

struct SimServices {
  std::vector<SimTool> tools{SimTool{"Flange"}};
  std::string current_tool = "Flange";
  // What a payload calibration identifies (mass, com, inertia).
  SimTool calibrated_payload{"", 1.25, {0.01, -0.02, 0.08}, {0.001, 0.002, 0.003, 0, 0, 0}, {}};
  SimCalibration payload_calibration;

  std::vector<SimWorkCoord> work_coords;

  std::vector<SimDevice> devices = DefaultDevices();

  // The containers of the last accepted safety-limit command, by kind.
  std::vector<float> position_limits;
  std::vector<float> normal_velocity_limits;
  std::vector<float> reduced_velocity_limits;
  std::vector<std::int32_t> torque_regulator_ints;
  std::vector<float> torque_regulator_floats;

  // MoveJ sets the primitive states to "reachedTarget = 0", then to "reachedTarget = 1" this long
  // after it starts.
  std::chrono::milliseconds move_time{1500};
  SimCalibration torque_sensor_calibration;
  int torque_calibrations_saved = 0;

  bool ptp_flag_a = false;
  std::int32_t ptp_network_port = 0;
  bool ptp_flag_b = true;
  std::string ptp_time_zone = "UTC-8";
};

}  // namespace ostrel::sim
