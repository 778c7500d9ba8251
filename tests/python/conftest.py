"""Shared fixtures of the teleoperation module tests.

CTest passes the build folders of the module and of the two stand-ins (the teleoperation
library's control module and the robot client package) in OSTREL_PYTHONPATH.
"""

import os
import subprocess
import sys
import textwrap

import pytest

PATHS = [p for p in os.environ.get("OSTREL_PYTHONPATH", "").split(os.pathsep) if p]
for path in reversed(PATHS):
    if path not in sys.path:
        sys.path.insert(0, path)

PAIRS = [("Talvo4s-123456", "Talvo4s-654321")]


def run_python(code, paths):
    """Runs `code` in a child interpreter whose module path is `paths`."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env,
                          capture_output=True, text=True, timeout=60)


@pytest.fixture(scope="session")
def m():
    from ostrelnilo import _ostrelnilo

    return _ostrelnilo


@pytest.fixture()
def lib():
    """Control of the teleoperation library stand-in, reset for every test."""
    import _nilo_standin

    _nilo_standin.clear_scripts()
    _nilo_standin.clear_calls()
    _nilo_standin.set_robots([])
    yield _nilo_standin
    _nilo_standin.release()
    _nilo_standin.clear_scripts()
    _nilo_standin.set_robots([])  # a robot connection ends with the test that made it


@pytest.fixture()
def relay_cfg(m):
    return m.NetworkCfgPro(client_config_file="/creds/client.conf")


@pytest.fixture()
def make(m, relay_cfg):
    """Builds one object of each control class by a short name."""

    def build(kind):
        if kind == "lan":
            return m.TransparentCartesianTeleopLAN(PAIRS)
        if kind == "wan":
            return m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, relay_cfg)
        if kind == "joint":
            return m.JointTeleopLAN(PAIRS)
        if kind == "device":
            return m.DeviceTeleopLAN(["Talvo4s-123456"])
        if kind == "gripper":
            wan = m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER, relay_cfg)
            return m.GripperRemoteControl(wan, relay_cfg)
        raise ValueError(kind)

    return build
