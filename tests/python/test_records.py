"""Plain records: constructors, conversions accepted and refused, copies and views, repr."""

import gc

import pytest


def test_default_representations(m):
    assert repr(m.NetworkCfgStd()) == (
        "NetworkCfgStd(is_tcp_server=False, public_ipv4_address='', listening_port=0, "
        "lan_interface_whitelist=[], wan_interface_whitelist=[])")
    assert repr(m.NetworkCfg()) == repr(m.NetworkCfgStd())
    assert type(m.NetworkCfg()) is m.NetworkCfgStd
    assert repr(m.NetworkCfgPro()) == "NetworkCfgPro(client_config_file='', " \
                                      "lan_interface_whitelist=[])"
    assert repr(m.AxisLock()) == ("AxisLock(coord=CoordType.UNKNOWN, lock_trans_axis=[False, "
                                  "False, False], lock_ori_axis=[False, False, False])")
    zeros = lambda n: "[" + ", ".join(["0.0"] * n) + "]"  # noqa: E731
    assert repr(m.MotionControlCmds()) == \
        f"MotionControlCmds(pose={zeros(7)}, velocity={zeros(6)}, acceleration={zeros(6)})"
    assert repr(m.TeleopIssue()) == (
        "TeleopIssue(code=TeleopIssueCode.NONE, level=TeleopIssueLevel.INFO, "
        "side=TeleopIssueSide.NONE, joint_index=0, active=False, title='')")
    assert repr(m.TeleopStatus()) == (
        "TeleopStatus(initialized=False, started=False, engaged=False, fault=False, "
        "motion_restricted=False, latency_ms=0.0, primary=" + repr(m.TeleopIssue()) +
        ", issues=<0 active>)")


def test_keyword_constructors(m):
    cfg = m.NetworkCfgStd(is_tcp_server=True, public_ipv4_address="203.0.113.7",
                          listening_port=6000, wan_interface_whitelist=("wlo1",))
    assert repr(cfg) == ("NetworkCfgStd(is_tcp_server=True, public_ipv4_address='203.0.113.7', "
                         "listening_port=6000, lan_interface_whitelist=[], "
                         "wan_interface_whitelist=['wlo1'])")
    pro = m.NetworkCfgPro(client_config_file="/c/client.conf", lan_interface_whitelist=["10.0.0.2"])
    assert (pro.client_config_file, pro.lan_interface_whitelist) == \
        ("/c/client.conf", ["10.0.0.2"])
    lock = m.AxisLock(coord=m.CoordType.TCP)
    assert lock.coord == m.CoordType.TCP
    assert lock.lock_trans_axis == lock.lock_ori_axis == [False] * 3
    lock = m.AxisLock(coord=m.CoordType.WORLD, lock_ori_axis=(1, 0, True))
    assert lock.lock_ori_axis == [True, False, True]


@pytest.mark.parametrize("build", [
    lambda m: m.NetworkCfgStd(is_tcp_server=True),
    lambda m: m.NetworkCfgStd(True, "1.2.3.4", 6000),
    lambda m: m.NetworkCfgStd(is_tcp_server=True, public_ipv4_address="a", listening_port=-1),
    lambda m: m.NetworkCfgStd(is_tcp_server=True, public_ipv4_address="a", listening_port=1,
                              lan_interface_whitelist="10.0.0.1"),
    lambda m: m.NetworkCfgPro("/c/client.conf"),
    lambda m: m.NetworkCfgPro(lan_interface_whitelist=[]),
    lambda m: m.AxisLock(m.CoordType.TCP),
    lambda m: m.AxisLock(coord=1),
    lambda m: m.AxisLock(coord=m.CoordType.TCP, lock_trans_axis=[True, True]),
    lambda m: m.TeleopIssue(code=m.TeleopIssueCode.NONE),
    lambda m: m.TeleopStatus(True),
], ids=["missing-keywords", "positional", "negative-port", "str-whitelist", "pro-positional",
        "pro-missing-file", "lock-positional", "lock-int-coord", "lock-short-axes",
        "issue-keyword", "status-argument"])
def test_constructor_mismatches_raise_type_error(m, build):
    with pytest.raises(TypeError):
        build(m)


