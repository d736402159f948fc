#!/usr/bin/env python3
"""Brimwick.exe beside a stand-in driver kit, under Wine on an X display of
its own (run through on-display): the user's clicks and keys are real X
input (xdotool), the launches are real (Wine's own regsvr32.exe loading the
kit's vsport.dll, the kit's vsbsetup.exe), and the records that the kit
leaves show what was started, with which arguments, in which folder.

    kit_e2e.py launches|busy --wine-run W --arch A --prefix P --clone-of S
               --brimwick EXE --vsport DLL --setup EXE --probe EXE --work DIR

"launches": install, then uninstall for each of the four kit folders, then a
kit with a folder missing, then a confirmation answered with Cancel; after
each message box the keyboard focus is back on Run (Space presses it).
"busy": the busy display in real time, Alt+F4 and the window manager's close
request refused while it runs, the focus on Run at its end, Alt+F4 obeyed
afterwards.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts", "tour"))
import xwin  # noqa: E402

FOLDERS = ["NT5", "NT6", "NT5x64", "NT6x64"]
FORM_TITLE = "Manual Install/Uninstall dirvers"
BUSY_TEXT = "In processing, please wait"

args = None
failures = []
started = time.monotonic()


def say(*text):
    print(f"[{time.monotonic() - started:6.1f} s]", *text, flush=True)


def check(condition, what):
    if condition:
        say("ok:", what)
    else:
        say("FAILED:", what)
        failures.append(what)
    return condition


def wine(program, *arguments, background=False):
    command = [args.wine_run, "--arch=" + args.arch, "--prefix=" + args.prefix, "--clone-of=" + args.clone_of,
               program, *arguments]
    if background:
        return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Output through a file, not a pipe: Wine's helper processes (its
    # desktop, its services) that a program happens to start inherit the
    # program's output and would keep a pipe open long after it ended.
    with tempfile.TemporaryFile() as out:
        rc = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL,
                            timeout=120).returncode
        out.seek(0)
        return rc, out.read().decode("utf-8", "replace")


def probe(*arguments):
    return wine(args.probe, *arguments)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=30)


def click(control):
    rc, out = probe("centre", control)
    if rc != 0:
        raise RuntimeError("no control " + control)
    x, y = out.split()
    xdotool("mousemove", "--sync", x, y, "click", "1")


def focus():
    rc, out = probe("focus")
    return out.strip() if rc == 0 else None


def request_close():
    """The window manager's close request (WM_DELETE_WINDOW), as its close
    button sends it."""
    r = subprocess.run(["xdotool", "search", "--name", "^" + FORM_TITLE + "$"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=10)
    for window in r.stdout.split():
        xwin.request_close(os.environ.get("DISPLAY"), int(window))


def focus_back_on_run(after, box, answer, again):
    """After `after` the focus is on Run: Space presses it, and the box
    titled `box` shows again (closed with `answer`)."""
    time.sleep(0.5)
    check(focus() == "btnRun", f"after {after} the focus is on Run (on {focus()})")
    xdotool("key", "space")
    if check(probe("wait", box, "30")[0] == 0, f"Space on Run {again}"):
        time.sleep(0.5)
        xdotool("key", answer)
        probe("gone", box, "30")


def state():
    rc, out = probe("state")
    return dict(line.split("=", 1) for line in out.splitlines()) if rc == 0 else {}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def make_kit(name, missing=None):
    kit = os.path.join(args.work, name)
    shutil.rmtree(kit, ignore_errors=True)
    os.makedirs(kit)
    shutil.copy(args.brimwick, os.path.join(kit, "Brimwick.exe"))
    # Where the registration tool, started in Brimwick's folder, finds it.
    shutil.copy(args.vsport, os.path.join(kit, "vsport.dll"))
    for folder in FOLDERS:
        if folder == missing:
            continue
        os.makedirs(os.path.join(kit, folder))
        shutil.copy(args.setup, os.path.join(kit, folder, "vsbsetup.exe"))
    return kit


class Brimwick:
    """Brimwick.exe started from its kit folder, ended when done."""

    def __init__(self, kit):
        self.process = wine(os.path.join(kit, "Brimwick.exe"), background=True)
        if probe("wait", FORM_TITLE, "60")[0] != 0:
            self.close()
            raise RuntimeError("Brimwick's window did not show")
        # The window opens with the keyboard focus (the window manager gives
        # a new window the focus); input goes to it from here on.

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        probe("gone", FORM_TITLE, "30")


def confirm():
    """Answers "Are you sure to continue?" with OK: the box's default button."""
    if not check(probe("wait", "Confirm", "30")[0] == 0, "the confirmation is asked"):
        return False
    rc, out = probe("texts", "Confirm")
    check("Are you sure to continue?" in out.splitlines(), "the confirmation's text")
    time.sleep(0.5)  # for the window manager to give the new box the focus
    xdotool("key", "Return")
    return True


