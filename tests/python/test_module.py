"""Module surface: attribute order, enums, constants, name lists, free functions, import, the
pybind11 version it is built with."""

import glob
import importlib
import os
import pathlib
import pickle
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import PATHS, run_python

ATTRIBUTE_ORDER = [
    "Role", "CoordType", "ZeroFTSensor", "TeleopIssueCode", "TeleopIssueLevel",
    "TeleopIssueSide", "GetCoordType", "GetTeleopIssueLevel", "kCartDoF", "kPoseSize",
    "kIOPorts", "kMaxWrenchFeedbackScale", "kMaxRobotPairsNum", "CoordTypeStr", "RoleTypeStr",
    "TeleopIssueCodeStr", "TeleopIssueLevelStr", "TeleopIssueSideStr", "NetworkCfgStd",
    "NetworkCfgPro", "NetworkCfg", "MotionControlCmds", "AxisLock", "TeleopIssue",
    "TeleopStatus", "TransparentCartesianTeleopLAN", "TransparentCartesianTeleopWAN",
    "GripperStates", "GripperParams", "GripperRemoteControl", "JointTeleopLAN",
    "DeviceTeleopLAN",
]

ENUMS = {
    "Role": ("Roles of participants in transparent cartesian teleop.", [
        ("UNKNOWN", 0, "Unknown role."),
        ("LAN_TELEOP", 1, "Teleoperation in LAN."),
        ("WAN_TELEOP_LEADER", 2,
         "The leader robot operated by a human during teleoperation over WAN."),
        ("WAN_TELEOP_FOLLOWER", 3, "The follower robot that interacts with the remote "
         "environment during teleoperation over WAN."),
    ]),
    "CoordType": ("Reference coordinate of the axes to lock, used by transparent cartesian "
                  "teleop.", [
                      ("UNKNOWN", 0, "Unknown coordinate."),
                      ("TCP", 1, "TCP coordinate of local robot."),
                      ("WORLD", 2, "WORLD coordinate of local robot."),
                  ]),
    "ZeroFTSensor": ("Force/torque sensor calibration options.", [
        ("Enable", 0, "Zero the force/torque sensors during initialization."),
        ("Disable", 1, "Skip zeroing the force/torque sensors during initialization."),
    ]),
    "TeleopIssueCode": (
        "Issue code and possible reasons for a teleoperation restriction or interruption.\n\n"
        "Host applications should switch on this code for localization. The English\n"
        "title/description/suggestion in TeleopIssue are defaults for logs and simple UIs.", [
            ("NONE", 0, "No issue."),
            ("JOINT_LIMIT", 1, "A joint is near its position limit."),
            ("SINGULARITY", 2, "Arm is near a kinematic singularity."),
            ("HIGH_JOINT_VELOCITY", 3, "Joint velocity is close to the safety limit."),
            ("HIGH_LATENCY", 4, "Network latency exceeded the configured threshold; teleop is "
             "force-disengaged."),
            ("NETWORK_DISCONNECTED", 5, "Connection to the peer is not established."),
            ("CLOCK_MISMATCH", 6,
             "Clocks disagree (negative latency); teleop is force-disengaged."),
            ("ROBOT_FAULT", 7, "Robot is in fault state."),
            ("ROBOT_NOT_OPERATIONAL", 8,
             "Robot is not operational (E-Stop, disabled, or link lost)."),
            ("CONTROL_MODE_MISMATCH", 9, "Robot left real-time Cartesian motion-force mode."),
        ]),
    "TeleopIssueLevel": ("How urgently a teleop issue should be presented to the operator.", [
        ("INFO", 0, "Advisory. Motion is still possible."),
        ("WARNING", 1, "Motion is restricted."),
        ("ERROR", 2, "Teleop was disengaged, stopped, or the robot needs recovery."),
    ]),
    "TeleopIssueSide": ("Which participant the issue belongs to.", [
        ("NONE", 0, "Not associated with any participant."),
        ("LEADER", 1, "Leader / operator-side robot."),
        ("FOLLOWER", 2, "Follower / remote-environment robot."),
        ("NETWORK", 3, "Link between the two sides, not a specific robot."),
    ]),
}


