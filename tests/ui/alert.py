"""Waits for an alert of the running Lumadrop with this text on the accessibility bus, as a screen reader
would hear it: alert.py TEXT. Exits 0 once it shows, 1 when it did not within 20 s."""
import sys
import time

import pyatspi

TEXT = sys.argv[1]


def find(node, depth=0):
    if node is None or depth > 40:
        return False
    try:
        if (node.getRoleName() == "alert" and node.name == TEXT
                and node.getState().contains(pyatspi.STATE_SHOWING)):
            return True
        return any(find(child, depth + 1) for child in node)
    except Exception:
        return False


deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower() == "lumadrop" and find(app):
            sys.exit(0)
    time.sleep(0.3)
sys.exit(1)