def read_lines(path, count, seconds=30):
    """The file's lines once it has `count` of them (or what it has then)."""
    until = time.monotonic() + seconds
    lines = []
    while time.monotonic() < until:
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            if len(lines) >= count:
                # A moment more, so that an unexpected extra line shows too.
                time.sleep(0.5)
                with open(path, encoding="utf-8", errors="replace") as f:
                    return f.read().splitlines()
        time.sleep(0.1)
    return lines


def setup_records(kit):
    return {folder: os.path.exists(os.path.join(kit, folder, "vsbsetup.exe.record"))
            for folder in FOLDERS}


def run_case(name, install, xp, x64):
    kit = make_kit(name)
    folder = ("NT5" if xp else "NT6") + ("x64" if x64 else "")
    say("--", name, "(" + ("install" if install else "uninstall"), "in", folder + ")")
    brimwick = Brimwick(kit)
    try:
        if not install:
            click("rbUnInstal")
        if not xp:
            click("rbWin7")
        if x64:
            click("rb64Bit")
        click("btnRun")
        if not confirm():
            return
        here = windows_path(kit)
        if install:
            expected = ["DllRegisterServer||" + here, 'DllInstall|TRUE,""|' + here]
        else:
            expected = ["DllUnregisterServer||" + here]
        got = read_lines(os.path.join(kit, "vsport.record"), len(expected))
        check(got == expected, f"{name}: vsport.dll's calls {got!r} == {expected!r}")
        if install:
            time.sleep(1)  # the setup program would have started by now
            check(not any(setup_records(kit).values()), f"{name}: no setup program started")
        else:
            record = os.path.join(kit, folder, "vsbsetup.exe.record")
            got = read_lines(record, 2)
            check(len(got) == 2 and got[0].endswith(" /u") and got[1] == here + "\\" + folder,
                  f"{name}: vsbsetup.exe /u in {folder}: {got!r}")
            others = [f for f, started in setup_records(kit).items() if started and f != folder]
            check(not others, f"{name}: no other kit folder's setup program started {others}")
        s = state()
        check(s.get("labelVisible") == "1" and s.get("runEnabled") == "0",
              f"{name}: the window is busy while the programs run: {s}")
    finally:
        brimwick.close()


