#!/usr/bin/env python3
"""password_absent.py PASSWORD_HEADER --present FILE... --absent FILE...

Fails when the test password (the kPassword line of PASSWORD_HEADER) is in any --absent file,
as text or in the forms a build passes bytes on (hex digits, a list of 0x.. values), or when it
cannot be found in a --present file, which shows the search works on built files.
"""
import argparse
import re
import sys


def found_forms(path, password):
    with open(path, "rb") as f:
        data = f.read()
    found = ["text"] if password in data else []
    # Numbers in either case.
    lowered = data.lower()
    numbers = {
        "hex digits": password.hex().encode(),
        "byte values": ",".join(f"0x{b:02x}" for b in password).encode(),
    }
    found += [name for name, needle in numbers.items() if needle in lowered]
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("header")
    parser.add_argument("--present", nargs="+", default=[])
    parser.add_argument("--absent", nargs="+", default=[])
    args = parser.parse_args()

    with open(args.header, "rb") as f:
        match = re.search(rb'kPassword = "([^"]+)";', f.read())
    if not match:
        sys.exit(f"no kPassword line in {args.header}")
    password = match.group(1)

    failed = False
    for path in args.present:
        if "text" not in found_forms(path, password):
            print(f"the test password is not found in {path}, which holds it")
            failed = True
    for path in args.absent:
        for name in found_forms(path, password):
            print(f"the test password is in {path} ({name})")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
