#pragma once

/**
 * @file
 * Value types of the public interface: the robot's description, states, commanded values, plan
 * and event records, parameter values, the enumerations and the constant tables.
 */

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

/**
 * Control modes of the robot; the names are the texts of kModeNames. The RT modes take
 * streamed commands once per control cycle; the NRT modes take targets, plans and primitives
 * that the robot carries out on its own.
 */
enum class Mode {
  /** No known mode; what Robot::mode() reads when the robot reports a value outside this list. */
  UNKNOWN = 0,
  /** No motion; the mode a stop switches to. */
  IDLE,
  /** Streamed joint torques (Robot::StreamJointTorque). */
  RT_JOINT_TORQUE,
  /** Streamed joint positions under joint impedance (Robot::StreamJointPosition). */
  RT_JOINT_IMPEDANCE,
  /** Joint targets under joint impedance (Robot::SendJointPosition). */
  NRT_JOINT_IMPEDANCE,
  /** Streamed joint positions (Robot::StreamJointPosition). */
  RT_JOINT_POSITION,
  /** Joint targets (Robot::SendJointPosition). */
  NRT_JOINT_POSITION,
  /** Plans stored on the robot (Robot::ExecutePlan). */
  NRT_PLAN_EXECUTION,
  /** Primitives (Robot::ExecutePrimitive). */
  NRT_PRIMITIVE_EXECUTION,
  /** Streamed Cartesian motion and force (Robot::StreamCartesianMotionForce). */
  RT_CARTESIAN_MOTION_FORCE,
  /** Cartesian motion and force targets (Robot::SendCartesianMotionForce). */
  NRT_CARTESIAN_MOTION_FORCE,
  /**
   * Multi-waypoint Cartesian commands (Robot::SendMultiCartesianMotionForce); also takes
   * Robot::SendCartesianMotionForce.
   */
  NRT_SUPER_PRIMITIVE,
  /** Automatic recovery; entered only by Robot::RunAutoRecovery, never by Robot::SwitchMode. */
  AUTO_RECOVERY,
};

/** Reference frame of a force-control frame (Robot::SetForceControlFrame). */
enum class CoordType {
  /** The world frame. */
  WORLD = 0,
  /** The TCP frame. */
  TCP,
};

/** Severity of a robot event, stored as the event message carries it. */
enum class EventLevel : std::int32_t {
  /** No level given. */
  UNKNOWN = 0,
  /** Information; logged at INFO. */
  INFO,
  /** Warning; logged at WARN. */
  WARNING,
  /** Error; logged at ERROR. */
  ERROR,
  /** Critical error; logged at CRIT. */
  CRITICAL,
};

/**
 * The robot's status as the client derives it from the safety controller's state and the system
 * state (Robot::operational_status); texts in kOperationalStatusNames. The robot is operational
 * in READY and IN_REDUCED_STATE.
 */
enum class OperationalStatus {
  /** "Unknown status": a state pair not listed here. */
  UNKNOWN = 0,
  /** "Ready": accepts commands. */
  READY,
  /** "System booting": safety controller starting up. */
  BOOTING,
  /** "E-Stop not released": stopped with the emergency stop pressed. */
  ESTOP_NOT_RELEASED,
  /** "Not enabled": stopped with the emergency stop released; see Robot::Enable. */
  NOT_ENABLED,
  /** "Releasing brakes". */
  RELEASING_BRAKE,
  /** "Minor fault occurred": the system state is a fault state; see Robot::ClearFault. */
  MINOR_FAULT,
  /** "Critical fault occurred": safety controller in a category 0 stop. */
  CRITICAL_FAULT,
  /** "In reduced state": safety controller in its reduced state; still operational. */
  IN_REDUCED_STATE,
  /** "In recovery state": see Robot::RunAutoRecovery. */
  IN_RECOVERY_STATE,
  /** "In Manual mode". */
  IN_MANUAL_MODE,
  /** "In regular Auto mode". */
  IN_AUTO_MODE,
};

/**
 * The robot's system-state code as its stream data carries it; names in kSystemStateNames. The
 * three FAULT states are what Robot::fault() tests.
 */
