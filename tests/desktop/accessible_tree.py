#!/usr/bin/python3
"""Prints the accessible tree of one running program, as a screen reader sees it, as JSON.

    accessible_tree.py --pid PID [--timeout SECONDS] [--wait-name NAME]
                       [--wait-description NAME=DESCRIPTION]

Run it in the program's D-Bus session, whose accessibility bus is up. The output is one JSON
list of objects in tree order: depth, role, name, description, text (for objects with a text
interface), the states showing, focused, focusable and modal, the names of the object's actions
and the names of the objects it is labelled by. Exits 2 with a message when the program does
not appear on the bus within the timeout. With --wait-name it reads the tree again until a
showing object of that name is in it, with --wait-description until an object of that name has
that description, both within the timeout; otherwise it prints the last tree read and exits 3.
Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
"""
import argparse
import json
import sys
import time

from atspi_program import GLib, actions_of, find_program, labels_of, summary, text_of, walk


def read_tree(app):
    tree = []
    for depth, acc in walk(app):
        try:
            tree.append({"depth": depth, **summary(acc), "text": text_of(acc),
                         "actions": actions_of(acc), "labelled_by": labels_of(acc)})
        except GLib.Error:
            continue  # the object went away while we read it
    return tree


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
        app.clear_cache()  # each reading asks the program afresh
        tree = read_tree(app)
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
