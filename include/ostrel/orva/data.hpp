#pragma once

// Value types of the public interface: the robot's description, states, commanded values, plan
// and event records, parameter values, the enumerations and the constant tables.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Control modes; the names are the texts of kModeNames. */
enum class Mode {
  UNKNOWN = 0,
  IDLE,
  RT_JOINT_TORQUE,
  RT_JOINT_IMPEDANCE,
  NRT_JOINT_IMPEDANCE,
  RT_JOINT_POSITION,
  NRT_JOINT_POSITION,
  NRT_PLAN_EXECUTION,
  NRT_PRIMITIVE_EXECUTION,
  RT_CARTESIAN_MOTION_FORCE,
  NRT_CARTESIAN_MOTION_FORCE,
  NRT_SUPER_PRIMITIVE,
  AUTO_RECOVERY,
};

/** Reference frame of a force-control frame. */
enum class CoordType {
  WORLD = 0,
  TCP,
};

/** Severity of a robot event, stored as the event message carries it. */
enum class EventLevel : std::int32_t {
  UNKNOWN = 0,
  INFO,
  WARNING,
  ERROR,
  CRITICAL,
};

/** The robot's status as the client derives it; texts in kOperationalStatusNames. */
enum class OperationalStatus {
  UNKNOWN = 0,
  READY,
  BOOTING,
  ESTOP_NOT_RELEASED,
  NOT_ENABLED,
  RELEASING_BRAKE,
  MINOR_FAULT,
  CRITICAL_FAULT,
  IN_REDUCED_STATE,
  IN_RECOVERY_STATE,
  IN_MANUAL_MODE,
  IN_AUTO_MODE,
};

/** System-state code of the basic stream data; names in kSystemStateNames. */
enum class SystemState : std::uint16_t {
  UNKNOWN = 0,
  INIT = 1,
  STOPPED_MANUAL = 2,
  STOPPED_AUTO = 3,
  STOPPED_EXTERNAL_AUTO = 4,
  WORKING_EXTERNAL_AUTO = 5,
  WORKING_MANUAL_EXECUTE = 6,
  WORKING_AUTO_EXECUTE = 7,
  REWIND_EXTERNAL_AUTO = 8,
  REWIND_MANUAL = 9,
  REWIND_AUTO = 10,
  FREEDRIVE_MANUAL = 11,
  FREEDRIVE_AUTO = 12,
  FAULT_MANUAL = 13,
  FAULT_AUTO = 14,
  FAULT_EXTERNAL_AUTO = 15,
  RECOVERY_MANUAL = 16,
  RECOVERY_AUTO = 17,
  RECOVERY_EXTERNAL_AUTO = 18,
};

/** Safety controller's state code of the basic stream data; names in
 * kSafetyControllerStateNames. */
enum class SafetyControllerState : std::int16_t {
  UNKNOWN = -1,
  STARTUP = 0,
  SYNC = 8,
  RECOVERY = 9,
  REDUCED = 10,
  NORMAL = 12,
  TRANSITION = 14,
  RELEASE_BRAKE = 24,
  CAT_0_STOP = 40,
  CAT_1_STOP = 72,
  CAT_2_STOP = 136,
};

/** The robot's static description, fetched once when a Robot is constructed. */
struct RobotInfo {
  std::string serial_num;
  std::string software_ver;
  std::string model_name;
  std::size_t DoF_e = 0;
  std::size_t DoF_m = 0;
  std::size_t DoF = 0;
  std::array<double, 6> K_x_nom = {};
  std::vector<double> K_q_nom;
  std::vector<double> q_min;
  std::vector<double> q_max;
  std::vector<double> dq_max;
  std::vector<double> tau_max;
  bool has_FT_sensor = false;
};

/** The robot's measured state at one sample of the data server's stream. */
struct RobotStates {
  /** Seconds, then nanoseconds, as the data server sends them. */
  std::array<std::int32_t, 2> timestamp = {};
  std::vector<double> q;
  std::vector<double> theta;
  std::vector<double> dq;
  std::vector<double> dtheta;
  std::vector<double> tau;
  std::vector<double> tau_dot;
  std::vector<double> tau_ext;
  std::vector<double> tau_interact;
  std::vector<double> temperature;
  std::array<double, 7> tcp_pose = {};
  std::array<double, 6> tcp_velocity = {};
  std::array<double, 7> flange_pose = {};
  std::array<double, 6> ft_sensor_raw = {};
  std::array<double, 6> ext_wrench_in_tcp = {};
  std::array<double, 6> ext_wrench_in_world = {};
  std::array<double, 6> ext_wrench_in_tcp_raw = {};
  std::array<double, 6> ext_wrench_in_world_raw = {};
};

