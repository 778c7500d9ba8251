#pragma once

/**
 * @file
 * The connection to one robot: its states, control modes, motion commands and requests.
 */

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/export.hpp>

/** The robot-arm client library. */
namespace ostrel {
/**
 * Public interface of the robot client: Robot, the service classes built on it, the data types
 * and the Scheduler.
 *
 * @par Units
 * rad and rad/s for joints, m and m/s for Cartesian positions, N·m for joint torques; a pose is a
 * position [m] followed by a unit quaternion (qw, qx, qy, qz), 7 numbers; a wrench is a force [N]
 * followed by a moment [N·m], 6 numbers; a twist is a linear [m/s] followed by an angular [rad/s]
 * part; durations are in seconds unless a name says ms. Apart from these: the joint positions of
 * a JPos (primitive parameters, global variables) are in degrees, the numbers of a Coord travel
 * in the units the caller gives, and velocity scales and the timeliness limit are percentages.
 *
 * @par Frames
 * Where a record or method names a value's frame (the TCP-frame and world-frame wrenches of
 * RobotStates, the flange-frame values of ToolParams, the base frame of Model), the value is in
 * that frame. Elsewhere it is in the frame the robot defines for it: the library passes the
 * numbers the robot sends on unchanged, and sends a command's numbers as given.
 *
 * @par Failures
 * Failures are exceptions of the standard library's types: std::invalid_argument for a bad
 * argument, std::logic_error for a wrong mode or state, std::runtime_error when the robot does not
 * answer or refuses a request, when a layer below fails, or when a motion, plan or primitive
 * command finds the robot not operational, std::length_error when a text or file exceeds its
 * limit, and the others the methods name. Most texts begin with the bracketed class and method,
 * for example "[ostrel::orva::Robot::SwitchMode] Invalid control mode input". Some that do not, as
 * examples (the list is not complete):
 * - A constructor's texts name its class alone ("[ostrel::orva::Robot] ...",
 *   "[ostrel::orva::Tool] ..."); a Gripper's constructor fails with its Device's texts
 *   ("[ostrel::orva::Device] ...").
 * - The DDS layer's texts, thrown by Robot's constructor, carry no tag ("Failed to create DDS
 *   participant").
 * - A call that runs another passes that one's texts on: Robot::ExecutePlan by index those of
 *   Robot::plan_list ("[ostrel::orva::Robot::plan_list] No reply from the robot"),
 *   Robot::SetGlobalVariables those of Robot::global_variables, FileIO's downloads those of its
 *   list queries ("[ostrel::orva::FileIO::traj_files_list] ..."), and the calibrations of Tool and
 *   Maintenance those of the Robot methods they call. The methods of Tool and WorkCoord that look
 *   a name up in the robot's list (Tool::Add, Tool::Switch, WorkCoord::Update and others) report
 *   a failed list request as the existence test does: "[ostrel::orva::Tool::exist] No reply from
 *   the robot", "[ostrel::orva::WorkCoord::exist] No reply from the robot".
 * - Robot::ExecutePrimitive and Robot::SetGlobalVariables throw std::invalid_argument
 *   "[ostrel::orva::Coord] Struct member [ref_q_m] cannot be empty if [ref_q_e] has values" for a
 *   Coord value with ref_q_e set and an all-zero ref_q_m.
 * - Numbers read from the robot's replies: Robot::plan_info can fail with std::invalid_argument
 *   or std::out_of_range "stod" or "stoi"; Robot::primitive_states, Robot::global_variables and
 *   Robot::SetGlobalVariables with std::out_of_range "stoi", "stod" or "map::at", or with
 *   std::logic_error "[ostrel::orva::Robot::ValuesToCoord] Number of elements is not a mutiple of
 *   kElementsPerCoord".
 * - Model::SyncKinematicsYAML passes yaml-cpp's exceptions on,
 *   Maintenance::CalibrateJointTorqueSensors can throw std::bad_variant_access, and the text of
 *   FileIO's std::filesystem::filesystem_error begins with the standard library's "filesystem
 *   error: ".
 */
namespace orva {

class RobotAccess;

/**
 * One connection to one robot, found on the network by its serial number.
 *
 * Construction blocks until the robot answers and both of its servers report the versions this
 * library was built for, or throws. The state getters read the latest samples the robot streamed
 * and never block on the network; four getters are requests instead and block as requests do:
 * plan_list() and global_variables() (operations requests), plan_info() and primitive_states()
 * (data-server requests).
 *
 * Commands check the robot's state and their arguments before they send the command itself; a
 * refused check sends nothing. Two commands ask the robot something first, so their refusals
 * come after that request: ExecutePlan(unsigned int, bool, bool) asks for the plan list before
 * any check, and SetGlobalVariables() reads the global variables before every check but the one
 * for an empty map.
 *
 * Requests (every command that is not streamed or sent) run on the caller's thread. An
 * operations request waits up to 2 s for the reply and is sent up to 3 times, so alone it blocks
 * for at most about 6 s; a data-server request is one attempt of 2 s. Each of the two protocols
 * has one channel, which this Robot shares with every service object built from it. Concurrent
 * requests on one channel take turns one attempt at a time, in no set order, so other threads'
 * requests lengthen the wait: each attempt holds the channel for its whole wait. Two concurrent
 * operations requests to a silent robot thus make six attempts of 2 s one after another; the
 * later one fails after at most about 12 s, the earlier one after 6 to 10 s. Each further
 * operations request in flight adds up to 6 s, and requests that keep coming can hold one off for
 * longer. An operations request and a data-server request run side by side. A request returns once
 * the robot accepted it, without waiting for its effect, which shows later in the states.
 *
 * Streamed commands (Stream...) and sent targets (Send...) write one motion message and never
 * wait for the robot; a failed write is logged, not thrown.
 *
 * The service classes (Device, FileIO, Gripper, Maintenance, Model, Safety, Tool, WorkCoord)
 * share this connection; FileIO, Maintenance, Model, Safety, Tool and WorkCoord also call this
 * Robot, which must outlive them. A Robot is neither copyable nor movable.
 */
class OSTREL_ORVA_API Robot {
 public:
  /**
   * @name Construction and state
   * Connecting, and reading what the robot streams. These getters read the latest samples and
   * never block on the network; the getters that ask the robot (plan_list(), plan_info(),
   * primitive_states(), global_variables()) are under "Plans and primitives".
   */
  /** @{ */

