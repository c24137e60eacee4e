# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

"""What a screen reader gets from Tessaro, asked through AT-SPI as Orca asks,
and a whole job done with the keyboard alone (xdotool), its output checked
byte for byte. Run by tst_atspi.sh inside an X server, a D-Bus session with
the accessibility bus, and a window manager.

Usage: atspi_job.py PROGRAM WORK_FOLDER
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program, work = sys.argv[1], sys.argv[2]
home = os.path.join(work, "home")
outside = os.path.join(work, "outside")
out = os.path.join(work, "new", "output folder")

# Every control a keyboard reaches, in the order seen on screen and walked
# with Tab: role and the name a screen reader speaks. Roles are compared by
# value: their names differ between AT-SPI versions ("push button" became
# "button").
CONTROLS = [
    (pyatspi.ROLE_PUSH_BUTTON, "Add Selected →"),
    (pyatspi.ROLE_CHECK_BOX, "Show hidden"),
    (pyatspi.ROLE_TREE, "File browser"),
    (pyatspi.ROLE_LIST, "Files to join"),
    (pyatspi.ROLE_PUSH_BUTTON, "Add from JSON…"),
    (pyatspi.ROLE_PUSH_BUTTON, "Remove Selected"),
    (pyatspi.ROLE_PUSH_BUTTON, "Clear"),
    (pyatspi.ROLE_TEXT, "Output folder:"),
    (pyatspi.ROLE_PUSH_BUTTON, "Browse…"),
    (pyatspi.ROLE_TEXT, "Output filename:"),
    (pyatspi.ROLE_CHECK_BOX, "Group by folder (sort by directory)"),
    (pyatspi.ROLE_CHECK_BOX, "Include file path header"),
    (pyatspi.ROLE_PUSH_BUTTON, "Build Output"),
]
VIEW_ROLES = (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE)


def log(message):
    print(time.strftime("[%T]"), message, flush=True)


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


# What the program announced for screen readers to speak, as (text,
# politeness), gathered while the job waits; Qt sends announcements from 6.8.
announced = []
POLITE = 1


def on_announcement(event):
    announced.append((event.any_data, event.detail1))


def pump(seconds):
    """Waits, handing the events that come meanwhile to their listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, probe, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = probe()
        except GLib.GError:  # an object went away while it was asked
            found = None
        if found:
            return found
        pump(0.1)
    fail(f"timed out waiting for {what}")
    return None


# Input is sent and not waited for: the program takes it in order, and each
# step waits for what the input is to change (a focus, a window, a row).
def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)
    pump(0)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)
    pump(0)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tessaro":
            return app
    return None


def state(node, which):
    return node.getState().contains(which)


def walk(node):
    """The node and everything under it, depth first, without the rows of
    the item views (they are not controls of their own)."""
    yield node
    if node.getRole() in VIEW_ROLES:
        return
    for child in node:
        if child is not None:
            yield from walk(child)


def window(title):
    app = application()
    if app is None:
        return None
    # Newer Qt adds the program's name to a dialog's title: "Done — Tessaro".
    names = (title, f"{title} — Tessaro")
    for top in app:
        if top is not None and top.name in names and state(top, pyatspi.STATE_SHOWING):
            return top
    return None


def focused():
    app = application()
    for top in app or []:
        if top is None or not state(top, pyatspi.STATE_ACTIVE):
            continue
        for node in walk(top):
            # A button box reports the focus of its button too.
            if state(node, pyatspi.STATE_FOCUSED) and state(node, pyatspi.STATE_FOCUSABLE):
                return node
    return None


def focused_is(name):
    node = focused()
    return node is not None and node.name == name


def expect_focus(name):
    end = time.monotonic() + 20
    while not focused_is(name):
        if time.monotonic() > end:
            node = focused()
            fail(f"the focus is on {node.getRoleName() + ' ' + node.name if node else 'nothing'},"
                 f" not on “{name}”")
        pump(0.1)


def focused_name():
    node = focused()
    return node.name if node is not None else None


