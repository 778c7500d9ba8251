"""Reads a kinematics template and the file a sync saved from it with PyYAML (a YAML 1.1 reader,
as most robot software uses) and prints "ok" when the saved file holds the same values of the
same types as the template, but for the synced keys, which must hold the given numbers.

Usage: same_in_pyyaml.py TEMPLATE SAVED SYNCED_JSON, where SYNCED_JSON maps joint names to
{key: number}.
"""

import json
import math
import sys

import yaml


class Number:
    """A synced value: any number (int or float, not bool) equal to this one."""

    def __init__(self, value):
        self.value = value

    def __repr__(self):
        return f"Number({self.value!r})"


def with_synced(root, synced):
    # New dicts along the path, so that nothing the template shares through aliases changes.
    root = dict(root)
    kinematics = dict(root["kinematics"])
    for joint, values in synced.items():
        entry = dict(kinematics[joint] or {})
        entry.update({key: Number(value) for key, value in values.items()})
        kinematics[joint] = entry
    root["kinematics"] = kinematics
    return root


def difference(expected, actual, path, seen):
    """The path of the first difference, or None."""
    if isinstance(expected, Number):
        number = isinstance(actual, (int, float)) and not isinstance(actual, bool)
        return None if number and float(actual) == expected.value else f"{path}: {actual!r}"
    if type(expected) is not type(actual):
        return f"{path}: {expected!r} became {actual!r}"
    if isinstance(expected, float):
        same = expected == actual or (math.isnan(expected) and math.isnan(actual))
        return None if same else f"{path}: {expected!r} became {actual!r}"
    if isinstance(expected, (list, dict)):
        if (id(expected), id(actual)) in seen:  # an alias met again
            return None
        seen.add((id(expected), id(actual)))
        if isinstance(expected, list):
            if len(expected) != len(actual):
                return f"{path}: {len(expected)} entries became {len(actual)}"
            pairs = [(str(i), x, y) for i, (x, y) in enumerate(zip(expected, actual))]
        else:
            keys = {(type(key), key) for key in expected}
            if keys != {(type(key), key) for key in actual}:
                return f"{path}: keys {sorted(map(repr, expected))} became {sorted(map(repr, actual))}"
            pairs = [(repr(key), expected[key], actual[key]) for key in expected]
        for name, x, y in pairs:
            found = difference(x, y, f"{path}/{name}", seen)
            if found:
                return found
        return None
    return None if expected == actual else f"{path}: {expected!r} became {actual!r}"


def main():
    template_path, saved_path, synced_json = sys.argv[1:4]
    with open(template_path, "rb") as template, open(saved_path, "rb") as saved:
        before = list(yaml.safe_load_all(template))
        after = list(yaml.safe_load_all(saved))
    if len(before) != len(after):
        print(f"{len(before)} documents became {len(after)}")
        return
    before[0] = with_synced(before[0], json.loads(synced_json))
    for index, (expected, actual) in enumerate(zip(before, after)):
        found = difference(expected, actual, f"document {index}", set())
        if found:
            print(found)
            return
    print("ok")


if __name__ == "__main__":
    try:
        main()
    except yaml.YAMLError as error:  # a file it cannot read: said, as any other difference
        print(f"{type(error).__name__}: {error}")
