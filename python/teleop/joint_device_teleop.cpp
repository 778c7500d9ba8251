// Joint-space robot-robot teleoperation and device-driven teleoperation on a LAN.

#include "bindings.hpp"

namespace ostrel {
namespace teleop {

using namespace ostrel::nilo;

namespace {

// RuntimeError entry shared by the docstrings of both constructors. It has no "Raises:" header and
// keeps the four-space indent because it is concatenated directly after each constructor's own
// ValueError line, which ends in a newline. Only that ValueError line differs between the two
// classes: it names robot_pairs_sn in one and robot_sn_vec in the other.
constexpr const char* kConstructionRaises =
    R"(    RuntimeError: an error occurred during construction, this library's version is
        incompatible with one of the connected robots, or the model of a connected robot is not
        supported.
)";

// Docstring shared by the Stop method of JointTeleopLAN and of DeviceTeleopLAN. Both bind it with
// Unlocked(), like every method this file documents as blocking.
constexpr const char* kStopDoc = R"(
[Blocking] Stop the control loop and make all robots hold their pose.

Blocks until the loop has stopped and all robots hold.

Raises:
    RuntimeError: stopping failed.
)";

// Shared by any_fault of both classes. It has no Args or Raises section because any_fault takes no
// index and is bound without extra arguments.
constexpr const char* kAnyFaultDoc = R"(
[Non-blocking] Whether at least one connected robot is in fault.

Returns:
    True if any robot is in fault.
)";

// Returns a ClearFault docstring in which only the Returns text differs between the two classes.
// returns is inserted after "Returns:\n    ", so each continuation line must carry its own "\n
// " indent, as both callers' texts do. The result is a temporary, read through c_str() within the
// .def chain.
std::string ClearFaultDoc(const char* returns) {
  // The 30 s bound stated here for a critical fault equals the timeout_sec default of 30 at both
  // def sites, so change them together.
  return std::string(R"(
[Blocking] Try to clear minor or critical faults of the robots without a power cycle.

Waits at most timeout_sec seconds; a minor fault normally clears within 3 s, a critical one
within 30 s. Blocks until the faults are cleared or the time is up.

Args:
    timeout_sec: Longest wait in seconds.

Returns:
    )") + returns +
         R"(

Raises:
    RuntimeError: delivering the request to the robots failed.

Warning:
    Clearing a critical fault without a power cycle needs a dedicated device that older robot
    models may lack.
)";
}

// Appended after the Raises block of digital_inputs in both classes; its leading newline gives the
// blank line before "Note:". With the 16 control-box ports first, indices 0 to 15 are those ports,
// and indices 16 and 17 are the two wrist-connector ports.
constexpr const char* kDigitalInputsTail = R"(
Note:
    The 18 digital inputs are the 16 ports of the control box followed by the 2 ports inside the
    wrist connector; list index = port number, True meaning high.
)";

// Appended after the Returns block of instances and of instance. Neither of these two docstrings
// has a Raises section, unlike the other methods taking idx.
constexpr const char* kInstancesTail = R"(
Note:
    For reading robot states and information; no motion command may be sent through the robot
    objects while teleoperation runs.
)";

