#!/usr/bin/python3
"""Prints the accessibility events of one running program that a screen reader follows, as they
arrive, one JSON object a line.

    accessible_events.py --pid PID

Run it in the program's D-Bus session, whose accessibility bus is up. It listens for the events
Orca listens for to follow the focus, the board and a text's caret: focus, focused and showing
state changes, caret moves (detail1: the caret's offset), and name and description changes. Once it is registered for all of them it prints the line
"ready"; the program learns of the registration a little later, so a caller waits for a first
event of its own making before it counts on the others. Each event line holds type, detail1 and
the source's role, name, description and states, read when the event is handled, as a screen
reader reads them; an event whose source is gone has "gone": true and only type and detail1.
Runs until it is killed.
Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
"""
import argparse
import json
import sys

from atspi_program import GLib, pyatspi, summary

# The accessible name comes last: the program enables each kind of event only for the listeners
# registered when it asks the registry, and a name change is what a caller first waits for.
EVENTS = [
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:text-caret-moved",
    "object:property-change:accessible-description",
    "object:property-change:accessible-name",
]


def printer(pid):
    def on_event(event):
        try:
            if event.source.get_process_id() != pid:
                return
        except GLib.Error:
            return  # not ours to tell: the sender is gone
        line = {"type": event.type, "detail1": event.detail1}
        try:
            line.update(summary(event.source))
        except GLib.Error:
            line["gone"] = True
        print(json.dumps(line, ensure_ascii=False), flush=True)
    return on_event


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    args = parser.parse_args()
    pyatspi.Registry.registerEventListener(printer(args.pid), *EVENTS)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
