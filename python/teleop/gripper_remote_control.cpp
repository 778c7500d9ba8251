// Remote control of the follower's gripper over a WAN teleoperation link.

#include "bindings.hpp"

namespace ostrel {
namespace teleop {

using namespace ostrel::nilo;

namespace {

// Class docstring passed to py::class_ below. Like every raw literal in this file, it opens with a
// newline right after R"(, so the text starts on a line of its own. Its statements about message
// flow and ownership are documentation only: the methods bound below forward to T and add no
// checks of their own.
constexpr const char* kClassDoc = R"(
Remote control of the follower robot's gripper during a transparent Cartesian teleoperation over
WAN.

When the follower robot has a gripper installed and configured, the operator at the leader robot
controls it through this interface. An instance is built on a TransparentCartesianTeleopWAN
object of the same computer, on the leader side or on the follower side, and reuses that object's
robot connection; it opens no further robot client connection. Gripper commands and states are
fully decoupled from the arm teleoperation, which need not be initialised or started. Only the
relay configuration (NetworkCfgPro) is supported.

Message flow: motion commands (Move, Grasp, Stop) are published from leader to follower;
lifecycle commands (Enable, Disable, Init) go from leader to follower as requests with explicit
acknowledgement; gripper states and parameters are published from follower to leader.

Warning:
    A robot can have only one enabled gripper, and it must be managed by exactly one gripper
    object of the robot client library. On the follower robot this instance owns that object, so
    no other Gripper object may be created there, and no gripper may be enabled or disabled on
    the follower by other tools (such as the robot's configuration software) while this
    interface is in use.
)";

// Constructor docstring, passed as the last extra to the py::init def. The ValueError and
// RuntimeError it lists can only come from T's constructor through ConstructUnlocked, because the
// binding lambda adds no validation. Keep this text in step with T's behaviour when that changes.
constexpr const char* kInitDoc = R"(
[Blocking] Create a gripper remote control on a WAN teleoperation object.

Uses the relay configuration with the relay server's client credential file.

Args:
    teleop: The TransparentCartesianTeleopWAN object whose robot connection is reused; it stays
        alive as long as this instance exists.
    network_cfg_pro: Holds the path to the "client.conf" file of the credential package.
    verbose: Whether verbose logs are printed.

Raises:
    ValueError: the network configuration is invalid or teleop has no connected robot pair.
    RuntimeError: an error occurred during construction.

Note:
    Does not wait for the WAN connection with the remote side to be established.
)";

// Shared Args block for methods whose only parameter is idx. It is appended after the summary of
// fault, states, params and instance, and passed as the args of Disable, Init and Stop. Its
// leading newline, after a summary ending in "\n", gives the blank line before "Args:". Its
// trailing newline lets a following "\nRaises:" come after another blank line.
constexpr const char* kIdxArg = R"(
Args:
    idx: Index of the robot pair, as in the robot_pairs_sn of the TransparentCartesianTeleopWAN.
)";

// A single Raises entry, already indented by four spaces and ending in a newline. It can therefore
// sit right after "Raises:\n" with further entries below it. Both the hand-built docstrings and
// LeaderCommandDoc put it first in their Raises section.
constexpr const char* kIdxRaises = "    ValueError: idx is outside the valid range.\n";

// Builds a command docstring in a fixed order: bracketed tag line, text, args, a Raises section
// with the idx entry, more_raises, the RuntimeError entry, then tail. text must end in "\n" and
// args must start with "\n" to keep a blank line between them. more_raises entries need the
// four-space indent and a final newline. A non-empty tail, such as Grasp's Warning, starts with
// "\n". The follower-side EnableLocal uses it too.
std::string LeaderCommandDoc(const char* tag, const char* text, const char* args,
                             const char* runtime_error, const char* more_raises = "",
                             const char* tail = "") {
  // Worked case for Stop: "\n[Non-blocking] Leader only. Stop ...\n\nPublished on a reliable
  // topic.\n" + kIdxArg + "\nRaises:\n" + the idx line + "" + "    RuntimeError: this instance ...
  // failed." + "\n" + "". The Raises section thus lists ValueError, then RuntimeError, and nothing
  // follows.
  return std::string("\n[") + tag + "] " + text + args + "\nRaises:\n" + kIdxRaises + more_raises +
         "    RuntimeError: " + runtime_error + "\n" + tail;
}

}  // namespace

