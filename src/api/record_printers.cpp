/*
 * Stream printers for the API's records, each writing a brace-enclosed list of named fields
 * through RecordWriter. Most of them first set fixed notation and a precision, then write fields
 * in declaration order and return the stream from End so that calls can chain. The notation and
 * precision set here stay on the caller's stream afterwards.
 */
#include <ctime>
#include <iomanip>
#include <ostream>
#include <string>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/gripper.hpp>

#include "api/record_writer.hpp"

namespace ostrel {
namespace orva {

using orva_impl::RecordWriter;

namespace {

// Only the floatfield bits are replaced, so an earlier scientific setting is cleared while other
// flags are kept.
void SetFixed(std::ostream& os, int precision) {
  os.setf(std::ios_base::fixed, std::ios_base::floatfield);
  os.precision(precision);
}

const char* EventLevelName(EventLevel level) {
  static constexpr const char* kNames[] = {"Unknown", "Info", "Warning", "Error", "Critical"};
  // For example, level 2 prints Warning and level 7 prints Unknown.
  const auto value = static_cast<std::int32_t>(level);
  // A level outside the known five comes from the wire unchanged; it reads as unknown.
  if (value < 0 || value > 4) return kNames[0];
  return kNames[value];
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RobotInfo& info) {
  SetFixed(os, 1);
  RecordWriter writer(os);
  writer.Text("serial_num", info.serial_num);
  writer.Text("software_ver", info.software_ver);
  writer.Text("model_name", info.model_name);
  writer.Decimal("DoF_e", info.DoF_e);
  writer.Decimal("DoF_m", info.DoF_m);
  writer.Decimal("DoF", info.DoF);
  writer.List("K_x_nom", info.K_x_nom);
  writer.List("K_q_nom", info.K_q_nom);
  // Joint limits print with three decimals; the torque limits then return to the one decimal used
  // for the stiffness lists.
  os.precision(3);
  writer.List("q_min", info.q_min);
  writer.List("q_max", info.q_max);
  writer.List("dq_max", info.dq_max);
  os.precision(1);
  writer.List("tau_max", info.tau_max);
  // Written through the stream, so it prints as 1 or 0 unless the caller set boolalpha.
  writer.Field("has_FT_sensor") << info.has_FT_sensor;
  return writer.End();
}

std::ostream& operator<<(std::ostream& os, const RobotStates& states) {
  SetFixed(os, 3);
  RecordWriter writer(os);
  // std::to_string writes each part without regard to the stream's fixed notation and precision.
  writer.Field("timestamp") << '[' << std::to_string(states.timestamp[0]) << ", "
                            << std::to_string(states.timestamp[1]) << ']';
  writer.List("q", states.q);
  writer.List("theta", states.theta);
  writer.List("dq", states.dq);
  writer.List("dtheta", states.dtheta);
  writer.List("tau", states.tau);
  writer.List("tau_dot", states.tau_dot);
  writer.List("tau_ext", states.tau_ext);
  writer.List("tau_interact", states.tau_interact);
  writer.List("temperature", states.temperature);
  writer.List("tcp_pose", states.tcp_pose);
  writer.List("tcp_velocity", states.tcp_velocity);
  writer.List("flange_pose", states.flange_pose);
  writer.List("ft_sensor_raw", states.ft_sensor_raw);
  writer.List("ext_wrench_in_tcp", states.ext_wrench_in_tcp);
  writer.List("ext_wrench_in_world", states.ext_wrench_in_world);
  writer.List("ext_wrench_in_tcp_raw", states.ext_wrench_in_tcp_raw);
  writer.List("ext_wrench_in_world_raw", states.ext_wrench_in_world_raw);
  return writer.End();
}

std::ostream& operator<<(std::ostream& os, const RobotActions& actions) {
  SetFixed(os, 3);
  RecordWriter writer(os);
  writer.List("q_d", actions.q_d);
  writer.List("dq_d", actions.dq_d);
  writer.List("tau_d", actions.tau_d);
  writer.List("tcp_pose_d", actions.tcp_pose_d);
  writer.List("tcp_vel_d", actions.tcp_vel_d);
  writer.List("ext_wrench_d", actions.ext_wrench_d);
  return writer.End();
}

std::ostream& operator<<(std::ostream& os, const PlanInfo& plan_info) {
  RecordWriter writer(os);
  writer.Text("pt_name", plan_info.pt_name);
  writer.Text("node_name", plan_info.node_name);
  writer.Text("node_path", plan_info.node_path);
  writer.Text("node_path_time_period", plan_info.node_path_time_period);
  writer.Text("node_path_number", plan_info.node_path_number);
  writer.Text("assigned_plan_name", plan_info.assigned_plan_name);
  // This printer sets no float format, so velocity_scale prints with whatever format the caller's
  // stream carries.
  writer.Field("velocity_scale") << plan_info.velocity_scale;
  writer.Field("waiting_for_step") << plan_info.waiting_for_step;
  return writer.End();
}

std::ostream& operator<<(std::ostream& os, const RobotEvent& event) {
  // The count is taken as nanoseconds, and integer division truncates it to whole seconds: for
  // example, 2999999999 gives 2.
  const std::time_t seconds =
      static_cast<std::time_t>(event.timestamp.time_since_epoch().count() / 1000000000);
  // localtime_r keeps the result per call, so events can be printed from several threads.
  std::tm local = {};
  localtime_r(&seconds, &local);
  RecordWriter writer(os);
  writer.Field("timestamp") << std::put_time(&local, "[%Y-%m-%d %H:%M:%S]");
  writer.Field("level") << EventLevelName(event.level);
  writer.Decimal("id", event.id);
  writer.Text("description", event.description);
  writer.Text("consequences", event.consequences);
  writer.Text("probable_causes", event.probable_causes);
  writer.Text("recommended_actions", event.recommended_actions);
  return writer.End();
}

// Width and force print with three decimals, and is_moving prints as 1 or 0 unless boolalpha is
// set.
std::ostream& operator<<(std::ostream& os, const GripperStates& states) {
  SetFixed(os, 3);
  RecordWriter writer(os);
  writer.Field("width") << states.width;
  writer.Field("force") << states.force;
  writer.Field("is_moving") << states.is_moving;
  return writer.End();
}

}  // namespace orva
}  // namespace ostrel
