// Transparent Cartesian teleoperation over a LAN and across a WAN.

#include <tuple>

#include "bindings.hpp"

namespace ostrel {
namespace teleop {

using namespace ostrel::nilo;

namespace {

// A lambda rather than a stored py::arg_v, so the default is built each time a binding is defined,
// after the definition steps have registered ZeroFTSensor. pybind11 converts an arg_v's value to a
// Python object when the arg_v is constructed, and that conversion needs the running interpreter
// and the registered type. Each call also gives Init and InitWithIdx their own arg_v. The third
// argument is the text the signature shows for the default, in place of the converted value's
// repr.
const auto kZeroFtDefault = [] {
  return py::arg_v("zero_ft_sensor", Enumerator<ZeroFTSensor>(0), "ZeroFTSensor.Enable");
};

// Class docstring of TransparentCartesianTeleopLAN, passed to py::class_ in DefineLan.
constexpr const char* kLanDoc = R"(
Transparent Cartesian teleoperation of one or more leader/follower robot pairs on one LAN.

All robots are connected to the same local network and driven from this computer. The follower
copies the leader's motion in real time, synchronised and force-guided, and the operator gets
high-fidelity haptic feedback. The leader robot is the one a human operator moves (first serial
number of a pair); the follower robot interacts with the workpiece or remote environment (second
serial number of a pair).

Warning:
    Every robot must be fitted with a force/torque sensor at the flange end.
)";

// Class docstring of TransparentCartesianTeleopWAN. It describes both network configurations
// because the class registers one constructor per configuration type.
constexpr const char* kWanDoc = R"(
One side of a transparent Cartesian teleoperation across a wide-area network (WAN).

One instance runs on each side's computer; its role (leader or follower) fixes which robot of
every pair it controls. The leader robot is the one a human operator moves (first serial number
of a pair); the follower robot interacts with the workpiece or remote environment (second serial
number). The WAN connection is the link between the two sides, and the message latency is the
end-to-end latency of the messages received from the other side over it. The sides talk either
over a direct TCP link (NetworkCfgStd: one side needs a public IPv4 address and a port-forwarding
rule) or through a relay server that routes, encrypts and authenticates the messages
(NetworkCfgPro: each side only needs Internet access).

Warning:
    Every robot must be fitted with a force/torque sensor at the flange end.
)";

// Only the head of the LAN constructor's docstring. DefineLan appends kConstructionRuntimeError
// and then kLanInitNote, so this text has to end inside its Raises section.
constexpr const char* kLanInitDoc = R"(
[Blocking] Connect to all robot pairs and run the library's initialisation sequence.

Args:
    robot_pairs_sn: Serial numbers of the robot pairs, one (leader, follower) tuple each, at most
        kMaxRobotPairsNum pairs; two pairs make a dual-arm teleoperation. Accepted formats:
        "Talvo 4s-123456" and "Talvo4s-123456", e.g. [("Talvo4s-123456", "Talvo4s-654321")].
    network_interface_whitelist: IPv4 addresses of the local network interfaces that may be used
        to look for and connect to the robots. Empty: all interfaces are tried.

Raises:
    ValueError: a serial number's format is invalid, or more than kMaxRobotPairsNum pairs.
)";
// Appended last to the LAN constructor's docstring, after the RuntimeError entry.
constexpr const char* kLanInitNote = R"(
Note:
    Returns once the connection with all robots is established and initialisation has finished.
)";

// The four-space indent makes this text another entry of whatever Raises section precedes it. It
// is shared by the LAN constructor and WanInitDoc, and each places it right after a ValueError
// entry.
constexpr const char* kConstructionRuntimeError =
    R"(    RuntimeError: an error occurred during construction, the library version is incompatible
        with a connected robot, a robot model is not supported, or another teleoperation object
        exists.
)";