  /**
   * Connects to the robot with the given serial number.
   *
   * In order: checks the serial number, creates the DDS endpoints (about 1.2 s of set-up pauses,
   * 0.7 s for a lite connection), waits up to 2 s for the robot's real-time states to arrive
   * (not in lite), asks for the operations server's version (one operations request, up to
   * 6 s), the data server's version (one data-server request, up to 2 s) and the robot's
   * description (one operations request, up to 6 s).
   *
   * @param serial_num serial number, a robot model name and an identifier joined by exactly one
   *   '-' or '_' (for example "Talvo4s-XYZ01"); blanks are removed. The model must be one of
   *   Talvo4, Talvo4s, Talvo4R, Talvo4sR, Talvo4M, Talvo10, Talvo10s, Talvo10R, Ombrine or
   *   CorvaneL, compared case-sensitively.
   * @param network_interface_whitelist local IPv4 addresses DDS may use; empty allows every
   *   interface.
   * @param verbose log the banner, the connection, mode switches and timeliness warnings.
   * @param lite a reduced connection without heartbeat, stream data, event log and connection
   *   and timeliness monitors: it does not wait for the robot to appear and never counts as
   *   connected; the getters that read the stream data (states(), actions(), the status and
   *   input getters) return default values, while mode() and busy() still work.
   * @throw std::invalid_argument when the serial number does not hold exactly one separator.
   * @throw std::logic_error when the model is not supported, when either server's version does
   *   not match this library's, or for a CorvaneH robot.
   * @throw std::runtime_error when DDS cannot be set up, when the robot does not appear within
   *   2 s, or when a version or description request gets no reply.
   */
  explicit Robot(const std::string& serial_num,
                 const std::vector<std::string>& network_interface_whitelist = {},
                 bool verbose = true, bool lite = false);

  /**
   * Closes this handle. The connection, its heartbeat and monitors stop once no service object
   * built from this Robot still holds it.
   */
  virtual ~Robot();

  /** Neither copyable nor movable: one Robot is one connection. */
  Robot(const Robot&) = delete;

  /** Neither copyable nor movable: one Robot is one connection. */
  Robot& operator=(const Robot&) = delete;

  /**
   * Whether the robot's real-time states keep arriving.
   * @return true while samples arrive; false after more than 1 s without a new one, and always
   *   false for a lite connection.
   */
  bool connected() const;

