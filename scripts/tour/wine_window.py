"""Drives Quillon's Win32 window under Wine for the window tests and the
Windows demo: starts the program in a Wine prefix of its own on the current
X display, reads the window through quillon-inspect (run in the same prefix,
so that it shares the window's wineserver), and acts on it with real X input
(xdotool) at the places the window itself reports.

Each user action that the window forwards to the form's behaviour leaves a
"Quillon: user <control>" line on the system's debug output, which Wine
prints on the program's standard error with WINEDEBUG=warn+seh; forwarded()
reads them, so a test can tell how many times a change reached the form.
"""

import os
import re
import subprocess
import time

import xwin


class WindowFailed(Exception):
    pass


class Control:
    def __init__(self, fields):
        (self.name, self.kind, visible, enabled, left, top, width, height, self.text,
         self.state, self.fits) = fields[1:12]
        self.visible = visible == "1"
        self.enabled = enabled == "1"
        self.rect = (int(left), int(top), int(width), int(height))
        self.rows = []
        # A report list's highlighted row and the row with its focus mark
        # (-1: none).
        self.highlighted = self.focused_row = None

    def center(self):
        left, top, width, height = self.rect
        return left + width // 2, top + height // 2


class Snapshot:
    def __init__(self, text):
        self.controls = {}
        self.messages = []
        self.window = None
        self.tab_stops = []
        current = None
        for line in text.splitlines():
            fields = line.split("\t")
            if fields[0] == "window":
                self.dpi = int(fields[1])
                self.client = (int(fields[2]), int(fields[3]))
                self.outer = (int(fields[4]), int(fields[5]))
                self.font = fields[6]
                self.origin = (int(fields[7]), int(fields[8]))
                # The control with the keyboard focus ("-": none, "(window)":
                # the window itself).
                self.focus = fields[9]
                self.window = fields
            elif fields[0] == "tabstops":
                self.tab_stops = fields[1:]
            elif fields[0] == "list" and fields[1] in self.controls:
                control = self.controls[fields[1]]
                control.highlighted, control.focused_row = int(fields[2]), int(fields[3])
            elif fields[0] == "control":
                if fields[2] == "SysListView32":
                    fields = fields[:11] + ["-"]
                current = Control(fields)
                self.controls[current.name] = current
            elif fields[0] == "row" and current is not None:
                current.rows.append(tuple(fields[6:10]) + (tuple(int(v) for v in fields[2:6]),))
            elif fields[0] == "message":
                buttons = {}
                for button in fields[3:]:
                    label, place = button.rsplit("@", 1)
                    buttons[label] = tuple(int(v) for v in place.split(","))
                self.messages.append((fields[1], fields[2], buttons))
        if self.window is None:
            raise WindowFailed("quillon-inspect found no window:\n" + text)

    def __getitem__(self, name):
        return self.controls[name]