// Builds a WAN constructor docstring from three caller-supplied pieces. summary follows
// "[Blocking] ". config_arg becomes the Args entry between role and verbose, so it must bring its
// own four-space indent and "\n        " continuation breaks, as both callers do. value_error
// completes the "ValueError: " line. The result is a temporary std::string whose c_str() the
// caller passes to def. It lives until the end of that whole statement.
std::string WanInitDoc(const char* summary, const char* config_arg, const char* value_error) {
  // The leading "\n" matches the raw-string docstrings, which all start with a line break after
  // R"(.
  return std::string("\n[Blocking] ") + summary + R"(

Args:
    robot_pairs_sn: Serial numbers of the robot pairs, one (leader, follower) tuple each, at most
        kMaxRobotPairsNum pairs. Accepted formats: "Talvo 4s-123456" and "Talvo4s-123456".
        Both sides must pass the same list.
    role: Role.WAN_TELEOP_LEADER (this side is operated by a human) or Role.WAN_TELEOP_FOLLOWER
        (this side interacts with the remote environment).
)" + config_arg +
         R"(
    verbose: True: periodically print warnings about the WAN connection and the latency.

Raises:
    ValueError: )" +
         value_error + "\n" + kConstructionRuntimeError + R"(
Note:
    Returns once the connection with this side's robots is established and initialisation has
    finished. It does not wait for the WAN connection to the other side.
)";
}

// Shared by Init of both classes through DefineRunControl, which is why it spells out both the LAN
// and the WAN scope.
constexpr const char* kInitDoc = R"(
[Blocking] Get the robots ready for teleoperation.

Runs, in order: (a) enable the robot if its servo is off; (b) zero the force/torque sensors if
zero_ft_sensor is ZeroFTSensor.Enable; (c) stop the robot and initialise the teleoperation
control parameters. LAN: all robots; WAN: this side's robots. Blocks until the sequence has
finished.

Args:
    limit_wrist_singular: Limit motion near the wrist singularity; twisting into that zone may
        make the robot report an error.
    zero_ft_sensor: Whether to zero the force/torque sensors.

Raises:
    RuntimeError: the initialisation sequence failed.

Warning:
    Sensor zeroing needs the robot to touch nothing.
)";

// Used for InitWithIdx of both classes. ValueError is marked LAN-only here.
constexpr const char* kInitWithIdxDoc = R"(
[Blocking] Get the robots of one pair ready for teleoperation.

Runs, in order: (a) enable the robot if its servo is off; (b) zero the force/torque sensors if
zero_ft_sensor is ZeroFTSensor.Enable; (c) stop the robot and initialise the teleoperation
control parameters. Blocks until the sequence has finished.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    limit_wrist_singular: Limit motion near the wrist singularity; twisting into that zone may
        make the robot report an error.
    zero_ft_sensor: Whether to zero the force/torque sensors.

Raises:
    ValueError: LAN: idx is out of range.
    RuntimeError: the initialisation sequence failed.

Warning:
    Sensor zeroing needs the robot to touch nothing.
)";

// Passed as start_doc to DefineRunControl for the LAN class only.
constexpr const char* kLanStartDoc = R"(
[Non-blocking] Start the teleoperation control loop of all robot pairs.

Raises:
    RuntimeError: not initialised by Init.

Note:
    The follower keeps following the leader's relative motion only while teleoperation is
    started and engaged.
)";

// Passed as start_doc for the WAN class. It lists the extra WAN conditions before teleoperation
// works.
constexpr const char* kWanStartDoc = R"(
[Non-blocking] Start the teleoperation control loop of this side's robots.

Raises:
    RuntimeError: not initialised by Init.

Note:
    Teleoperation works only when (a) the control loops of leaders and followers have started
    normally, (b) the WAN connection is established and the message latency is in the valid
    range, and (c) the leader side has engaged.
)";

// One text for StartWithIdx in both classes, so WAN-specific conditions are given in parentheses.
constexpr const char* kStartWithIdxDoc = R"(
[Non-blocking] Start the teleoperation control loop of one robot pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Raises:
    ValueError: LAN: idx is out of range.
    RuntimeError: not initialised by Init or InitWithIdx.

Note:
    The follower follows the leader only while teleoperation is started and engaged (over WAN
    also only while the WAN connection is up and the latency is valid).
)";

// Stop of both classes. The binding releases the interpreter lock, because this call blocks until
// the robots hold.
constexpr const char* kStopDoc = R"(
[Blocking] Stop the control loop and make the robots hold their pose.

Blocks until the robots are stopped in hold.

Raises:
    RuntimeError: failed to stop the robots.