  /**
   * Whether this is a lite connection.
   * @return the lite flag given at construction.
   */
  bool lite() const;

  /**
   * The robot's description, fetched once at construction.
   * @return a copy; it never changes during the Robot's life.
   */
  RobotInfo info() const;

  /**
   * The control mode the robot reports in its latest real-time states.
   * @return the mode; Mode::UNKNOWN when the robot reports a value outside the enumeration.
   * @note SwitchMode returns without waiting for this to show the new mode.
   */
  Mode mode() const;

  /**
   * The robot's measured state at the latest stream sample.
   * @return a copy; empty joint vectors and zeros before the first sample and in lite mode.
   */
  RobotStates states() const;

  /**
   * The values the robot is commanded to reach at the latest stream sample.
   * @return a copy; empty joint vectors and zeros before the first sample and in lite mode.
   */
  RobotActions actions() const;

  /**
   * Whether the robot stands still.
   * @return true when every entry of RobotStates::dtheta is at most 0.017 rad/s in magnitude,
   *   or when there is none.
   */
  bool stopped() const;

  /**
   * The robot's status, derived from the safety controller's state and the system state of the
   * latest stream sample.
   * @return the status; its text is kOperationalStatusNames at the status's index.
   */
  OperationalStatus operational_status() const;

  /**
   * Whether the robot accepts motion, plan and primitive commands.
   * @return true when operational_status() is OperationalStatus::READY or
   *   OperationalStatus::IN_REDUCED_STATE.
   */
  bool operational() const;

  /**
   * The busy flag of the latest real-time states, set by the robot while it carries out a plan
   * or primitive.
   * @return the flag.
   */
  bool busy() const;

  /**
   * Whether the robot is in a fault state.
   * @return true when the system state is SystemState::FAULT_MANUAL, SystemState::FAULT_AUTO or
   *   SystemState::FAULT_EXTERNAL_AUTO.
   */
  bool fault() const;

  /**
   * Whether the safety controller is in its reduced state.
   * @return true when the safety controller's state is SafetyControllerState::REDUCED.
   */
  bool reduced() const;

  /**
   * Whether the safety controller is in its recovery state; see RunAutoRecovery().
   * @return true when the safety controller's state is SafetyControllerState::RECOVERY.
   */
  bool recovery() const;

  /**
   * Whether the emergency stop is released.
   * @return false while safety input 7 (emergency stop pressed) is set.
   */
  bool estop_released() const;

  /**
   * Whether the enabling button is pressed.
   * @return safety input 5.
   */
  bool enabling_button_pressed() const;

  /**
   * Whether too many real-time commands arrived late at the robot. The count covers the last
   * second and is compared with the percentage set by SetTimelinessFailureLimit (of 1000
   * commands per second) every millisecond.
   * @return the flag; always false for a lite connection.
   */
  bool reached_timeliness_failure_limit() const;

  /**
   * Every event the robot logged since this connection started, oldest first.
   * @return a copy; the stored list is kept and grows without bound. Empty in lite mode.
   */
  std::vector<RobotEvent> event_log() const;

  /**
   * Levels of the robot's digital inputs at the latest stream sample.
   * @return one level per port, indexed by port number 0 to 17.
   */
  std::array<bool, 18> digital_inputs() const;
  /** @} */

  /**
   * @name Modes and motion
   * Switching the control mode, and the streamed (Stream...) and sent (Send...) motion commands
   * that each mode takes.
   */
  /** @{ */

  /**
   * Switches the robot's control mode.
   *
   * From any mode but IDLE, first switches to IDLE and waits for the robot to stop: it polls
   * stopped() every 10 ms and goes on after at most 700 ms, stopped or not. Then it requests the
   * new mode (nothing more for IDLE) and restarts the motion commands' sequence. Switching to
   * the current mode still passes through IDLE. Blocks for up to two operations requests plus
   * the 700 ms wait; returns without waiting for mode() to show the new mode.
   *
   * @param mode the new mode, Mode::IDLE to Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when the mode is Mode::UNKNOWN or Mode::AUTO_RECOVERY, or is
   *   one of the joint modes Mode::RT_JOINT_TORQUE to Mode::NRT_JOINT_POSITION on an Ombrine.
   * @throw std::logic_error when the robot is not operational (not checked for a lite
   *   connection), or reports an unknown control mode.
   * @throw std::runtime_error when the switch to IDLE or to the new mode gets no reply or is
   *   refused; after a failed switch to the new mode the robot stays in IDLE.
   */
  void SwitchMode(Mode mode);