def test_module_attributes_come_in_creation_order(m):
    names = [name for name in vars(m) if not name.startswith("__")]
    assert names == ATTRIBUTE_ORDER
    assert m.__doc__ and "\n" not in m.__doc__.strip()
    assert m.NetworkCfg is m.NetworkCfgStd
    for member in ("UNKNOWN", "TCP", "INFO", "LEADER", "Enable"):
        assert not hasattr(m, member)


@pytest.mark.parametrize("enum_name", list(ENUMS))
def test_enum_members_values_and_docstrings(m, enum_name):
    cls = getattr(m, enum_name)
    class_doc, members = ENUMS[enum_name]
    assert cls.__doc__.startswith("\n" + class_doc + "\n")
    assert list(cls.__members__) == [name for name, _, _ in members]
    for name, value, doc in members:
        member = getattr(cls, name)
        assert isinstance(member, cls)
        assert (member.value, member.name, int(member)) == (value, name, value)
        assert str(member) == f"{enum_name}.{name}"
        assert repr(member) == f"<{enum_name}.{name}: {value}>"
        assert cls(value) == member and hash(cls(value)) == hash(member)
        assert pickle.loads(pickle.dumps(member)) == member
        # The class docstring lists every member with its docstring, framed by newlines.
        assert f"{name} : \n{doc}\n" in cls.__doc__


@pytest.mark.parametrize("enum_name, accepted, refused", [
    ("Role", [0, 7, 4294967295], [-1, 4294967296, 1.0, "1", None]),
    ("CoordType", [0, 4294967295], [-1, 4294967296]),
    ("ZeroFTSensor", [-2147483648, 2147483647], [-2147483649, 2147483648, 0.0]),
    ("TeleopIssueSide", [-1, 9], [2**31, "x"]),
])
def test_enum_construction_takes_the_underlying_range(m, enum_name, accepted, refused):
    cls = getattr(m, enum_name)
    for value in accepted:
        assert cls(value).value == value
    for value in refused:
        with pytest.raises(TypeError):
            cls(value)


def test_enum_comparisons(m):
    # Plain enumerations equal ints of their value; scoped ones never do.
    assert m.CoordType.TCP == 1 and m.Role.WAN_TELEOP_LEADER == 2
    assert m.TeleopIssueLevel.ERROR != 2 and int(m.TeleopIssueLevel.ERROR) == 2
    assert not (m.TeleopIssueLevel.ERROR == 2)
    assert m.CoordType.TCP != None  # noqa: E711
    assert not (m.TeleopIssueSide.NONE == None)  # noqa: E711
    assert m.TeleopIssueSide.NONE != "NONE"
    assert m.TeleopIssueLevel.WARNING == m.TeleopIssueLevel.WARNING
    assert m.TeleopIssueLevel.WARNING != m.TeleopIssueLevel.ERROR
    for a, b in [(m.TeleopIssueLevel.ERROR, m.TeleopIssueLevel.WARNING),
                 (m.Role.LAN_TELEOP, m.Role.UNKNOWN)]:
        with pytest.raises(TypeError):
            a < b
        with pytest.raises(TypeError):
            a >= b


def test_constants(m):
    values = [(m.kCartDoF, 6), (m.kPoseSize, 7), (m.kIOPorts, 18), (m.kMaxRobotPairsNum, 2)]
    for value, expected in values:
        assert type(value) is int and value == expected
    assert type(m.kMaxWrenchFeedbackScale) is float and m.kMaxWrenchFeedbackScale == 3.0


