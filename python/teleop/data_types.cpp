// Plain records exchanged with the teleoperation library.

#include <memory>
#include <mutex>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "fields.hpp"

namespace ostrel {
namespace teleop {

using namespace ostrel::nilo;

namespace {

// Shared by the keyword constructors of NetworkCfgStd and NetworkCfgPro; AxisLock's keyword
// constructor carries its own wording.
constexpr const char* kKeywordConstructorDoc =
    "Create a configuration with all fields given as keyword arguments. See the field docs for "
    "details.";
// Shared by lan_interface_whitelist of both network configurations, so the field reads the same in
// each. Note that this whitelist names interfaces by IPv4 address, while wan_interface_whitelist
// uses operating-system interface names.
constexpr const char* kLanWhitelistDoc =
    "Local network interfaces that may be tried when looking for the robot over its Ethernet "
    "cable, each named by the interface's own IPv4 address. Empty: every interface is tried.";

// Registers NetworkCfgStd. DefineNetworkConfigs calls it before setting the NetworkCfg alias,
// which reads the attribute this registers.
void DefineNetworkCfgStd(py::module_& m) {
  py::class_<NetworkCfgStd> cls(
      m, "NetworkCfgStd",
      "\nDirect TCP networking configuration of a teleoperation over WAN.\n"
      "\n"
      "One edge device is the TCP server and the other the TCP client; it does not matter which\n"
      "side serves. The client side only needs an Internet connection. Set-up of the server side:\n"
      "    1. Enable NAT on the router the server's edge device is connected to (most routers\n"
      "       have it on already).\n"
      "    2. Note the private IPv4 address that the router gave that edge device.\n"
      "    3. Add a TCP port-forwarding rule for that address on any unoccupied port, and use\n"
      "       that port as listening_port on both sides.\n"
      "    4. On the server's edge device, look up its public IPv4 address with any "
      "public-address\n"
      "       lookup service and use it as public_ipv4_address on both sides.\n"
      "\n"
      "Example:\n"
      "    cfg = NetworkCfgStd(is_tcp_server=True, public_ipv4_address=\"203.0.113.7\",\n"
      "                        listening_port=6000)\n");
  // pybind11 tries the two constructors in order. A call with no arguments matches the first. The
  // second is keyword-only, so any positional argument fails both with TypeError.
  cls.def(py::init<>(), "Create an empty configuration. All fields must be set before use.")
      .def(py::init([](Converting<bool> is_tcp_server, Converting<std::string> public_ipv4_address,
                       Converting<std::uint32_t> listening_port,
                       Converting<Strings> lan_interface_whitelist,
                       Converting<Strings> wan_interface_whitelist) {
             // Brace initialisation fills NetworkCfgStd's members in their declaration order. Both
             // whitelists are Strings, so if those members were reordered, this would still
             // compile and silently swap the two lists.
             return NetworkCfgStd{is_tcp_server.value, public_ipv4_address.value,
                                  listening_port.value, lan_interface_whitelist.value,
                                  wan_interface_whitelist.value};
           }),
           py::kw_only(), py::arg("is_tcp_server"), py::arg("public_ipv4_address"),
           py::arg("listening_port"), py::arg("lan_interface_whitelist") = Strings{},
           py::arg("wan_interface_whitelist") = Strings{}, kKeywordConstructorDoc);
  // DefValueField returns a copy on read and stores a copy on assignment, so no Python value read
  // here stays tied to the record.
  DefValueField(cls, "is_tcp_server", &NetworkCfgStd::is_tcp_server,
                "True: the machine running this side is the TCP server of the pair. False: it is "
                "the TCP client, and the other side must then be the server.");
  DefValueField(cls, "public_ipv4_address", &NetworkCfgStd::public_ipv4_address,
                "Public IPv4 address, in dotted form, of whichever machine is the TCP server; both "
                "sides set the same value.");
  DefValueField(cls, "listening_port", &NetworkCfgStd::listening_port,
                "Number of the TCP port forwarded to the server; both sides set the same value.");
  // Omitted from the keyword constructor, both whitelists default to an empty Strings, which the
  // docs describe as "every interface is tried".
  DefValueField(cls, "lan_interface_whitelist", &NetworkCfgStd::lan_interface_whitelist,
                kLanWhitelistDoc);
  DefValueField(cls, "wan_interface_whitelist", &NetworkCfgStd::wan_interface_whitelist,
                "Network interfaces that may be tried when connecting to the other participant, "
                "named by the operating system's interface names (for example \"wlo1\" or "
                "\"enp3s0\"). Empty: every interface is tried.");
  // {!r} prints the address with quotes, so an empty string still shows as '' rather than nothing.
  // The whitelists print as Python lists after pybind11 converts Strings.
  cls.def("__repr__", [](const NetworkCfgStd& c) {
    return py::str(
               "NetworkCfgStd(is_tcp_server={}, public_ipv4_address={!r}, listening_port={}, "
               "lan_interface_whitelist={}, wan_interface_whitelist={})")
        .format(c.is_tcp_server, c.public_ipv4_address, c.listening_port, c.lan_interface_whitelist,
                c.wan_interface_whitelist);
  });
}

// Registers NetworkCfgPro. Only the relay-server config path is required; the LAN whitelist is
// optional.
void DefineNetworkCfgPro(py::module_& m) {
  py::class_<NetworkCfgPro> cls(
      m, "NetworkCfgPro",
      "\nRelay-server networking configuration of a teleoperation over WAN.\n"
      "\n"
      "Both sides connect to a relay server that routes, encrypts and authenticates the messages;\n"
      "neither side needs a public address or port forwarding. Extract the credential package\n"
      "delivered with the relay-server deployment and set client_config_file to the path of the\n"
      "\"client.conf\" file inside it.\n"
      "\n"
      "Example:\n"
      "    cfg = NetworkCfgPro(client_config_file=\"/home/user/credentials/client.conf\")\n");
  // The empty constructor leaves client_config_file as NetworkCfgPro's own default.
  cls.def(py::init<>(), "Create an empty configuration. client_config_file must be set before use.")
      .def(py::init(
               [](Converting<std::string> client_config_file, Converting<Strings> lan_whitelist) {
                 // Callers use the keyword lan_interface_whitelist from py::arg, not the C++
                 // parameter name lan_whitelist. The aggregate order is client_config_file, then
                 // the whitelist.
                 return NetworkCfgPro{client_config_file.value, lan_whitelist.value};
               }),
           py::kw_only(), py::arg("client_config_file"),
           py::arg("lan_interface_whitelist") = Strings{}, kKeywordConstructorDoc);
  DefValueField(cls, "client_config_file", &NetworkCfgPro::client_config_file,
                "Path of the file \"client.conf\" inside the credential package delivered with "
                "the relay-server deployment.");
  DefValueField(cls, "lan_interface_whitelist", &NetworkCfgPro::lan_interface_whitelist,
                kLanWhitelistDoc);
  // Prints the path quoted with {!r}, and the whitelist as a list.
  cls.def("__repr__", [](const NetworkCfgPro& c) {
    return py::str("NetworkCfgPro(client_config_file={!r}, lan_interface_whitelist={})")
        .format(c.client_config_file, c.lan_interface_whitelist);
  });
}

using Pose = std::array<double, kPoseSize>;
using Twist = std::array<double, kCartDoF>;

// Copies pose, velocity and acceleration together while holding the command's mutex. The returned
// tuple therefore never mixes fields from two different write() calls. The lock is released on
// return, after the copy is made.
std::tuple<Pose, Twist, Twist> Snapshot(MotionControlCmds& cmds) {
  std::lock_guard<std::mutex> lock(CommandMutex(cmds));
  return std::make_tuple(cmds.pose, cmds.velocity, cmds.acceleration);
}

// The shared_ptr holder lets Python and the control loop hold the very same command object. Its
// caster in constructed.hpp refuses an instance that was never constructed.
void DefineMotionControlCmds(py::module_& m) {
  py::class_<MotionControlCmds, std::shared_ptr<MotionControlCmds>>(
      m, "MotionControlCmds",
      "\nThread-safe motion control command for device-robot teleoperation.\n"
      "\n"
      "Pass one instance per robot to DeviceTeleopLAN.Start, then keep calling write() with the\n"
      "latest target from the input device; the control loop reads the very same object.\n")
      .def(py::init<>(), "Create a command with all data set to 0.")
      .def(
          "write", &MotionControlCmds::write, py::arg("pose"), py::arg("velocity"),
          py::arg("acceleration"),
          "\nThread-safe write function: copy the input parameters to member variables.\n"
          "\n"
          "Args:\n"
          "    pose: Target TCP pose in the world frame, [x, y, z, qw, qx, qy, qz]: position in\n"
          "        m, orientation as a unit quaternion.\n"
          "    velocity: Target TCP velocity in the world frame, [vx, vy, vz, wx, wy, wz] in m/s\n"
          "        and rad/s. A properly computed velocity improves the overall tracking at the\n"
          "        cost of robustness; leaving it 0 maximises robustness at the cost of tracking.\n"
          "    acceleration: Target TCP acceleration in the world frame, in m/s^2 and rad/s^2.\n"
          "        A feed-forward acceleration improves tracking of highly dynamic motions;\n"
          "        leaving it 0 is also fine.\n"
          "\n"
          "Raises:\n"
          "    TypeError: if any input does not have the required size (7, 6 and 6).\n")
      .def(
          "read", [](MotionControlCmds& cmds) { return Snapshot(cmds); },
          "\nThread-safe read function: copy data and return as output.\n"
          "\n"
          "Returns:\n"
          "    Tuple (pose, velocity, acceleration) of lists of 7, 6 and 6 floats, all in the\n"
          "    world frame: pose [x, y, z, qw, qx, qy, qz] in m, velocity in m/s and rad/s,\n"
          "    acceleration in m/s^2 and rad/s^2.\n")
      .def("zero", &MotionControlCmds::zero,
           "\nThread-safe zero function: set all data to 0 (pose quaternion is set to identity).\n")
      .def("__repr__", [](MotionControlCmds& cmds) {
        // Takes a single snapshot, so all three printed arrays come from the same write.
        // Formatting then runs after the lock is released, so the control loop is never held up by
        // string building.
        const auto snapshot = Snapshot(cmds);
        return py::str("MotionControlCmds(pose={}, velocity={}, acceleration={})")
            .format(std::get<0>(snapshot), std::get<1>(snapshot), std::get<2>(snapshot));
      });
}

// Registers AxisLock. Axes is the three-flag array used for both translation and orientation
// locks.
void DefineAxisLock(py::module_& m) {
  using Axes = std::array<bool, 3>;
  py::class_<AxisLock> cls(m, "AxisLock",
                           "\nAxis-locking command and state of transparent cartesian teleop.\n"
                           "\n"
                           "Example, lock the Z translation in the TCP frame:\n"
                           "    lock = AxisLock(coord=CoordType.TCP, lock_trans_axis=[False, "
                           "False, True])\n");
  // The default constructor keeps AxisLock's own member defaults.
  cls.def(py::init<>(), "Create an axis lock with coord=CoordType.UNKNOWN and all axes floating.")
      .def(py::init([](Converting<CoordType> coord, Converting<Axes> lock_trans_axis,
                       Converting<Axes> lock_ori_axis) {
             // Axes{} value-initialises all three flags to false. For example,
             // AxisLock(coord=CoordType.TCP) yields lock_trans_axis [False, False, False] and
             // lock_ori_axis [False, False, False], meaning every axis floats.
             return AxisLock{coord.value, lock_trans_axis.value, lock_ori_axis.value};
           }),
           py::kw_only(), py::arg("coord"), py::arg("lock_trans_axis") = Axes{},
           py::arg("lock_ori_axis") = Axes{},
           "Create an axis lock with all fields given as keyword arguments. See the field docs "
           "for details.");
  DefValueField(cls, "coord", &AxisLock::coord,
                "Reference frame of the axes to lock: CoordType.TCP or CoordType.WORLD.");
  // The warning in the doc follows from DefValueField: reading returns a copied list, so
  // lock.lock_trans_axis[2] = True changes only that copy.
  DefValueField(cls, "lock_trans_axis", &AxisLock::lock_trans_axis,
                "Translation axes [X, Y, Z]; True: locked, False: floating. Changing one item of "
                "the returned list has no effect; assign a whole list instead.");
  DefValueField(cls, "lock_ori_axis", &AxisLock::lock_ori_axis,
                "Orientation axes [Rx, Ry, Rz]; True: locked, False: floating. Changing one item "
                "of the returned list has no effect; assign a whole list instead.");
  cls.def("__repr__", [](const AxisLock& a) {
    return py::str("AxisLock(coord={}, lock_trans_axis={}, lock_ori_axis={})")
        .format(a.coord, a.lock_trans_axis, a.lock_ori_axis);
  });
}

// Registers TeleopIssue, the record type that TeleopStatus.primary and TeleopStatus.issues hold.
void DefineTeleopIssue(py::module_& m) {
  py::class_<TeleopIssue> cls(
      m, "TeleopIssue",
      "\nOne restriction or interruption of teleoperation that the operator should understand.\n"
      "\n"
      "Show title as a banner, description as the explanation and suggestion as the next action;\n"
      "use code where a localised string table is needed.\n");
  // Only a no-argument constructor is offered, so Python code fills an issue field by field.
  cls.def(py::init<>(), "Create an empty issue with code=TeleopIssueCode.NONE.");
  DefValueField(cls, "code", &TeleopIssue::code, "Machine-readable reason.");
  DefValueField(cls, "level", &TeleopIssue::level, "Presentation urgency.");
  DefValueField(cls, "side", &TeleopIssue::side,
                "Which robot, or the network, the issue belongs to.");
  // Because the index is 1-based, 0 is free to mean "no joint"; for example, a JOINT_LIMIT issue
  // on A3 carries joint_index 3.
  DefValueField(cls, "joint_index", &TeleopIssue::joint_index,
                "1-based joint index (the first joint, A1, is 1); 0 when the issue is not "
                "joint-specific.");
  DefValueField(cls, "active", &TeleopIssue::active,
                "True: the condition holds now. False: the record is the last remembered event, "
                "after the condition has cleared.");
  DefValueField(cls, "motion_locked", &TeleopIssue::motion_locked,
                "The controller froze motion to keep the condition from getting worse.");
  DefValueField(cls, "forced_disengage", &TeleopIssue::forced_disengage,
                "Teleoperation was force-disengaged because of this issue.");
  DefValueField(cls, "value", &TeleopIssue::value,
                "Measured quantity; its unit depends on code: latency in ms, joint position in "
                "rad, joint velocity in rad/s.");
  DefValueField(cls, "threshold", &TeleopIssue::threshold,
                "The limit that value was compared against, in the unit of value.");
  DefValueField(cls, "title", &TeleopIssue::title, "Short operator-facing title, in English.");
  DefValueField(cls, "description", &TeleopIssue::description,
                "What happened, in English, for a non-expert operator.");
  DefValueField(cls, "suggestion", &TeleopIssue::suggestion,
                "What the operator should do next, in English.");
  // Shows only the identifying fields; value, threshold, description and suggestion are left out
  // to keep the line short.
  cls.def("__repr__", [](const TeleopIssue& i) {
    return py::str("TeleopIssue(code={}, level={}, side={}, joint_index={}, active={}, title={!r})")
        .format(i.code, i.level, i.side, i.joint_index, i.active, i.title);
  });
}

// Item views handed out by `issues` point into the entries of the vector. Assigning new issues
// hands the old entries over to those views (each keeps them alive), so a view never reads
// freed storage; it goes on showing its old entry, detached from the status.
void AssignIssues(TeleopStatus& status, const std::vector<TeleopIssue>& issues) {
  // Moving a vector keeps its buffer, so every entry a Python view points at now lives in *old at
  // the same address. Copying the new issues into status.issues therefore cannot free or overwrite
  // them.
  auto old = std::make_unique<std::vector<TeleopIssue>>(std::move(status.issues));
  status.issues = issues;

  // Looks up the Python type registered for TeleopIssue. Only instances of exactly this type count
  // as views below.
  const PyTypeObject* issue_type = py::detail::get_type_info(typeid(TeleopIssue))->type;
  // pybind11's map from C++ addresses to the Python instances that wrap them. Several instances
  // may share one address.
  auto& registered = py::detail::get_internals().registered_instances;
  std::vector<py::handle> views;
  for (const TeleopIssue& entry : *old) {
    // Several registered objects can sit at one address, for example an object whose first member
    // lies there. The type check below keeps only TeleopIssue views.
    const auto range = registered.equal_range(&entry);
    for (auto it = range.first; it != range.second; ++it) {
      auto* view = reinterpret_cast<PyObject*>(it->second);
      if (Py_TYPE(view) == issue_type) {
        views.emplace_back(view);
      }
    }
  }
  // With no views, old still owns the entries and frees them on return.
  if (views.empty()) {
    return;
  }
  // The capsule takes ownership of the old vector. Its destructor deletes the vector through a
  // temporary unique_ptr once the last reference to the capsule goes.
  py::capsule storage(old.get(), [](void* entries) {
    std::unique_ptr<std::vector<TeleopIssue>>(static_cast<std::vector<TeleopIssue>*>(entries));
  });
  // Ownership is released only after the capsule exists, so if creating the capsule throws, old
  // still frees the entries.
  old.release();
  for (const py::handle& view : views) {
    // Each view holds a reference to the capsule. The old entries are therefore freed only after
    // every view that reads them has been collected.
    py::detail::keep_alive_impl(view, storage);
  }
}

// Registers TeleopStatus. Its primary and issues fields hand out views into the status, while the
// other fields are plain copies.
void DefineTeleopStatus(py::module_& m) {
  py::class_<TeleopStatus> cls(
      m, "TeleopStatus",
      "\nSnapshot of the teleoperation health of one robot pair.\n"
      "\n"
      "primary is the issue to show first; issues lists every condition that is active now.\n");
  cls.def(py::init<>(), "Create an empty status.");
  DefValueField(cls, "initialized", &TeleopStatus::initialized,
                "Init or InitWithIdx has completed for this robot pair.");
  DefValueField(cls, "started", &TeleopStatus::started,
                "The teleoperation control loop has been started.");
  DefValueField(cls, "engaged", &TeleopStatus::engaged,
                "False while the operator has not engaged, or after the controller "
                "force-disengaged (high latency, disconnection or clock mismatch). When latency_ms "
                "is negative, look in issues or primary for a CLOCK_MISMATCH issue.");
  DefValueField(cls, "stopped", &TeleopStatus::stopped,
                "The control loop is not running; always the inverse of started.");
  DefValueField(cls, "fault", &TeleopStatus::fault,
                "LAN: either robot of the pair is in fault state. WAN: the local robot is.");
  DefValueField(cls, "motion_restricted", &TeleopStatus::motion_restricted,
                "The robot currently holds its pose to avoid a limit or a singularity.");
  DefValueField(cls, "latency_ms", &TeleopStatus::latency_ms,
                "Estimated one-way message latency in ms; WAN only, 0 on LAN. Negative: clock "
                "mismatch; very large: not connected.");
  DefValueField(cls, "latency_threshold_ms", &TeleopStatus::latency_threshold_ms,
                "The configured latency threshold in ms; WAN only.");
  // def_readwrite reads with reference_internal. The returned TeleopIssue points into this status
  // and keeps it alive; assigning copies the given issue into the status.
  cls.def_readwrite("primary", &TeleopStatus::primary,
                    "The highest-priority issue to display: the highest-level active issue or, "
                    "when none is active, the last significant event. Its code is NONE when "
                    "nothing is wrong. Reading gives a view of this status's own entry.");
  // def_property also reads with reference_internal, so the list's items are views into the
  // vector's entries. That is why the setter goes through AssignIssues instead of a plain
  // assignment, which would free entries those views still read.
  cls.def_property(
      "issues",
      [](const TeleopStatus& status) -> const std::vector<TeleopIssue>& { return status.issues; },
      &AssignIssues,
      "Every currently active issue; empty when the system is healthy. Reading gives a new list "
      "whose items are views of this status's entries.");
  // Prints primary through TeleopIssue's own __repr__, and issues only as a count.
  cls.def("__repr__", [](const TeleopStatus& s) {
    return py::str(
               "TeleopStatus(initialized={}, started={}, engaged={}, fault={}, "
               "motion_restricted={}, latency_ms={}, primary={}, issues=<{} active>)")
        .format(s.initialized, s.started, s.engaged, s.fault, s.motion_restricted, s.latency_ms,
                s.primary, s.issues.size());
  });
}

}  // namespace

// NetworkCfg becomes a second name for the same class object, so NetworkCfg(...) builds a
// NetworkCfgStd and isinstance(NetworkCfgStd(), NetworkCfg) is True. The alias must be set after
// DefineNetworkCfgStd.
void DefineNetworkConfigs(py::module_& m) {
  DefineNetworkCfgStd(m);
  DefineNetworkCfgPro(m);
  m.attr("NetworkCfg") = m.attr("NetworkCfgStd");
}

// TeleopIssue is registered before TeleopStatus, the record whose primary and issues fields hold
// TeleopIssue entries.
void DefineRecords(py::module_& m) {
  DefineMotionControlCmds(m);
  DefineAxisLock(m);
  DefineTeleopIssue(m);
  DefineTeleopStatus(m);
}

}  // namespace teleop
}  // namespace ostrel