def tab(key="Tab"):
    """Moves the focus with KEY (Tab or shift+Tab), and waits until it has
    left the control it was on: the next key then starts from the next
    control."""
    before = focused_name()
    keys(key)
    wait_for(f"the focus to move on from “{before}”",
             lambda: focused_name() not in (None, before))


def tab_to(name):
    for _ in range(len(CONTROLS) + 2):
        if focused_is(name):
            return
        tab()
    expect_focus(name)


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i) for i in range(relation.getNTargets())]
    return []


def list_rows(frame):
    view = next(n for n in walk(frame) if n.name == "Files to join")
    return [(row.name, state(row, pyatspi.STATE_SELECTED)) for row in view if row is not None]


def announces(app):
    major, minor = (int(n) for n in app.get_toolkit_version().split(".")[:2])
    return (major, minor) >= (6, 8)


def expect_announced(app, text):
    """The last command was announced once, politely, as text. A second
    announcement of a command comes before the next command's, and is seen
    there (or, after the last, at the end of the job)."""
    if not announces(app):
        return
    wait_for(f"the announcement “{text}”", lambda: any(a[0] == text for a in announced))
    check(announced == [(text, POLITE)], f"announced {announced}, not “{text}”, politely")
    announced.clear()


def expected_output():
    data = b""
    for path in (f"{home}/notes.txt", f"{home}/sub/inner.txt", f"{outside}/extra.txt"):
        with open(path, "rb") as f:
            contents = f.read()
        data += path.encode() + b"\n\n" + contents
        if not contents.endswith((b"\n", b"\r")):
            data += b"\n"
        data += b"\n"
    return data


def main():
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8", LANG="C.UTF-8", LANGUAGE="",
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    pyatspi.Registry.registerEventListener(on_announcement, "object:announcement")
    app_process = subprocess.Popen([program], env=env)
    try:
        frame = wait_for("the window on the AT-SPI bus", lambda: window("Tessaro"))
        # The program asks the window manager to activate its window, which
        # a busy machine may deliver before the window is mapped, and then it
        # goes unheard. So the window is activated here once it is on screen,
        # and the window manager is waited for until it has done so.
        activated = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                    "--limit", "1", "--name", "^Tessaro$", "windowactivate",
                                    "--sync"], check=False)
        check(activated.returncode == 0, "the window manager never activated the window")
        wait_for("the window active", lambda: state(frame, pyatspi.STATE_ACTIVE))
        run_job(frame)
    finally:
        app_process.terminate()
        app_process.wait(10)