def test_name_lists_are_python_copies(m):
    assert m.CoordTypeStr == ["UNKNOWN", "TCP", "WORLD"]
    assert m.RoleTypeStr == ["UNKNOWN", "LAN_TELEOP", "WAN_TELEOP_LEADER", "WAN_TELEOP_FOLLOWER"]
    assert m.TeleopIssueCodeStr == list(m.TeleopIssueCode.__members__)
    assert m.TeleopIssueLevelStr == ["INFO", "WARNING", "ERROR"]
    assert m.TeleopIssueSideStr == ["NONE", "LEADER", "FOLLOWER", "NETWORK"]
    m.CoordTypeStr.append("BASE")
    try:
        assert m.GetCoordType("BASE") == m.CoordType.UNKNOWN
    finally:
        m.CoordTypeStr.pop()


@pytest.mark.parametrize("text, expected", [
    ("TCP", "TCP"), ("WORLD", "WORLD"), (b"WORLD", "WORLD"), (bytearray(b"TCP"), "TCP"),
    ("UNKNOWN", "UNKNOWN"), ("", "UNKNOWN"), ("tcp", "UNKNOWN"), ("World", "UNKNOWN"),
    (" TCP", "UNKNOWN"), ("TCP ", "UNKNOWN"), ("TCP\0", "UNKNOWN"),
])
def test_get_coord_type(m, text, expected):
    result = m.GetCoordType(text)
    assert type(result) is m.CoordType and result == getattr(m.CoordType, expected)


def test_free_functions_signatures_and_refusals(m):
    assert m.GetCoordType(str="TCP") == m.CoordType.TCP
    assert m.GetTeleopIssueLevel(code=m.TeleopIssueCode.NONE) == m.TeleopIssueLevel.INFO
    for bad in (1, None, ["TCP"], "\ud800"):
        with pytest.raises(TypeError):
            m.GetCoordType(bad)
    for bad in (4, None, m.TeleopIssueLevel.ERROR, m.Role.UNKNOWN):
        with pytest.raises(TypeError):
            m.GetTeleopIssueLevel(bad)
    assert "\nGet the coordinate type of axis locking status used by transparent cartesian " \
           "teleop.\n\nArgs:\n    str: String name of the coordinate, one of CoordTypeStr: " \
           "\"UNKNOWN\", \"TCP\", \"WORLD\".\n\nReturns:\n    The matching coordinate type, or " \
           "CoordType.UNKNOWN if no match is found.\n" in m.GetCoordType.__doc__
    assert "\nDefault level for a teleop issue code.\n\nArgs:\n    code: Issue code.\n\n" \
           "Returns:\n    Default presentation level for the code.\n" \
           in m.GetTeleopIssueLevel.__doc__


@pytest.mark.parametrize("code, level", [
    (0, "INFO"), (1, "WARNING"), (2, "WARNING"), (3, "WARNING"), (4, "ERROR"), (5, "ERROR"),
    (6, "ERROR"), (7, "ERROR"), (8, "ERROR"), (9, "ERROR"), (10, "WARNING"), (-1, "WARNING"),
    (-2147483648, "WARNING"), (2147483647, "WARNING"),
])
def test_get_teleop_issue_level(m, code, level):
    result = m.GetTeleopIssueLevel(m.TeleopIssueCode(code))
    assert type(result) is m.TeleopIssueLevel and result == getattr(m.TeleopIssueLevel, level)


def test_reimport_returns_the_cached_module(m):
    name = m.__name__
    del sys.modules[name]
    try:
        again = importlib.import_module(name)
    finally:
        sys.modules[name] = m
    assert again is m


def test_import_without_the_robot_client_package_fails_and_can_be_retried():
    teleop_dir = PATHS[0]
    result = run_python("""
        import sys
        try:
            import ostrelnilo._ostrelnilo
        except ImportError as e:
            assert str(e) == "initialization failed", str(e)
            assert type(e.__cause__) is ModuleNotFoundError, repr(e.__cause__)
            assert e.__cause__.name == "ostrelorva"
            assert e.__context__ is e.__cause__
        else:
            raise SystemExit("imported")
        assert "ostrelnilo._ostrelnilo" not in sys.modules
        sys.path.append(%r)
        import ostrelnilo._ostrelnilo as m
        assert m.Role.UNKNOWN.value == 0
        print("ok")
    """ % PATHS[1], [teleop_dir])
    assert result.stdout.strip() == "ok", result.stderr


