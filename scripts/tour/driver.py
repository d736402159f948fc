"""What both tours share: the X display, clicks and typing through xdotool,
screenshots, the accessibility view of the program, and numbered steps that
each check what the window shows afterwards.

A step that does not see what it expects within a generous bound ends the
tour with a message that says what was expected and what the window showed.
"""

import argparse
import os
import subprocess
import sys
import time

import a11y
import xwin

TWIPS_PER_PIXEL = 15


class TourFailed(Exception):
    pass


def px(twips):
    return int(round(twips / TWIPS_PER_PIXEL))


def tour_arguments(doc):
    """A parser that already knows what scripts/demo hands every tour; a
    tour adds its own options."""
    ap = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    ap.add_argument("--display", required=True)
    ap.add_argument("--bus", required=True, help="address of the accessibility bus")
    ap.add_argument("--app-pid", type=int, required=True)
    ap.add_argument("--shots", required=True)
    return ap


def run_tour(args, window_title, app_title, tour):
    """Runs tour(driver) on the program's window; False when a check failed,
    after a last screenshot of what the screen showed then."""
    d = None
    try:
        d = Driver(args.display, args.bus, args.shots, args.app_pid, window_title, app_title)
        tour(d)
    except TourFailed as e:
        print(f"TOUR FAILED: {e}", flush=True)
        if d is not None:
            try:
                d.shot("failed")
            except Exception:
                pass
        return False
    return True


def exit_with(main):
    """Exits with main()'s status; 130 on an interrupt, as a shell would."""
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)