  /**
   * Switches to IDLE as SwitchMode(Mode::IDLE) does, with its checks, wait and exceptions. Does
   * nothing while the robot is faulted (fault()).
   * @throw std::logic_error when the robot is not operational or reports an unknown mode.
   * @throw std::runtime_error when the switch request fails.
   */
  void Stop();

  /**
   * Streams joint torques. Meant to be called once per control cycle (up to 1 kHz); never
   * blocks: no request, no sleep. Logs a warning when verbose and the timeliness limit is
   * reached.
   * @param torques desired joint torques [N·m], one per joint (RobotInfo::DoF).
   * @param flag_1 first flag of the torque command; the robot receives it negated.
   * @param flag_2 second flag of the torque command; the robot receives it negated.
   * @param friction_comp_scale friction compensation scale, 0 to 100.
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is not in Mode::RT_JOINT_TORQUE.
   * @throw std::invalid_argument when torques does not hold DoF values or friction_comp_scale
   *   is outside [0, 100].
   */
  void StreamJointTorque(const std::vector<double>& torques, bool flag_1, bool flag_2,
                         double friction_comp_scale);

  /**
   * Streams joint positions. Meant to be called once per control cycle (up to 1 kHz); never
   * blocks. Logs a warning when verbose and the timeliness limit is reached.
   * @param positions desired joint positions [rad], one per joint.
   * @param velocities desired joint velocities [rad/s], one per joint.
   * @param accelerations desired joint accelerations [rad/s^2], one per joint.
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is neither in Mode::RT_JOINT_IMPEDANCE nor in
   *   Mode::RT_JOINT_POSITION.
   * @throw std::invalid_argument when a vector does not hold DoF values (tested in argument
   *   order).
   */
  void StreamJointPosition(const std::vector<double>& positions,
                           const std::vector<double>& velocities,
                           const std::vector<double>& accelerations);

  /**
   * Streams a Cartesian motion and force target for the TCP. Meant to be called once per
   * control cycle (up to 1 kHz); never blocks. The values are not range-checked; they are sent
   * as given, as 32-bit floats, in the frames the robot defines for this command.
   * @param pose desired TCP pose: position [m], then unit quaternion (qw, qx, qy, qz).
   * @param wrench desired contact wrench: force [N], then moment [N·m].
   * @param velocity desired TCP twist: linear [m/s], then angular [rad/s].
   * @param acceleration desired TCP acceleration: linear [m/s^2], then angular [rad/s^2].
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE.
   */
  void StreamCartesianMotionForce(const std::array<double, 7>& pose,
                                  const std::array<double, 6>& wrench,
                                  const std::array<double, 6>& velocity,
                                  const std::array<double, 6>& acceleration);

  /**
   * Sends a joint target that the robot plans its own motion to. Never blocks.
   * @param positions target joint positions [rad], one per joint.
   * @param velocities joint velocities at the target [rad/s], one per joint.
   * @param max_vel joint velocity limits of the motion [rad/s], each greater than 0.
   * @param max_acc joint acceleration limits of the motion [rad/s^2], each greater than 0.
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is neither in Mode::NRT_JOINT_IMPEDANCE nor in
   *   Mode::NRT_JOINT_POSITION.
   * @throw std::invalid_argument when a vector does not hold DoF values, or when a max_vel or
   *   max_acc entry is below 2^-52.
   */
  void SendJointPosition(const std::vector<double>& positions,
                         const std::vector<double>& velocities, const std::vector<double>& max_vel,
                         const std::vector<double>& max_acc);

  /**
   * Sends a Cartesian motion and force target that the robot plans its own motion to. Never
   * blocks. The values are sent as given, as 32-bit floats, in the frames the robot defines for
   * this command.
   * @param pose target TCP pose: position [m], then unit quaternion (qw, qx, qy, qz).
   * @param wrench target contact wrench: force [N], then moment [N·m].
   * @param velocity TCP twist at the target: linear [m/s], then angular [rad/s].
   * @param max_linear_vel linear velocity limit [m/s], greater than 0.
   * @param max_angular_vel angular velocity limit [rad/s], greater than 0.
   * @param max_linear_acc linear acceleration limit [m/s^2], greater than 0.
   * @param max_angular_acc angular acceleration limit [rad/s^2], greater than 0.
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is neither in Mode::NRT_CARTESIAN_MOTION_FORCE nor
   *   in Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when a limit is below 2^-52.
   */
  void SendCartesianMotionForce(const std::array<double, 7>& pose,
                                const std::array<double, 6>& wrench,
                                const std::array<double, 6>& velocity, double max_linear_vel,
                                double max_angular_vel, double max_linear_acc,
                                double max_angular_acc);