def test_import_with_a_package_lacking_a_gripper_type_fails(tmp_path):
    # A robot client package without GripperParams: the failure comes after the enums and
    # records were registered, so a second attempt fails on the duplicate registration.
    fake = tmp_path / "ostrelorva.py"
    fake.write_text("class GripperStates:\n    pass\n")
    result = run_python("""
        for attempt in range(2):
            try:
                import ostrelnilo._ostrelnilo
            except ImportError as e:
                print(attempt, str(e), type(e.__cause__).__name__)
            else:
                raise SystemExit("imported")
    """, [PATHS[0], str(tmp_path)])
    lines = result.stdout.splitlines()
    assert lines[0] == "0 initialization failed AttributeError", result.stderr
    assert lines[1].startswith("1 ") and "already registered" in lines[1]


# Functions of the module (pybind11 names the module as their __module__) that do not call
# through pybind11 2.10's dispatcher, as with another pybind11: one-shot iterables could not be
# read once per call, so the import fails.
@pytest.mark.parametrize("stray", [
    "def stray(): pass",
    "from _nilo_standin import calls as stray",  # another module's copy of the dispatcher
], ids=["python-function", "other-dispatcher"])
def test_import_fails_when_a_function_cannot_be_taken_over(stray):
    result = run_python(f"""
        import importlib.util
        spec = importlib.util.find_spec("ostrelnilo._ostrelnilo")
        module = importlib.util.module_from_spec(spec)
        {stray}
        stray.__module__ = spec.name
        module.stray = stray
        try:
            spec.loader.exec_module(module)
        except ImportError as e:
            print(e)
        else:
            print("imported")
    """, PATHS)
    assert result.stdout.strip() == (
        "ostrelnilo._ostrelnilo.stray does not call through the dispatcher of pybind11 2.10, "
        "which the module needs to read one-shot iterables once per call"), result.stderr


PYBIND11_CMAKE = pathlib.Path(__file__).resolve().parents[2] / "python/teleop/pybind11.cmake"

# A version file as CMake writes it for "any newer version": by a CMake that knows version
# ranges (TRUE), or by an older one, which takes any version from the range's lower end.
FAKE_PYBIND11_VERSION = """
set(PACKAGE_VERSION "{version}")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
if(PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
elseif({ranges} AND PACKAGE_FIND_VERSION_RANGE AND PACKAGE_FIND_VERSION_RANGE_MAX STREQUAL "EXCLUDE"
       AND NOT PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION_MAX)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
endif()
"""


def test_configure_takes_only_pybind11_2_10(tmp_path):
    cmake = os.environ.get("OSTREL_CMAKE") or shutil.which("cmake")
    project = tmp_path / "project"
    project.mkdir()
    (project / "CMakeLists.txt").write_text(
        f"cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\ninclude({PYBIND11_CMAKE})\n")
    outcomes = []
    for version, ranges in [("2.10.0", True), ("2.10.9", False), ("2.11.1", True),
                            ("2.11.1", False), ("3.0.0", True), ("2.9.2", True)]:
        fake = tmp_path / f"pybind11-{version}-{ranges}"
        fake.mkdir()
        (fake / "pybind11Config.cmake").write_text("")
        (fake / "pybind11ConfigVersion.cmake").write_text(
            FAKE_PYBIND11_VERSION.format(version=version, ranges="TRUE" if ranges else "FALSE"))
        # Only the fake is found: no search of the system's folders, where the build tool is
        # found otherwise.
        result = subprocess.run([cmake, "-S", project, "-B", fake / "build", "-G", "Ninja",
                                 f"-DCMAKE_MAKE_PROGRAM={shutil.which('ninja')}",
                                 f"-Dpybind11_DIR={fake}", "-DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF",
                                 "-DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF"],
                                capture_output=True, text=True, timeout=120)
        refused = ("The teleoperation module needs pybind11 2.10.x" in result.stderr and
                   f"(version {version})" in result.stderr)
        outcomes.append((version, "accepted" if result.returncode == 0 else
                         "refused" if refused else result.stderr))
    assert outcomes == [("2.10.0", "accepted"), ("2.10.9", "accepted"), ("2.11.1", "refused"),
                        ("2.11.1", "refused"), ("3.0.0", "refused"), ("2.9.2", "refused")]