def run_job(frame):
    # 1. Every control named, with its role, in reading order.
    controls = [(n.getRole(), n.name) for n in walk(frame)
                if state(n, pyatspi.STATE_FOCUSABLE) and state(n, pyatspi.STATE_SHOWING)]
    check(controls == CONTROLS, f"controls in reading order:\n  {controls}\nexpected\n  {CONTROLS}")
    log(f"{len(controls)} controls named, in reading order")

    # 2. The two fields are labelled by their labels.
    for _, name in (c for c in CONTROLS if c[0] == pyatspi.ROLE_TEXT):
        field = next(n for n in walk(frame) if n.name == name and n.getRole() == pyatspi.ROLE_TEXT)
        labels = [(t.getRole(), t.name) for t in labelled_by(field)]
        check(labels == [(pyatspi.ROLE_LABEL, name)], f"“{name}” is labelled by {labels}")
    log("both fields labelled by their labels")

    # 3. Tab walks the controls in the same order.
    tab()
    start = focused_name()
    names = [name for _, name in CONTROLS]
    check(start in names, f"Tab reached “{start}”, not a control")
    at = names.index(start)
    for step in range(1, len(names) + 1):
        tab()
        expect_focus(names[(at + step) % len(names)])
    log("Tab walks the controls in reading order")

    # 4. "Add from JSON…" pressed with Enter; its field is named, labelled by
    #    the example, and left with Tab.
    tab_to("Add from JSON…")
    keys("Return")
    dialog = wait_for("the JSON dialog", lambda: window("Paste JSON array"))
    field = wait_for("the JSON field focused", focused)
    check(field.name == "JSON array of paths" and field.getRole() == pyatspi.ROLE_TEXT,
          f"the JSON field is a {field.getRoleName()} named “{field.name}”")
    labels = labelled_by(field)
    check(len(labels) == 1 and labels[0].name.startswith("Example:"),
          f"the JSON field is labelled by {[t.name for t in labels]}")
    check(field.description.startswith("Example:"), f"description “{field.description}”")
    shown = [n.getRole() for n in dialog if n is not None and state(n, pyatspi.STATE_SHOWING)]
    check(shown == [pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_PANEL], f"the JSON dialog reads as {shown}")
    log(f"JSON dialog: field “{field.name}”, labelled by “{labels[0].name[:8]}…”")
    type_text(f'["{home}/unwanted.txt", "{outside}/extra.txt", "{home}/sub/inner.txt", '
              f'"{home}/missing.txt"]')
    keys("Tab")
    expect_focus("OK")
    keys("Return")
    wait_for("the JSON dialog to close", lambda: window("Paste JSON array") is None)
    expect_focus("Add from JSON…")
    rows = wait_for("three rows", lambda: len(list_rows(frame)) == 3 and list_rows(frame))
    log(f"rows: {[name for name, _ in rows]}")
    app = application()
    expect_announced(app, "Files added: 3. Files in the list: 3. Paths passed over: 1.")

    # 5. Delete right after tabbing into the list removes the cursor row, and
    #    the next row becomes the selected one.
    tab("shift+Tab")
    expect_focus("Files to join")
    keys("Delete")
    rows = wait_for("two rows", lambda: len(list_rows(frame)) == 2 and list_rows(frame))
    check(rows == [(f"{outside}/extra.txt", True), (f"{home}/sub/inner.txt", False)],
          f"after Delete: {rows}")
    log("Delete removed the cursor row; the next row is selected")
    expect_announced(app, "Files removed: 1. Files left: 2.")

    # 6. Enter in the browser adds the file typed to.
    tab("shift+Tab")
    expect_focus("File browser")
    type_text("notes")
    keys("Return")
    wait_for("three rows again", lambda: len(list_rows(frame)) == 3)
    expect_announced(app, "Files added: 1. Files in the list: 3.")

    # 7. Output folder and name typed, the header option, Enter on "Build Output".
    tab_to("Output folder:")
    keys("ctrl+a")
    type_text(out)
    tab_to("Output filename:")
    keys("ctrl+a")
    type_text("joined.txt")
    tab_to("Include file path header")
    keys("space")
    wait_for("the header option checked",
             lambda: (node := focused()) is not None and state(node, pyatspi.STATE_CHECKED))
    tab_to("Build Output")
    keys("Return")
    done = wait_for("the Done box", lambda: window("Done"))
    texts = [n.name for n in walk(done) if n.getRole() == pyatspi.ROLE_LABEL]
    check(any("Output written to:" in t for t in texts), f"the Done box says {texts}")
    log(f"Done box: {texts}")
    expect_announced(app, f"Wrote 3 files to {out}/joined.txt")
    if announces(app):
        log(f"Qt {app.get_toolkit_version()}: the four commands were announced, politely")
    else:
        log(f"Qt {app.get_toolkit_version()} sends no announcements")
    keys("Return")
    wait_for("the Done box to close", lambda: window("Done") is None)
    if announces(app):
        check(announced == [], f"announced afterwards: {announced}")

    with open(os.path.join(out, "joined.txt"), "rb") as f:
        written = f.read()
    check(written == expected_output(), f"output differs:\n{written!r}\n{expected_output()!r}")
    check(os.listdir(out) == ["joined.txt"], f"the output folder holds {os.listdir(out)}")
    log(f"output of {len(written)} bytes matches")
    print("PASS")


main()