class Driver:
    def __init__(self, display, bus_address, shots_dir, app_pid, window_title,
                 app_title, log=sys.stdout):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.shots_dir = shots_dir
        self.app_pid = app_pid
        self.window_title = window_title
        self.log = log
        self.step_no = 0
        self.shots = []
        os.makedirs(shots_dir, exist_ok=True)
        self.window = self.wait_for_window(window_title, timeout=60)
        self.bus = a11y.Bus(bus_address)
        self.app = self.bus.find_application(title=app_title, pid=app_pid, timeout=60)
        self.wait_for_placement()

    # --- output ---------------------------------------------------------
    def say(self, text):
        print(text, file=self.log, flush=True)

    def step(self, title):
        self.step_no += 1
        self.say(f"[{self.step_no:02d}] {title}")

    def shot(self, slug):
        path = os.path.join(self.shots_dir, f"{self.step_no:02d}-{slug}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.shots.append(path)
        self.say(f"     screenshot {path}")
        return path

    # --- X --------------------------------------------------------------
    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=60)
        if check and r.returncode != 0:
            raise TourFailed(f"xdotool {' '.join(map(str, args))}: {r.stderr.strip()}")
        return r.stdout.strip()

    def windows_named(self, name_regex):
        out = self.xdotool("search", "--onlyvisible", "--name", name_regex, check=False)
        found = []
        for line in out.splitlines():
            wid = int(line)
            if self.window_pid(wid) == self.app_pid:
                found.append(wid)
        return found

    def window_pid(self, wid):
        try:
            return int(self.window_property(wid, "_NET_WM_PID")[0])
        except (IndexError, ValueError):
            return None

    def window_property(self, wid, name):
        """The values of a window's property as xprop prints them (numbers
        or atom names), or [] when the window does not have it."""
        r = subprocess.run(["xprop", "-id", str(wid), name], env=self.env,
                           capture_output=True, text=True, timeout=30)
        _, sep, values = r.stdout.partition(" = ")
        if r.returncode != 0 or not sep:
            return []
        return [v.strip() for v in values.split(",") if v.strip()]

    def window_manager(self):
        """True when a window manager runs on the display."""
        r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                           capture_output=True, text=True, timeout=30)
        return "window id" in r.stdout

    def window_name(self, wid):
        return self.xdotool("getwindowname", wid, check=False)

    def wait_for_window(self, title, timeout):
        regex = "^" + title.replace("(", "\\(").replace(")", "\\)") + "$"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows_named(regex)
            if found:
                return found[0]
            if not self.app_alive():
                raise TourFailed(f"the program ended before its window {title!r} appeared")
            time.sleep(0.2)
        raise TourFailed(f"no window {title!r} within {timeout} s")

    @property
    def origin(self):
        """Where the window's client area starts on the screen, now: a window
        manager may move the window after it appears."""
        # xwininfo, not xdotool getwindowgeometry: under a reparenting window
        # manager the latter counts the frame's offset twice.
        r = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.env,
                           capture_output=True, text=True, timeout=30)
        vals = {}
        for line in r.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            vals[key] = value.strip()
        try:
            return int(vals["Absolute upper-left X"]), int(vals["Absolute upper-left Y"])
        except (KeyError, ValueError):
            if not self.app_alive():
                raise TourFailed("the program has ended") from None
            raise TourFailed(f"cannot find the window {self.window}: {r.stderr.strip()}") from None

    def wait_for_placement(self, timeout=30):
        """Waits until the window stays put and the program knows where it
        is (its own idea of the place is what accessibility reports)."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            now = self.origin
            try:
                top = next((n for n in self.tree().children if n.w > 0), None)
            except Exception:
                top = None
            if now == last and top is not None and (top.x, top.y) == now:
                return
            last = now
            time.sleep(0.3)
        raise TourFailed(f"the window did not settle within {timeout} s")

    def app_alive(self):
        try:
            pid, status = os.waitpid(self.app_pid, os.WNOHANG)
            if pid == self.app_pid:
                self.app_exit = status
                return False
        except ChildProcessError:
            pass
        try:
            os.kill(self.app_pid, 0)
        except ProcessLookupError:
            return False
        # A zombie still answers kill(0).
        try:
            with open(f"/proc/{self.app_pid}/stat") as f:
                return f.read().split(")")[-1].split()[0] != "Z"
        except OSError:
            return False

    def click(self, x, y):
        """Clicks at a point of the window's client area (pixels)."""
        ox, oy = self.origin
        self.click_screen(ox + x, oy + y)

    def click_screen(self, sx, sy):
        self.move_pointer(sx, sy)
        self.xdotool("click", "1")

    def pointer(self):
        """Where the pointer is on the screen now."""
        out = self.xdotool("getmouselocation", "--shell")
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        try:
            return int(vals["X"]), int(vals["Y"])
        except (KeyError, ValueError):
            raise TourFailed(f"xdotool getmouselocation said {out!r}") from None

    def move_pointer(self, sx, sy, timeout=10):
        """Moves the pointer to a point of the screen and returns once it is
        there. Not "mousemove --sync": that waits for the pointer to leave
        where it was, which never happens when it is already at the point,
        and then stalls for its own timeout."""
        self.xdotool("mousemove", sx, sy)
        deadline = time.monotonic() + timeout
        while self.pointer() != (sx, sy):
            if time.monotonic() > deadline:
                raise TourFailed(f"the pointer did not reach ({sx}, {sy}) within {timeout} s; "
                                 f"it is at {self.pointer()}")
            time.sleep(0.02)

    def scroll_at(self, x, y, down=True, times=1):
        ox, oy = self.origin
        self.move_pointer(ox + x, oy + y)
        for _ in range(times):
            self.xdotool("click", "5" if down else "4")

    def type_text(self, text):
        self.xdotool("type", "--delay", "40", text)

    def type_into(self, x, y, text, click=True):
        """Clicks the box at a point of the client area (with click=False:
        takes it as it is, already focused from the keyboard), selects what it
        holds and types `text` over it, one character at a time, checking
        the box after each. xdotool types a character that has no key on
        the keyboard map (Chinese, for one) by mapping a spare key for a
        moment, and the program can read the map after it has been put
        back; such a character is then lost, so it is typed again."""
        if click:
            self.focus_box(x, y)
        self.key("ctrl+a")
        self.key("BackSpace")
        typed = ""
        for ch in text:
            now = None
            for _ in range(6):
                self.xdotool("type", "--delay", "80" if ch.isascii() else "150", ch)
                deadline = time.monotonic() + 1.5
                while time.monotonic() < deadline:
                    box = self.control_at(x, y)
                    now = box.text if box is not None else None
                    if now == typed + ch:
                        break
                    time.sleep(0.05)
                if now == typed + ch:
                    break
                if now is not None and now.startswith(typed) and now != typed:
                    # Something else arrived after what was typed: take it back.
                    self.key("End")
                    for _ in range(len(now) - len(typed)):
                        self.key("BackSpace")
            else:
                raise TourFailed(f"could not type {ch!r} into the box at ({x}, {y}); "
                                 f"it holds {now!r}")
            typed += ch

    def focus_box(self, x, y, timeout=20):
        """Clicks the box at a point of the client area until it has the
        keyboard focus. Keys go wherever the focus is, and a busy X server
        may let the keys of the next xdotool overtake the click of this
        one: typing before the box has the focus would change another box."""
        deadline = time.monotonic() + timeout
        while True:
            self.click(x, y)
            settle = time.monotonic() + 2
            while time.monotonic() < settle:
                box = self.control_at(x, y)
                if box is not None and box.has(a11y.FOCUSED):
                    return box
                time.sleep(0.05)
            if time.monotonic() > deadline:
                raise TourFailed(f"the box at ({x}, {y}) did not take the focus: {box!r}")

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def answers(self, timeout=30):
        """True when the program's event loop answers a ping."""
        return xwin.ping(self.display, self.window, timeout)

    def require_answering(self):
        if not self.answers(30):
            raise TourFailed("the window stopped answering (no reply to _NET_WM_PING in 30 s)")

    # --- what the window shows -------------------------------------------
    def tree(self):
        return self.bus.snapshot(self.app)

    def control_at(self, x, y, roles=None, tree=None):
        """The control shown at a point of the client area."""
        tree = tree or self.tree()
        ox, oy = self.origin
        return tree.at(ox + x, oy + y, roles)

    def wait_until(self, what, probe, timeout=60, interval=0.25):
        """Polls probe(tree) until it returns something true; returns it."""
        deadline = time.monotonic() + timeout
        last_error = None
        tree = None
        while True:
            try:
                tree = self.tree()
                got = probe(tree)
                if got:
                    return got
            except Exception as e:  # a dialog closing mid-walk, a slow reply
                last_error = e
            if not self.app_alive():
                raise TourFailed(f"the program ended while waiting for {what}")
            if time.monotonic() > deadline:
                detail = f" (last error: {last_error})" if last_error else ""
                raise TourFailed(f"not seen within {timeout} s: {what}{detail}")
            time.sleep(interval)

    def expect_control(self, x, y, role, name=None, tree=None):
        """Checks that the control at a point is the one the layout puts
        there; returns it."""
        node = self.control_at(x, y, None, tree)
        ok = node is not None and node.role == role and (name is None or node.name == name)
        if not ok:
            raise TourFailed(f"expected {role} {name or ''!s} at ({x}, {y}) of the window, "
                             f"found {node!r}")
        return node

    def message_box(self, tree):
        """The shown message box (an alert or a dialog) of the program, or None."""
        return tree.find(pred=lambda n: n.role.startswith(("alert", "dialog")))

    def message_box_saying(self, text):
        """A probe for wait_until: the shown message box whose text holds
        `text`."""
        def probe(tree):
            box = self.message_box(tree)
            return box is not None and text in self.message_text(box) and box
        return probe

    def message_text(self, box):
        labels = [n.name for n in box.walk() if n.role == "label" and n.name]
        return " ".join(labels)

    def press_message_button(self, box, caption="OK"):
        button = box.find("push button", caption)
        if button is None:
            raise TourFailed(f"the message box has no {caption} button: {box!r}")
        self.click_screen(*button.center())