Note:
    To control a robot individually, call Stop first. To restart, call Init then Start. To pause
    without stopping, lock or unlock all axes with SetAxisLockCmd, which does not block.
)";

constexpr const char* kStopWithIdxDoc = R"(
[Blocking] Stop the control loop of one robot pair and make its robots hold their pose.

Blocks until the robots are stopped in hold.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Raises:
    ValueError: LAN: idx is out of range.
    RuntimeError: failed to stop the robots.

Note:
    To restart the pair, call InitWithIdx then StartWithIdx. To pause without stopping, lock or
    unlock all axes with SetAxisLockCmd, which does not block.
)";

// HomeAll of both classes. It is bound with the lock released, since it blocks until every robot
// has arrived.
constexpr const char* kHomeAllDoc = R"(
[Blocking] Move all connected robots to their home posture at the same time.

Blocks until all have arrived. Over WAN each side homes only its own robots, so it must be
called on both sides to home every robot.

Raises:
    RuntimeError: teleoperation is running (call Stop first), or failed to command any of the
        robots.

Warning:
    The workspace around every robot must be clear.
)";

// Engage of both classes. The WAN-only RuntimeError case is written into the shared text.
constexpr const char* kEngageDoc = R"(
[Non-blocking] Engage or disengage the leader and follower of a pair.

While disengaged, the operator can move the leader back to the centre of its workspace or
re-orient it for better ergonomics, and the follower stays still. After re-engaging, the follower
copies only the leader's relative motion; it does not mirror the leader's joint or Cartesian
pose. Teleoperation is disengaged by default.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    engaged: True to engage, False to disengage.

Raises:
    ValueError: idx is out of range.
    RuntimeError: control loop not started; WAN: this instance is not the leader.
)";

// Shared by the stopped binding of both classes.
constexpr const char* kStoppedDoc = R"(
[Non-blocking] Whether the teleoperation of a pair is stopped.

After a start, the teleoperation process may stop because (a) the user called Stop, (b) a robot
became not operational, (c) the control mode did not match, (d) the network between the user's
computer and the control box was unstable, or (e) another reason. Check the reason, then call
Init and Start again.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    True: stopped; False: started.

Raises:
    ValueError: idx is out of range.
)";

// Used by DefineAxisLockAndStatus for both classes. The binding keeps the interpreter lock,
// matching its non-blocking label.
constexpr const char* kSetAxisLockCmdDoc = R"(
[Non-blocking] Set the leader robot's axis-locking command.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    cmd: Which axes to lock and in which reference frame.

Raises:
    ValueError: idx is out of range.
    RuntimeError: WAN: this instance is not the leader.
)";

constexpr const char* kGetAxisLockStateDoc = R"(
[Non-blocking] The leader robot's current axis-locking state.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    AxisLock: the locked axes and their reference frame.

Raises:
    ValueError: idx is out of range.
    RuntimeError: WAN: this instance is not the leader.
)";

// LAN variant of the status docstring, passed to DefineAxisLockAndStatus as status_doc. It covers
// leader and follower only.
constexpr const char* kLanTeleopStatusDoc = R"(
[Non-blocking] Why teleoperation of a pair is restricted, paused or stopped, and what to do next.

status.primary is the issue to show first; status.issues lists every condition that is active
now. Covers joint limits, singularities, high joint velocity, robot fault and control-mode
mismatch, on both leader and follower.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    TeleopStatus: a snapshot of the pair's teleoperation health.

Raises:
    ValueError: idx is out of range.
)";

// WAN variant of the status docstring. It adds the latency, peer and clock conditions that only
// the WAN class reports.
constexpr const char* kWanTeleopStatusDoc = R"(
[Non-blocking] Why teleoperation of a pair is restricted, paused or stopped, and what to do next.

status.primary is the issue to show first; status.issues lists every condition that is active
now. Covers joint limits, singularities, high joint velocity, robot fault and control-mode
mismatch on both the local and the peer robots, plus high network latency (forced disengage),
peer disconnect and clock mismatch (forced disengage when the measured latency is negative).

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    TeleopStatus: a snapshot of the pair's teleoperation health.

Raises:
    ValueError: idx is out of range.
)";