// Being in the unnamed namespace, this is reachable only through DefineJointTeleop. It registers
// JointTeleopLAN on m and forwards each method to T, with the defaults and docstrings given here.
// idx in every indexed method is a position in robot_pairs_sn.
void DefineJoint(py::module_& m) {
  using T = JointTeleopLAN;
  // Methods documented as blocking carry Unlocked(): Init, SyncPose, Start, Stop, HomeAll,
  // SetJointImpedance and ClearFault. The constructor goes through ConstructUnlocked instead.
  // Activate, SetSoftLimit, SetInertiaShaping, DoF, fault, any_fault, digital_inputs and instances
  // do not. Python-side defaults come only from the py::arg values: an empty sync_positions list,
  // an empty whitelist and a timeout_sec of 30.
  py::class_<T>(m, "JointTeleopLAN", R"(
Control interface for joint-space robot-robot teleoperation of one or more robot pairs connected
to the same LAN.

Each pair is two robots teleoperated bilaterally; two pairs make a dual-arm set-up. Usual
sequence: construct, Init(), SyncPose() for every pair, Start(), Activate(idx, True) for the
pairs that are to move, and finally Stop().
)")
      .def(py::init([](const SerialPairs& robot_pairs_sn, const Strings& whitelist) {
             // Factory lambda: pybind11 takes the returned T as the new instance. The lambda's
             // parameter is named whitelist, but Python callers use the keyword
             // network_interface_whitelist given by py::arg. An empty list, the default, is passed
             // on unchanged.
             return ConstructUnlocked<T>(robot_pairs_sn, whitelist);
           }),
           py::arg("robot_pairs_sn"), py::arg("network_interface_whitelist") = Strings{},
           (std::string(R"(
[Blocking] Connect to all robot pairs.

Blocks until the initialisation sequence has finished and the connections with all robots are
established.

Args:
    robot_pairs_sn: Serial numbers of all robot pairs, one (first, second) tuple each; two pairs
        give a dual-arm teleoperation. A serial number is accepted with or without a blank
        between the model family and the model designation, as in "Talvo 4s-123456" and
        "Talvo4s-123456".
    network_interface_whitelist: IPv4 addresses of the local network interfaces used to search
        for the robots. Empty: all interfaces are tried.

Raises:
    ValueError: an entry of robot_pairs_sn has an invalid format.
)") + kConstructionRaises)
               .c_str())
      .def("Init", &T::Init, Unlocked(), R"(
[Blocking] Ready all robots: enable each robot, then zero its force/torque sensors.

Blocks until the sequence has finished.

Raises:
    RuntimeError: the sequence failed.

Warning:
    The robots must touch nothing while the sensors are zeroed.
)")
      .def("SyncPose", &T::SyncPose, py::arg("idx"),
           py::arg("sync_positions") = std::vector<double>{}, Unlocked(), R"(
[Blocking] Move both robots of a pair to the same joint positions.

Blocks until the sync has finished.

Args:
    idx: Index of the robot pair.
    sync_positions: One joint position per joint, in rad; the size must equal the robots' DoF.
        Empty: the first robot of the pair stays where it is and the second moves to the first
        robot's joint positions.

Raises:
    ValueError: idx is not less than the number of pairs, or the size differs from the DoF.
    RuntimeError: Init has not been called yet.
)")
      .def("Start", &T::Start, Unlocked(), R"(
[Blocking] Start the teleoperation control loop.

Blocks until the loop runs; the caller may have to block further by itself afterwards. No
participant moves until both sides are started.

Raises:
    RuntimeError: the loop fails to start, Init has not been called, or the pose of any pair has
        not been synced with SyncPose.
)")
      .def("Stop", &T::Stop, Unlocked(), kStopDoc)
      .def("HomeAll", &T::HomeAll, Unlocked(), R"(
[Blocking] Move all connected robots to their home posture at the same time.

Blocks until all have reached it.

Raises:
    RuntimeError: teleoperation is running (call Stop first), or commanding any robot failed.

Warning:
    The workspace around every robot must be clear.
)")
      .def("Activate", &T::Activate, py::arg("idx"), py::arg("activated"), R"(
[Non-blocking] Let a pair move or hold it.

Teleoperation starts deactivated.

Args:
    idx: Index of the robot pair.
    activated: True lets the pair move, False holds it.

Raises:
    ValueError: idx is not less than the number of pairs.
)")
      .def("SetSoftLimit", &T::SetSoftLimit, py::arg("idx"), py::arg("zone_degrees"), R"(
[Non-blocking] Set the soft-limit zone of every joint of a pair.

A joint inside the zone receives a repulsive force that keeps it from reaching the actual joint
limit. There is no soft limit by default.

Args:
    idx: Index of the robot pair.
    zone_degrees: Width of the zone on both sides of every joint, in degrees; 0 disables it.

Raises:
    ValueError: idx is not less than the number of pairs.
)")
      .def("SetJointImpedance", &T::SetJointImpedance, py::arg("idx"), py::arg("K_q_ratio"),
           py::arg("Z_q") = std::vector<double>(7, 0.7), Unlocked(), R"(
[Blocking] Set the joint impedance of a pair.

Allowed only after Start; blocks until the request has been delivered.

Args:
    idx: Index of the robot pair.
    K_q_ratio: One stiffness ratio per joint in [0.0, 1.0]; the applied stiffness is the ratio
        times the robot's nominal joint stiffness.
    Z_q: One damping ratio per joint in [0.3, 0.8]; the default is the nominal (safe) value.

Raises:
    ValueError: idx is not less than the number of pairs, a value is outside its range, or a
        list size differs from the DoF.
    RuntimeError: the control loop has not been started, or delivering the request to the
        robots failed.

Warning:
    A damping ratio other than the nominal one may cause performance and stability problems.
)")
      .def("SetInertiaShaping", &T::SetInertiaShaping, py::arg("idx"),
           py::arg("shaped_joint_inertia"), R"(
[Non-blocking] Set the joint-space inertia shaping of a pair.

Inertia shaping uses sensor data to amplify the operator's physical input so that the joint
behaves as if its inertia were smaller or larger than it is: a small shaped inertia feels light,
a large one heavy.

Args:
    idx: Index of the robot pair.
    shaped_joint_inertia: One (enabled, inertia) tuple per joint: whether shaping is on for that
        joint, and the shaped inertia (above 0, in kg*m^2).

Raises:
    ValueError: idx is not less than the number of pairs, a value is outside its range, or the
        size differs from the DoF.

Warning:
    Stability is not guaranteed while shaping is on with untuned values.
)")
      .def("DoF", &T::DoF, py::arg("idx"), R"(
The number of joints of both robots of a pair.

Args:
    idx: Index of the robot pair.

Returns:
    Number of joints.

Raises:
    ValueError: idx is not less than the number of pairs.
)")
      .def("fault", &T::fault, py::arg("idx"), R"(
[Non-blocking] Whether the two robots of a pair are in fault.

Args:
    idx: Index of the robot pair.

Returns:
    Tuple (first_fault, second_fault); True means in fault.

Raises:
    ValueError: idx is not less than the number of pairs.
)")
      .def("any_fault", &T::any_fault, kAnyFaultDoc)
      .def("ClearFault", &T::ClearFault, py::arg("timeout_sec") = 30, Unlocked(),
           ClearFaultDoc("One (first_cleared, second_cleared) tuple per pair in the order of\n"
                         "    robot_pairs_sn; True means cleared or not in fault.")
               .c_str())
      .def("digital_inputs", &T::digital_inputs, py::arg("idx"),
           (std::string(R"(
[Non-blocking] Current readings of the 18 digital inputs of both robots of a pair.

Args:
    idx: Index of the robot pair.

Returns:
    Tuple (first_inputs, second_inputs), each a list of 18 bools.

Raises:
    ValueError: idx is not less than the number of pairs.
)") + kDigitalInputsTail)
               .c_str())
      .def("instances", &T::instances, py::arg("idx"),
           (std::string(R"(
[Non-blocking] The robot client objects of a pair.

Args:
    idx: Index of the robot pair.

Returns:
    Tuple (first_robot, second_robot) of ostrelorva.Robot.
)") + kInstancesTail)
               .c_str())
      .def("__repr__", [](const T&) { return "<ostrelnilo.JointTeleopLAN>"; });
}

// Registers the C++ type DeviceTeleopLan under the Python name DeviceTeleopLAN; only the string
// given to py::class_ is visible from Python. Init's default is Enumerator<ZeroFTSensor>(0), the
// member whose underlying value is 0. The third argument of arg_v is only the text shown in the
// signature, so the two must be changed together.
void DefineDevice(py::module_& m) {
  using T = DeviceTeleopLan;
  // Blocking methods carry Unlocked(): Init, Start, Stop, SetNullSpacePostures and ClearFault.
  // SetRobotMaxContactWrench, fault, any_fault, digital_inputs and instance do not. Start hands
  // cmds to T::Start unchanged, so the length check against robot_sn_vec that its docstring names
  // is left to T. The same MotionControlCmds objects stay in use by the loop after Start returns.
  py::class_<T>(m, "DeviceTeleopLAN", R"(
Control interface for teleoperating one or more robots on the same LAN with external devices.

Each robot is driven by one MotionControlCmds object that the user keeps updating with the
device's target pose.

Example:
    teleop = DeviceTeleopLAN(["Talvo4s-123456"])
    teleop.Init()
    cmd = MotionControlCmds()
    teleop.Start([cmd])
    while running:
        cmd.write(device_pose(), [0.0] * 6, [0.0] * 6)
)")
      .def(py::init([](const Strings& robot_sn_vec, const Strings& whitelist) {
             // Same factory pattern as for JointTeleopLAN, with one serial number per robot. idx
             // in every indexed method below is a position in robot_sn_vec, and cmds given to
             // Start follow the same order.
             return ConstructUnlocked<T>(robot_sn_vec, whitelist);
           }),
           py::arg("robot_sn_vec"), py::arg("network_interface_whitelist") = Strings{},
           (std::string(R"(
[Blocking] Connect to all robots.

Blocks until the initialisation sequence has finished and the connections with all robots are
established. Each robot can be bound to one external device; two serial numbers give a dual-arm
teleoperation with two robots and two devices.

Args:
    robot_sn_vec: One serial number per robot, with or without a blank between the model family
        and the model designation, as in "Talvo 4s-123456" and "Talvo4s-123456".
    network_interface_whitelist: IPv4 addresses of the local network interfaces used to search
        for the robots. Empty: all interfaces are tried.

Raises:
    ValueError: an entry of robot_sn_vec has an invalid format.
)") + kConstructionRaises)
               .c_str())
      .def("Init", &T::Init,
           py::arg_v("zero_ft_sensor", Enumerator<ZeroFTSensor>(0), "ZeroFTSensor.Enable"),
           Unlocked(),
           R"(
[Blocking] Ready all robots.

In sequence: enables the robot, clears a fault if there is one, and zeroes the force/torque
sensors if zero_ft_sensor is ZeroFTSensor.Enable. Blocks until finished.

Args:
    zero_ft_sensor: Whether to zero the force/torque sensors.

Raises:
    RuntimeError: the sequence failed.

Warning:
    The robots must touch nothing while the sensors are zeroed.
)")
      .def("Start", &T::Start, py::arg("cmds"), Unlocked(), R"(
[Blocking] Start the control loop.

The control loop keeps reading the command objects after Start has returned, so the library
keeps its shared references to them; keep updating them with MotionControlCmds.write. Blocks
until the loop runs; the caller may have to block further by itself.

Args:
    cmds: One MotionControlCmds per robot, in the order of robot_sn_vec.

Raises:
    RuntimeError: the loop fails to start, Init has not been called, or cmds and robot_sn_vec
        differ in length.
)")
      .def("Stop", &T::Stop, Unlocked(), kStopDoc)
      .def("SetRobotMaxContactWrench", &T::SetRobotMaxContactWrench, py::arg("idx"),
           py::arg("max_wrench"), R"(
[Non-blocking] Set the maximum contact wrench of a robot.

The controller regulates its output so that the contact wrench with the environment stays under
these values.

Args:
    idx: Index of the robot in robot_sn_vec.
    max_wrench: [fx, fy, fz, mx, my, mz] in N and Nm.

Raises:
    ValueError: a value is negative.
    RuntimeError: the teleoperation is not initialised.
)")
      .def("SetNullSpacePostures", &T::SetNullSpacePostures, py::arg("idx"),
           py::arg("ref_positions"), Unlocked(), R"(
[Blocking] Set the reference joint positions of a robot's null-space posture control.

Allowed only after Start. An arm with redundant joints (DoF above 6) can change its overall
posture without disturbing the primary Cartesian motion-force task; the null-space control pulls
the arm as close to the reference posture as it can without disturbing that task. Blocks until
the request has been delivered.

Args:
    idx: Index of the robot in robot_sn_vec.
    ref_positions: One reference position per joint, in rad.

Raises:
    ValueError: idx is not less than the number of robots, a value lies outside the joint
        limits, or the size differs from the DoF.
    RuntimeError: the loop has not been started, or delivering the request failed.
)")
      .def("fault", &T::fault, py::arg("idx"), R"(
[Non-blocking] Whether a robot is in fault.

Args:
    idx: Index of the robot in robot_sn_vec.

Returns:
    True if the robot is in fault.

Raises:
    ValueError: idx is not less than the number of robots.
)")
      .def("any_fault", &T::any_fault, kAnyFaultDoc)
      .def("ClearFault", &T::ClearFault, py::arg("timeout_sec") = 30, Unlocked(),
           ClearFaultDoc("One bool per robot in the order of robot_sn_vec; True means cleared or\n"
                         "    not in fault.")
               .c_str())
      .def("digital_inputs", &T::digital_inputs, py::arg("idx"),
           (std::string(R"(
[Non-blocking] Current readings of the 18 digital inputs of a robot.

Args:
    idx: Index of the robot in robot_sn_vec.

Returns:
    List of 18 bools.

Raises:
    ValueError: idx is not less than the number of robots.
)") + kDigitalInputsTail)
               .c_str())
      .def("instance", &T::instance, py::arg("idx"),
           (std::string(R"(
[Non-blocking] The robot client object of a robot.

Args:
    idx: Index of the robot in robot_sn_vec.

Returns:
    ostrelorva.Robot.
)") + kInstancesTail)
               .c_str())
      .def("__repr__", [](const T&) { return "<ostrelnilo.DeviceTeleopLAN>"; });
}

}  // namespace

// Public entry point that ExecModule calls after DefineGripperRemoteControl. It must run before
// ScopeOneShotReads, which reroutes only the functions already present in the module's dictionary
// and in its classes' dictionaries.
void DefineJointTeleop(py::module_& m) { DefineJoint(m); }
// Called by ExecModule right after DefineJointTeleop and, like it, before ScopeOneShotReads.
// DeviceTeleopLAN's methods are therefore rerouted too, and its constructor refuses a re-entrant
// call on an instance still being constructed.
void DefineDeviceTeleop(py::module_& m) { DefineDevice(m); }

}  // namespace teleop
}  // namespace ostrel