enum class SystemState : std::uint16_t {
  /** Unknown. */
  UNKNOWN = 0,
  /** Initialising. */
  INIT = 1,
  /** Stopped, manual mode. */
  STOPPED_MANUAL = 2,
  /** Stopped, automatic mode. */
  STOPPED_AUTO = 3,
  /** Stopped, external automatic mode. */
  STOPPED_EXTERNAL_AUTO = 4,
  /** Working, external automatic mode. */
  WORKING_EXTERNAL_AUTO = 5,
  /** Executing, manual mode. */
  WORKING_MANUAL_EXECUTE = 6,
  /** Executing, automatic mode. */
  WORKING_AUTO_EXECUTE = 7,
  /** Rewinding, external automatic mode. */
  REWIND_EXTERNAL_AUTO = 8,
  /** Rewinding, manual mode. */
  REWIND_MANUAL = 9,
  /** Rewinding, automatic mode. */
  REWIND_AUTO = 10,
  /** Free drive, manual mode. */
  FREEDRIVE_MANUAL = 11,
  /** Free drive, automatic mode. */
  FREEDRIVE_AUTO = 12,
  /** Fault, manual mode. */
  FAULT_MANUAL = 13,
  /** Fault, automatic mode. */
  FAULT_AUTO = 14,
  /** Fault, external automatic mode. */
  FAULT_EXTERNAL_AUTO = 15,
  /** Recovery, manual mode. */
  RECOVERY_MANUAL = 16,
  /** Recovery, automatic mode. */
  RECOVERY_AUTO = 17,
  /** Recovery, external automatic mode. */
  RECOVERY_EXTERNAL_AUTO = 18,
};

/**
 * The safety controller's state code as the robot's stream data carries it; names in
 * kSafetyControllerStateNames. The codes are sparse.
 */
enum class SafetyControllerState : std::int16_t {
  /** Unknown. */
  UNKNOWN = -1,
  /** Starting up (OperationalStatus::BOOTING). */
  STARTUP = 0,
  /** Synchronising. */
  SYNC = 8,
  /** Recovery (Robot::recovery()). */
  RECOVERY = 9,
  /** Reduced (Robot::reduced()). */
  REDUCED = 10,
  /** Normal. */
  NORMAL = 12,
  /** In transition. */
  TRANSITION = 14,
  /** Releasing the brakes. */
  RELEASE_BRAKE = 24,
  /** Category 0 stop (OperationalStatus::CRITICAL_FAULT). */
  CAT_0_STOP = 40,
  /** Category 1 stop (OperationalStatus::ESTOP_NOT_RELEASED or NOT_ENABLED). */
  CAT_1_STOP = 72,
  /** Category 2 stop. */
  CAT_2_STOP = 136,
};

/** The robot's static description, fetched once when a Robot is constructed. */
struct RobotInfo {
  /** Serial number, blanks removed and '-' as separator, for example "Talvo4s-XYZ01". */
  std::string serial_num;
  /** Version text of the robot's software. */
  std::string software_ver;
  /** Robot model name, for example "Talvo4s". */
  std::string model_name;
  /** Number of external axes. */
  std::size_t DoF_e = 0;
  /** Number of manipulator joints. */
  std::size_t DoF_m = 0;
  /**
   * Total number of joints, DoF_e + DoF_m: the length the commands require of a per-joint
   * vector. K_q_nom of a CorvaneL robot with external axes holds 7 values only.
   */
  std::size_t DoF = 0;
  /** Nominal Cartesian stiffness: three translational [N/m], then three rotational [N·m/rad]. */
  std::array<double, 6> K_x_nom = {};
  /**
   * Nominal joint stiffness [N·m/rad], one per joint: +infinity for each external axis, which
   * come first, then the model family's values (a CorvaneL lists its seven values only).
   */
  std::vector<double> K_q_nom;
  /** Lower joint position limits [rad]. */
  std::vector<double> q_min;
  /** Upper joint position limits [rad]. */
  std::vector<double> q_max;
  /** Joint velocity limits [rad/s]. */
  std::vector<double> dq_max;
  /** Joint torque limits [N·m]. */
  std::vector<double> tau_max;
  /** The robot carries a force-torque sensor. */
  bool has_FT_sensor = false;
};