// Builds the null-space posture docstring. lan_note is inserted right after the "Blocks until the
// request has been delivered." sentence with no separator of its own. The LAN bindings therefore
// pass " Call only after Start." with a leading space, and the WAN binding passes "" to add
// nothing.
std::string NullSpaceDoc(const char* summary, const char* lan_note) {
  return std::string("\n[Blocking] ") + summary + R"(

The reference joint positions, one per joint, pull a robot with more than 6 joint degrees of
freedom as close to this posture as possible without disturbing the primary Cartesian
motion-force task. Blocks until the request has been delivered.)" +
         lan_note + R"(

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    ref_joint_positions: Reference joint positions in rad; size equal to the robot's degrees of
        freedom.

Raises:
    ValueError: idx is out of range, a value is outside the joint limits, or the size differs
        from the robot's degrees of freedom.
    RuntimeError: control loop not started, or the request was not delivered.
)";
}

// Builds the contact-wrench docstring of both classes from a one-line summary. The bindings that
// use it keep the interpreter lock, matching the non-blocking label.
std::string MaxWrenchDoc(const char* summary) {
  return std::string("\n[Non-blocking] ") + summary + R"(

The controller regulates its output so that the contact wrench with the environment stays below
these values.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    max_wrench: [fx, fy, fz, mx, my, mz] in N and Nm.

Raises:
    ValueError: a negative value, or idx is out of range.
    RuntimeError: teleoperation not initialised.
)";
}

// Appended by ClearFaultDoc after the Raises section, so every ClearFault docstring ends with this
// warning.
constexpr const char* kClearFaultWarning = R"(
Warning:
    Clearing a critical fault without a power cycle needs a dedicated device that older robot
    models may lack.
)";

// robots completes the sentence "Applies to ...". returns becomes the Returns entry after a
// four-space indent, so a multi-line returns text must continue with "\n    ", as both callers do.
// The concatenation starts from std::string so that the following + operators join strings and not
// raw pointers.
std::string ClearFaultDoc(const char* robots, const char* returns) {
  return std::string(R"(
[Blocking] Try to clear minor or critical faults without a power cycle.

Applies to )") +
         robots + R"(. Blocks until the faults are cleared or until timeout_sec seconds
have passed. A minor fault normally clears within 3 s and a critical one within 30 s.

Args:
    timeout_sec: Longest wait in seconds.

Returns:
    )" + returns +
         R"(

Raises:
    RuntimeError: failed to deliver the request to the robots.
)" + kClearFaultWarning;
}

// Appended to LAN instances and WAN instance.
constexpr const char* kInstancesNote = R"(
Note:
    The robot client objects may be used to read robot states and information, but must not be
    used to send motion commands while teleoperation runs.
)";

// Appended to digital_inputs of both classes. It gives the index order of the 18 entries.
constexpr const char* kDigitalInputsNote = R"(
Note:
    The 18 digital inputs are the 16 ports on the control box followed by the 2 ports inside the
    wrist connector; list index equals port index; True is high.
)";

// Methods both Cartesian classes share, in the order both register them.
template <typename T>
void DefineRunControl(py::class_<T>& cls, const char* start_doc) {
  // Init, Stop, HomeAll, InitWithIdx and StopWithIdx carry Unlocked() because their docstrings
  // mark them blocking. Arguments are converted before the lock is released, so the C++ call sees
  // only C++ values. Start, StartWithIdx and Engage keep the lock. The py::arg entries must follow
  // the C++ parameter order, here limit_wrist_singular then zero_ft_sensor. T must declare every
  // member named here, or the instantiation for that class fails to compile.
  cls.def("Init", &T::Init, py::arg("limit_wrist_singular") = true, kZeroFtDefault(), Unlocked(),
          kInitDoc)
      .def("Start", &T::Start, start_doc)
      .def("Stop", &T::Stop, Unlocked(), kStopDoc)
      .def("HomeAll", &T::HomeAll, Unlocked(), kHomeAllDoc)
      .def("InitWithIdx", &T::InitWithIdx, py::arg("idx"), py::arg("limit_wrist_singular") = true,
           kZeroFtDefault(), Unlocked(), kInitWithIdxDoc)
      .def("StartWithIdx", &T::StartWithIdx, py::arg("idx"), kStartWithIdxDoc)
      .def("StopWithIdx", &T::StopWithIdx, py::arg("idx"), Unlocked(), kStopWithIdxDoc)
      .def("Engage", &T::Engage, py::arg("idx"), py::arg("engaged"), kEngageDoc);
}

