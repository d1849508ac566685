"""Presses a push button of the running Lumadrop through the accessibility bus, as a screen reader
would: press.py NAME. Exits 0 once pressed, 1 when no such button showed up within 20 s."""
import sys
import time

import pyatspi

NAME = sys.argv[1]


def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        # Hidden controls stay in the tree: only a button on screen counts.
        if (node.getRoleName() == "push button" and node.name == NAME
                and node.getState().contains(pyatspi.STATE_SHOWING)):
            return node
        for child in node:
            found = find(child, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower() == "lumadrop":
            button = find(app)
            if button is not None:
                actions = button.queryAction()
                for i in range(actions.nActions):
                    if actions.getName(i) == "Press":
                        actions.doAction(i)
                        sys.exit(0)
    time.sleep(0.3)
sys.exit(1)
