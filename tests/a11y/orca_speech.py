#!/usr/bin/python3
"""What Orca says of the setup program on Linux, walked through by keys:
Orca runs with settings of its own (every progress bar update spoken, no
speech server: what it would say is in its debug log as "SPEECH OUTPUT"),
on the session bus this test runs on (dbus-run-session, see
CMakeLists.txt), the program in a private X server under openbox.

Two installations: one that succeeds, walking the target dialog, the
chooser's drive box and directory list on the way, from a slow medium (a
FUSE file system of the test's own, slow_medium, at 2 MB/s): during its
run keys and a click are typed, which must come to nothing, and the
window is pinged as a window manager pings it; and one from a package cut
short, which ends in "Fehler". What Orca says is compared with the
transcript below, line by line in its order, where timing cannot change
it; progress must be heard at several steps, not at each.

Usage: orca_speech.py BUILD_DIR [SETUP_PROGRAM]
  SETUP_PROGRAM instead of BUILD_DIR/setup (to hear another build);
  ORCA_TRANSCRIPT=FILE keeps everything Orca said there; ORCA_KEEP=1 keeps
  the test's folder with Orca's whole debug log (orca.log).
"""

import json
import random
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xserver import start_x_server

TIMEOUT = 30  # seconds to wait for a window or for Orca

# The slow medium: a disc drive's pace, and a program file whose seven
# parts take about half a second each to read, so that the run lasts
# long enough for Orca to ask the gauge's value as it moves.
RATE = 2 * 1024 * 1024
PROGRAM_SIZE = 7 * 1024 * 1024

SUCCESS = "Die Installation wurde erfolgreich beendet!"
ERROR_START = "Folgender Fehler trat auf: "


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)



class Orca:
    """Orca with a preferences folder of its own and its debug log."""

    def __init__(self, work):
        prefs = os.path.join(work, "orca")
        os.makedirs(prefs)
        general = {"progressBarUpdateInterval": 0, "progressBarVerbosity": 0,
                   "speakProgressBarUpdates": True, "enableSpeech": True,
                   "enableBraille": False, "enableSound": False,
                   "enableEchoByCharacter": False, "enableEchoByWord": False,
                   "enableKeyEcho": False, "enableTutorialMessages": False,
                   "onlySpeakDisplayedText": False, "firstStart": False}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as conf:
            json.dump({"general": general, "profiles": {"default": {"profile": [
                "Default", "default"]}}, "pronunciations": {}, "keybindings": {}}, conf)
        # Orca's own --debug-file is written in blocks, seen only once Orca
        # ends; its customizations, loaded at its start, log each line.
        self.log = os.path.join(work, "orca.log")
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as custom:
            custom.write("import orca.debug\n"
                         "orca.debug.debugLevel = orca.debug.LEVEL_INFO\n"
                         "orca.debug.debugFile = open(%r, 'w', buffering=1, encoding='utf-8')\n"
                         % self.log)
        self.prefs = prefs
        self.process = None
        # Now and then Orca stays mute from its start on (it never says
        # "Screen reader on."); it is then started once more.
        for _ in range(2):
            if self.start():
                return
            self.stop()
        fail("Orca did not start")

    def start(self):
        self.process = subprocess.Popen(["orca", "--replace", "-u", self.prefs],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.read = 0
        end = time.monotonic() + TIMEOUT / 2
        while time.monotonic() < end and self.process.poll() is None:
            text = self.text()
            if "Screen reader on." in text and "Starting registry" in text:
                return True
            time.sleep(0.1)
        return False

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def said(self):
        """Everything Orca has said so far."""
        text = self.text()
        # Each line: SPEECH OUTPUT: 'what it says'{the voice}
        return re.findall(r"SPEECH OUTPUT: '(.*)'(?:\{.*)?$", text, re.M)

    def wait_until(self, matches, what):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if any(matches(line) for line in self.said()[self.read:]):
                return
            time.sleep(0.1)
        fail("Orca did not say %s within %d s; it said: %s" % (what, TIMEOUT,
                                                              self.said()[self.read:]))

    def quiet(self, seconds=0.6):
        """Waits until Orca has said nothing new for a while."""
        count, since = len(self.said()), time.monotonic()
        end = since + TIMEOUT
        while time.monotonic() < end:
            time.sleep(0.1)
            now = len(self.said())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return

    def stop(self):
        self.process.kill()
        self.process.wait()


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), check=True)


