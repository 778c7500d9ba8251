"""Calls of the control classes: arguments reaching the library, lock state, conversions,
overloads, results, exception translation and object lifetimes."""

import gc
import textwrap
import threading
import time
import weakref

import pytest

from conftest import PAIRS, PATHS, run_python

LAN = "TransparentCartesianTeleopLAN::"
WAN = "TransparentCartesianTeleopWAN::"
JOINT = "JointTeleopLAN::"
DEVICE = "DeviceTeleopLan::"
GRIPPER = "GripperRemoteControl::"
LAN_REFUSAL = ("ostrelnilo._ostrelnilo.TransparentCartesianTeleopLAN.__init__(): the object is "
               "already being constructed")
FALSE18 = [False] * 18


def lock_z(m):
    return m.AxisLock(coord=m.CoordType.TCP, lock_trans_axis=[False, False, True])


LOCK_Z_TEXT = "AxisLock{CoordType(1), [false, false, true], [false, false, false]}"

# (object kind, call, text the library records, lock held during the call, result)
# A result of ... is not checked.
CALLS = [
    ("lan", lambda t, m: t.digital_inputs(1), LAN + "digital_inputs(1)", True,
     (FALSE18, FALSE18)),
    ("lan", lambda t, m: t.fault(0), LAN + "fault(0)", True, (False, False)),
    ("lan", lambda t, m: t.any_fault(), LAN + "any_fault()", True, False),
    ("lan", lambda t, m: t.stopped(0), LAN + "stopped(0)", True, True),
    ("lan", lambda t, m: t.instances(0), LAN + "instances(0)", True, (None, None)),
    ("lan", lambda t, m: t.Init(), LAN + "Init(true, ZeroFTSensor(0))", False, None),
    ("lan", lambda t, m: t.Start(), LAN + "Start()", True, None),
    ("lan", lambda t, m: t.Stop(), LAN + "Stop()", False, None),
    ("lan", lambda t, m: t.HomeAll(), LAN + "HomeAll()", False, None),
    ("lan", lambda t, m: t.InitWithIdx(1, zero_ft_sensor=m.ZeroFTSensor.Disable),
     LAN + "InitWithIdx(1, true, ZeroFTSensor(1))", False, None),
    ("lan", lambda t, m: t.StartWithIdx(1), LAN + "StartWithIdx(1)", True, None),
    ("lan", lambda t, m: t.StopWithIdx(1), LAN + "StopWithIdx(1)", False, None),
    ("lan", lambda t, m: t.Engage(0, True), LAN + "Engage(0, true)", True, None),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, [0, 0, 5]),
     LAN + "SetRepulsiveForce(0, [0, 0, 5], true)", True, None),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, (1.5, 0, 0), in_world=False),
     LAN + "SetRepulsiveForce(0, [1.5, 0, 0], false)", True, None),
    ("lan", lambda t, m: t.SetWrenchFeedbackScalingFactor(0),
     LAN + "SetWrenchFeedbackScalingFactor(0, 1)", True, None),
    ("lan", lambda t, m: t.SetAxisLockCmd(0, lock_z(m)), LAN + "SetAxisLockCmd(0, " +
     LOCK_Z_TEXT + ")", True, None),
    ("lan", lambda t, m: t.GetAxisLockState(0), LAN + "GetAxisLockState(0)", True, ...),
    ("lan", lambda t, m: t.GetTeleopStatus(0), LAN + "GetTeleopStatus(0)", True, ...),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, [0.5] * 7),
     LAN + "SetLeaderNullSpacePosture(0, [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5])", False, None),
    ("lan", lambda t, m: t.SetFollowerNullSpacePosture(0, []),
     LAN + "SetFollowerNullSpacePosture(0, [])", False, None),
    ("lan", lambda t, m: t.SetFollowerMaxContactWrench(0, [1, 2, 3, 4, 5, 6]),
     LAN + "SetFollowerMaxContactWrench(0, [1, 2, 3, 4, 5, 6])", True, None),
    ("lan", lambda t, m: t.SetLeaderMaxContactWrench(0, [6] * 6),
     LAN + "SetLeaderMaxContactWrench(0, [6, 6, 6, 6, 6, 6])", True, None),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, 0.5),
     LAN + "SetFollowerCartStiff(0, 0.5)", False, None),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, 1),
     LAN + "SetFollowerCartStiff(0, 1)", False, None),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, 1 / 3),
     LAN + "SetFollowerCartStiff(0, 0.3333333333333333)", False, None),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, [100, 100, 100, 10, 10, 10]),
     LAN + "SetFollowerCartStiff(0, [100, 100, 100, 10, 10, 10])", False, None),
    ("lan", lambda t, m: t.SetFollowerCartStiff(idx=0, K_x=(x for x in [1.0] * 6)),
     LAN + "SetFollowerCartStiff(0, [1, 1, 1, 1, 1, 1])", False, None),
    ("lan", lambda t, m: t.ClearFault(), LAN + "ClearFault(30)", False, [(True, True)]),
    ("wan", lambda t, m: t.CheckTeleopConnectionLatency(0),
     WAN + "CheckTeleopConnectionLatency(0, 0)", True, (False, 0.0)),
    ("wan", lambda t, m: t.fault(0), WAN + "fault(0)", True, False),
    ("wan", lambda t, m: t.digital_inputs(0), WAN + "digital_inputs(0)", True, FALSE18),
    ("wan", lambda t, m: t.role(), WAN + "role()", True, ...),
    ("wan", lambda t, m: t.robot_pair_sn(0), WAN + "robot_pair_sn(0)", True, PAIRS[0]),
    ("wan", lambda t, m: t.stopped(0), WAN + "stopped(0)", True, True),
    ("wan", lambda t, m: t.instance(0), WAN + "instance(0)", True, None),
    ("wan", lambda t, m: t.Init(False), WAN + "Init(false, ZeroFTSensor(0))", False, None),
    ("wan", lambda t, m: t.Start(), WAN + "Start()", True, None),
    ("wan", lambda t, m: t.Stop(), WAN + "Stop()", False, None),
    ("wan", lambda t, m: t.HomeAll(), WAN + "HomeAll()", False, None),
    ("wan", lambda t, m: t.InitWithIdx(1), WAN + "InitWithIdx(1, true, ZeroFTSensor(0))",
     False, None),
    ("wan", lambda t, m: t.StartWithIdx(0), WAN + "StartWithIdx(0)", True, None),
    ("wan", lambda t, m: t.StopWithIdx(0), WAN + "StopWithIdx(0)", False, None),
    ("wan", lambda t, m: t.Engage(idx=0, engaged=False), WAN + "Engage(0, false)", True, None),
    ("wan", lambda t, m: t.SetNullSpacePosture(0, map(float, range(3))),
     WAN + "SetNullSpacePosture(0, [0, 1, 2])", False, None),
    ("wan", lambda t, m: t.SetMaxContactWrench(0, [1] * 6),
     WAN + "SetMaxContactWrench(0, [1, 1, 1, 1, 1, 1])", True, None),
    ("wan", lambda t, m: t.SetTeleopLatencyLimit(0), WAN + "SetTeleopLatencyLimit(0, 200)",
     True, None),
    ("wan", lambda t, m: t.SetAxisLockCmd(0, lock_z(m)),
     WAN + "SetAxisLockCmd(0, " + LOCK_Z_TEXT + ")", True, None),
    ("wan", lambda t, m: t.GetAxisLockState(0), WAN + "GetAxisLockState(0)", True, ...),
    ("wan", lambda t, m: t.GetTeleopStatus(0), WAN + "GetTeleopStatus(0)", True, ...),
    ("wan", lambda t, m: t.ClearFault(5), WAN + "ClearFault(5)", False, [True]),
    ("joint", lambda t, m: t.Init(), JOINT + "Init()", False, None),
    ("joint", lambda t, m: t.SyncPose(0), JOINT + "SyncPose(0, [])", False, None),
    ("joint", lambda t, m: t.SyncPose(0, [0.1, 0.2]), JOINT + "SyncPose(0, [0.1, 0.2])",
     False, None),
    ("joint", lambda t, m: t.SyncPose(0, [0.1 + 0.2, 1 + 2**-52]),
     JOINT + "SyncPose(0, [0.30000000000000004, 1.0000000000000002])", False, None),
    ("joint", lambda t, m: t.Start(), JOINT + "Start()", False, None),
    ("joint", lambda t, m: t.Stop(), JOINT + "Stop()", False, None),
    ("joint", lambda t, m: t.HomeAll(), JOINT + "HomeAll()", False, None),
    ("joint", lambda t, m: t.Activate(0, True), JOINT + "Activate(0, true)", True, None),
    ("joint", lambda t, m: t.SetSoftLimit(0, 5), JOINT + "SetSoftLimit(0, 5)", True, None),
    ("joint", lambda t, m: t.SetJointImpedance(0, [0.5] * 7), JOINT + "SetJointImpedance(0, "
     "[0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5], [0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7])", False, None),
    ("joint", lambda t, m: t.SetJointImpedance(0, [1, 1], Z_q={0.3}),
     JOINT + "SetJointImpedance(0, [1, 1], [0.3])", False, None),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [(True, 0.5), [False, 2]]),
     JOINT + "SetInertiaShaping(0, [(true, 0.5), (false, 2)])", True, None),
    ("joint", lambda t, m: t.DoF(0), JOINT + "DoF(0)", True, 7),
    ("joint", lambda t, m: t.fault(0), JOINT + "fault(0)", True, (False, False)),
    ("joint", lambda t, m: t.any_fault(), JOINT + "any_fault()", True, False),
    ("joint", lambda t, m: t.ClearFault(), JOINT + "ClearFault(30)", False, [(True, True)]),
    ("joint", lambda t, m: t.digital_inputs(0), JOINT + "digital_inputs(0)", True,
     (FALSE18, FALSE18)),
    ("joint", lambda t, m: t.instances(0), JOINT + "instances(0)", True, (None, None)),
    ("device", lambda t, m: t.Init(), DEVICE + "Init(ZeroFTSensor(0))", False, None),
    ("device", lambda t, m: t.Start([m.MotionControlCmds()]),
     DEVICE + "Start([MotionControlCmds])", False, None),
    ("device", lambda t, m: t.Stop(), DEVICE + "Stop()", False, None),
    ("device", lambda t, m: t.SetRobotMaxContactWrench(0, [1.0] * 6),
     DEVICE + "SetRobotMaxContactWrench(0, [1, 1, 1, 1, 1, 1])", True, None),
    ("device", lambda t, m: t.SetNullSpacePostures(0, (0.25,)),
     DEVICE + "SetNullSpacePostures(0, [0.25])", False, None),
    ("device", lambda t, m: t.fault(0), DEVICE + "fault(0)", True, False),
    ("device", lambda t, m: t.any_fault(), DEVICE + "any_fault()", True, False),
    ("device", lambda t, m: t.ClearFault(), DEVICE + "ClearFault(30)", False, [True]),
    ("device", lambda t, m: t.digital_inputs(0), DEVICE + "digital_inputs(0)", True, FALSE18),
    ("device", lambda t, m: t.instance(0), DEVICE + "instance(0)", True, None),
    ("gripper", lambda t, m: t.fault(0), GRIPPER + "fault(0)", True, False),
    ("gripper", lambda t, m: t.states(0), GRIPPER + "states(0)", False, ...),
    ("gripper", lambda t, m: t.params(0), GRIPPER + "params(0)", False, ...),
    ("gripper", lambda t, m: t.Enable(0, "Grav-2F"), GRIPPER + 'Enable(0, "Grav-2F")', False,
     None),
    ("gripper", lambda t, m: t.Disable(0), GRIPPER + "Disable(0)", False, None),
    ("gripper", lambda t, m: t.Init(0), GRIPPER + "Init(0)", False, None),
    ("gripper", lambda t, m: t.EnableLocal(0, gripper_name="Grav-2F"),
     GRIPPER + 'EnableLocal(0, "Grav-2F")', False, None),
    ("gripper", lambda t, m: t.Move(0, 0.05, 0.1, 20), GRIPPER + "Move(0, 0.05, 0.1, 20)",
     True, None),
    ("gripper", lambda t, m: t.Grasp(0, -5), GRIPPER + "Grasp(0, -5)", True, None),
    ("gripper", lambda t, m: t.Stop(0), GRIPPER + "Stop(0)", True, None),
    ("gripper", lambda t, m: t.instance(0), GRIPPER + "instance(0)", True, None),
]


