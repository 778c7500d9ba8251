"""Prints the cost per call of the teleoperation module's hot paths, in microseconds."""

import os
import sys
import timeit

for path in reversed(os.environ.get("OSTREL_PYTHONPATH", "").split(os.pathsep)):
    if path:
        sys.path.insert(0, path)

import _nilo_standin as lib  # noqa: E402
from ostrelnilo import _ostrelnilo as m  # noqa: E402

PAIRS = [("Talvo4s-123456", "Talvo4s-654321")]


def measure(name, statement, number=200_000):
    best = min(timeit.repeat(statement, number=number, repeat=5)) / number
    lib.clear_calls()
    print(f"{name:52s} {best * 1e6:8.3f} us")


def main():
    cmd = m.MotionControlCmds()
    pose, twist = [0.1, 0.2, 0.3, 1.0, 0.0, 0.0, 0.0], [0.0] * 6
    tuple_pose = tuple(pose)
    lan = m.TransparentCartesianTeleopLAN(PAIRS)
    lib.script("TransparentCartesianTeleopLAN::GetTeleopStatus", texts=["p", "a", "b", "c"])
    print(f"{'call':52s} {'per call':>11s}")
    measure("MotionControlCmds.write(list 7, list 6, list 6)",
            lambda: cmd.write(pose, twist, twist))
    measure("MotionControlCmds.write(tuple 7, list 6, list 6)",
            lambda: cmd.write(tuple_pose, twist, twist))
    measure("MotionControlCmds.read()", cmd.read)
    measure("lock held: TransparentCartesianTeleopLAN.fault(0)", lambda: lan.fault(0),
            number=50_000)
    measure("lock released: TransparentCartesianTeleopLAN.Stop()", lan.Stop, number=50_000)
    measure("GetTeleopStatus(0) with 3 issues, then .issues", lambda: lan.GetTeleopStatus(0)
            .issues, number=50_000)
    measure("lock released: SetLeaderNullSpacePosture(0, 7 floats)",
            lambda: lan.SetLeaderNullSpacePosture(0, pose), number=50_000)


if __name__ == "__main__":
    main()