// status_doc selects the LAN or WAN status text. None of these three bindings releases the
// interpreter lock.
template <typename T>
void DefineAxisLockAndStatus(py::class_<T>& cls, const char* status_doc) {
  cls.def("SetAxisLockCmd", &T::SetAxisLockCmd, py::arg("idx"), py::arg("cmd"), kSetAxisLockCmdDoc)
      .def("GetAxisLockState", &T::GetAxisLockState, py::arg("idx"), kGetAxisLockStateDoc)
      .def("GetTeleopStatus", &T::GetTeleopStatus, py::arg("idx"), status_doc);
}

// Registers the LAN class in this order: constructor, pair readers, shared run control, force and
// feedback setters, shared axis lock and status, then posture, wrench, stiffness, fault clearing
// and repr.
void DefineLan(py::module_& m) {
  using T = TransparentCartesianTeleopLAN;
  // With no holder type given, pybind11 holds each instance in a std::unique_ptr<T>. This matches
  // the unique_ptr the init factory below returns.
  py::class_<T> cls(m, "TransparentCartesianTeleopLAN", kLanDoc);
  // The factory routes construction through ConstructUnlocked so that the blocking connection and
  // initialisation run without the interpreter lock. The whitelist defaults to an empty Strings,
  // which the docstring documents as trying every interface.
  cls.def(py::init([](const SerialPairs& robot_pairs_sn, const Strings& whitelist) {
            // If T's constructor throws, the gil_scoped_release inside ConstructUnlocked
            // reacquires the lock during unwinding before the exception reaches pybind11. pybind11
            // maps std::invalid_argument to ValueError and std::runtime_error to RuntimeError.
            return ConstructUnlocked<T>(robot_pairs_sn, whitelist);
          }),
          py::arg("robot_pairs_sn"), py::arg("network_interface_whitelist") = Strings{},
          (std::string(kLanInitDoc) + kConstructionRuntimeError + kLanInitNote).c_str())
      .def("digital_inputs", &T::digital_inputs, py::arg("idx"),
           (std::string(R"(
[Non-blocking] Current readings of the digital inputs of both robots of a pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    Tuple (leader_inputs, follower_inputs), each a list of kIOPorts (18) bools.

Raises:
    ValueError: idx is out of range.
)") + kDigitalInputsNote)
               .c_str())
      .def("fault", &T::fault, py::arg("idx"), R"(
[Non-blocking] Whether the robots of a pair are in fault.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    Tuple (leader_fault, follower_fault); True means fault.

Raises:
    ValueError: idx is out of range.
)")
      .def("any_fault", &T::any_fault, R"(
[Non-blocking] Whether at least one connected robot is in fault.

Returns:
    True if any robot is in fault.
)")
      .def("stopped", &T::stopped, py::arg("idx"), kStoppedDoc)
      .def("instances", &T::instances, py::arg("idx"),
           (std::string(R"(
[Non-blocking] The robot client objects of a pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    Tuple (leader_robot, follower_robot) of ostrelorva.Robot.

Raises:
    ValueError: idx is out of range.
)") + kInstancesNote)
               .c_str());
  // The run-control methods are registered after the readers and with the LAN Start text.
  DefineRunControl(cls, kLanStartDoc);
  // The LAN-only force and feedback setters are non-blocking and keep the interpreter lock.
  // in_world defaults to true, meaning the World frame, and factor defaults to 1.0, meaning full
  // transparency.
  cls.def("SetRepulsiveForce", &T::SetRepulsiveForce, py::arg("idx"), py::arg("repulsive_force"),
          py::arg("in_world") = true, R"(
[Non-blocking] Apply a virtual repulsive force on the follower robot.

The force acts only on unlocked axes and is ignored when manipulability is not good enough.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    repulsive_force: [fx, fy, fz] in N.
    in_world: True: the force is expressed in the World frame; False: in the TCP frame.

Raises:
    ValueError: idx is out of range.

Warning:
    An overlarge or discontinuous force can make the robot report errors; only users who can
    program robots should use it.
)")
      .def("SetWrenchFeedbackScalingFactor", &T::SetWrenchFeedbackScalingFactor, py::arg("idx"),
           py::arg("factor") = 1.0, R"(
[Non-blocking] Scale the follower's wrench that is fed back to the operator.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    factor: 0 means no feedback; 1 means full transparency and is recommended; above 1
        amplifies. Valid range [0, kMaxWrenchFeedbackScale].

Raises:
    ValueError: factor is outside [0, kMaxWrenchFeedbackScale].

Warning:
    Use values above 1 only when the follower's contact forces are very small (for example with
    very soft objects), or together with SetFollowerMaxContactWrench; be careful when the
    follower touches stiff objects.
)");
  // The LAN status text lists leader and follower conditions only.
  DefineAxisLockAndStatus(cls, kLanTeleopStatusDoc);
  // The null-space setters block until delivery and so release the lock. SetFollowerCartStiff has
  // two overloads, each picked with overload_cast because the bare member pointer is ambiguous.
  // pybind11 tries them in registration order, so a single number binds to stiff_scale and a
  // six-element sequence to K_x. Keyword calls choose by name, since the two names differ. idx is
  // unsigned int here, so a negative idx fails argument conversion (TypeError) before reaching the
  // library.
  cls.def("SetLeaderNullSpacePosture", &T::SetLeaderNullSpacePosture, py::arg("idx"),
          py::arg("ref_joint_positions"), Unlocked(),
          NullSpaceDoc("Set the null-space posture of the leader robot.", " Call only after Start.")
              .c_str())
      .def("SetFollowerNullSpacePosture", &T::SetFollowerNullSpacePosture, py::arg("idx"),
           py::arg("ref_joint_positions"), Unlocked(),
           NullSpaceDoc("Set the null-space posture of the follower robot.",
                        " Call only after Start.")
               .c_str())
      .def("SetFollowerMaxContactWrench", &T::SetFollowerMaxContactWrench, py::arg("idx"),
           py::arg("max_wrench"),
           MaxWrenchDoc("Set the maximum contact wrench of the follower robot.").c_str())
      .def("SetLeaderMaxContactWrench", &T::SetLeaderMaxContactWrench, py::arg("idx"),
           py::arg("max_wrench"),
           MaxWrenchDoc("Set the maximum contact wrench of the leader robot.").c_str())
      .def("SetFollowerCartStiff",
           py::overload_cast<unsigned int, double>(&T::SetFollowerCartStiff), py::arg("idx"),
           py::arg("stiff_scale"), Unlocked(), R"(
[Blocking] Scale the follower's default Cartesian motion stiffness on all 6 axes.

Blocks until the request is delivered. Usually the follower's stiffness need not be changed; it
may need lowering when the follower touches a stiff workpiece.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    stiff_scale: Ratio in [0, 1].

Raises:
    ValueError: stiff_scale is outside [0, 1].
    RuntimeError: teleoperation not initialised.
)")
      .def("SetFollowerCartStiff",
           py::overload_cast<unsigned int, const std::array<double, kCartDoF>&>(
               &T::SetFollowerCartStiff),
           py::arg("idx"), py::arg("K_x"), Unlocked(), R"(
[Blocking] Set the follower's Cartesian motion stiffness.

Blocks until the request is delivered. Usually the follower's stiffness need not be changed; it
may need lowering when the follower touches a stiff workpiece.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    K_x: [kx, ky, kz, kRx, kRy, kRz] in N/m and Nm/rad, each within [0, K_x_nom], the robot's
        nominal Cartesian stiffness of RobotInfo.

Raises:
    ValueError: a K_x value is outside [0, K_x_nom].
    RuntimeError: teleoperation not initialised.
)")
      .def("ClearFault", &T::ClearFault, py::arg("timeout_sec") = 30, Unlocked(),
           ClearFaultDoc("all robots",
                         "List with one tuple (leader_cleared, follower_cleared) per pair; True\n"
                         "    for a robot that was cleared or had no fault.")
               .c_str())
      .def("__repr__", [](const T&) { return "<ostrelnilo.TransparentCartesianTeleopLAN>"; });
}

// Registers the WAN class: two constructors, WAN-only readers, shared run control, WAN setters,
// shared axis lock and status, then fault clearing and repr.
void DefineWan(py::module_& m) {
  using T = TransparentCartesianTeleopWAN;
  // The class again uses the default unique_ptr holder, which matches ConstructUnlocked's return
  // type.
  py::class_<T> cls(m, "TransparentCartesianTeleopWAN", kWanDoc);
  // The first constructor, for NetworkCfgStd. pybind11 tries constructors in registration order,
  // so a positional configuration object picks the overload whose type it converts to. A keyword
  // call picks by name: network_cfg here, network_cfg_pro below.
  cls.def(py::init([](const SerialPairs& robot_pairs_sn, Role role,
                      const NetworkCfgStd& network_cfg, bool verbose) {
            // Copied while the interpreter lock is still held. Once ConstructUnlocked releases the
            // lock, the constructor reads only this local value, which no other Python thread can
            // change meanwhile.
            NetworkCfgStd own_cfg = network_cfg;
            // role and verbose are already plain values. own_cfg is forwarded as an lvalue into
            // T's constructor.
            return ConstructUnlocked<T>(robot_pairs_sn, role, own_cfg, verbose);
          }),
          py::arg("robot_pairs_sn"), py::arg("role"), py::arg("network_cfg"),
          py::arg("verbose") = true,
          WanInitDoc("Connect to this side's robots and set up the direct TCP link to the other "
                     "side.",
                     "    network_cfg: Direct TCP configuration: TCP server or client, public "
                     "IPv4 address, listening\n        port, LAN IPv4 whitelist and WAN interface "
                     "names.",
                     "invalid format of robot_pairs_sn, public IPv4 address, LAN IPv4 "
                     "whitelist, WAN\n        interface name or listening port.")
              .c_str())
      .def(py::init([](const SerialPairs& robot_pairs_sn, Role role,
                       const NetworkCfgPro& network_cfg_pro, bool verbose) {
             // Same local copy for the relay configuration, made before the lock is released.
             NetworkCfgPro own_cfg = network_cfg_pro;
             // Forwards to the NetworkCfgPro constructor of T, chosen by own_cfg's type.
             return ConstructUnlocked<T>(robot_pairs_sn, role, own_cfg, verbose);
           }),
           py::arg("robot_pairs_sn"), py::arg("role"), py::arg("network_cfg_pro"),
           py::arg("verbose") = true,
           WanInitDoc("Connect to this side's robots and join the relay server.",
                      "    network_cfg_pro: Relay configuration: path of the relay-server "
                      "credential file \"client.conf\"\n        and an optional LAN IPv4 "
                      "whitelist.",
                      "invalid robot_pairs_sn or network configuration.")
               .c_str())
      .def(
          "CheckTeleopConnectionLatency",
          [](const T& teleop, unsigned int idx) {
            // The C++ method reports the latency through a reference argument, which a Python
            // caller cannot receive. The lambda supplies a local initialised to 0.0, so a path
            // that does not write it yields 0.0 rather than an indeterminate value.
            double latency_ms = 0.0;
            // Keeps the interpreter lock, matching the non-blocking label. idx is bound as
            // unsigned int, so negative values fail conversion.
            const bool connected = teleop.CheckTeleopConnectionLatency(idx, latency_ms);
            // Returns a Python tuple in the documented order: the connection flag first, then the
            // latency in ms.
            return std::make_tuple(connected, latency_ms);
          },
          py::arg("idx"), R"(
[Non-blocking] Check the WAN connection and the message latency of a pair.

The library estimates the average message latency in milliseconds with a sliding-window filter
that suppresses transient spikes.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    Tuple (connected, latency_ms):
        no message from the peer yet, or none for more than 1 s: (False, a very large value);
        connected: (True, latency in [0, threshold]) (threshold 200 ms by default, set by
            SetTeleopLatencyLimit);
        over limit, messages arrive later than the threshold or none for longer than it:
            (False, above the threshold; when no message has come, at least the time since the
            last message);
        clock mismatch: (False, negative); synchronise both computers' system clocks, for
            example with chrony.

Raises:
    ValueError: idx is out of range.

Warning:
    A latency above 200 ms means poor connection quality and may delay feedback or command
    execution. While the latency is above the threshold or negative, teleoperation is
    disengaged and the followers hold their pose.
)")
      .def("fault", &T::fault, py::arg("idx"), R"(
[Non-blocking] Whether this side's robot of a pair is in fault.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    True means fault.

Raises:
    ValueError: idx is out of range.
)")
      .def("digital_inputs", &T::digital_inputs, py::arg("idx"),
           (std::string(R"(
[Non-blocking] Current readings of the digital inputs of this side's robot of a pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    List of kIOPorts (18) bools.

Raises:
    ValueError: idx is out of range.
)") + kDigitalInputsNote)
               .c_str())
      .def("role", &T::role, R"(
[Non-blocking] The role of this side.

Returns:
    Role.WAN_TELEOP_LEADER or Role.WAN_TELEOP_FOLLOWER.
)")
      .def("robot_pair_sn", &T::robot_pair_sn, py::arg("idx"), R"(
[Non-blocking] The serial numbers of a pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    Tuple (leader_sn, follower_sn).

Raises:
    ValueError: idx is out of range.
)")
      .def("stopped", &T::stopped, py::arg("idx"), kStoppedDoc)
      .def("instance", &T::instance, py::arg("idx"),
           (std::string(R"(
[Non-blocking] The robot client object of this side's robot of a pair.

Args:
    idx: Index of the robot pair in robot_pairs_sn.

Returns:
    ostrelorva.Robot.

Raises:
    ValueError: idx is out of range.
)") + kInstancesNote)
               .c_str());
  // The WAN run-control methods are registered after the readers, with the WAN Start text.
  DefineRunControl(cls, kWanStartDoc);
  // The WAN posture setter passes an empty lan_note, so its docstring has no "call after Start"
  // sentence. Its Raises entry still lists the not-started case. The latency limit defaults to
  // 200.0, the same value the docstring states.
  cls.def("SetNullSpacePosture", &T::SetNullSpacePosture, py::arg("idx"),
          py::arg("ref_joint_positions"), Unlocked(),
          NullSpaceDoc("Set the null-space posture of this side's robot.", "").c_str())
      .def("SetMaxContactWrench", &T::SetMaxContactWrench, py::arg("idx"), py::arg("max_wrench"),
           MaxWrenchDoc("Set the maximum contact wrench of this side's robot.").c_str())
      .def("SetTeleopLatencyLimit", &T::SetTeleopLatencyLimit, py::arg("idx"),
           py::arg("threshold_ms") = 200.0, R"(
[Non-blocking] Set the maximum acceptable message latency.

When the measured latency exceeds it or is negative (clock mismatch), teleoperation is
disengaged and the followers hold their pose until the latency is back in range.

Args:
    idx: Index of the robot pair in robot_pairs_sn.
    threshold_ms: Latency limit in ms, valid range [0, 350], default 200.

Raises:
    ValueError: idx is out of range, or threshold_ms is negative or above 350.

Warning:
    A very low limit causes frequent disengagement through normal latency fluctuation; a very
    high one harms responsiveness.
)");
  // The WAN status text adds latency, peer and clock conditions.
  DefineAxisLockAndStatus(cls, kWanTeleopStatusDoc);
  // timeout_sec defaults to 30 s, the documented worst case for a critical fault. The lock is
  // released for up to that long. Each list entry is a single bool for this side's robot, not a
  // pair tuple.
  cls.def("ClearFault", &T::ClearFault, py::arg("timeout_sec") = 30, Unlocked(),
          ClearFaultDoc("this side's robots",
                        "List with one bool per pair for this side's robot; True for a robot\n"
                        "    that was cleared or had no fault.")
              .c_str())
      .def("__repr__", [](const T&) { return "<ostrelnilo.TransparentCartesianTeleopWAN>"; });
}

}  // namespace

// The only definition step this file exports. The bindings run it after the enum,
// network-configuration and record steps, so the ZeroFTSensor default and the parameter types are
// registered when these bindings are defined. The LAN class is registered before the WAN class.
void DefineCartesianTeleop(py::module_& m) {
  DefineLan(m);
  DefineWan(m);
}

}  // namespace teleop
}  // namespace ostrel