@pytest.mark.parametrize("kind, call, text, held, result", CALLS,
                         ids=[f"{c[0]}:{c[2].split('::')[1]}" for c in CALLS])
def test_call_reaches_the_library(m, lib, make, kind, call, text, held, result):
    obj = make(kind)
    lib.clear_calls()
    got = call(obj, m)
    assert lib.calls() == [(text, held)]
    if result is not ...:
        assert got == result


def test_every_library_method_is_in_the_table():
    names = {(c[2].split("(")[0]) for c in CALLS}
    assert len(names) == 83 - 1  # both SetFollowerCartStiff overloads record one name


CONSTRUCTORS = [
    (lambda m, cfg: m.TransparentCartesianTeleopLAN(PAIRS),
     LAN + 'TransparentCartesianTeleopLAN([("Talvo4s-123456", "Talvo4s-654321")], [])'),
    (lambda m, cfg: m.TransparentCartesianTeleopLAN(
        (p for p in [["A-1", "B-2"], ("C-3", b"D-4")]),
        network_interface_whitelist=("127.0.0.1",)),
     LAN + 'TransparentCartesianTeleopLAN([("A-1", "B-2"), ("C-3", "D-4")], ["127.0.0.1"])'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        PAIRS, m.Role.WAN_TELEOP_FOLLOWER,
        m.NetworkCfgStd(is_tcp_server=True, public_ipv4_address="1.2.3.4", listening_port=6000)),
     WAN + 'TransparentCartesianTeleopWAN([("Talvo4s-123456", "Talvo4s-654321")], Role(3), '
     'NetworkCfgStd{true, "1.2.3.4", 6000, [], []}, true)'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        robot_pairs_sn=[], role=m.Role.WAN_TELEOP_LEADER, network_cfg_pro=cfg, verbose=False),
     WAN + 'TransparentCartesianTeleopWAN([], Role(2), NetworkCfgPro{"/creds/client.conf", []}, '
     'false)'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(PAIRS, m.Role(9), cfg),
     WAN + 'TransparentCartesianTeleopWAN([("Talvo4s-123456", "Talvo4s-654321")], Role(9), '
     'NetworkCfgPro{"/creds/client.conf", []}, true)'),
    (lambda m, cfg: m.JointTeleopLAN([("A-1", "B-2"), ("C-3", "D-4")]),
     JOINT + 'JointTeleopLAN([("A-1", "B-2"), ("C-3", "D-4")], [])'),
    (lambda m, cfg: m.DeviceTeleopLAN({"A-1"}, ["10.0.0.1"]),
     DEVICE + 'DeviceTeleopLan(["A-1"], ["10.0.0.1"])'),
]


