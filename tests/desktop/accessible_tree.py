#!/usr/bin/python3
"""Prints the accessible tree of one running program, as a screen reader sees it, as JSON.

    accessible_tree.py --pid PID [--timeout SECONDS]

Run it in the program's D-Bus session, whose accessibility bus is up. The output is one JSON
list of objects in tree order: depth, role, name, description, text (for objects with a text
interface) and showing. Exits 2 with a message when the program does not appear on the bus
within the timeout. Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=10.0)
    args = parser.parse_args()
    app = find_program(args.pid, args.timeout)
    if app is None:
        print(f"program {args.pid} did not appear on the accessibility bus within {args.timeout} s",
              file=sys.stderr)
        return 2
    tree = []
    walk(app, 0, tree)
    json.dump(tree, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
