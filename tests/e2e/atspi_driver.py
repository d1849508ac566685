"""Drives one running Lumadrop through the accessibility bus, as a user with a screen reader would.
Reads one command per line on stdin and answers "ok [value]" or "fail reason" on stdout:
  press NAME            press the showing button (or check box) called NAME
  pick PREFIX           press the showing button whose name starts with PREFIX (a device: "NAME, state")
  wait NAME             wait until a showing element called NAME exists
  gone NAME             wait until no showing element is called NAME
  type NAME = TEXT     put TEXT into the showing editable field called NAME
  text TEXT             wait until a showing element's name or text contains TEXT
  names                 the names of every showing element (for a failure's report)
  key KEYS              press keys on the keyboard (xdotool names, e.g. Escape)
  env NAME              the value of an environment variable of this session
  add file PATH         put a file into the basket with the app's file picker, typing its path
  add text              open the text composer from the choice tray (or the deck's add tray)
  pid                   the app's process id
Each wait gives up after 30 s."""
import os
import re
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 30


QML_FAULT = re.compile(r"\.qml:\d+|^qml: |QQmlComponent|QQmlExpression")

def app_root():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower() == "lumadrop":
            return app
    return None


ISOLATES = dict.fromkeys(map(ord, "\u2066\u2067\u2068\u2069"))


def name_of(node):
    """The accessible name without the direction isolates around names of devices."""
    return (node.name or "").translate(ISOLATES)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


def find(predicate):
    root = app_root()
    if root is None:
        return None
    for node in walk(root):
        try:
            if showing(node) and predicate(node):
                return node
        except Exception:
            continue
    return None


def until(predicate):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        node = find(predicate)
        if node is not None:
            return node
        time.sleep(0.2)
    return None


def do_action(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in ("Press", "Toggle", "SetFocus"):
        if wanted in names:
            actions.doAction(names.index(wanted))
            return True
    return False


def handle(command, argument):
    if command == "press":
        node = until(lambda n: name_of(n) == argument and n.getRoleName() in ("push button", "check box"))
        if node is None:
            return "fail no button " + argument
        return "ok" if do_action(node) else "fail no press action on " + argument
    if command == "pick":
        node = until(lambda n: name_of(n).startswith(argument) and n.getRoleName() == "push button")
        if node is None:
            return "fail no button starting with " + argument
        return ("ok " + name_of(node)) if do_action(node) else "fail no press action on " + argument
    if command == "wait":
        return "ok" if until(lambda n: name_of(n) == argument) is not None else "fail not shown " + argument
    if command == "gone":
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if find(lambda n: name_of(n) == argument) is None:
                return "ok"
            time.sleep(0.2)
        return "fail still shown " + argument
    if command == "type":
        name, _, text = argument.partition(" = ")
        node = until(lambda n: name_of(n) == name and n.getRoleName() in ("text", "entry", "paragraph"))
        if node is None:
            return "fail no field " + name
        try:
            node.queryEditableText().setTextContents(text)
            return "ok"
        except NotImplementedError:
            pass
        # Qt Quick's fields offer no editable-text interface: focus the field and type on the keyboard.
        node.queryComponent().grabFocus()
        time.sleep(0.2)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "10", text], check=True)
        return "ok"
    if command == "text":
        node = until(lambda n: argument in name_of(n) or argument in text_of(n).translate(ISOLATES))
        return "ok" if node is not None else "fail no text " + argument
    if command == "names":
        root = app_root()
        found = [n.getRoleName() + ":" + name_of(n) for n in walk(root) if showing(n)] if root else []
        return "ok " + " | ".join(x for x in found if not x.endswith(":"))
    if command == "key":
        subprocess.run(["xdotool", "key", argument], check=True)
        return "ok"
    if command == "add":
        kind, _, path = argument.partition(" ")
        if kind not in ("file", "text"):
            return "fail add what: " + kind
        # The empty stage's choice tray, or the deck's "add more" tray once something is in the basket.
        tray = until(lambda n: name_of(n) in ("Choose what to send", "Add more items")
                     and n.getRoleName() == "push button")
        if tray is None or not do_action(tray):
            return "fail no way to add items"
        answer = handle("press", "Files" if kind == "file" else "Text")
        if answer != "ok" or kind == "text":
            return answer
        # Qt Quick's file dialog: Ctrl+L turns its folder bar into a path field, which opens the file
        # typed into it.
        if until(lambda n: name_of(n) == "Open" and n.getRoleName() == "push button") is None:
            return "fail no file dialog"
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "type", "--delay", "5", path], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        return handle("gone", "Open")
    if command == "pid":
        deadline = time.monotonic() + TIMEOUT
        while app_root() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        root = app_root()
        return "ok %d" % root.get_process_id() if root is not None else "fail no app"
    if command == "env":
        return "ok " + os.environ.get(argument, "")
    if command == "qml-faults":
        # What the app printed about its QML: a broken binding, an unknown property, a type error.
        path = os.path.join(os.environ.get("LUMADROP_DESKTOP_TMP", ""), "app.stderr")
        try:
            with open(path, encoding="utf-8", errors="replace") as log:
                faults = [line.strip() for line in log if QML_FAULT.search(line)]
        except FileNotFoundError:
            faults = []
        return "ok none" if not faults else "ok %d: %s" % (len(faults), faults[0])
    return "fail unknown command " + command


for line in sys.stdin:
    line = line.rstrip("\n")
    if not line:
        continue
    command, _, argument = line.partition(" ")
    try:
        answer = handle(command, argument)
    except Exception as error:  # a vanished element, a bus hiccup: the test sees it as a failure
        answer = "fail " + type(error).__name__ + ": " + str(error)
    print(answer, flush=True)