def make_medium(build, setup, work, name, cut, program_size=0):
    """A medium in `work`/`name`; with `program_size`, its program file is
    that many pseudo-random bytes instead of the demo's small one."""
    content = os.path.join(work, "content-" + name)
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.copytree(os.path.join(top, "demo", "content"), content)
    program = os.path.join(content, "NALTrain.exe")
    shutil.copy(os.path.join(build, "naltrain-demo"), program)
    if program_size:
        with open(program, "wb") as out:
            out.write(random.Random(40).randbytes(program_size))
    medium = os.path.join(work, name)
    subprocess.run([os.path.join(build, "naltep"), "pack", "--setup", setup, content, medium],
                   check=True, stdout=subprocess.DEVNULL)
    if cut:
        package = os.path.join(medium, "NALTEP")
        os.truncate(package, os.path.getsize(package) - 100)
    return medium


def install(orca, medium, work, steps):
    """One installation from `medium`, walked by `steps` (keys and what to
    wait for); returns what Orca said meanwhile."""
    orca.quiet()
    orca.read = len(orca.said())
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_FONT_DPI="120",
               QT_QPA_PLATFORM="xcb", NALTEP_DRIVES="C=%s/c;D=%s/d" % (work, work))
    process = subprocess.Popen([os.path.join(medium, "setup")], env=env)
    try:
        for step in steps:
            step(orca, process)
        try:
            status = process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the program did not end")
        if status != 0:
            fail("the program ended with status %d" % status)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    orca.quiet()
    return orca.said()[orca.read:]


def after(text):
    """A step: waits until Orca says something with `text` in it."""
    return lambda orca, process: orca.wait_until(lambda line: text in line, repr(text))


def press(*names):
    def step(orca, process):
        orca.quiet()
        keys(*names)
    return step


def type_during_run(orca, process):
    """A step: Enter, Esc and a click on the window while the run goes on."""
    keys("Return", "Escape")
    subprocess.run(["xdotool", "click", "1"], check=True)


def answers_pings(build):
    """A step: the window answers a window manager's ping during the run,
    at the latest after the entry being read (half a second here), long
    before a desktop's patience (5 s) ends."""
    def step(orca, process):
        found = subprocess.run(["xdotool", "search", "--name", r"^Setup \.\.\.$"],
                               capture_output=True, text=True)
        if not found.stdout.split():
            fail("no setup window to ping")
        for _ in range(2):
            answer = subprocess.run([os.path.join(build, "tests", "wm_ping"),
                                     found.stdout.split()[0], "5000"],
                                    capture_output=True, text=True)
            if answer.returncode != 0:
                fail("the setup window did not answer a ping during the run within 5 s")
            if int(answer.stdout) > 2000:
                fail("the setup window answered a ping during the run after %s ms" %
                     answer.stdout.strip())
    return step


def message_stays(orca, process):
    """A step: the closing message waits for its own key; nothing typed
    during the run has pressed its OK (the program would have ended)."""
    orca.quiet(1.0)
    if process.poll() is not None:
        fail("the closing message went by itself: input typed during the run pressed its OK")


# What Orca must say, in this order; each is a regular expression that one
# spoken line must match whole. Lines between them are not looked at,
# except that the texts of the closing messages must come once only.
SUCCESSFUL_WALK = [
    r"Setup \.\.\. frame\.",
    r"Starten push button\.",
    r"Zielverzeichnis\.\.\. dialog Installiere im Verzeichnis\.\.\.",
    r"Ändern push button\.",
    r"Verzeichniswahl frame.*",
    r"Verzeichnis\.",
    # the drive box: named by its group box, then its drive with its kind
    r"Laufwerk combo box\.",
    r"c: \[\]",
    r"Festplatte\.",
    # a change of drive is heard as the new drive with its label, and the
    # reader stays in the drive box
    r"d: \[kurs\]",
    r"Festplatte\.",
    r"c: \[\]",
    r"Festplatte\.",
    # the directory list: each line the highlight moves to, with its kind
    r"Verzeichnis\.",
    r"medium\.",
    r"Ordner\.",
    r"C:\\",
    r"Geöffneter Ordner\.",
    r"medium\.",
    r"Ordner\.",
    # opened
    r"medium\.",
    r"Geöffneter Ordner\.",
    r"Akzeptieren push button\.",
    r"Zielverzeichnis\.\.\. dialog Installiere im Verzeichnis\.\.\.",
    r"Akzeptieren push button\.",
    # progress heard as the run moves it, at several steps
    r"[1-9]0 percent\.",
    r"[1-9]0 percent\.",
    r"[1-9]0 percent\.",
    r"\.\.\. (dialog|alert) " + re.escape(SUCCESS),
    r"OK push button\.",
]