def test_sub_interpreters_are_refused():
    result = run_python("""
        import _xxsubinterpreters as interpreters
        interp = interpreters.create()
        try:
            interpreters.run_string(interp, "import ostrelnilo._ostrelnilo")
        except interpreters.RunFailedError as e:
            print("refused:", e)
        import ostrelnilo._ostrelnilo as m
        print(m.kIOPorts)
    """, PATHS)
    out = result.stdout
    assert "ImportError" in out and "module _ostrelnilo does not support loading in " \
           "subinterpreters" in out, result.stderr
    assert out.strip().endswith("18")


def dynamic_symbols(path, *options):
    result = subprocess.run(["nm", "-D", "-C", *options, path], capture_output=True, text=True,
                            check=True)
    # "ADDRESS T name" for defined symbols, "         U name" for undefined ones.
    return [line.split(None, 1 if line.startswith(" ") else 2)[-1]
            for line in result.stdout.splitlines()]


def test_linked_interface(m):
    assert dynamic_symbols(m.__file__, "--defined-only") == ["PyInit__ostrelnilo"]
    imported = dynamic_symbols(m.__file__, "-u")
    nilo = [s for s in imported if "ostrel::nilo::" in s]
    type_infos = sorted(s for s in nilo if s.startswith("typeinfo for "))
    assert type_infos == ["typeinfo for ostrel::nilo::" + name for name in (
        "DeviceTeleopLan", "GripperRemoteControl", "JointTeleopLAN",
        "TransparentCartesianTeleopLAN", "TransparentCartesianTeleopWAN")]
    assert len(nilo) - len(type_infos) == 6 + 83  # constructors and member functions called
    # Of the robot client library only the identity of Robot is used; none of its functions.
    assert [s for s in imported if "ostrel::orva::" in s] == ["typeinfo for ostrel::orva::Robot"]


def other_minor_interpreters():
    found = {}
    candidates = [shutil.which(f"python3.{minor}") for minor in range(6, 15)]
    candidates += sorted(glob.glob(os.path.expanduser("~/.pyenv/versions/3.*/bin/python3")))
    for path in filter(None, candidates):
        version = subprocess.run([path, "-c", "import sys; print(sys.version_info[1])"],
                                 capture_output=True, text=True).stdout.strip()
        if version and version != str(sys.version_info[1]):
            found.setdefault(version, path)
    return list(found.values())


@pytest.mark.skipif(not other_minor_interpreters(),
                    reason="no Python interpreter of another minor version on this machine")
def test_other_interpreter_versions_are_refused(m):
    load = textwrap.dedent(f"""
        import importlib.machinery as machinery, importlib.util as util
        loader = machinery.ExtensionFileLoader("_ostrelnilo", {m.__file__!r})
        spec = util.spec_from_file_location("_ostrelnilo", {m.__file__!r}, loader=loader)
        try:
            util.module_from_spec(spec)
        except ImportError as e:
            print(e)
    """)
    mismatch = ("Python version mismatch: module was compiled for Python "
                f"3.{sys.version_info[1]}, but the interpreter version is incompatible: 3.")
    checked = 0
    for interpreter in other_minor_interpreters():
        out = subprocess.run([interpreter, "-c", load], capture_output=True, text=True,
                             timeout=60).stdout
        # An interpreter lacking a symbol the module links against refuses it before the check.
        assert out.startswith(mismatch) or "undefined symbol" in out, (interpreter, out)
        checked += out.startswith(mismatch)
    if not checked:
        pytest.skip("no interpreter of another minor version could load the module at all")
