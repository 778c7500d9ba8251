#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class RobotAccess;

// One connection to one robot, found on the network by its serial number. Construction blocks
// until the robot answers (or throws); the getters read the latest samples the robot sent.
class OSTREL_ORVA_API Robot {
 public:
  // `network_interface_whitelist` lists the local IPv4 addresses DDS may use; empty means all.
  // A lite connection has no heartbeat, streams, event log or monitors.
  explicit Robot(const std::string& serial_num,
                 const std::vector<std::string>& network_interface_whitelist = {},
                 bool verbose = true, bool lite = false);
  virtual ~Robot();

  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;

  // The getters never test the connection: they return the latest samples received.
  bool connected() const;
  bool lite() const;
  RobotInfo info() const;
  Mode mode() const;
  RobotStates states() const;
  RobotActions actions() const;
  // Every |dtheta| is at most 0.017 rad/s (or there is none).
  bool stopped() const;
  OperationalStatus operational_status() const;
  // READY or IN_REDUCED_STATE.
  bool operational() const;
  bool busy() const;
  bool fault() const;
  bool reduced() const;
  bool recovery() const;
  bool estop_released() const;
  bool enabling_button_pressed() const;
  bool reached_timeliness_failure_limit() const;
  std::vector<RobotEvent> event_log() const;
  std::array<bool, 18> digital_inputs() const;
  // Only in NRT_PLAN_EXECUTION; asks the data server.
  PlanInfo plan_info() const;

  // Share of late real-time commands per second (percent, 0 to 100) above which
  // reached_timeliness_failure_limit() turns true. Default 2.
  void SetTimelinessFailureLimit(double percentage);

  // Control modes. A switch from any mode but IDLE first switches to IDLE and waits up to
  // 700 ms for the robot to stop; it returns without waiting for the new mode to show.
  void SwitchMode(Mode mode);
  // Switches to IDLE unless the robot is faulted.
  void Stop();
  // In recovery: moves joints beyond their limits back inside and waits until the robot stops.
  void RunAutoRecovery();

  // Real-time commands, meant to be called once per control cycle; they never block. The two
  // flags of StreamJointTorque reach the robot negated; friction_comp_scale is 0 to 100.
  void StreamJointTorque(const std::vector<double>& torques, bool flag_1, bool flag_2,
                         double friction_comp_scale);
  void StreamJointPosition(const std::vector<double>& positions,
                           const std::vector<double>& velocities,
                           const std::vector<double>& accelerations);
  void StreamCartesianMotionForce(const std::array<double, 7>& pose,
                                  const std::array<double, 6>& wrench,
                                  const std::array<double, 6>& velocity,
                                  const std::array<double, 6>& acceleration);

  // Non-real-time targets the robot plans its own motion to.
  void SendJointPosition(const std::vector<double>& positions,
                         const std::vector<double>& velocities, const std::vector<double>& max_vel,
                         const std::vector<double>& max_acc);
  void SendCartesianMotionForce(const std::array<double, 7>& pose,
                                const std::array<double, 6>& wrench,
                                const std::array<double, 6>& velocity, double max_linear_vel,
                                double max_angular_vel, double max_linear_acc,
                                double max_angular_acc);
  void SendMultiCartesianMotionForce(const std::vector<NrtCartesianCmd>& cart_cmds,
                                     const std::vector<std::vector<double>>& joint_pos);

  // Requests. Each returns once the robot accepted it, without waiting for its effect.
  void Enable();
  // Polls once a second, up to `timeout_sec` times; true when the fault cleared.
  bool ClearFault(unsigned int timeout_sec);
  void LockExternalAxes(bool toggle);
  void SyncWithPositioner(bool sync);
  void ExecutePlan(const std::string& plan_name, bool continue_exec, bool block_until_started);
  void ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started);
  std::vector<std::string> plan_list() const;
  // true pauses, false resumes.
  void PausePlan(bool pause);
  void StopPlan();
  void SetBreakpointMode(bool is_enabled);
  void StepBreakpoint();
  void SetVelocityScale(unsigned int velocity_scale);
  // An empty Z_q means a damping ratio of 0.7 for every joint.
  void SetJointImpedance(const std::vector<double>& K_q, const std::vector<double>& Z_q = {});
  void SetMaxContactTorque(const std::vector<double>& max_torques);
  void SetJointInertiaScale(const std::vector<double>& inertia_scales);
  void SetCartesianImpedance(const std::array<double, 6>& K_x, const std::array<double, 6>& Z_x);
  void SetMaxContactWrench(const std::array<double, 6>& max_wrench);
  void SetNullSpacePosture(const std::vector<double>& ref_positions);
  void SetNullSpaceObjectives(double linear_manipulability, double angular_manipulability,
                              double ref_positions_tracking);
  void SetForceControlAxis(const std::array<bool, 6>& enabled_axes,
                           const std::array<double, 3>& max_linear_vel);
  void SetForceControlFrame(CoordType root_coord, const std::array<double, 7>& T_in_root);
  void SetPassiveForceControl(bool is_enabled);
  // Port index (0 to 17) to level; ports not in the map keep their level.
  void SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs);
  // true engages, false releases.
  void Brake(bool engage);

  // Primitives and global variables, exchanged with the robot as text.
  void ExecutePrimitive(const std::string& primitive_name,
                        const std::map<std::string, ParamValue>& input_params,
                        bool block_until_started);
  std::map<std::string, ParamValue> primitive_states() const;
  std::map<std::string, ParamValue> global_variables() const;
  void SetGlobalVariables(const std::map<std::string, ParamValue>& global_vars);

  class Impl;

 private:
  friend class RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