  /**
   * Sends a path of Cartesian waypoints, each with the joint positions the robot is to take
   * there. Never blocks. The values are sent as given, as 32-bit floats, in the frames the robot
   * defines for this command.
   * @param cart_cmds the waypoints in order; their four limits greater than 0, their durations
   *   not negative.
   * @param joint_pos joint positions [rad] at each waypoint, one vector of DoF values per entry
   *   of cart_cmds.
   * @throw std::runtime_error when the robot is not operational (also for a lite connection).
   * @throw std::logic_error when the robot is not in Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when either list is empty, the counts differ, a joint vector
   *   does not hold DoF values, a limit is below 2^-52 or a duration is negative.
   */
  void SendMultiCartesianMotionForce(const std::vector<NrtCartesianCmd>& cart_cmds,
                                     const std::vector<std::vector<double>>& joint_pos);
  /** @} */

  /**
   * @name Plans and primitives
   * Plans and primitives stored on the robot, their states, and the robot's global variables.
   */
  /** @{ */

  /**
   * Starts a plan stored on the robot. One operations request (up to 6 s), then a 300 ms pause when
   * block_until_started is set; returns without waiting for the plan to finish (busy() is set
   * while it runs).
   * @param plan_name name of the plan, as plan_list() gives it.
   * @param continue_exec the plan's continue flag, passed to the robot as it is.
   * @param block_until_started wait 300 ms after the robot accepted the request.
   * @throw std::runtime_error when the robot is not operational (not checked for a lite
   *   connection) or the request fails.
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::length_error when the name is longer than 10000 characters.
   * @throw std::invalid_argument when the name holds a null character.
   */
  void ExecutePlan(const std::string& plan_name, bool continue_exec, bool block_until_started);

  /**
   * Starts a plan by its index in plan_list(). Asks for the list first (one operations request,
   * up to 6 s), before any check, then goes on as ExecutePlan(const std::string&, bool, bool):
   * a call refused by that overload's checks has sent the list request.
   * @param index index into plan_list().
   * @param continue_exec the plan's continue flag, passed to the robot as it is.
   * @param block_until_started wait 300 ms after the robot accepted the request.
   * @throw std::invalid_argument when index is not below the number of plans.
   * @throw std::runtime_error when the list request fails, with plan_list()'s text
   *   "[ostrel::orva::Robot::plan_list] No reply from the robot", and as the overload by name.
   * @throw std::logic_error as the overload by name.
   */
  void ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started);

  /**
   * Names of the plans stored on the robot. One operations request (up to 6 s).
   * @return the names, in the robot's order.
   * @throw std::runtime_error when the request fails.
   */
  std::vector<std::string> plan_list() const;

  /**
   * The state of the plan the robot executes. Asks the data server: one attempt of at most 2 s.
   * @return the plan's state.
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::runtime_error when the data server does not answer, or answers with other than
   *   the eight expected values.
   * @throw std::invalid_argument when the velocity-scale or step text of the reply is not a
   *   number (text "stod" or "stoi").
   * @throw std::out_of_range when such a number is out of range (text "stod" or "stoi").
   */
  PlanInfo plan_info() const;

  /**
   * Pauses or resumes the running plan. One operations request (up to 6 s).
   * @param pause true pauses, false resumes.
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::runtime_error when the request fails.
   */
  void PausePlan(bool pause);

  /**
   * Stops the running plan. One operations request (up to 6 s).
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::runtime_error when the request fails.
   */
  void StopPlan();

  /**
   * Switches the plan's breakpoint mode on or off. One operations request (up to 6 s).
   * @param is_enabled true stops the plan at its breakpoints.
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::runtime_error when the request fails.
   */
  void SetBreakpointMode(bool is_enabled);