@pytest.mark.parametrize("build, text", CONSTRUCTORS)
def test_constructors_release_the_lock(m, lib, relay_cfg, build, text):
    obj = build(m, relay_cfg)
    assert lib.calls()[0] == (text, False)
    del obj
    gc.collect()
    name = text.split("::")[1].split("(")[0]
    assert lib.calls()[-1] == (f"~{name}()", True)  # destroyed with the lock held


@pytest.mark.parametrize("build", [
    lambda m, cfg: m.TransparentCartesianTeleopLAN("Talvo4s-1"),
    lambda m, cfg: m.TransparentCartesianTeleopLAN([("A-1", "B-2", "C-3")]),
    lambda m, cfg: m.TransparentCartesianTeleopLAN(iter(PAIRS)),
    lambda m, cfg: m.TransparentCartesianTeleopLAN(PAIRS, "127.0.0.1"),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, None),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(
        (p for p in [("A-1", 2)]), m.Role.WAN_TELEOP_LEADER, cfg),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(PAIRS, 2, cfg),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(
        PAIRS, m.Role.WAN_TELEOP_LEADER, network_cfg_pro=m.NetworkCfgStd()),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(
        PAIRS, m.Role.WAN_TELEOP_LEADER, network_cfg=cfg),
    lambda m, cfg: m.DeviceTeleopLAN("Talvo4s-123456"),
    lambda m, cfg: m.GripperRemoteControl(None, cfg),
    lambda m, cfg: m.GripperRemoteControl(m.TransparentCartesianTeleopLAN(PAIRS), cfg),
    lambda m, cfg: m.GripperRemoteControl(
        m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, cfg), m.NetworkCfgStd()),
])
def test_constructor_mismatches_raise_type_error(m, lib, relay_cfg, build):
    with pytest.raises(TypeError):
        build(m, relay_cfg)
    assert not [c for c in lib.calls() if "GripperRemoteControl::" in c[0] or
                c[0].startswith(DEVICE)]


PAIRS_TEXT = '[("Talvo4s-123456", "Talvo4s-654321")]'
TWO_PAIRS_TEXT = '[("A-1", "B-2"), ("C-3", "D-4")]'