FAILED_WALK = [
    r"Setup \.\.\. frame\.",
    r"Zielverzeichnis\.\.\. dialog Installiere im Verzeichnis\.\.\.",
    r"Fehler (dialog|alert) " + re.escape(ERROR_START) + ".*",
    r"OK push button\.",
]


def compare(said, expected, what, once):
    at = 0
    for pattern in expected:
        while at < len(said) and not re.fullmatch(pattern, said[at]):
            at += 1
        if at == len(said):
            fail("%s: Orca never said /%s/ where expected; it said:\n  %s" %
                 (what, pattern, "\n  ".join(said)))
        at += 1
    heard = sum(line.count(once) for line in said)
    if heard != 1:
        fail("%s: Orca said %r %d times:\n  %s" % (what, once, heard, "\n  ".join(said)))


def main():
    build = os.path.abspath(sys.argv[1])
    setup = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(build, "setup")
    work = tempfile.mkdtemp(prefix="naltep-orca-")
    os.makedirs(os.path.join(work, "c"))
    os.makedirs(os.path.join(work, "d"))
    with open(os.path.join(work, "d", ".windows-label"), "w") as label:
        label.write("KURS\n")
    os.makedirs(os.path.join(work, "c", "medium"))
    if not os.path.exists("/dev/fuse") or shutil.which("fusermount3") is None:
        print("SKIP: no FUSE on this machine for the slow medium")
        shutil.rmtree(work, ignore_errors=True)
        sys.exit(77)
    source = make_medium(build, setup, work, "slow-source", cut=False, program_size=PROGRAM_SIZE)
    good = os.path.join(work, "d", "good")
    os.makedirs(good)
    fuse = subprocess.Popen([os.path.join(build, "tests", "slow_medium"), source, good, str(RATE)])
    end = time.monotonic() + TIMEOUT
    while not os.path.ismount(good):
        if time.monotonic() > end or fuse.poll() is not None:
            fail("the slow medium was not mounted")
        time.sleep(0.1)
    bad = make_medium(build, setup, os.path.join(work, "d"), "bad", cut=True)
    xvfb = start_x_server()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    orca = None
    transcript = []
    try:
        orca = Orca(work)
        said = install(orca, good, work, [
            after("Starten"), press("Return"), after("Zielverzeichnis"),
            press("Tab"), after("Ändern"), press("Return"), after("Verzeichniswahl"),
            press("Tab", "Tab", "Tab"), after("Laufwerk"),
            press("Down"), press("Up"),
            press("shift+Tab"), after("Verzeichnis"),
            press("Down"), press("Up"), press("Down"), press("Return"),
            press("Tab", "Tab", "Tab"), press("Return"),  # "Akzeptieren"
            after("Zielverzeichnis"), press("shift+Tab"), press("Return"),
            after("10 percent"), type_during_run, answers_pings(build),
            after(SUCCESS), message_stays, press("Return")])
        transcript += ["# a successful installation"] + said
        failed = install(orca, bad, work, [
            after("Starten"), press("Return"), after("Zielverzeichnis"),
            press("Return"), after(ERROR_START), press("Return")])
        transcript += ["# an installation from a package cut short"] + failed
    finally:
        if os.environ.get("ORCA_TRANSCRIPT"):
            with open(os.environ["ORCA_TRANSCRIPT"], "w", encoding="utf-8") as out:
                out.write("\n".join(transcript + (orca.said() if orca and not transcript
                                                  else [])) + "\n")
        if orca is not None:
            orca.stop()
        wm.kill()
        wm.wait()
        xvfb.kill()
        xvfb.wait()
        subprocess.run(["fusermount3", "-u", good], check=False)
        fuse.wait()
        if os.environ.get("ORCA_KEEP"):
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    compare(said, SUCCESSFUL_WALK, "the successful installation", SUCCESS)
    compare(failed, FAILED_WALK, "the failed installation", ERROR_START)
    print("Orca says what it should")


if __name__ == "__main__":
    main()