  /**
   * Lets a plan waiting at a breakpoint (PlanInfo::waiting_for_step) go on. One operations
   * request (up to 6 s).
   * @throw std::logic_error when the robot is not in Mode::NRT_PLAN_EXECUTION.
   * @throw std::runtime_error when the request fails.
   */
  void StepBreakpoint();

  /**
   * Sets the velocity scale of plans and primitives. One operations request (up to 6 s).
   * @param velocity_scale percentage, 0 to 100.
   * @throw std::logic_error when the robot is neither in Mode::NRT_PLAN_EXECUTION nor in
   *   Mode::NRT_PRIMITIVE_EXECUTION.
   * @throw std::invalid_argument when the value exceeds 100.
   * @throw std::runtime_error when the request fails.
   */
  void SetVelocityScale(unsigned int velocity_scale);

  /**
   * Starts a primitive on the robot. The name and parameters travel as one text, at most 10000
   * characters. One operations request (up to 6 s), then a 300 ms pause when
   * block_until_started is set; returns without waiting for the primitive to finish (see
   * primitive_states()).
   * @param primitive_name name of the primitive.
   * @param input_params the primitive's parameters by name; numbers travel with 6 significant
   *   digits, JPos values in degrees.
   * @param block_until_started wait 300 ms after the robot accepted the request.
   * @throw std::runtime_error when the robot is not operational (not checked for a lite
   *   connection) or the request fails.
   * @throw std::logic_error when the robot is not in Mode::NRT_PRIMITIVE_EXECUTION.
   * @throw std::length_error when the text exceeds 10000 characters.
   * @throw std::invalid_argument when a Coord parameter has ref_q_e values but an all-zero
   *   ref_q_m, or the text holds a null character.
   */
  void ExecutePrimitive(const std::string& primitive_name,
                        const std::map<std::string, ParamValue>& input_params,
                        bool block_until_started);

  /**
   * The states of the running primitive. Asks the data server (one attempt of at most 2 s),
   * again when a reply holds an empty entry, up to 6 requests in all.
   * @return the states by name. A list of numbers comes back as a vector of int or double, never
   *   as JPos.
   * @throw std::runtime_error when the data server does not answer, or the sixth reply still
   *   holds an empty entry.
   * @throw std::logic_error when a value mixes texts and numbers but not in runs of 21 items,
   *   the shape of Coord values ("[ostrel::orva::Robot::ValuesToCoord] ...").
   * @throw std::out_of_range when a number is out of range ("stoi", "stod"), or a Coord value has
   *   a text where a number belongs or the reverse ("map::at").
   */
  std::map<std::string, ParamValue> primitive_states() const;

  /**
   * The robot's global variables. One operations request (up to 6 s).
   * @return the variables by name, read back as primitive_states() reads its values.
   * @throw std::runtime_error when the request fails.
   * @throw std::logic_error as primitive_states().
   * @throw std::out_of_range as primitive_states().
   */
  std::map<std::string, ParamValue> global_variables() const;

  /**
   * Changes existing global variables. Unless the map is empty, reads global_variables() first
   * (one operations request, up to 6 s), then checks the names and sends the new values as one
   * text of at most 10000 characters (a second request of up to 6 s). Every refusal but the
   * empty map's comes after the read.
   * @param global_vars new values by name; every name must be one of the robot's variables.
   * @throw std::length_error when the map is empty or its text exceeds 10000 characters.
   * @throw std::invalid_argument when a name is not one of the robot's global variables, a Coord
   *   value has ref_q_e values but an all-zero ref_q_m, or the text holds a null character.
   * @throw std::runtime_error when a request fails: the read with global_variables()'s text
   *   "[ostrel::orva::Robot::global_variables] No reply from the robot", the change with
   *   "[ostrel::orva::Robot::SetGlobalVariables] Failed to deliver the request".
   * @throw std::logic_error when one of the robot's current values has the wrong shape, as in
   *   global_variables().
   * @throw std::out_of_range when one of the robot's current values holds a number out of range
   *   or the wrong item in a Coord, as in global_variables().
   */
  void SetGlobalVariables(const std::map<std::string, ParamValue>& global_vars);
  /** @} */

  /**
   * @name Settings
   * Impedance, contact limits, null-space motion and force control (each for the modes it
   * names), digital outputs, external axes and the timeliness limit.
   */
  /** @{ */

