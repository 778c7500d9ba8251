"""Robots handed out by the teleoperation library reach Python as ostrelorva.Robot.

Real Robot objects need the simulated robot controller; this file runs inside a private
network namespace with loopback only, and every participant is limited to 127.0.0.1.
"""

import fcntl
import gc
import os
import socket
import struct
import subprocess

import pytest

from conftest import PAIRS

SERIAL = "Talvo4s-SIM01"
SIM = os.environ.get("OSTREL_SIM_ROBOT", "")

pytestmark = pytest.mark.skipif(
    not SIM or not os.access(SIM, os.X_OK),
    reason="simulated robot controller executable (ostrel-sim-robot) is not built")


def up_interfaces():
    """Interfaces of this process's network namespace that are up (sysfs may show another)."""
    siocgifflags, iff_up = 0x8913, 0x1
    up = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        for _, name in socket.if_nameindex():
            request = struct.pack("16sH14x", name.encode(), 0)
            flags = struct.unpack("16sH14x", fcntl.ioctl(sock, siocgifflags, request))[1]
            if flags & iff_up:
                up.append(name)
    return up


@pytest.fixture(scope="module")
def sim():
    assert up_interfaces() == ["lo"], "DDS tests must run in a loopback-only network namespace"
    process = subprocess.Popen([SIM, "--serial", SERIAL, "--whitelist", "127.0.0.1"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = process.stdout.readline()
        assert "serving" in line, line
        yield
    finally:
        process.terminate()
        process.wait(10)


@pytest.fixture(scope="module")
def robot(sim):
    import ostrelorva

    connection = ostrelorva.Robot(SERIAL, ["127.0.0.1"], False)
    assert connection.connected()
    yield connection
    del connection
    gc.collect()


def test_instances_keep_identity_while_alive(m, lib, robot):
    import ostrelorva

    lib.set_robots([robot, robot])
    lan = m.TransparentCartesianTeleopLAN(PAIRS, ["127.0.0.1"])
    leader, follower = lan.instances(0)
    assert leader is robot and follower is robot
    wan = m.TransparentCartesianTeleopWAN(PAIRS, m.Role.WAN_TELEOP_LEADER,
                                          m.NetworkCfgPro(client_config_file="c.conf"))
    assert wan.instance(0) is robot
    assert m.GripperRemoteControl(wan, m.NetworkCfgPro()).instance(1) is robot
    assert m.JointTeleopLAN(PAIRS).instances(0) == (robot, robot)
    assert type(m.DeviceTeleopLAN([SERIAL]).instance(0)) is ostrelorva.Robot


# The robots below are connected by the library alone: Python first meets them as results.
def test_robot_arriving_fresh_shares_the_connection(m, lib, sim):
    import ostrelorva

    lib.connect_robots(SERIAL, ["127.0.0.1"], 1)
    device = m.DeviceTeleopLAN([SERIAL], ["127.0.0.1"])
    assert lib.robot_use_counts() == [1]
    fresh = device.instance(0)
    assert type(fresh) is ostrelorva.Robot and fresh.connected()
    assert device.instance(0) is fresh
    assert lib.robot_use_counts() == [2]
    del fresh
    gc.collect()
    assert lib.robot_use_counts() == [1]
    assert type(device.instance(0)) is ostrelorva.Robot


def test_robot_outlives_the_teleoperation_object(m, lib, sim):
    lib.connect_robots(SERIAL, ["127.0.0.1"], 2)
    lan = m.TransparentCartesianTeleopLAN(PAIRS, ["127.0.0.1"])
    leader, follower = lan.instances(0)
    assert leader is follower
    lib.set_robots([])
    del lan
    gc.collect()
    assert lib.connected_robots_alive() == 1
    assert leader.connected()
    del leader, follower
    gc.collect()
    assert lib.connected_robots_alive() == 0