# A one-shot iterable read by an overload that a later argument refuses still reaches the next
# overload whole.
@pytest.mark.parametrize("build, text", [
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        (p for p in PAIRS), m.Role.WAN_TELEOP_LEADER, cfg),
     f'({PAIRS_TEXT}, Role(2), NetworkCfgPro{{"/creds/client.conf", []}}, true)'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        map(tuple, [["A-1", "B-2"], ["C-3", "D-4"]]), m.Role.WAN_TELEOP_FOLLOWER, cfg, False),
     f'({TWO_PAIRS_TEXT}, Role(3), NetworkCfgPro{{"/creds/client.conf", []}}, false)'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        zip(["A-1", "C-3"], ["B-2", "D-4"]), m.Role.WAN_TELEOP_LEADER, network_cfg_pro=cfg),
     f'({TWO_PAIRS_TEXT}, Role(2), NetworkCfgPro{{"/creds/client.conf", []}}, true)'),
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(
        (p for p in PAIRS), m.Role.WAN_TELEOP_LEADER, m.NetworkCfgStd(
            is_tcp_server=False, public_ipv4_address="1.2.3.4", listening_port=7)),
     f'({PAIRS_TEXT}, Role(2), NetworkCfgStd{{false, "1.2.3.4", 7, [], []}}, true)'),
])
def test_one_shot_pairs_reach_the_chosen_overload_whole(m, lib, relay_cfg, build, text):
    build(m, relay_cfg)
    assert lib.calls()[0] == (WAN + "TransparentCartesianTeleopWAN" + text, False)


def test_one_shot_reads_end_with_the_call(m, lib, relay_cfg):
    # Both overloads read the pairs and refuse the configuration; what they read is not kept
    # for a later call, which finds the generator used up.
    pairs = (p for p in PAIRS)
    with pytest.raises(TypeError):
        m.TransparentCartesianTeleopWAN(pairs, m.Role.WAN_TELEOP_LEADER, object())
    m.TransparentCartesianTeleopLAN(pairs)
    assert lib.calls()[0] == (LAN + "TransparentCartesianTeleopLAN([], [])", False)


# One generator given twice: the first parameter reads all of it, the second reads what is left.
@pytest.mark.parametrize("kind, items, call, text", [
    ("joint", [0.1, 0.2, 0.3], lambda t, m, g: t.SetJointImpedance(0, g, g),
     JOINT + "SetJointImpedance(0, [0.1, 0.2, 0.3], [])"),
    ("joint", [0.1, 0.2, 0.3], lambda t, m, g: t.SetJointImpedance(0, Z_q=g, K_q_ratio=g),
     JOINT + "SetJointImpedance(0, [0.1, 0.2, 0.3], [])"),
    # An overloaded constructor (the configuration's) reads in order too.
    ("wan", ["10.0.0.1", "wlo1"], lambda t, m, g: m.TransparentCartesianTeleopWAN(
        PAIRS, m.Role.WAN_TELEOP_LEADER, m.NetworkCfgStd(
            is_tcp_server=True, public_ipv4_address="1.2.3.4", listening_port=7,
            wan_interface_whitelist=g, lan_interface_whitelist=g)),
     WAN + f'TransparentCartesianTeleopWAN({PAIRS_TEXT}, Role(2), '
     'NetworkCfgStd{true, "1.2.3.4", 7, ["10.0.0.1", "wlo1"], []}, true)'),
])
def test_one_shot_iterables_are_read_in_parameter_order(m, lib, make, kind, items, call, text):
    obj = make(kind)
    lib.clear_calls()
    call(obj, m, (x for x in items))
    assert lib.calls()[0][0] == text


def test_blocking_call_reads_its_arguments_first_and_in_order(m, lib, make):
    joint = make("joint")
    lib.clear_calls()
    caller = threading.get_ident()
    reads = []

    def values(name, items):
        for item in items:
            # On the calling thread, before the library is called (and so before the call lets
            # the interpreter lock go).
            reads.append((name, threading.get_ident() == caller, lib.calls()))
            yield item

    joint.SetJointImpedance(0, values("K_q_ratio", [0.5]), values("Z_q", [0.7]))
    assert reads == [("K_q_ratio", True, []), ("Z_q", True, [])]
    assert lib.calls() == [(JOINT + "SetJointImpedance(0, [0.5], [0.7])", False)]


# A pair is a two-item sequence of str, and a str is no sequence of two characters.
@pytest.mark.parametrize("build", [
    lambda m, cfg: m.TransparentCartesianTeleopLAN(["ab"]),
    lambda m, cfg: m.TransparentCartesianTeleopLAN([("A-1", "B-2"), "ab"]),
    lambda m, cfg: m.TransparentCartesianTeleopLAN((p for p in ["ab"])),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(["ab"], m.Role.WAN_TELEOP_LEADER, cfg),
    lambda m, cfg: m.TransparentCartesianTeleopWAN(
        ["ab"], m.Role.WAN_TELEOP_LEADER, m.NetworkCfgStd()),
    lambda m, cfg: m.JointTeleopLAN(["ab"]),
])
def test_text_is_no_serial_pair(m, lib, relay_cfg, build):
    with pytest.raises(TypeError):
        build(m, relay_cfg)
    assert lib.calls() == []


class Boom(Exception):
    pass