  /**
   * Sets the share of late real-time commands above which reached_timeliness_failure_limit()
   * turns true. The default is 2. The monitor uses it from its next 1 ms cycle.
   * @param percentage share of the 1000 commands of one second, 0 to 100.
   * @throw std::invalid_argument when the value is outside [0, 100] or not a number; the limit
   *   keeps its old value.
   */
  void SetTimelinessFailureLimit(double percentage);

  /**
   * Sets the joint impedance. One operations request (up to 6 s). RobotInfo::K_q_nom bounds the
   * stiffness, so it must hold DoF values too: a CorvaneL robot with external axes, whose
   * K_q_nom holds 7, is refused with the K_q size text.
   * @param K_q joint stiffness [N·m/rad], one per joint, each in [0, RobotInfo::K_q_nom].
   * @param Z_q joint damping ratios, one per joint, each in [0.3, 0.8]; empty means 0.7 for
   *   every joint.
   * @throw std::logic_error when the robot is neither in Mode::RT_JOINT_IMPEDANCE nor in
   *   Mode::NRT_JOINT_IMPEDANCE.
   * @throw std::invalid_argument when a vector does not hold DoF values or a value is out of
   *   range (joints are tested in order, stiffness before damping).
   * @throw std::runtime_error when the request fails.
   */
  void SetJointImpedance(const std::vector<double>& K_q, const std::vector<double>& Z_q = {});

  /**
   * Sets the maximum contact torque of each joint. One operations request (up to 6 s).
   * @param max_torques torque limits [N·m], one per joint, each in [0, RobotInfo::tau_max].
   * @throw std::logic_error when the robot is neither in Mode::RT_JOINT_IMPEDANCE nor in
   *   Mode::NRT_JOINT_IMPEDANCE.
   * @throw std::invalid_argument when the vector does not hold DoF values or a value is out of
   *   range.
   * @throw std::runtime_error when the request fails.
   */
  void SetMaxContactTorque(const std::vector<double>& max_torques);

  /**
   * Sets a scale factor of each joint's inertia. One operations request (up to 6 s).
   * @param inertia_scales one factor per joint, each in [0.75, 1].
   * @throw std::logic_error when the robot is neither in Mode::RT_JOINT_IMPEDANCE nor in
   *   Mode::NRT_JOINT_IMPEDANCE.
   * @throw std::invalid_argument when the vector does not hold DoF values or a value is out of
   *   range.
   * @throw std::runtime_error when the request fails.
   */
  void SetJointInertiaScale(const std::vector<double>& inertia_scales);

  /**
   * Sets the Cartesian impedance. One operations request (up to 6 s).
   * @param K_x stiffness: three translational [N/m], then three rotational [N·m/rad] values,
   *   each in [0, RobotInfo::K_x_nom].
   * @param Z_x damping ratios, each in [0.3, 0.8].
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when a value is out of range (axes are tested in order,
   *   stiffness before damping).
   * @throw std::runtime_error when the request fails.
   */
  void SetCartesianImpedance(const std::array<double, 6>& K_x, const std::array<double, 6>& Z_x);

  /**
   * Sets the maximum contact wrench. One operations request (up to 6 s).
   * @param max_wrench force [N], then moment [N·m], each at least 0.
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when a value is negative.
   * @throw std::runtime_error when the request fails.
   */
  void SetMaxContactWrench(const std::array<double, 6>& max_wrench);

  /**
   * Sets the reference joint posture of the null-space motion. One operations request (up to 6 s).
   * @param ref_positions joint positions [rad], one per joint, each within
   *   [RobotInfo::q_min, RobotInfo::q_max].
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when the vector does not hold DoF values or a value is out of
   *   range.
   * @throw std::runtime_error when the request fails.
   */
  void SetNullSpacePosture(const std::vector<double>& ref_positions);

  /**
   * Weighs the objectives of the null-space motion. One operations request (up to 6 s).
   * @param linear_manipulability weight of linear manipulability, 0 to 1.
   * @param angular_manipulability weight of angular manipulability, 0 to 1.
   * @param ref_positions_tracking weight of tracking the null-space posture, 0.1 to 1.
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when a weight is out of range (tested in argument order).
   * @throw std::runtime_error when the request fails.
   */
  void SetNullSpaceObjectives(double linear_manipulability, double angular_manipulability,
                              double ref_positions_tracking);