def launches():
    run_case("install", install=True, xp=False, x64=True)
    run_case("uninstall-NT5", install=False, xp=True, x64=False)
    run_case("uninstall-NT6", install=False, xp=False, x64=False)
    run_case("uninstall-NT5x64", install=False, xp=True, x64=True)
    run_case("uninstall-NT6x64", install=False, xp=False, x64=True)

    # A kit with a folder missing (not the chosen one): one message, no
    # question, nothing started.
    say("-- missing folder")
    kit = make_kit("missing", missing="NT6x64")
    brimwick = Brimwick(kit)
    try:
        click("rbUnInstal")
        click("btnRun")
        if check(probe("wait", "Brimwick", "30")[0] == 0, "a message box titled Brimwick"):
            rc, out = probe("texts", "Brimwick")
            check("System file lose!" in out.splitlines(), f"it says System file lose!: {out!r}")
            check(probe("wait", "Confirm", "0")[0] != 0, "no confirmation is asked")
            time.sleep(0.5)
            xdotool("key", "Return")
            check(probe("gone", "Brimwick", "30")[0] == 0, "OK closes the message")
            focus_back_on_run("the message", "Brimwick", "Return", "shows the message again")
        time.sleep(2)
        check(not os.path.exists(os.path.join(kit, "vsport.record")), "regsvr32 was not started")
        check(not any(setup_records(kit).values()), "no setup program was started")
        s = state()
        check(s.get("labelVisible") == "0" and s.get("runEnabled") == "1",
              f"the window stays idle: {s}")
        # Close(&X)'s access key closes the idle window and ends the program.
        xdotool("key", "alt+x")
        try:
            brimwick.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        check(brimwick.process.returncode == 0, "Alt+X closes the window and ends the program")
    finally:
        brimwick.close()

    # The confirmation answered with Cancel: nothing starts, the focus is
    # back on Run, and the idle window closes on the window manager's close
    # request.
    say("-- cancel")
    kit = make_kit("cancel")
    brimwick = Brimwick(kit)
    try:
        click("btnRun")
        if check(probe("wait", "Confirm", "30")[0] == 0, "the confirmation is asked"):
            time.sleep(0.5)
            xdotool("key", "Escape")
            check(probe("gone", "Confirm", "30")[0] == 0, "Escape answers Cancel")
            focus_back_on_run("Cancel", "Confirm", "Escape", "asks again")
        time.sleep(1)
        check(not os.path.exists(os.path.join(kit, "vsport.record")), "Cancel starts nothing")
        request_close()
        try:
            brimwick.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        check(brimwick.process.returncode == 0,
              "the window manager's close request closes the idle window")
    finally:
        brimwick.close()


def busy():
    say("-- the busy display in real time")
    kit = make_kit("busy")
    brimwick = Brimwick(kit)
    try:
        click("btnRun")
        if not confirm():
            return
        confirmed = time.monotonic()
        texts = set()
        alt_f4_tried = False
        ended = None
        while time.monotonic() - confirmed < 60:
            s = state()
            elapsed = time.monotonic() - confirmed
            if s.get("labelVisible") == "0":
                ended = elapsed
                break
            texts.add(s.get("label", ""))
            if not alt_f4_tried and elapsed > 3:
                # The user tries to close the window while it is busy.
                xdotool("key", "alt+F4")
                time.sleep(1)
                alt_f4_tried = True
                check(probe("wait", FORM_TITLE, "0")[0] == 0 and brimwick.process.poll() is None,
                      "Alt+F4 is refused while busy")
                request_close()
                time.sleep(1)
                check(probe("wait", FORM_TITLE, "0")[0] == 0 and brimwick.process.poll() is None,
                      "the window manager's close request is refused while busy")
            time.sleep(0.3)
        check(ended is not None, "the busy display ends")
        if ended is None:
            return
        print(f"busy for about {ended:.1f} s after the confirmation")
        # Polling sees the end a little late, never early: the window must not
        # come back before 26 s (less the probe's own start-up, well under 1 s).
        check(ended >= 25.5, f"busy for the whole 26 seconds (saw {ended:.1f} s)")
        dotted = {BUSY_TEXT + "." * n for n in range(1, 6)}
        check(texts <= dotted | {"timWait"} and len(texts & dotted) >= 3,
              f"the busy text counts its dots: {sorted(texts)}")
        s = state()
        check(s.get("runEnabled") == "1" and s.get("closeEnabled") == "1"
              and s.get("choicesEnabled") == "1", f"the window is usable again: {s}")
        check(focus() == "btnRun", f"at the end of the busy period the focus is on Run "
              f"(on {focus()})")
        # Now the same key closes the window and ends the program.
        xdotool("key", "alt+F4")
        try:
            brimwick.process.wait(timeout=30)
            ended_ok = True
        except subprocess.TimeoutExpired:
            ended_ok = False
        check(ended_ok and brimwick.process.returncode == 0,
              "Alt+F4 when idle closes the window and ends the program")
    finally:
        brimwick.close()


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["launches", "busy"])
    for option in ["wine-run", "arch", "prefix", "clone-of", "brimwick", "vsport", "setup", "probe",
                   "work"]:
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    if subprocess.run([args.wine_run, "--arch=" + args.arch, "--check"]).returncode != 0:
        print("this Wine cannot run", args.arch, "programs here: skipped")
        return 77
    os.makedirs(args.work, exist_ok=True)
    {"launches": launches, "busy": busy}[args.part]()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
