"""Instances made by Cls.__new__(Cls), whose __init__ never ran: refused with TypeError as self
and as an argument, and never handed to the library."""

import gc

import pytest

from conftest import PAIRS


def bare(m, name):
    cls = getattr(m, name)
    return cls.__new__(cls)


# (class, a use of a bare instance as self, a use as an argument or None where the module
# takes the class as no argument)
CASES = [
    ("Role", lambda o, m, make: int(o),
     lambda o, m, make, cfg: m.TransparentCartesianTeleopWAN(PAIRS, o, cfg)),
    ("CoordType", lambda o, m, make: int(o),
     lambda o, m, make, cfg: m.AxisLock(coord=o)),
    ("ZeroFTSensor", lambda o, m, make: int(o),
     lambda o, m, make, cfg: make("lan").Init(zero_ft_sensor=o)),
    ("TeleopIssueCode", lambda o, m, make: int(o),
     lambda o, m, make, cfg: m.GetTeleopIssueLevel(o)),
    ("TeleopIssueLevel", lambda o, m, make: int(o),
     lambda o, m, make, cfg: setattr(m.TeleopIssue(), "level", o)),
    ("TeleopIssueSide", lambda o, m, make: int(o),
     lambda o, m, make, cfg: setattr(m.TeleopIssue(), "side", o)),
    ("NetworkCfgStd", lambda o, m, make: o.listening_port,
     lambda o, m, make, cfg: m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, o)),
    ("NetworkCfgPro", lambda o, m, make: setattr(o, "client_config_file", "client.conf"),
     lambda o, m, make, cfg: m.GripperRemoteControl(
         m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, cfg), o)),
    ("MotionControlCmds", lambda o, m, make: o.write([0] * 7, [0] * 6, [0] * 6),
     lambda o, m, make, cfg: make("device").Start([m.MotionControlCmds(), o])),
    ("AxisLock", lambda o, m, make: repr(o),
     lambda o, m, make, cfg: make("lan").SetAxisLockCmd(0, o)),
    ("TeleopIssue", lambda o, m, make: o.title,
     lambda o, m, make, cfg: setattr(m.TeleopStatus(), "issues", [m.TeleopIssue(), o])),
    ("TeleopStatus", lambda o, m, make: o.issues, None),
    ("TransparentCartesianTeleopLAN", lambda o, m, make: o.Init(), None),
    ("TransparentCartesianTeleopWAN", lambda o, m, make: o.ClearFault(),
     lambda o, m, make, cfg: m.GripperRemoteControl(o, cfg)),
    ("JointTeleopLAN", lambda o, m, make: o.ClearFault(), None),
    ("DeviceTeleopLAN", lambda o, m, make: o.Start([m.MotionControlCmds()]), None),
    ("GripperRemoteControl", lambda o, m, make: o.Move(0, 0.05, 0.1, 20), None),
]


@pytest.mark.parametrize("name, as_self, as_argument", CASES, ids=[c[0] for c in CASES])
def test_bare_instance_is_refused(m, lib, make, relay_cfg, name, as_self, as_argument):
    obj = bare(m, name)
    lib.clear_calls()
    with pytest.raises(TypeError):
        as_self(obj, m, make)
    assert lib.calls() == []
    if as_argument is not None:
        with pytest.raises(TypeError):
            as_argument(obj, m, make, relay_cfg)
        # The objects the use builds for itself are constructed, but no method is called.
        assert not [c for c in lib_texts(lib) if "::" in c and not is_constructor(c)]
    del obj
    gc.collect()
    assert not [c for c in lib_texts(lib) if c.lower().startswith("~" + name.lower())]


def lib_texts(lib):
    return [text for text, _ in lib.calls()]


def is_constructor(text):
    cls, call = text.split("::", 1)
    return call.split("(")[0] == cls


def test_every_bound_class_is_in_the_table(m):
    bound = {name for name, value in vars(m).items()
             if isinstance(value, type) and type(value).__name__ == "pybind11_type"
             and value.__module__ == m.__name__ and name != "NetworkCfg"}
    assert bound == {c[0] for c in CASES}


def test_bare_subclass_instance_is_refused(m, lib):
    class Lan(m.TransparentCartesianTeleopLAN):
        pass

    obj = Lan.__new__(Lan)
    with pytest.raises(TypeError):
        obj.Init()
    assert lib.calls() == []