  /**
   * Chooses the Cartesian axes that are force controlled. One operations request (up to 6 s).
   * @param enabled_axes x, y, z, then rx, ry, rz of the force-control frame; true for force
   *   control.
   * @param max_linear_vel linear velocity limits [m/s] along x, y, z, each in [0.005, 2].
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when a velocity limit is out of range.
   * @throw std::runtime_error when the request fails.
   */
  void SetForceControlAxis(const std::array<bool, 6>& enabled_axes,
                           const std::array<double, 3>& max_linear_vel);

  /**
   * Sets the frame in which force control works. One operations request (up to 6 s).
   * @param root_coord the frame T_in_root is given in: CoordType::WORLD or CoordType::TCP.
   * @param T_in_root pose of the force-control frame in that frame: position [m], then unit
   *   quaternion (qw, qx, qy, qz).
   * @throw std::logic_error when the robot is not in Mode::RT_CARTESIAN_MOTION_FORCE,
   *   Mode::NRT_CARTESIAN_MOTION_FORCE or Mode::NRT_SUPER_PRIMITIVE.
   * @throw std::invalid_argument when root_coord is not a CoordType value.
   * @throw std::runtime_error when the request fails.
   */
  void SetForceControlFrame(CoordType root_coord, const std::array<double, 7>& T_in_root);

  /**
   * Switches passive force control on or off. One operations request (up to 6 s).
   * @param is_enabled true to switch it on.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::runtime_error when the request fails.
   */
  void SetPassiveForceControl(bool is_enabled);

  /**
   * Sets digital output levels. One operations request (up to 6 s).
   * @param digital_outputs port index (0 to 17) to level; ports not in the map keep their
   *   level.
   * @throw std::invalid_argument when a port index exceeds 17; nothing is sent.
   * @throw std::runtime_error when the request fails.
   */
  void SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs);

  /**
   * Locks or unlocks the external axes. One operations request (up to 6 s).
   * @param toggle true to lock, false to unlock.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::runtime_error when the request fails.
   */
  void LockExternalAxes(bool toggle);

  /**
   * Makes the robot follow, or stop following, its positioner. One operations request (up to 6 s).
   * @param sync true to synchronise, false to stop.
   * @throw std::runtime_error when the request fails.
   */
  void SyncWithPositioner(bool sync);
  /** @} */

  /**
   * @name Enabling, brakes and faults
   * Enabling the robot, its brakes, clearing a fault and leaving the recovery state.
   */
  /** @{ */

  /**
   * Asks the robot to enable itself. One operations request (up to 6 s); returns without
   * waiting for the robot to be enabled.
   * @throw std::logic_error when the robot is not connected or the emergency stop is pressed.
   * @throw std::runtime_error when the request fails.
   */
  void Enable();

  /**
   * Engages or releases the brakes. Only on medical robots (Talvo4M). One operations request
   * (up to 6 s).
   * @param engage true engages, false releases.
   * @throw std::logic_error when the robot is not a Talvo4M or is not stopped (stopped()).
   * @throw std::runtime_error when the request fails.
   */
  void Brake(bool engage);

  /**
   * Asks the robot to clear its fault (one operations request, up to 6 s), then, up to
   * timeout_sec times, waits one second and tests fault(). Blocks for the request plus at most
   * timeout_sec seconds. Sent also when the robot has no fault.
   * @param timeout_sec the most seconds to wait after the request.
   * @return true as soon as a test finds no fault; false when every test found one, and always
   *   false for a timeout_sec of 0, which returns right after the request without testing, even
   *   when the robot has no fault.
   * @throw std::runtime_error when the request fails.
   */
  bool ClearFault(unsigned int timeout_sec);

  /**
   * Brings joints that are beyond their limits back inside them. Does nothing unless the
   * robot is in recovery (recovery()).
   *
   * Switches to Mode::AUTO_RECOVERY and commands every joint beyond a limit to 0.18 rad inside
   * it (q_max - 0.18 or q_min + 0.18 of RobotInfo), at most 0.18 rad/s and 0.5 rad/s^2; the
   * other joints hold their positions. Then polls every 500 ms until the robot has stopped: it
   * blocks for the whole motion, without a time limit while the robot stays connected. The
   * robot is to be rebooted afterwards.
   *
   * @throw std::runtime_error when the measured joint positions or the limits do not hold an
   *   entry per joint, when the switch to Mode::AUTO_RECOVERY fails, or when the connection is
   *   lost before the robot stops.
   */
  void RunAutoRecovery();
  /** @} */

  class Impl;

 private:
  friend class RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
