"""What the AT-SPI tools beside this file share: finding one running program on the
accessibility bus, walking its tree, and reading an object as a screen reader reads it.
Needs Debian's python3-pyatspi (and so Debian's /usr/bin/python3).
"""
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

MAX_DEPTH = 40
# The states reported for each object, by their names in the output.
STATES = {
    "showing": pyatspi.STATE_SHOWING,
    "focused": pyatspi.STATE_FOCUSED,
    "focusable": pyatspi.STATE_FOCUSABLE,
    "modal": pyatspi.STATE_MODAL,
}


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


def walk(acc, depth=0):
    """Yields (depth, object) for `acc` and everything under it, in tree order. Objects that go
    away while they are read are left out with what is under them."""
    if acc is None or depth > MAX_DEPTH:
        return
    try:
        children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except GLib.Error:
        return
    yield depth, acc
    for child in children:
        yield from walk(child, depth + 1)


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def actions_of(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def labels_of(acc):
    """The names of the objects that label `acc` (a label whose buddy it is)."""
    names = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


# Roles AT-SPI has renamed, the role itself unchanged: Debian 13's at-spi2-core calls the push
# button (role 43) a "button", in every name it gives it.
RENAMED_ROLES = {"button": "push button"}


def role_of(acc):
    """The role by one name on every release ("push button", "menu item")."""
    name = acc.getRole().value_nick.replace("-", " ")
    return RENAMED_ROLES.get(name, name)


def summary(acc):
    """Role, name, description and states, read now. Raises GLib.Error when the object is gone."""
    states = acc.getState()
    return {
        "role": role_of(acc),
        "name": acc.name,
        "description": acc.description,
        **{name: states.contains(state) for name, state in STATES.items()},
    }