// Called from the module's execution step after the network configuration and Cartesian
// teleoperation definitions, and before ScopeOneShotReads. That later step reroutes the dispatch
// of every function registered here, the constructor included, so a re-entrant constructor call on
// an instance still being constructed fails with RuntimeError.
void DefineGripperRemoteControl(py::module_& m) {
  {
    // The gripper records are the robot client package's own types, not copies of them.
    py::module_ orva = py::module_::import("ostrelorva");
    // Assigns the imported module's type object rather than registering a new type, so this name
    // is the same class that states() results are converted to. If the import fails, the
    // error_already_set it throws reaches ExecModule, which re-raises it as ImportError.
    m.attr("GripperStates") = orva.attr("GripperStates");
    // Likewise for the type that params() returns.
    m.attr("GripperParams") = orva.attr("GripperParams");
  }
  using T = GripperRemoteControl;
  // No holder type is given, so pybind11 uses its default std::unique_ptr holder. Each docstring
  // built as std::string(...) and read with c_str() is a temporary that lives until the end of
  // this whole chained statement, through the final __repr__ def. Methods documented as blocking
  // carry Unlocked(); fault, Move, Grasp, Stop and instance do not.
  py::class_<T>(m, "GripperRemoteControl", kClassDoc)
      .def(py::init([](const TransparentCartesianTeleopWAN& teleop,
                       const NetworkCfgPro& network_cfg_pro, bool verbose) {
             // The lambda receives network_cfg_pro as a const reference to the object held by
             // Python. Copying it gives ConstructUnlocked a non-const lvalue that this call owns
             // for the whole construction.
             NetworkCfgPro own_cfg = network_cfg_pro;
             // teleop is passed by reference, not copied. The keep_alive<1, 2> policy below makes
             // the new instance (argument 1, self) keep the teleop Python object (argument 2)
             // alive, so the referenced object is not destroyed while this instance exists.
             // verbose defaults to true.
             return ConstructUnlocked<T>(teleop, own_cfg, verbose);
           }),
           py::keep_alive<1, 2>(), py::arg("teleop"), py::arg("network_cfg_pro"),
           py::arg("verbose") = true, kInitDoc)
      .def("fault", &T::fault, py::arg("idx"),
           (std::string(R"(
[Non-blocking] Whether the robot of this side's role in a pair is in fault.
)") + kIdxArg +
            "\nReturns:\n    True means fault.\n\nRaises:\n" + kIdxRaises)
               .c_str())
      .def(
          "states", &T::states, py::arg("idx"), Unlocked(),
          (std::string(R"(
[Blocking on leader side] The latest gripper states.

On the follower side they are read directly from the local gripper and the call does not block;
on the leader side the latest states received over the WAN are returned.
)") + kIdxArg +
           R"(
Returns:
    GripperStates: width (m), force (N; positive opens, negative closes) and is_moving.

Raises:
)" + kIdxRaises +
           R"(    RuntimeError: follower side: no gripper is enabled; leader side: no states have been
        received yet, or the received states are stale.
)")
              .c_str())
      .def(
          "params", &T::params, py::arg("idx"), Unlocked(),
          (std::string(R"(
[Blocking on leader side] The latest gripper parameters.

Read from the same source as states(); on the leader side the name field is empty.
)") + kIdxArg +
           R"(
Returns:
    GripperParams: name, min_width and max_width (m), min_vel and max_vel (m/s), min_force and
    max_force (N).

Raises:
)" + kIdxRaises +
           R"(    RuntimeError: follower side: no gripper is enabled; leader side: no parameters have
        been received yet, or the received ones are stale.
)")
              .c_str())
      .def("Enable", &T::Enable, py::arg("idx"), py::arg("gripper_name"), Unlocked(),
           LeaderCommandDoc("Blocking",
                            "Leader only. Enable the named gripper on the follower robot "
                            "remotely.\n\nA request with explicit acknowledgement; the follower "
                            "first enables its robot if needed.\nBlocks until the follower "
                            "acknowledges or the request times out.\n",
                            "\nArgs:\n    idx: Index of the robot pair.\n    gripper_name: Name "
                            "of the gripper as configured in the device settings of the\n        "
                            "robot's configuration software on the follower robot.\n",
                            "this instance does not have the leader role, the request timed "
                            "out, or the\n        follower failed to enable the gripper.",
                            "    ValueError: gripper_name is empty.\n")
               .c_str())
      .def("Disable", &T::Disable, py::arg("idx"), Unlocked(),
           LeaderCommandDoc("Blocking",
                            "Leader only. Disable the gripper on the follower robot remotely.\n\n"
                            "A request with explicit acknowledgement; blocks until "
                            "acknowledgement or time-out.\n",
                            kIdxArg,
                            "this instance does not have the leader role, the request timed "
                            "out, or the\n        follower failed to disable the gripper.")
               .c_str())
      .def("Init", &T::Init, py::arg("idx"), Unlocked(),
           LeaderCommandDoc("Blocking",
                            "Leader only. Trigger the initialisation of the enabled gripper on "
                            "the follower robot.\n\nA request with explicit acknowledgement; not "
                            "needed for grippers that initialise by\nthemselves at power-on. "
                            "Blocks until the follower acknowledges or the request times\nout; "
                            "the follower does not wait for the initialisation sequence to finish "
                            "before it\nacknowledges.\n",
                            kIdxArg,
                            "this instance does not have the leader role, the request timed "
                            "out, or the\n        follower failed to trigger the initialisation.")
               .c_str())
      .def("EnableLocal", &T::EnableLocal, py::arg("idx"), py::arg("gripper_name"), Unlocked(),
           LeaderCommandDoc("Blocking",
                            "Follower only. Enable the named gripper on the follower robot "
                            "locally.\n\nThe gripper becomes remotely controllable without "
                            "waiting for the leader's Enable;\ntypically called once when the "
                            "follower starts. Idempotent: when the same gripper is\nalready "
                            "enabled, the call does nothing. The follower robot is enabled first "
                            "if it is\nnot yet operational.\n",
                            "\nArgs:\n    idx: Index of the robot pair.\n    gripper_name: Name "
                            "of the gripper as configured in the device settings of the\n        "
                            "robot's configuration software.\n",
                            "this instance does not have the follower role, the follower robot "
                            "cannot be\n        brought to the operational state, or enabling "
                            "the gripper failed.",
                            "    ValueError: gripper_name is empty.\n")
               .c_str())
      .def("Move", &T::Move, py::arg("idx"), py::arg("width"), py::arg("velocity"),
           py::arg("force_limit"),
           LeaderCommandDoc(
               "Non-blocking",
               "Leader only. Move the follower's gripper fingers under position control.\n\n"
               "The command is published to the follower on a reliable topic and the call "
               "returns at\nonce. The follower side validates the ranges against the actual "
               "gripper parameters,\nso query them with params() beforehand.\n",
               "\nArgs:\n    idx: Index of the robot pair.\n    width: Target opening width in "
               "[min_width, max_width] of GripperParams, in m.\n    velocity: Closing or "
               "opening velocity in [min_vel, max_vel], in m/s, and not 0.\n    force_limit: "
               "Maximum contact force during the movement in [min_force, max_force],\n        "
               "in N.\n",
               "this instance does not have the leader role, or publishing the command "
               "failed.")
               .c_str())
      .def("Grasp", &T::Grasp, py::arg("idx"), py::arg("force"),
           LeaderCommandDoc(
               "Non-blocking",
               "Leader only. Make the follower's gripper grasp under direct force control.\n\n"
               "Published on a reliable topic; the enabled gripper must support direct force "
               "control.\n",
               "\nArgs:\n    idx: Index of the robot pair.\n    force: Target gripping force in "
               "[min_force, max_force], in N; positive for a closing\n        force, negative "
               "for an opening force.\n",
               "this instance does not have the leader role, or publishing the command "
               "failed.",
               "",
               "\nWarning:\n    This sign convention is the opposite of that of the force in "
               "GripperStates.\n")
               .c_str())
      .def("Stop", &T::Stop, py::arg("idx"),
           LeaderCommandDoc("Non-blocking",
                            "Leader only. Stop the follower's gripper and make it hold.\n\n"
                            "Published on a reliable topic.\n",
                            kIdxArg,
                            "this instance does not have the leader role, or publishing the "
                            "command failed.")
               .c_str())
      .def("instance", &T::instance, py::arg("idx"),
           (std::string(R"(
[Non-blocking] The robot client object of this side's role in a pair.

It is the same robot connection that the referenced TransparentCartesianTeleopWAN uses.
)") + kIdxArg +
            "\nReturns:\n    ostrelorva.Robot.\n\nRaises:\n" + kIdxRaises)
               .c_str())
      .def("__repr__", [](const T&) { return "<ostrelnilo.GripperRemoteControl>"; });
}

}  // namespace teleop
}  // namespace ostrel
