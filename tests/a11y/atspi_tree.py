#!/usr/bin/python3
"""What a screen reader sees of the setup program on Linux: the AT-SPI tree
of each window, read through Qt's bridge in a private X server, on the
session bus this test runs on (dbus-run-session, see CMakeLists.txt).

The program is walked through by the keyboard, from a medium whose package
is cut short, so that the run ends in "Fehler" with the gauge still shown:
roles, names and states of every window, the lines of the drive box with
their kind, each focus move, and the gauge's value as the run moves it.

Usage: atspi_tree.py BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from xserver import start_x_server

TIMEOUT = 20  # seconds to wait for a window or an event

SETUP_TITLE = "NAL TEP TRAINING Merrow Version 1.1"
LABEL = "Installiere im Verzeichnis..."


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Lets the events that arrive meanwhile reach the listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_for(find, what):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        pump(0.1)
    fail("no " + what + " within %d s" % TIMEOUT)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def states(accessible):
    return set(accessible.getState().getStates())


def summary(accessible):
    return (accessible.getRoleName(), accessible.name)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "setup":
            return app
    return None


def window(name):
    """The showing window of the program called `name`."""

    def find():
        app = application()
        if app is None:
            return None
        for child in children(app):
            if child.name == name and pyatspi.STATE_SHOWING in states(child):
                return child
        return None

    return wait_for(find, 'window "%s" in the accessibility tree' % name)


def expect_children(accessible, expected, what):
    got = [summary(child) for child in children(accessible)]
    if got != expected:
        fail("%s reads as %s, expected %s" % (what, got, expected))


def find_child(accessible, role, name=None):
    for child in children(accessible):
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
    fail("%s has no %s %s" % (summary(accessible), role, name or ""))
    return None


class Program:
    """The setup program in a private X server, and its keyboard."""

    def __init__(self, build, work):
        self.xvfb = start_x_server()
        medium = os.path.join(work, "c", "medium")
        content = os.path.join(work, "content")
        top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        shutil.copytree(os.path.join(top, "demo", "content"), content)
        shutil.copy(os.path.join(build, "naltrain-demo"), os.path.join(content, "NALTrain.exe"))
        subprocess.run([os.path.join(build, "naltep"), "pack", "--setup",
                        os.path.join(build, "setup"), content, medium],
                       check=True, stdout=subprocess.DEVNULL)
        # Cut short: the run ends in "Fehler", the gauge still shown.
        package = os.path.join(medium, "NALTEP")
        os.truncate(package, os.path.getsize(package) - 100)
        os.makedirs(os.path.join(work, "d"))
        with open(os.path.join(work, "d", ".windows-label"), "w") as label:
            label.write("KURS\n")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_FONT_DPI="120",
                   QT_QPA_PLATFORM="xcb",
                   NALTEP_DRIVES="C=%s/c;D=%s/d" % (work, work))
        self.process = subprocess.Popen([os.path.join(medium, "setup")], env=env)

    def keys(self, title, *keys):
        """Presses keys in the window titled `title`, as xdotool does."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" %
                                title.replace(".", "\\.")], capture_output=True, text=True)
        ids = found.stdout.split()
        if not ids:
            fail('no X window "%s"' % title)
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)
        pump(0.2)
        subprocess.run(["xdotool", "key", "--delay", "80"] + list(keys), check=True)
        pump(0.5)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.xvfb.kill()
        self.xvfb.wait()


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="naltep-atspi-")
    events = Events()
    program = Program(build, work)
    try:
        walk(program, events)
    finally:
        program.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("the accessibility tree reads as it should")


class Events:
    """The focus moves and value changes the program tells. Listened to
    before the program starts, so that it knows from its start whom to
    tell: a listener that comes while it starts up can go unnoticed."""

    def __init__(self):
        self.focus_moves, self.values = [], []
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self.on_value,
                                               "object:property-change:accessible-value")

    def on_focus(self, event):
        if event.detail1 == 1:
            self.focus_moves.append(summary(event.source))

    # Each change of the gauge's value, told as the run moves it.
    def on_value(self, event):
        self.values.append(summary(event.source))


