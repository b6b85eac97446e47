#!/usr/bin/python3
"""Performs accessibility actions on one running program, as a screen reader does, and tells how
long each call took, one JSON object a line.

    accessible_action.py --pid PID [--describe NAME] STEP...

A step is NAME|ROLE|ACTION, e.g. "关于|menu item|Press": the action of that name on the first
object of that name and role in tree order, showing or not. Each output line holds the step,
the seconds the call took and, with --describe, the description of the first object named NAME
right after the call, asked of the program afresh. A call that fails, or that the program does
not answer within CALL_TIMEOUT seconds, gets "error" and ends the run with exit code 4; a step
whose object or action does not exist ends it with exit code 3; a program that is not on the
bus, with exit code 2.
Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
"""
import argparse
import json
import sys
import time

from atspi_program import GLib, actions_of, find_program, role_of, walk
from gi.repository import Atspi

# Long enough that a call kept waiting by the program shows as such, not as a quick failure.
CALL_TIMEOUT = 5.0
FIND_TIMEOUT = 10.0


def find(app, name, role=None):
    for _, acc in walk(app):
        try:
            if acc.name == name and (role is None or role_of(acc) == role):
                return acc
        except GLib.Error:
            continue
    return None


def description(app, name):
    app.clear_cache()
    acc = find(app, name)
    try:
        return acc.description if acc is not None else None
    except GLib.Error:
        return None


def perform(app, step):
    """The outcome of one step, and the exit code that ends the run (0: go on)."""
    name, role, action = step.rsplit("|", 2)
    acc = find(app, name, role)
    actions = actions_of(acc) if acc is not None else []
    if action not in actions:
        return {"step": step, "error": f"no {role} {name!r} with the action {action!r}"}, 3
    started = time.monotonic()
    try:
        acc.queryAction().doAction(actions.index(action))
        error = None
    except GLib.Error as failure:
        error = failure.message
    outcome = {"step": step, "seconds": round(time.monotonic() - started, 3)}
    if error is not None:
        outcome["error"] = error
    return outcome, 4 if error is not None else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--describe")
    parser.add_argument("steps", nargs="+", metavar="NAME|ROLE|ACTION")
    args = parser.parse_args()
    # A program that joined the bus lately gets the longer of the two; ours is long up.
    Atspi.set_timeout(int(CALL_TIMEOUT * 1000), int(CALL_TIMEOUT * 1000))
    app = find_program(args.pid, FIND_TIMEOUT)
    if app is None:
        print(f"program {args.pid} did not appear on the accessibility bus within {FIND_TIMEOUT} s",
              file=sys.stderr)
        return 2
    for step in args.steps:
        outcome, code = perform(app, step)
        if code == 0 and args.describe is not None:
            outcome["description"] = description(app, args.describe)
        print(json.dumps(outcome, ensure_ascii=False), flush=True)
        if code != 0:
            return code
    return 0


if __name__ == "__main__":
    sys.exit(main())
