#!/usr/bin/python3
"""Prints the accessible tree of one running program, as a screen reader sees it, as JSON.

    accessible_tree.py --pid PID [--timeout SECONDS] [--wait-name NAME]
                       [--wait-description NAME=DESCRIPTION]

Run it in the program's D-Bus session, whose accessibility bus is up. The output is one JSON
list of objects in tree order: depth, role, name, description, text (for objects with a text
interface) and showing. Exits 2 with a message when the program does not appear on the bus
within the timeout. With --wait-name it reads the tree again until a showing object of that
name is in it, with --wait-description until an object of that name has that description, both
within the timeout; otherwise it prints the last tree read and exits 3.
Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
"""
import argparse
import json
import sys
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

MAX_DEPTH = 40


def find_program(pid, timeout):
    """Polls the registry until the program is listed, at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue  # it went away while we looked
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def walk(acc, depth, out):
    if acc is None or depth > MAX_DEPTH:
        return
    try:
        out.append({
            "depth": depth,
            "role": acc.getRoleName(),
            "name": acc.name,
            "description": acc.description,
            "text": text_of(acc),
            "showing": acc.getState().contains(pyatspi.STATE_SHOWING),
        })
        children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except GLib.Error:
        return  # the object went away while we read it
    for child in children:
        walk(child, depth + 1, out)


def wanted(tree, name, description):
    """True when the tree holds what is waited for; always true when nothing is."""
    if name is not None and not any(o["name"] == name and o["showing"] for o in tree):
        return False
    if description is not None:
        target, text = description
        if not any(o["name"] == target and o["description"] == text for o in tree):
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--wait-name")
    parser.add_argument("--wait-description", metavar="NAME=DESCRIPTION")
    args = parser.parse_args()
    description = None
    if args.wait_description is not None:
        target, _, text = args.wait_description.partition("=")
        description = (target, text)
    deadline = time.monotonic() + args.timeout
    app = find_program(args.pid, args.timeout)
    if app is None:
        print(f"program {args.pid} did not appear on the accessibility bus within {args.timeout} s",
              file=sys.stderr)
        return 2
    while True:
        tree = []
        walk(app, 0, tree)
        if wanted(tree, args.wait_name, description):
            json.dump(tree, sys.stdout, ensure_ascii=False)
            return 0
        if time.monotonic() > deadline:
            json.dump(tree, sys.stdout, ensure_ascii=False)
            print(f"not in the tree of program {args.pid} within {args.timeout} s: "
                  + (f"showing object named {args.wait_name!r} " if args.wait_name else "")
                  + (f"object {description[0]!r} described {description[1]!r}" if description else ""),
                  file=sys.stderr)
            return 3
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