# (record, field, accepted values with what reading gives back, refused values)
FIELDS = [
    ("NetworkCfgStd", "listening_port", [(70000, 70000), (0, 0), (2**32 - 1, 2**32 - 1)],
     [-1, 2**32, 6000.0, "6000", None]),
    ("NetworkCfgStd", "is_tcp_server", [(True, True), (None, False), (2, True), (0.0, False)],
     ["yes", []]),
    ("NetworkCfgStd", "public_ipv4_address", [("1.2.3.4", "1.2.3.4"), (b"\xc3\xa9", "é"),
                                              (bytearray(b"ab"), "ab"), ("", "")],
     [1, None, ["a"]]),
    ("NetworkCfgStd", "wan_interface_whitelist",
     [(["wlo1", b"enp3s0"], ["wlo1", "enp3s0"]), ((), []), ({"a": 1}.keys(), ["a"]),
      ((s for s in ["x", "y"]), ["x", "y"])],
     ["wlo1", b"wlo1", [1], None, {"a": 1}]),
    ("AxisLock", "coord", [("CoordType.WORLD", "CoordType.WORLD")], [2, None, "WORLD"]),
    ("AxisLock", "lock_trans_axis", [([False, False, True], [False, False, True]),
                                     ((1, 0, None), [True, False, False]),
                                     (iter_set := {True}, None)],
     [[True, True], [True] * 4, "abc", b"\x01\x00\x01", bytearray(3),
      memoryview(b"\x01\x00\x01"), ["x", 0, 0]]),
    ("TeleopIssue", "joint_index", [(-2**31, -2**31), (2**31 - 1, 2**31 - 1)],
     [2**31, -2**31 - 1, 1.0]),
    ("TeleopIssue", "value", [(1, 1.0), (2.5, 2.5), (True, 1.0)], ["1.0", None]),
    ("TeleopIssue", "level", [("TeleopIssueLevel.ERROR", "TeleopIssueLevel.ERROR")],
     [2, "TeleopIssueCode.ROBOT_FAULT"]),
    ("TeleopStatus", "latency_ms", [(-3, -3.0)], [[1.0]]),
]


def resolve(m, value):
    if isinstance(value, str) and value.split(".")[0] in ("CoordType", "TeleopIssueLevel",
                                                          "TeleopIssueCode"):
        enum, member = value.split(".")
        return getattr(getattr(m, enum), member)
    return value


@pytest.mark.parametrize("record, field, accepted, refused", FIELDS,
                         ids=[f"{r}.{f}" for r, f, _, _ in FIELDS])
def test_field_conversions(m, record, field, accepted, refused):
    obj = getattr(m, record)()
    for given, read in accepted:
        if read is None:  # a one-element set cannot fill three axes
            with pytest.raises(TypeError):
                setattr(obj, field, given)
            continue
        setattr(obj, field, resolve(m, given))
        assert getattr(obj, field) == resolve(m, read)
    before = getattr(obj, field)
    for value in refused:
        with pytest.raises(TypeError):
            setattr(obj, field, resolve(m, value))
        assert getattr(obj, field) == before


def test_reads_are_copies(m):
    lock = m.AxisLock()
    axes = lock.lock_trans_axis
    axes[2] = True
    assert lock.lock_trans_axis == [False, False, False]
    cfg = m.NetworkCfgStd()
    cfg.lan_interface_whitelist.append("10.0.0.1")
    assert cfg.lan_interface_whitelist == []
    issue = m.TeleopIssue()
    code = issue.code
    issue.code = m.TeleopIssueCode.ROBOT_FAULT
    assert code == m.TeleopIssueCode.NONE  # an enum read earlier does not follow the field
    with pytest.raises(AttributeError):
        cfg.listening_prot = 1
    assert m.NetworkCfgStd() != m.NetworkCfgStd()


def test_status_primary_is_a_view(m):
    status = m.TeleopStatus()
    assert (status.started, status.stopped) == (False, True)
    assert status.primary.code == m.TeleopIssueCode.NONE
    primary = status.primary
    primary.title = "Joint limit"
    assert status.primary.title == "Joint limit"
    replacement = m.TeleopIssue()
    replacement.code = m.TeleopIssueCode.SINGULARITY
    status.primary = replacement
    assert primary.code == m.TeleopIssueCode.SINGULARITY  # views the same storage
    replacement.title = "changed later"
    assert status.primary.title == ""  # assignment stored a copy
    del status
    gc.collect()
    assert primary.code == m.TeleopIssueCode.SINGULARITY  # the view keeps the status alive