class Claims:
    """A sequence of `items` whose length says `length`."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        return self.items[index]


class Raises:
    """Raises `error` from every protocol a conversion may use."""

    def __init__(self, error):
        self.error = error

    def fail(self, *args):
        raise self.error

    __len__ = __getitem__ = __iter__ = __float__ = __index__ = __bool__ = fail


def raising_generator(error):
    yield 1.0
    raise error


@pytest.mark.parametrize("kind, call", [
    ("lan", lambda t, m: t.fault(-1)),
    ("lan", lambda t, m: t.fault(0.0)),
    ("lan", lambda t, m: t.fault(2**32)),
    ("lan", lambda t, m: t.fault("0")),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, [1, 2])),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, "abc")),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, b"abc")),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, bytearray(3))),
    ("lan", lambda t, m: t.SetRepulsiveForce(0, {"a": 1, "b": 2, "c": 3})),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, [1, 2, 3, 4, 5])),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, "0.5")),
    ("lan", lambda t, m: t.SetAxisLockCmd(0, None)),
    ("lan", lambda t, m: t.Init(zero_ft_sensor=0)),
    ("lan", lambda t, m: t.ClearFault(1.5)),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, bytearray(b"\x01\x02"))),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, memoryview(b"ab"))),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [b"\x01\x02"])),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [bytearray(b"\x01\x02")])),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [memoryview(b"\x01\x02")])),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, iter([1.0]))),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, 1.0)),
    ("wan", lambda t, m: t.SetMaxContactWrench(0, [1, 2, 3, 4, 5, 6, 7])),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [(True,)])),
    ("joint", lambda t, m: t.SyncPose(-1)),
    ("device", lambda t, m: t.SetRobotMaxContactWrench(0, [1.0, 2.0, 3.0, 4.0, 5.0])),
    ("device", lambda t, m: t.Start([m.AxisLock()])),
    ("device", lambda t, m: t.Start(m.MotionControlCmds())),
    ("device", lambda t, m: t.Start([None])),
    ("device", lambda t, m: t.Start([m.MotionControlCmds(), None])),
    ("device", lambda t, m: t.Start(c for c in [None])),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, (x for x in ["a"]))),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, (x for x in [1.0] * 5))),
    ("gripper", lambda t, m: t.Enable(0, 5)),
    ("gripper", lambda t, m: t.Move(0, "1", 0.1, 1)),
    # A length claimed far beyond memory: the items are read before anything is allocated for
    # them, so the conversion fails on the missing item, not on the claim.
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, Claims([1.0], 2**62))),
    ("joint", lambda t, m: t.SetInertiaShaping(0, Claims([(True, 1.0)], 2**62))),
    ("lan", lambda t, m: t.SetFollowerMaxContactWrench(0, Claims([1.0] * 5, 6))),
    ("device", lambda t, m: t.Start(Claims([], 2**40))),
    # A number too large for a float is a mismatch, not an OverflowError.
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, [1.0, 10**400])),
    ("lan", lambda t, m: t.SetLeaderNullSpacePosture(0, (x for x in [10**400]))),
    ("lan", lambda t, m: t.SetFollowerCartStiff(0, [1.0] * 5 + [10**400])),
    ("joint", lambda t, m: t.SetInertiaShaping(0, [(True, 10**400)])),
])
def test_mismatched_arguments_do_not_reach_the_library(m, lib, make, kind, call):
    obj = make(kind)
    lib.clear_calls()
    with pytest.raises(TypeError):
        call(obj, m)
    assert lib.calls() == []


# Errors other than a failed conversion, raised while reading a sequence or converting its
# items, reach the caller unchanged.
@pytest.mark.parametrize("error", [KeyboardInterrupt, Boom], ids=["interrupt", "own-error"])
@pytest.mark.parametrize("kind, call", [
    ("lan", lambda t, m, e: t.SetLeaderNullSpacePosture(0, raising_generator(e))),
    ("lan", lambda t, m, e: t.SetLeaderNullSpacePosture(0, map(Raises(e).fail, [1]))),
    ("lan", lambda t, m, e: t.SetLeaderNullSpacePosture(0, [1.0, Raises(e)])),
    ("lan", lambda t, m, e: t.SetFollowerCartStiff(0, [1.0] * 5 + [Raises(e)])),
    ("lan", lambda t, m, e: t.SetFollowerMaxContactWrench(0, Raises(e))),
    ("lan", lambda t, m, e: t.SetRepulsiveForce(0, Claims([1.0, Raises(e), 1.0], 3))),
    ("joint", lambda t, m, e: t.SetInertiaShaping(0, [(Raises(e), 0.5)])),
    ("joint", lambda t, m, e: t.SetInertiaShaping(0, [(True, Raises(e))])),
    ("joint", lambda t, m, e: t.SetInertiaShaping(0, [Raises(e)])),
    ("device", lambda t, m, e: t.Start(Raises(e))),
    ("lan", lambda t, m, e: setattr(m.AxisLock(), "lock_ori_axis", [True, Raises(e), False])),
], ids=["generator", "map", "float", "array-float", "len", "getitem", "pair-bool",
        "pair-float", "pair-len", "holder-len", "record-bool"])
def test_errors_other_than_a_mismatch_propagate(m, lib, make, kind, call, error):
    obj = make(kind)
    lib.clear_calls()
    with pytest.raises(error):
        call(obj, m, error)
    assert lib.calls() == []


@pytest.mark.parametrize("given, text", [
    ([1, 2], "[1, 2]"), ((1, 2), "[1, 2]"), (range(2), "[0, 1]"), ((x for x in [3]), "[3]"),
    ({4.5}, "[4.5]"), (frozenset([5]), "[5]"), ({6: "a"}.keys(), "[6]"),
    ({"a": 7}.values(), "[7]"), (map(float, [8]), "[8]"), (zip([9]), None), ([], "[]"),
    ([True], "[1]"),
])
def test_sequence_kinds_accepted_for_vectors(m, lib, make, given, text):
    lan = make("lan")
    lib.clear_calls()
    if text is None:  # a zip yields tuples, which are no numbers
        with pytest.raises(TypeError):
            lan.SetLeaderNullSpacePosture(0, given)
        return
    lan.SetLeaderNullSpacePosture(0, given)
    assert lib.calls()[0][0] == LAN + f"SetLeaderNullSpacePosture(0, {text})"


def test_results_convert_scripted_values(m, lib, make):
    lan, wan, joint = make("lan"), make("wan"), make("joint")
    lib.script(LAN + "digital_inputs", numbers=[1] + [0] * 16 + [1] + [0] * 17 + [1])
    leader, follower = lan.digital_inputs(0)
    assert (len(leader), len(follower)) == (18, 18)
    assert (leader[0], leader[17], follower[0], follower[17]) == (True, True, False, True)
    lib.script(LAN + "ClearFault", numbers=[1, 0, 0, 1])
    assert lan.ClearFault() == [(True, False), (False, True)]
    lib.script(WAN + "ClearFault", numbers=[1, 0])
    assert wan.ClearFault() == [True, False]
    lib.script(WAN + "CheckTeleopConnectionLatency", numbers=[0, 1e9])
    assert wan.CheckTeleopConnectionLatency(0) == (False, 1e9)
    assert wan.role() == m.Role.WAN_TELEOP_LEADER and type(wan.role()) is m.Role
    lib.script(WAN + "robot_pair_sn", texts=["a-1", "b-2"])
    assert wan.robot_pair_sn(0) == ("a-1", "b-2")
    lib.script(JOINT + "DoF", numbers=[6])
    assert joint.DoF(0) == 6
    lan.SetAxisLockCmd(1, lock_z(m))
    state = lan.GetAxisLockState(1)
    assert repr(state) == repr(lock_z(m))
    assert lan.GetAxisLockState(1) is not state


def test_teleop_status_result_is_owned_by_python(m, lib, make):
    lan = make("lan")
    lib.script(LAN + "GetTeleopStatus", numbers=[1, 1, 0, 0, 0, 1, 0, 0, 4],
               texts=["High latency", "first", "second"])
    status = lan.GetTeleopStatus(0)
    assert (status.initialized, status.started, status.stopped) == (True, True, False)
    assert status.primary.code == m.TeleopIssueCode.HIGH_LATENCY
    assert [i.title for i in status.issues] == ["first", "second"]
    assert repr(status).endswith("issues=<2 active>)")
    del lan
    gc.collect()
    assert status.issues[1].level == m.TeleopIssueLevel.WARNING


def test_result_with_invalid_utf8_raises_decode_error(m, lib, make):
    wan = make("wan")
    lib.script(WAN + "robot_pair_sn", texts=["ok", b"\xff"])
    with pytest.raises(UnicodeDecodeError):
        wan.robot_pair_sn(0)
    assert lib.calls()[-1] == (WAN + "robot_pair_sn(0)", True)  # the call itself happened


def test_gripper_results_are_robot_client_types(m, lib, make):
    import ostrelorva

    assert m.GripperStates is ostrelorva.GripperStates
    assert m.GripperParams is ostrelorva.GripperParams
    gripper = make("gripper")
    lib.script(GRIPPER + "states", numbers=[0.04, -12.5, 1])
    states = gripper.states(0)
    assert type(states) is ostrelorva.GripperStates
    assert (states.width, states.force, states.is_moving) == (0.04, -12.5, True)
    params = gripper.params(0)
    assert type(params) is ostrelorva.GripperParams and params.name == ""
    lib.script(GRIPPER + "params", numbers=[0.0, 0.1, 0.01, 0.2, 5, 140], texts=["Grav-2F"])
    params = gripper.params(0)
    assert (params.name, params.max_width, params.max_force) == ("Grav-2F", 0.1, 140.0)
    assert gripper.params(0) is not params


TRANSLATIONS = [
    ("invalid_argument", ValueError), ("domain_error", ValueError),
    ("length_error", ValueError), ("range_error", ValueError), ("out_of_range", IndexError),
    ("overflow_error", OverflowError), ("bad_alloc", MemoryError),
    ("runtime_error", RuntimeError), ("logic_error", RuntimeError),
    ("system_error", RuntimeError),
]


@pytest.mark.parametrize("kind, error", TRANSLATIONS)
@pytest.mark.parametrize("method, call", [
    (LAN + "fault", lambda t: t.fault(5)),          # lock held
    (LAN + "ClearFault", lambda t: t.ClearFault()),  # lock released
])
def test_library_exceptions_are_translated(m, lib, make, kind, error, method, call):
    lan = make("lan")
    lib.script(method, throw_kind=kind, message=f"[{kind}] idx out of range")
    with pytest.raises(error) as raised:
        call(lan)
    if kind != "bad_alloc":
        assert f"[{kind}] idx out of range" in str(raised.value)
    lib.clear_scripts()
    assert lan.any_fault() is False  # the object stays usable, the lock was taken back


def test_failing_constructor_leaves_no_object(m, lib):
    lib.script(LAN + "TransparentCartesianTeleopLAN", throw_kind="runtime_error",
               message="another teleoperation object exists")
    with pytest.raises(RuntimeError, match="another teleoperation object exists"):
        m.TransparentCartesianTeleopLAN(PAIRS)
    lib.script(LAN + "TransparentCartesianTeleopLAN", throw_kind="invalid_argument",
               message="bad serial")
    with pytest.raises(ValueError, match="bad serial"):
        m.TransparentCartesianTeleopLAN([("x", "y")])
    assert not any(text.startswith("~") for text, _ in lib.calls())


def test_released_calls_let_other_threads_use_the_object(m, lib, make):
    lan = make("lan")
    lib.script(LAN + "ClearFault", hold=True)
    results = []
    worker = threading.Thread(target=lambda: results.append(lan.ClearFault()))
    worker.start()
    wait_for_call(lib, LAN + "ClearFault(30)")
    assert lan.fault(0) == (False, False)  # runs while ClearFault waits in the library
    lib.release()
    worker.join(10)
    assert results == [[(True, True)]]


def wait_for_call(lib, prefix):
    """Waits until the library has received a call whose text starts with `prefix`."""
    deadline = time.monotonic() + 10
    while not any(call.startswith(prefix) for call, _ in lib.calls()):
        assert time.monotonic() < deadline, lib.calls()
        time.sleep(0.001)


# A constructor call on an object whose constructor call is still running: reached from the
# arguments that call reads, or from another thread while the library builds the object. pybind11
# would construct the object twice and abort the process, so each runs in a child interpreter.
# Each case defines `call`, which meets such a call on `obj`, and how many objects the library
# built by then.
REENTERED_CONSTRUCTORS = {
    "generator": ("""
        def pairs():
            obj.__init__(PAIRS)
            yield from PAIRS
        call = lambda: obj.__init__(pairs())
    """, 0),
    "getitem": ("""
        class Pairs:
            def __len__(self):
                return len(PAIRS)
            def __getitem__(self, index):
                obj.__init__(PAIRS)
                return PAIRS[index]
        call = lambda: obj.__init__(Pairs())
    """, 0),
    "thread": ("""
        lib.script(LAN + "TransparentCartesianTeleopLAN", hold=True)
        builder = threading.Thread(target=obj.__init__, args=(PAIRS,))
        def call():
            builder.start()
            while not lib.calls():
                time.sleep(0.001)
            try:
                obj.__init__(PAIRS)
            finally:
                lib.release()
                builder.join()
    """, 1),
}

REENTERED_PRELUDE = f"""
import gc, threading, time
import _nilo_standin as lib
from ostrelnilo import _ostrelnilo as m
PAIRS = {PAIRS!r}
LAN = {LAN!r}
obj = m.TransparentCartesianTeleopLAN.__new__(m.TransparentCartesianTeleopLAN)