class WineWindow:
    def __init__(self, wine_run, prefix, exe, inspect, log, base_prefix=None, dpi=96,
                 arch="win64"):
        self.wine_run = wine_run
        self.arch = arch
        self.prefix = prefix
        self.base_prefix = base_prefix
        self.exe = exe
        self.inspector = inspect
        self.log = log
        self.dpi = dpi
        self.process = None

    def wine(self, *args, **kwargs):
        command = [self.wine_run, f"--arch={self.arch}", f"--prefix={self.prefix}", "--keep-display"]
        if self.base_prefix:
            command.append(f"--clone-of={self.base_prefix}")
        return command + list(args)

    def prepare(self):
        """The prefix, a copy of the build's, with the DPI setting."""
        subprocess.run(self.wine("--init"), check=True, timeout=600)
        if self.dpi != 96:
            # Wine takes the DPI from LogPixels (what winecfg's slider sets).
            for key in (r"HKCU\Control Panel\Desktop",
                        r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
                subprocess.run(self.wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                         "/d", str(self.dpi), "/f"),
                               check=True, timeout=120, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    def start(self):
        env = dict(os.environ, WINEDEBUG="warn+seh")
        # The prefix's server starts with the program, where the program
        # runs (inside a lab's namespace, say), and serves the inspector too.
        args = self.wine(self.exe)
        self.log_file = open(self.log, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(args, stdout=self.log_file, stderr=subprocess.STDOUT,
                                        env=env, cwd=os.path.dirname(self.exe))
        return self.inspect(wait=60)

    def request_close(self, title="^Quillon$"):
        """Asks the window to close as the window manager's close button
        does (WM_DELETE_WINDOW), so that the program decides."""
        for window in self.x_windows(title):
            xwin.request_close(os.environ.get("DISPLAY"), int(window))

    def stop(self):
        """Closes the window as a user does and waits for the program to
        end. The program's exit status when the close request ended it, or
        None when it had ended before or would not end (then it is killed)."""
        status = None
        if self.process is not None and self.process.poll() is None:
            try:
                self.request_close()
                status = self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            except Exception:
                self.process.kill()
                self.process.wait()
        if self.process is not None:
            self.log_file.close()
        self.process = None
        return status

    def x_windows(self, title):
        r = subprocess.run(["xdotool", "search", "--name", title], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=10)
        return r.stdout.split()

    def inspect(self, wait=20):
        # Through a file, not a pipe: Wine's helper processes started along
        # with a program may keep a pipe open long after it has ended.
        out = self.log + ".inspect"
        with open(out, "wb") as f, open(out + ".err", "wb") as err:
            r = subprocess.run(self.wine(self.inspector, str(wait)), stdout=f, stderr=err,
                               timeout=wait + 60)
        with open(out, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        if r.returncode != 0:
            with open(out + ".err", "rb") as f:
                raise WindowFailed("quillon-inspect failed: " + f.read().decode(errors="replace")[-2000:])
        return Snapshot(text)

    def wait_for(self, what, probe, timeout=60):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = self.inspect()
            got = probe(last)
            if got:
                return got
            time.sleep(0.3)
        raise WindowFailed(f"timed out waiting for {what}")

    # --- Input -------------------------------------------------------------
    def click_client(self, snapshot, x, y, repeat=1, button=1):
        ox, oy = snapshot.origin
        command = ["xdotool", "mousemove", "--sync", str(ox + x), str(oy + y), "click"]
        if repeat > 1:
            command += ["--repeat", str(repeat), "--delay", "80"]
        subprocess.run(command + [str(button)], check=True, timeout=30)
        time.sleep(0.3)

    def click(self, snapshot, name, dx=None, dy=None, repeat=1):
        control = snapshot[name]
        left, top, width, height = control.rect
        x = left + (width // 2 if dx is None else (dx if dx >= 0 else width + dx))
        y = top + (height // 2 if dy is None else dy)
        self.click_client(snapshot, x, y, repeat)

    def click_screen(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       check=True, timeout=30)
        time.sleep(0.3)

    def wheel(self, x, y, down=True):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click",
                        "5" if down else "4"], check=True, timeout=30)
        time.sleep(0.3)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=True, timeout=30)
        time.sleep(0.3)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "80", text], check=True, timeout=60)
        time.sleep(0.3)

    def choose(self, snapshot, name, index):
        """Chooses a list's entry as a person does: opens the list with its
        arrow, moves to the entry with the arrow keys, takes it with Enter."""
        control = snapshot[name]
        current = int(control.state)
        self.click(snapshot, name, dx=-8)
        steps = index - current if current >= 0 else index + 1
        keys = ["Down"] * steps if steps >= 0 else ["Up"] * -steps
        self.keys(*(keys + ["Return"]))

    def forwarded(self):
        """The controls whose user events reached the form, in order."""
        self.log_file.flush()
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        return re.findall(r'OutputDebugStringA "Quillon: user (\S+?)\\n"', text)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], check=True, timeout=60)

    def pixel(self, path, x, y):
        r = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                           capture_output=True, text=True, check=True, timeout=60)
        m = re.search(r"\((\d+),(\d+),(\d+)", r.stdout.splitlines()[-1])
        return tuple(int(v) for v in m.groups())