def test_status_issues_items_are_views_and_assignment_copies(m):
    status = m.TeleopStatus()
    status.issues.append(m.TeleopIssue())
    assert status.issues == []
    first, second = m.TeleopIssue(), m.TeleopIssue()
    first.title, second.title = "one", "two"
    status.issues = [first, second]
    first.title = "changed"
    assert [i.title for i in status.issues] == ["one", "two"]
    assert repr(status).endswith("issues=<2 active>)")
    item = status.issues[1]
    item.active = True
    assert status.issues[1].active is True


def test_reassigned_issues_leave_old_views_readable(m):
    status = m.TeleopStatus()
    old = []
    for n in range(3):
        issue = m.TeleopIssue()
        issue.title = f"old {n}"
        old.append(issue)
    status.issues = old
    views = status.issues
    # A longer vector reallocates; the old views must keep their entries, not read freed memory.
    status.issues = [m.TeleopIssue() for _ in range(64)]
    # Storage freed now would be handed to the next vectors of the same size.
    filler = m.TeleopIssue()
    filler.title = "reused storage"
    others = [m.TeleopStatus() for _ in range(8)]
    for other in others:
        other.issues = [filler] * 3
    gc.collect()
    assert [v.title for v in views] == ["old 0", "old 1", "old 2"]
    views[0].title = "detached"
    assert all(i.title == "" for i in status.issues)
    status.issues = []
    del status
    gc.collect()
    assert views[2].title == "old 2"


def test_string_fields_store_bytes_verbatim(m):
    issue = m.TeleopIssue()
    issue.description = b"caf\xc3\xa9"
    assert issue.description == "café"
    issue.title = b"\xff\xfe"  # stored byte for byte; reading decodes strict UTF-8
    with pytest.raises(UnicodeDecodeError):
        issue.title


def test_issue_repr_shows_title_quoted_and_omits_details(m):
    issue = m.TeleopIssue()
    issue.title, issue.description, issue.suggestion = "It's late", "desc", "sugg"
    issue.value, issue.threshold, issue.motion_locked = 1.5, 2.5, True
    text = repr(issue)
    assert text.endswith("title=\"It's late\")")
    for hidden in ("desc", "sugg", "1.5", "2.5", "motion_locked", "forced_disengage"):
        assert hidden not in text


def test_motion_control_cmds(m):
    cmds = m.MotionControlCmds()
    assert cmds.read() == ([0.0] * 7, [0.0] * 6, [0.0] * 6)
    cmds.zero()
    assert cmds.read()[0] == [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0]
    cmds.write((1, 2, 3, 1, 0, 0, 0), (0,) * 6, acceleration=[0.5] * 6)
    pose, velocity, acceleration = cmds.read()
    assert pose == [1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.0] and type(pose[0]) is float
    assert (velocity, acceleration) == ([0.0] * 6, [0.5] * 6)
    for args in ([[0.0] * 6, [0.0] * 6, [0.0] * 6], [[0.0] * 7, [0.0] * 7, [0.0] * 6],
                 ["1234567", [0.0] * 6, [0.0] * 6], [[0.0] * 7, [0.0] * 6]):
        with pytest.raises(TypeError):
            cmds.write(*args)
        assert cmds.read()[2] == [0.5] * 6
    assert not hasattr(cmds, "pose")
    assert "[1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.0]" in repr(cmds)


@pytest.mark.parametrize("record, fields", [
    ("NetworkCfgStd", ["is_tcp_server", "public_ipv4_address", "listening_port",
                       "lan_interface_whitelist", "wan_interface_whitelist"]),
    ("NetworkCfgPro", ["client_config_file", "lan_interface_whitelist"]),
    ("MotionControlCmds", []),
    ("AxisLock", ["coord", "lock_trans_axis", "lock_ori_axis"]),
    ("TeleopIssue", ["code", "level", "side", "joint_index", "active", "motion_locked",
                     "forced_disengage", "value", "threshold", "title", "description",
                     "suggestion"]),
    ("TeleopStatus", ["initialized", "started", "engaged", "stopped", "fault",
                      "motion_restricted", "latency_ms", "latency_threshold_ms", "primary",
                      "issues"]),
])
def test_fields_in_declaration_order_with_docstrings(m, record, fields):
    cls = getattr(m, record)
    properties = [(name, p) for name, p in vars(cls).items() if isinstance(p, property)]
    assert [name for name, _ in properties] == fields
    assert all(p.__doc__ for _, p in properties)
    assert {name for name in vars(cls) if not name.startswith("_")} == set(fields) | (
        {"write", "read", "zero"} if record == "MotionControlCmds" else set())