def counts():
    texts = [text for text, _ in lib.calls()]
    return (sum(t.startswith(LAN + "TransparentCartesianTeleopLAN(") for t in texts),
            texts.count("~TransparentCartesianTeleopLAN()"))
"""

REENTERED_EPILOGUE = """
try:
    call()
except RuntimeError as e:
    print(e)
print("constructed: %d, destroyed: %d" % counts())
# The refused call leaves the object as it found it: constructible, or constructed once.
obj.__init__(PAIRS)
assert obj.fault(0) == (False, False)
del obj
gc.collect()
print("constructed: %d, destroyed: %d" % counts())
"""


@pytest.mark.parametrize("setup, built", REENTERED_CONSTRUCTORS.values(),
                         ids=list(REENTERED_CONSTRUCTORS))
def test_reentered_constructor_is_refused(setup, built):
    code = REENTERED_PRELUDE + textwrap.dedent(setup) + REENTERED_EPILOGUE
    result = run_python(code, PATHS)
    assert (result.returncode, result.stdout.splitlines()) == (0, [
        LAN_REFUSAL, f"constructed: {built}, destroyed: 0", "constructed: 1, destroyed: 1",
    ]), result.stderr


def test_reentered_enum_constructor_is_refused():
    # An enum's value is read through __index__, which may construct the same enum object.
    result = run_python("""
        from ostrelnilo import _ostrelnilo as m
        role = m.Role.__new__(m.Role)
        class Value:
            def __index__(self):
                role.__init__(1)
                return 2
        try:
            role.__init__(Value())
        except TypeError as e:
            print(str(e).splitlines()[0])
        role.__init__(3)
        print(role)
    """, PATHS)
    assert (result.returncode, result.stdout.splitlines()) == (0, [
        "__init__(): incompatible constructor arguments. The following argument types are "
        "supported:", "Role.WAN_TELEOP_FOLLOWER",
    ]), result.stderr


@pytest.mark.parametrize("build, method, read", [
    (lambda m, cfg: m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, cfg),
     WAN + "TransparentCartesianTeleopWAN", "TransparentCartesianTeleopWAN read "),
    (lambda m, cfg: m.GripperRemoteControl(
        m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, m.NetworkCfgPro()), cfg),
     GRIPPER + "GripperRemoteControl", "GripperRemoteControl read "),
])
def test_constructors_read_their_own_copy_of_the_configuration(m, lib, build, method, read):
    # The library reads its configuration while connecting, without the lock; a Python thread
    # changing the configuration object meanwhile must not change what the library sees.
    cfg = m.NetworkCfgPro(client_config_file="/creds/client.conf")
    lib.script(method, hold=True)
    built = []
    worker = threading.Thread(target=lambda: built.append(build(m, cfg)))
    worker.start()
    wait_for_call(lib, method + "(")
    cfg.client_config_file = "/elsewhere/client.conf"
    cfg.lan_interface_whitelist = ["10.0.0.1"] * 100
    lib.release()
    worker.join(10)
    assert built
    seen = [c for c, _ in lib.calls() if c.startswith(read)]
    assert seen[-1] == read + 'NetworkCfgPro{"/creds/client.conf", []}'


def test_gripper_keeps_the_wan_object_alive(m, lib, relay_cfg):
    wan = m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, relay_cfg)
    watch = weakref.ref(wan)
    gripper = m.GripperRemoteControl(wan, relay_cfg)
    assert lib.calls()[-2][0] == (GRIPPER + "GripperRemoteControl(TransparentCartesianTeleopWAN, "
                                  'NetworkCfgPro{"/creds/client.conf", []}, true)')
    del wan
    gc.collect()
    assert watch() is not None
    lib.clear_calls()
    del gripper
    gc.collect()
    assert watch() is None
    assert [c for c, _ in lib.calls()] == ["~GripperRemoteControl()",
                                          "~TransparentCartesianTeleopWAN()"]


def test_device_teleop_shares_the_command_objects(m, lib, make):
    device = make("device")
    cmd = m.MotionControlCmds()
    device.Start([cmd])
    assert lib.held_commands()[0] is cmd
    cmd.write([1, 2, 3, 1, 0, 0, 0], [0] * 6, [0] * 6)
    assert lib.loop_read(0)[0] == [1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.0]
    del cmd
    gc.collect()
    # The library's share keeps the command alive; a new Python handle reaches the same object.
    lib.held_commands()[0].write([4, 5, 6, 1, 0, 0, 0], [0] * 6, [0] * 6)
    assert lib.loop_read(0)[0] == [4.0, 5.0, 6.0, 1.0, 0.0, 0.0, 0.0]
    del device
    gc.collect()
    assert lib.held_commands() == []


@pytest.mark.parametrize("kind, text", [
    ("lan", "<ostrelnilo.TransparentCartesianTeleopLAN>"),
    ("wan", "<ostrelnilo.TransparentCartesianTeleopWAN>"),
    ("joint", "<ostrelnilo.JointTeleopLAN>"),
    ("device", "<ostrelnilo.DeviceTeleopLAN>"),
    ("gripper", "<ostrelnilo.GripperRemoteControl>"),
])
def test_control_class_shape(m, lib, make, kind, text):
    obj = make(kind)
    lib.clear_calls()
    assert repr(obj) == text
    assert lib.calls() == []
    cls = type(obj)
    assert cls.__repr__.__doc__ == f"__repr__(self: {cls.__module__}.{cls.__name__}) -> str\n"
    with pytest.raises(AttributeError):
        obj.extra = 1
    with pytest.raises(TypeError):
        import copy
        copy.copy(obj)


def tagged_methods(cls):
    return {name: getattr(cls, name).__doc__ for name in vars(cls)
            if not name.startswith("__") and callable(getattr(cls, name))}


@pytest.mark.parametrize("cls_name", [
    "TransparentCartesianTeleopLAN", "TransparentCartesianTeleopWAN", "JointTeleopLAN",
    "DeviceTeleopLAN", "GripperRemoteControl",
])
def test_docstring_tags_match_lock_release(m, cls_name):
    # Docstrings open with their tag; the rendered signatures carry the defaults.
    cls = getattr(m, cls_name)
    assert cls.__doc__.startswith("\n")
    prefix = {"DeviceTeleopLAN": DEVICE}.get(cls_name, cls_name + "::")
    released = {row[2][len(prefix):].split("(")[0] for row in CALLS
                if row[2].startswith(prefix) and not row[3]}
    for name, doc in tagged_methods(cls).items():
        body = doc
        if cls_name == "JointTeleopLAN" and name == "DoF":
            assert "[Blocking" not in doc and "[Non-blocking]" not in doc
            continue
        tags = ["\n[Blocking] ", "\n[Non-blocking] ", "\n[Blocking on leader side] "]
        tag = [t for t in tags if t in body]
        assert len(tag) == 1 and (tag[0] != "\n[Non-blocking] ") == (name in released), name
    init = cls.__init__.__doc__
    assert "\n[Blocking] " in init


def test_rendered_defaults(m):
    assert "zero_ft_sensor: ostrelnilo._ostrelnilo.ZeroFTSensor = ZeroFTSensor.Enable" in \
        m.TransparentCartesianTeleopLAN.Init.__doc__
    assert "network_interface_whitelist: List[str] = []" in \
        m.TransparentCartesianTeleopLAN.__init__.__doc__
    assert "Z_q: List[float] = [0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7]" in \
        m.JointTeleopLAN.SetJointImpedance.__doc__
    assert "timeout_sec: int = 30" in m.DeviceTeleopLAN.ClearFault.__doc__
    overloads = m.TransparentCartesianTeleopWAN.__init__.__doc__
    assert overloads.index("network_cfg: ") < overloads.index("network_cfg_pro: ")


REGISTRATION_ORDER = {
    "TransparentCartesianTeleopLAN": [
        "__init__", "digital_inputs", "fault", "any_fault", "stopped", "instances", "Init",
        "Start", "Stop", "HomeAll", "InitWithIdx", "StartWithIdx", "StopWithIdx", "Engage",
        "SetRepulsiveForce", "SetWrenchFeedbackScalingFactor", "SetAxisLockCmd",
        "GetAxisLockState", "GetTeleopStatus", "SetLeaderNullSpacePosture",
        "SetFollowerNullSpacePosture", "SetFollowerMaxContactWrench", "SetLeaderMaxContactWrench",
        "SetFollowerCartStiff", "ClearFault", "__repr__"],
    "TransparentCartesianTeleopWAN": [
        "__init__", "CheckTeleopConnectionLatency", "fault", "digital_inputs", "role",
        "robot_pair_sn", "stopped", "instance", "Init", "Start", "Stop", "HomeAll", "InitWithIdx",
        "StartWithIdx", "StopWithIdx", "Engage", "SetNullSpacePosture", "SetMaxContactWrench",
        "SetTeleopLatencyLimit", "SetAxisLockCmd", "GetAxisLockState", "GetTeleopStatus",
        "ClearFault", "__repr__"],
    "JointTeleopLAN": [
        "__init__", "Init", "SyncPose", "Start", "Stop", "HomeAll", "Activate", "SetSoftLimit",
        "SetJointImpedance", "SetInertiaShaping", "DoF", "fault", "any_fault", "ClearFault",
        "digital_inputs", "instances", "__repr__"],
    "DeviceTeleopLAN": [
        "__init__", "Init", "Start", "Stop", "SetRobotMaxContactWrench", "SetNullSpacePostures",
        "fault", "any_fault", "ClearFault", "digital_inputs", "instance", "__repr__"],
    "GripperRemoteControl": [
        "__init__", "fault", "states", "params", "Enable", "Disable", "Init", "EnableLocal",
        "Move", "Grasp", "Stop", "instance", "__repr__"],
}


@pytest.mark.parametrize("cls_name", list(REGISTRATION_ORDER))
def test_methods_are_registered_in_order(m, cls_name):
    cls = getattr(m, cls_name)
    methods = [name for name, value in vars(cls).items()
               if type(value).__name__ == "instancemethod"]
    assert methods == REGISTRATION_ORDER[cls_name]