/** The robot's measured state at one sample of the data server's stream. */
struct RobotStates {
  /** The sample's time stamp: seconds, then nanoseconds, as the data server sends them. */
  std::array<std::int32_t, 2> timestamp = {};
  /** Joint positions [rad], one per joint. */
  std::vector<double> q;
  /** Motor-side joint positions [rad]. */
  std::vector<double> theta;
  /** Joint velocities [rad/s]. */
  std::vector<double> dq;
  /** Motor-side joint velocities [rad/s]; the robot counts as stopped when all are small. */
  std::vector<double> dtheta;
  /** Measured joint torques [N·m]. */
  std::vector<double> tau;
  /** Time derivatives of the joint torques [N·m/s]. */
  std::vector<double> tau_dot;
  /** External joint torques [N·m]. */
  std::vector<double> tau_ext;
  /** Interaction joint torques [N·m]. */
  std::vector<double> tau_interact;
  /** Joint temperatures, as the data server sends them. */
  std::vector<double> temperature;
  /**
   * TCP pose in the world frame: position [m], then unit quaternion (qw, qx, qy, qz); its
   * orientation turns the TCP-frame wrenches into the world-frame ones.
   */
  std::array<double, 7> tcp_pose = {};
  /** TCP twist: linear [m/s], then angular [rad/s], in the frame the robot sends it in. */
  std::array<double, 6> tcp_velocity = {};
  /**
   * Flange pose: position [m], then unit quaternion (qw, qx, qy, qz), in the frame the robot
   * sends it in.
   */
  std::array<double, 7> flange_pose = {};
  /**
   * Raw reading of the force-torque sensor: force [N], then moment [N·m], in the frame the robot
   * sends it in.
   */
  std::array<double, 6> ft_sensor_raw = {};
  /** External wrench in the TCP frame: force [N], then moment [N·m]. */
  std::array<double, 6> ext_wrench_in_tcp = {};
  /**
   * External wrench in the world frame: ext_wrench_in_tcp with force and moment each rotated by
   * the orientation of tcp_pose.
   */
  std::array<double, 6> ext_wrench_in_world = {};
  /** Raw external wrench in the TCP frame: force [N], then moment [N·m]. */
  std::array<double, 6> ext_wrench_in_tcp_raw = {};
  /** Raw external wrench in the world frame, derived as ext_wrench_in_world is. */
  std::array<double, 6> ext_wrench_in_world_raw = {};
};

/**
 * The values the robot is currently commanded to reach, as the data server sends them; the
 * Cartesian ones are in the frames the robot sends them in.
 */
struct RobotActions {
  /** Desired joint positions [rad], one per joint. */
  std::vector<double> q_d;
  /** Desired joint velocities [rad/s]. */
  std::vector<double> dq_d;
  /** Desired joint torques [N·m]. */
  std::vector<double> tau_d;
  /** Desired TCP pose: position [m], then unit quaternion (qw, qx, qy, qz). */
  std::array<double, 7> tcp_pose_d = {};
  /** Desired TCP twist: linear [m/s], then angular [rad/s]. */
  std::array<double, 6> tcp_vel_d = {};
  /** Desired external wrench: force [N], then moment [N·m]. */
  std::array<double, 6> ext_wrench_d = {};
};

/** State of the plan the robot executes, as the data server reports it. */
struct PlanInfo {
  /** Name of the primitive being executed. */
  std::string pt_name;
  /** Name of the current plan node. */
  std::string node_name;
  /** Path of the current node. */
  std::string node_path;
  /** Time period of the node path, as reported. */
  std::string node_path_time_period;
  /** Number of the node path, as reported. */
  std::string node_path_number;
  /** Name of the plan. */
  std::string assigned_plan_name;
  /** Velocity scale in percent, 0 to 100. */
  double velocity_scale = 0.0;
  /** The plan waits at a breakpoint for Robot::StepBreakpoint. */
  bool waiting_for_step = false;
};

/** One entry of the robot's event log. */
struct RobotEvent {
  /** Severity, stored as the event message carries it (possibly outside the enumeration). */
  EventLevel level = EventLevel::UNKNOWN;
  /** Event code. */
  std::int32_t id = 0;
  /** What happened. */
  std::string description;
  /** What follows from it. */
  std::string consequences;
  /** Likely causes. */
  std::string probable_causes;
  /** What the user should do. */
  std::string recommended_actions;
  /** When the client received the event. */
  std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds> timestamp = {};
};

/**
 * A joint position used as a primitive parameter or global variable. The numbers travel to the
 * robot unchanged; the robot reads them in degrees.
 */
struct OSTREL_ORVA_API JPos {
  /** Positions of the manipulator joints [deg]. */
  std::array<double, 7> q_m = {};
  /** Positions of the external axes. */
  std::array<double, 6> q_e = {};

  /**
   * Display text.
   * @return the 7 values of q_m, then the 6 of q_e, each with 3 decimals, separated by single
   *   blanks.
   */
  std::string str() const;
};

/**
 * A Cartesian position used as a primitive parameter or global variable. The numbers travel to
 * the robot unchanged, in the units the caller gives. A joint reference that is all zero counts
 * as not given; ref_q_e may only be given together with ref_q_m.
 */
struct OSTREL_ORVA_API Coord {
  /** Position. */
  std::array<double, 3> position = {};
  /** Orientation. */
  std::array<double, 3> orientation = {};
  /** The two names that identify the reference frame of position and orientation. */
  std::array<std::string, 2> ref_frame = {};
  /** Reference positions of the manipulator joints. */
  std::array<double, 7> ref_q_m = {};
  /** Reference positions of the external axes. */
  std::array<double, 6> ref_q_e = {};

