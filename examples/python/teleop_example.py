#!/usr/bin/env python3
"""Device teleoperation of one robot with the ostrelnilo package.

The input device of this example is made up: it moves the target around a small horizontal
circle centred on the robot's start pose. A real program writes the pose of its haptic device or
tracker instead, at the device's rate.

    python3 teleop_example.py SERIAL [--seconds S] [--whitelist IPV4 ...]
"""

import argparse
import math
import time

from ostrelnilo import _ostrelnilo as nilo

RATE_HZ = 100
RADIUS_M = 0.02
PERIOD_S = 4.0
# Used when the library hands out no robot to read the start pose from.
FALLBACK_POSE = [0.5, 0.0, 0.4, 0.0, 1.0, 0.0, 0.0]


def start_pose(teleop):
    robot = teleop.instance(0)
    states = getattr(robot, "states", None)
    return list(states().tcp_pose) if states else list(FALLBACK_POSE)


def device_target(centre, t):
    """Pose and velocity of the made-up device at time t."""
    w = 2.0 * math.pi / PERIOD_S
    pose = list(centre)
    pose[0] += RADIUS_M * math.sin(w * t)
    pose[1] += RADIUS_M * (1.0 - math.cos(w * t))
    velocity = [RADIUS_M * w * math.cos(w * t), RADIUS_M * w * math.sin(w * t), 0.0, 0.0, 0.0, 0.0]
    return pose, velocity


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("serial", help='robot serial number, e.g. "Talvo4s-123456"')
    parser.add_argument("--seconds", type=float, default=10.0, help="how long to teleoperate")
    parser.add_argument("--whitelist", nargs="*", default=[],
                        help="IPv4 addresses of the local interfaces to reach the robot by")
    args = parser.parse_args()

    teleop = nilo.DeviceTeleopLAN([args.serial], args.whitelist)
    # Zeroing the force/torque sensor needs the robot to touch nothing.
    teleop.Init(nilo.ZeroFTSensor.Enable)
    centre = start_pose(teleop)
    cmd = nilo.MotionControlCmds()
    cmd.write(centre, [0.0] * nilo.kCartDoF, [0.0] * nilo.kCartDoF)
    teleop.Start([cmd])
    print(f"teleoperating {args.serial} for {args.seconds:g} s")

    written = 0
    begin = time.monotonic()
    try:
        while (t := time.monotonic() - begin) < args.seconds:
            if teleop.fault(0):
                print("robot fault, stopping")
                break
            pose, velocity = device_target(centre, t)
            cmd.write(pose, velocity, [0.0] * nilo.kCartDoF)
            written += 1
            time.sleep(1.0 / RATE_HZ)
    finally:
        teleop.Stop()
    print(f"stopped after {written} device targets")


if __name__ == "__main__":
    main()