/** The values the robot is currently commanded to reach. */
struct RobotActions {
  std::vector<double> q_d;
  std::vector<double> dq_d;
  std::vector<double> tau_d;
  std::array<double, 7> tcp_pose_d = {};
  std::array<double, 6> tcp_vel_d = {};
  std::array<double, 6> ext_wrench_d = {};
};

/** State of the plan the robot executes, as the data server reports it. */
struct PlanInfo {
  std::string pt_name;
  std::string node_name;
  std::string node_path;
  std::string node_path_time_period;
  std::string node_path_number;
  std::string assigned_plan_name;
  double velocity_scale = 0.0;
  bool waiting_for_step = false;
};

/** One entry of the robot's event log. */
struct RobotEvent {
  EventLevel level = EventLevel::UNKNOWN;
  std::int32_t id = 0;
  std::string description;
  std::string consequences;
  std::string probable_causes;
  std::string recommended_actions;
  /** When the client received the event. */
  std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds> timestamp = {};
};

/** A joint position used as a primitive parameter or global variable. */
struct OSTREL_ORVA_API JPos {
  std::array<double, 7> q_m = {};
  std::array<double, 6> q_e = {};

  /** Display text: 13 numbers with 3 decimals separated by single blanks. */
  std::string str() const;
};

/** A Cartesian position used as a primitive parameter or global variable. */
struct OSTREL_ORVA_API Coord {
  std::array<double, 3> position = {};
  std::array<double, 3> orientation = {};
  std::array<std::string, 2> ref_frame = {};
  std::array<double, 7> ref_q_m = {};
  std::array<double, 6> ref_q_e = {};

  /** Display text: 21 items (19 numbers with 3 decimals, 2 texts) separated by single blanks. */
  std::string str() const;
};

/** One waypoint of a multi-waypoint Cartesian motion-force command. */
struct NrtCartesianCmd {
  std::array<double, 7> pose = {};
  std::array<double, 6> wrench = {};
  std::array<double, 6> velocity = {};
  double max_linear_vel = 0.0;
  double max_angular_vel = 0.0;
  double max_linear_acc = 0.0;
  double max_angular_acc = 0.0;
  double duration = 0.0;
};

/** Value of a primitive parameter, primitive state or global variable; the index order of the
 * alternatives is part of the interface. */
using ParamValue =
    std::variant<int, double, std::string, JPos, Coord, std::vector<int>, std::vector<double>,
                 std::vector<std::string>, std::vector<JPos>, std::vector<Coord>>;

/** Texts of the operational statuses, indexed by OperationalStatus. */
extern OSTREL_ORVA_API const std::array<std::string, 12> kOperationalStatusNames;

/** Names of the control modes, indexed by Mode. */
extern OSTREL_ORVA_API const std::array<std::string, 13> kModeNames;

/** Names of the system-state codes. */
extern OSTREL_ORVA_API const std::unordered_map<int, std::string> kSystemStateNames;

/** Names of the safety controller's state codes. */
extern OSTREL_ORVA_API const std::map<int, std::string> kSafetyControllerStateNames;

/** Version the robot's operations service must report. */
extern OSTREL_ORVA_API const std::string kClientVersion;

/** Version the data server must report after its first colon. */
extern OSTREL_ORVA_API const std::string kDataServerVersion;

/** Nominal joint stiffness (Nm/rad) per robot family: Talvo4, Talvo10, Ombrine, CorvaneL. */
extern OSTREL_ORVA_API const std::array<std::vector<double>, 4> kNominalJointStiffness;

// Text forms of the records: "{", one "\"name\": value" line per field, "}" (no final line
// break). Lists are written "[a, b, c]" in the stream's notation and precision at that point.

/** Sets fixed notation with 1 decimal (3 for the joint limits) and leaves 1 decimal set. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotInfo& info);

/** Sets fixed notation with 3 decimals and leaves it set. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotStates& states);

/** Sets fixed notation with 3 decimals and leaves it set. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotActions& actions);

/** Keeps the stream's notation and precision. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const PlanInfo& plan_info);

/** Keeps the stream's notation and precision; the reception time is written in local time, to
 * the whole second, with the stream's locale. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotEvent& event);

}  // namespace orva
}  // namespace ostrel