def walk(program, events):
    focus_moves, values = events.focus_moves, events.values

    # The setup window: a frame named by its caption; each title read once,
    # the shadows left out; the gauge a progress bar from 0 to 100, hidden.
    setup = window("Setup ...")
    if setup.getRoleName() != "frame":
        fail("the setup window is a %s, not a frame" % setup.getRoleName())
    expect_children(setup, [("label", "Setup"), ("label", SETUP_TITLE),
                            ("progress bar", "Fortschritt"), ("push button", "Abbrechen"),
                            ("push button", "Starten")], "the setup window")
    gauge = find_child(setup, "progress bar")
    value = gauge.queryValue()
    if (value.minimumValue, value.maximumValue, value.currentValue) != (0, 100, 0):
        fail("the gauge reads %s..%s at %s, expected 0..100 at 0" %
             (value.minimumValue, value.maximumValue, value.currentValue))
    if pyatspi.STATE_SHOWING in states(gauge):
        fail("the hidden gauge is said to be showing")
    wait_for(lambda: pyatspi.STATE_FOCUSED in states(find_child(setup, "push button", "Starten")),
             '"Starten" with the focus')

    # The target dialog: a dialog; the path edit named by its label and
    # read-only; the hidden path label left out.
    program.keys("Setup ...", "Return")
    dialog = window("Zielverzeichnis...")
    if dialog.getRoleName() != "dialog":
        fail("the target dialog is a %s, not a dialog" % dialog.getRoleName())
    expect_children(dialog, [("label", LABEL), ("push button", "Akzeptieren"),
                             ("push button", "Abbrechen"), ("push button", "Ändern"),
                             ("text", LABEL)], "the target dialog")
    edit = find_child(dialog, "text")
    if pyatspi.STATE_EDITABLE in states(edit) or pyatspi.STATE_READ_ONLY not in states(edit):
        fail("the read-only path edit reads as editable")
    if edit.queryText().getText(0, -1) != "C:\\NAL_TEP":
        fail("the path edit reads %r" % edit.queryText().getText(0, -1))

    # Tab: the focus move to "Ändern" is told; "Ändern" opens the chooser.
    program.keys("Zielverzeichnis...", "Tab")
    wait_for(lambda: ("push button", "Ändern") in focus_moves, 'focus event for "Ändern"')
    program.keys("Zielverzeichnis...", "Return")
    chooser = window("Verzeichniswahl")
    if chooser.getRoleName() != "frame":
        fail("the chooser is a %s, not a frame" % chooser.getRoleName())
    expect_children(chooser, [("panel", "Verzeichnis"), ("push button", "Abbrechen"),
                              ("push button", "Akzeptieren"), ("panel", "Laufwerk")],
                    "the chooser")
    folders = find_child(find_child(chooser, "panel", "Verzeichnis"), "list", "Verzeichnis")
    drives = find_child(find_child(chooser, "panel", "Laufwerk"), "combo box", "Laufwerk")
    if drives.description != "Festplatte":
        fail("the drive box's current line is described as %r" % drives.description)
    lines = [(line.name, line.description) for line in children(children(drives)[0])]
    if lines != [("c: []", "Festplatte"), ("d: [kurs]", "Festplatte")]:
        fail("the drive lines read %s" % lines)
    if children(folders)[0].description != "Geöffneter Ordner":
        fail("the root line of the directory list is described as %r" %
             children(folders)[0].description)
    if pyatspi.STATE_EDITABLE not in states(edit):
        fail("the path edit is not editable while the chooser is open")

    # Tab to the directory list and on to the drive box: both moves told.
    program.keys("Verzeichniswahl", "Tab", "Tab")
    wait_for(lambda: any(role in ("list", "list item") for role, _ in focus_moves),
             "focus event for the directory list")
    program.keys("Verzeichniswahl", "Tab")
    wait_for(lambda: ("combo box", "Laufwerk") in focus_moves, "focus event for the drive box")

    # "Abbrechen" in the chooser, "Akzeptieren" in the dialog: the run
    # moves the gauge, each step told, and ends in "Fehler".
    program.keys("Verzeichniswahl", "Tab", "Return")
    program.keys("Zielverzeichnis...", "shift+Tab", "Return")
    error = window("Fehler")
    if error.getRoleName() != "dialog":
        fail('"Fehler" is a %s, not a dialog' % error.getRoleName())
    # The text is read once, as the label's: not as the window's description too.
    if error.description:
        fail('"Fehler" is described as %r besides its label' % error.description)
    text = find_child(error, "label").name
    if not text.startswith("Folgender Fehler trat auf: "):
        fail('"Fehler" reads %r' % text)
    expect_children(error, [("image", "Stopp"), ("label", text),
                            ("push button", "OK")], '"Fehler"')
    wait_for(lambda: len(values) >= 10, "ten value changes of the gauge (%s)" % values)
    pump(0.3)
    if values != [("progress bar", "Fortschritt")] * 10:
        fail("value changes told: %s, expected one for each of 10, 20 ... 100" % values)
    gauge = find_child(setup, "progress bar", "Fortschritt")
    if gauge.queryValue().currentValue != 100 or gauge.description != "100%":
        fail("the gauge reads %s (%r) after the run" %
             (gauge.queryValue().currentValue, gauge.description))
    if pyatspi.STATE_SHOWING not in states(gauge):
        fail("the gauge shown after the run is not said to be showing")
    program.keys("Fehler", "Return")
    try:
        status = program.process.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the program did not end after \"Fehler\"")
    if status != 0:
        fail("the program ended with status %d" % status)


if __name__ == "__main__":
    main()