  /**
   * Display text.
   * @return position, orientation, the two ref_frame texts, ref_q_m and ref_q_e: 21 items (19
   *   numbers with 3 decimals, 2 texts), each followed by one blank, the last blank removed. The
   *   texts are written as they are: an empty one leaves two blanks in a row, one with blanks
   *   adds its own.
   */
  std::string str() const;
};

/**
 * One waypoint of a multi-waypoint Cartesian motion-force command
 * (Robot::SendMultiCartesianMotionForce); its values are sent as given, in the frames the robot
 * defines for that command.
 */
struct NrtCartesianCmd {
  /** Target TCP pose: position [m], then unit quaternion (qw, qx, qy, qz). */
  std::array<double, 7> pose = {};
  /** Target contact wrench: force [N], then moment [N·m]. */
  std::array<double, 6> wrench = {};
  /** TCP twist at the waypoint: linear [m/s], then angular [rad/s]. */
  std::array<double, 6> velocity = {};
  /** Linear velocity limit [m/s], greater than 0. */
  double max_linear_vel = 0.0;
  /** Angular velocity limit [rad/s], greater than 0. */
  double max_angular_vel = 0.0;
  /** Linear acceleration limit [m/s^2], greater than 0. */
  double max_linear_acc = 0.0;
  /** Angular acceleration limit [rad/s^2], greater than 0. */
  double max_angular_acc = 0.0;
  /** Time for the waypoint [s], not negative. */
  double duration = 0.0;
};

/**
 * Value of a primitive parameter, primitive state or global variable; the index order of the
 * alternatives is part of the interface. Values travel as text: doubles with 6 significant
 * digits. There is no bool: a flag travels as an int. Read back, a list of numbers becomes a
 * vector of int or double (never JPos) and a text with blanks a vector of texts.
 */
using ParamValue =
    std::variant<int, double, std::string, JPos, Coord, std::vector<int>, std::vector<double>,
                 std::vector<std::string>, std::vector<JPos>, std::vector<Coord>>;

/** Texts of the operational statuses, indexed by OperationalStatus, from "Unknown status". */
extern OSTREL_ORVA_API const std::array<std::string, 12> kOperationalStatusNames;

/** Names of the control modes, indexed by Mode: "UNKNOWN" to "AUTO_RECOVERY". */
extern OSTREL_ORVA_API const std::array<std::string, 13> kModeNames;

/** Names of the system-state codes (SystemState), by code: 0 "UNKNOWN" to 18. */
extern OSTREL_ORVA_API const std::unordered_map<int, std::string> kSystemStateNames;

/** Names of the safety controller's state codes (SafetyControllerState), by code. */
extern OSTREL_ORVA_API const std::map<int, std::string> kSafetyControllerStateNames;

/** Version the robot's operations service must report: "v1.9.4". */
extern OSTREL_ORVA_API const std::string kClientVersion;

/** Version the data server must report after its first colon: "v1.4". */
extern OSTREL_ORVA_API const std::string kDataServerVersion;

/** Nominal joint stiffness [N·m/rad] per robot family: Talvo4, Talvo10, Ombrine, CorvaneL. */
extern OSTREL_ORVA_API const std::array<std::vector<double>, 4> kNominalJointStiffness;

/**
 * @name Text forms of the records
 * Each writes a line "{", one line per field, `"name": value`, each but the last ending in a
 * comma and a blank, and "}", without a final line break. Texts are quoted as they are,
 * unescaped; lists are written `[a, b, c]` in the stream's notation and precision at that point;
 * bools as the stream writes them.
 * @{
 */

/**
 * Writes the description as text. Sets fixed notation with 1 decimal (3 for q_min, q_max and
 * dq_max; tau_max has 1) and leaves 1 decimal set.
 * @param os the stream.
 * @param info the description.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotInfo& info);

/**
 * Writes the states as text. Sets fixed notation with 3 decimals and leaves it set.
 * @param os the stream.
 * @param states the states.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotStates& states);

/**
 * Writes the commanded values as text. Sets fixed notation with 3 decimals and leaves it set.
 * @param os the stream.
 * @param actions the commanded values.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotActions& actions);

/**
 * Writes the plan's state as text. Keeps the stream's notation and precision.
 * @param os the stream.
 * @param plan_info the plan's state.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const PlanInfo& plan_info);

/**
 * Writes the event as text. Keeps the stream's notation and precision; the reception time is
 * written in local time, to the whole second, with the stream's locale.
 * @param os the stream.
 * @param event the event.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const RobotEvent& event);
/** @} */

}  // namespace orva
}  // namespace ostrel
