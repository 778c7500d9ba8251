#pragma once

// Enumerations, constants, name tables and plain records of the teleoperation interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel {
namespace nilo {

/** Roles of participants in transparent cartesian teleop. */
enum Role : std::uint32_t {
  ROLE_UNKNOWN = 0,
  ROLE_LAN_TELEOP = 1,
  ROLE_WAN_TELEOP_LEADER = 2,
  ROLE_WAN_TELEOP_FOLLOWER = 3,
};

/** Reference coordinate of the axes to lock. */
enum CoordType : std::uint32_t {
  COORD_UNKNOWN = 0,
  COORD_TCP = 1,
  COORD_WORLD = 2,
};

/** Force/torque sensor calibration options. */
enum class ZeroFTSensor : std::int32_t { Enable = 0, Disable = 1 };

/** Issue code and possible reasons for a teleoperation restriction or interruption. */
enum class TeleopIssueCode : std::int32_t {
  NONE = 0,
  JOINT_LIMIT = 1,
  SINGULARITY = 2,
  HIGH_JOINT_VELOCITY = 3,
  HIGH_LATENCY = 4,
  NETWORK_DISCONNECTED = 5,
  CLOCK_MISMATCH = 6,
  ROBOT_FAULT = 7,
  ROBOT_NOT_OPERATIONAL = 8,
  CONTROL_MODE_MISMATCH = 9,
};

/** How urgently a teleop issue should be presented to the operator. */
enum class TeleopIssueLevel : std::int32_t { INFO = 0, WARNING = 1, ERROR = 2 };

/** Which participant the issue belongs to. */
enum class TeleopIssueSide : std::int32_t { NONE = 0, LEADER = 1, FOLLOWER = 2, NETWORK = 3 };

constexpr std::size_t kCartDoF = 6;
constexpr std::size_t kPoseSize = 7;
constexpr std::size_t kIOPorts = 18;
constexpr double kMaxWrenchFeedbackScale = 3.0;
constexpr std::size_t kMaxRobotPairsNum = 2;

// Row i names the enumeration value i. Inline: one definition shared by every translation unit,
// built when the shared object is loaded.
inline const std::string CoordTypeStr[] = {"UNKNOWN", "TCP", "WORLD"};
inline const std::string RoleTypeStr[] = {"UNKNOWN", "LAN_TELEOP", "WAN_TELEOP_LEADER",
                                          "WAN_TELEOP_FOLLOWER"};
inline const std::string TeleopIssueCodeStr[] = {"NONE",
                                                 "JOINT_LIMIT",
                                                 "SINGULARITY",
                                                 "HIGH_JOINT_VELOCITY",
                                                 "HIGH_LATENCY",
                                                 "NETWORK_DISCONNECTED",
                                                 "CLOCK_MISMATCH",
                                                 "ROBOT_FAULT",
                                                 "ROBOT_NOT_OPERATIONAL",
                                                 "CONTROL_MODE_MISMATCH"};
inline const std::string TeleopIssueLevelStr[] = {"INFO", "WARNING", "ERROR"};
inline const std::string TeleopIssueSideStr[] = {"NONE", "LEADER", "FOLLOWER", "NETWORK"};

/** The coordinate type named by `str` (exact, case-sensitive), UNKNOWN when none matches. */
inline CoordType GetCoordType(const std::string& str) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    if (str == CoordTypeStr[i]) {
      return static_cast<CoordType>(i);
    }
  }
  return COORD_UNKNOWN;
}

/** Default presentation level of an issue code. */
inline TeleopIssueLevel GetTeleopIssueLevel(TeleopIssueCode code) {
  if (code == TeleopIssueCode::NONE) {
    return TeleopIssueLevel::INFO;
  }
  // Codes 4 to 9 disengage or stop teleoperation; unsigned wrap sends negatives to WARNING.
  const auto shifted = static_cast<std::uint32_t>(static_cast<std::int32_t>(code)) - 4u;
  return shifted < 6u ? TeleopIssueLevel::ERROR : TeleopIssueLevel::WARNING;
}

/** Direct TCP configuration of a WAN teleoperation. */
struct NetworkCfgStd {
  bool is_tcp_server = false;
  std::string public_ipv4_address;
  std::uint32_t listening_port = 0;
  std::vector<std::string> lan_interface_whitelist;
  std::vector<std::string> wan_interface_whitelist;
};

/** Relay-server configuration of a WAN teleoperation. */
struct NetworkCfgPro {
  std::string client_config_file;
  std::vector<std::string> lan_interface_whitelist;
};

/** Thread-safe target command of device teleoperation; shared between caller and control loop. */
struct MotionControlCmds {
  std::array<double, kPoseSize> pose{};
  std::array<double, kCartDoF> velocity{};
  std::array<double, kCartDoF> acceleration{};
  std::mutex mtx;

  void write(const std::array<double, kPoseSize>& pose_in,
             const std::array<double, kCartDoF>& velocity_in,
             const std::array<double, kCartDoF>& acceleration_in) {
    std::lock_guard<std::mutex> lock(mtx);
    pose = pose_in;
    velocity = velocity_in;
    acceleration = acceleration_in;
  }

  void zero() {
    std::lock_guard<std::mutex> lock(mtx);
    pose.fill(0.0);
    velocity.fill(0.0);
    acceleration.fill(0.0);
    pose[3] = 1.0;
  }
};

/** Axis-locking command and state. */
struct AxisLock {
  CoordType coord = COORD_UNKNOWN;
  std::array<bool, 3> lock_trans_axis{};
  std::array<bool, 3> lock_ori_axis{};
};

/** One restriction or interruption of teleoperation. */
struct TeleopIssue {
  TeleopIssueCode code = TeleopIssueCode::NONE;
  TeleopIssueLevel level = TeleopIssueLevel::INFO;
  TeleopIssueSide side = TeleopIssueSide::NONE;
  std::int32_t joint_index = 0;
  bool active = false;
  bool motion_locked = false;
  bool forced_disengage = false;
  double value = 0.0;
  double threshold = 0.0;
  std::string title;
  std::string description;
  std::string suggestion;
};

/** Teleoperation health of one robot pair. */
struct TeleopStatus {
  bool initialized = false;
  bool started = false;
  bool engaged = false;
  bool stopped = true;
  bool fault = false;
  bool motion_restricted = false;
  double latency_ms = 0.0;
  double latency_threshold_ms = 0.0;
  TeleopIssue primary;
  std::vector<TeleopIssue> issues;
};

}  // namespace nilo
}  // namespace ostrel
