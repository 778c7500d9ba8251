// Enumerations, free functions, constants and name lists of the teleoperation library.

#include "bindings.hpp"

namespace ostrel {
namespace teleop {

using namespace ostrel::nilo;

// Each Python member is bound to the library enumerator made from the given number, so the names
// map to fixed integer values starting at 0 in every enum below.
void DefineEnums(py::module_& m) {
  py::enum_<Role>(m, "Role", "\nRoles of participants in transparent cartesian teleop.\n")
      .value("UNKNOWN", Enumerator<Role>(0), "\nUnknown role.\n")
      .value("LAN_TELEOP", Enumerator<Role>(1), "\nTeleoperation in LAN.\n")
      .value("WAN_TELEOP_LEADER", Enumerator<Role>(2),
             "\nThe leader robot operated by a human during teleoperation over WAN.\n")
      .value("WAN_TELEOP_FOLLOWER", Enumerator<Role>(3),
             "\nThe follower robot that interacts with the remote environment during "
             "teleoperation over WAN.\n");

  py::enum_<CoordType>(
      m, "CoordType",
      "\nReference coordinate of the axes to lock, used by transparent cartesian teleop.\n")
      .value("UNKNOWN", Enumerator<CoordType>(0), "\nUnknown coordinate.\n")
      .value("TCP", Enumerator<CoordType>(1), "\nTCP coordinate of local robot.\n")
      .value("WORLD", Enumerator<CoordType>(2), "\nWORLD coordinate of local robot.\n");

  // The numbering is the reverse of truthiness: int(ZeroFTSensor.Enable) is 0 and
  // int(ZeroFTSensor.Disable) is 1, so code must compare members, not test them as booleans.
  py::enum_<ZeroFTSensor>(m, "ZeroFTSensor", "\nForce/torque sensor calibration options.\n")
      .value("Enable", Enumerator<ZeroFTSensor>(0),
             "\nZero the force/torque sensors during initialization.\n")
      .value("Disable", Enumerator<ZeroFTSensor>(1),
             "\nSkip zeroing the force/torque sensors during initialization.\n");

  // Codes run from NONE = 0 to CONTROL_MODE_MISMATCH = 9, and NONE is the value an issue with
  // nothing wrong carries.
  py::enum_<TeleopIssueCode>(
      m, "TeleopIssueCode",
      "\nIssue code and possible reasons for a teleoperation restriction or interruption.\n"
      "\n"
      "Host applications should switch on this code for localization. The English\n"
      "title/description/suggestion in TeleopIssue are defaults for logs and simple UIs.\n")
      .value("NONE", Enumerator<TeleopIssueCode>(0), "\nNo issue.\n")
      .value("JOINT_LIMIT", Enumerator<TeleopIssueCode>(1),
             "\nA joint is near its position limit.\n")
      .value("SINGULARITY", Enumerator<TeleopIssueCode>(2),
             "\nArm is near a kinematic singularity.\n")
      .value("HIGH_JOINT_VELOCITY", Enumerator<TeleopIssueCode>(3),
             "\nJoint velocity is close to the safety limit.\n")
      .value("HIGH_LATENCY", Enumerator<TeleopIssueCode>(4),
             "\nNetwork latency exceeded the configured threshold; teleop is force-disengaged.\n")
      .value("NETWORK_DISCONNECTED", Enumerator<TeleopIssueCode>(5),
             "\nConnection to the peer is not established.\n")
      .value("CLOCK_MISMATCH", Enumerator<TeleopIssueCode>(6),
             "\nClocks disagree (negative latency); teleop is force-disengaged.\n")
      .value("ROBOT_FAULT", Enumerator<TeleopIssueCode>(7), "\nRobot is in fault state.\n")
      .value("ROBOT_NOT_OPERATIONAL", Enumerator<TeleopIssueCode>(8),
             "\nRobot is not operational (E-Stop, disabled, or link lost).\n")
      .value("CONTROL_MODE_MISMATCH", Enumerator<TeleopIssueCode>(9),
             "\nRobot left real-time Cartesian motion-force mode.\n");

  // Values rise with urgency: INFO 0, WARNING 1, ERROR 2. Comparing int() values therefore orders
  // the levels.
  py::enum_<TeleopIssueLevel>(
      m, "TeleopIssueLevel", "\nHow urgently a teleop issue should be presented to the operator.\n")
      .value("INFO", Enumerator<TeleopIssueLevel>(0), "\nAdvisory. Motion is still possible.\n")
      .value("WARNING", Enumerator<TeleopIssueLevel>(1), "\nMotion is restricted.\n")
      .value("ERROR", Enumerator<TeleopIssueLevel>(2),
             "\nTeleop was disengaged, stopped, or the robot needs recovery.\n");

  // NETWORK = 3 marks issues that belong to the link rather than to either robot.
  py::enum_<TeleopIssueSide>(m, "TeleopIssueSide", "\nWhich participant the issue belongs to.\n")
      .value("NONE", Enumerator<TeleopIssueSide>(0), "\nNot associated with any participant.\n")
      .value("LEADER", Enumerator<TeleopIssueSide>(1), "\nLeader / operator-side robot.\n")
      .value("FOLLOWER", Enumerator<TeleopIssueSide>(2), "\nFollower / remote-environment robot.\n")
      .value("NETWORK", Enumerator<TeleopIssueSide>(3),
             "\nLink between the two sides, not a specific robot.\n");
}

// Both functions are bound directly to the library's own functions, with no wrapper in between.
void DefineFreeFunctions(py::module_& m) {
  // py::arg("str") lets Python callers pass the name either positionally or as the keyword str.
  m.def("GetCoordType", &GetCoordType, py::arg("str"),
        "\nGet the coordinate type of axis locking status used by transparent cartesian teleop.\n"
        "\n"
        "Args:\n"
        "    str: String name of the coordinate, one of CoordTypeStr: \"UNKNOWN\", \"TCP\", "
        "\"WORLD\".\n"
        "\n"
        "Returns:\n"
        "    The matching coordinate type, or CoordType.UNKNOWN if no match is found.\n");
  // Takes a TeleopIssueCode member and returns a TeleopIssueLevel member, both converted by the
  // enums registered in DefineEnums.
  m.def("GetTeleopIssueLevel", &GetTeleopIssueLevel, py::arg("code"),
        "\nDefault level for a teleop issue code.\n"
        "\n"
        "Args:\n"
        "    code: Issue code.\n"
        "\n"
        "Returns:\n"
        "    Default presentation level for the code.\n");
}

// The values are copied into module attributes at import time. Rebinding them from Python changes
// only the module attribute, never the library's constants.
void DefineConstants(py::module_& m) {
  m.attr("kCartDoF") = py::int_(kCartDoF);
  m.attr("kPoseSize") = py::int_(kPoseSize);
  m.attr("kIOPorts") = py::int_(kIOPorts);
  m.attr("kMaxWrenchFeedbackScale") = py::float_(kMaxWrenchFeedbackScale);
  m.attr("kMaxRobotPairsNum") = py::int_(kMaxRobotPairsNum);
}

namespace {
// Builds a fresh Python list by converting each row with py::str. It accepts any iterable whose
// elements py::str can take.
template <typename Rows>
py::list NewList(const Rows& rows) {
  py::list out;
  for (const auto& row : rows) {
    out.append(py::str(row));
  }
  return out;
}
}  // namespace

// Each name list is a separate Python list built once at import. Editing it from Python does not
// touch the library's tables.
void DefineNameLists(py::module_& m) {
  m.attr("CoordTypeStr") = NewList(CoordTypeStr);
  m.attr("RoleTypeStr") = NewList(RoleTypeStr);
  m.attr("TeleopIssueCodeStr") = NewList(TeleopIssueCodeStr);
  m.attr("TeleopIssueLevelStr") = NewList(TeleopIssueLevelStr);
  m.attr("TeleopIssueSideStr") = NewList(TeleopIssueSideStr);
}

}  // namespace teleop
}  // namespace ostrel
