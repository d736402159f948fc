#!/usr/bin/python3
"""The demo's view of its virtual display, opened the way a user opens it:
in a browser.

Starts `scripts/demo brimwick --no-tour --view` (Brimwick needs no network
lab, so no root), opens the printed address in headless Chromium, which it
drives through the DevTools protocol over a pipe, and checks that the noVNC
page shows the virtual display pixel for pixel: the canvas the page draws
matches a screenshot of the display taken by the X server itself (within
the blur of the link's JPEG coding), and the
part where Brimwick's window is shows the window, not a blank area. With a
password file the page needs the password: the right one shows the display,
a wrong one nothing. At the end the demo is stopped as Ctrl-C would and must
leave nothing listening.

    view_test.py BIN_DIR SHOTS_DIR

Exit status 77 (skipped) when the viewer or the browser is not installed.
"""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
TITLE = "Manual Install/Uninstall dirvers"
SCREEN = (1280, 1200)  # the demo's virtual display: tall enough for the tall window
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1200,900", "--remote-debugging-pipe",
]


class Failed(Exception):
    pass


def log(text):
    print(text, flush=True)


class Demo:
    """scripts/demo running in the background, its output read line by line."""

    def __init__(self, bin_dir, shots, extra):
        cmd = [os.path.join(ROOT, "scripts", "demo"), "brimwick", "--no-tour", "--view",
               "--bin", bin_dir, "--shots", shots, *extra]
        log("$ " + " ".join(cmd))
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.lines = []
        self.buf = b""

    def wait_for(self, pattern, timeout):
        """The first match of pattern in the output, waiting for it."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for line in self.lines:
                m = rx.search(line)
                if m:
                    return m
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failed(f"the demo did not print /{pattern}/ within {timeout} s")
            ready, _, _ = select.select([self.proc.stdout], [], [], min(left, 0.5))
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise Failed(f"the demo ended (status {self.proc.wait()}) before "
                                 f"printing /{pattern}/")
                self.buf += chunk
                *done, self.buf = self.buf.split(b"\n")
                for line in done:
                    text = line.decode("utf-8", "replace")
                    log("  demo| " + text)
                    self.lines.append(text)

    def stop(self):
        """Stops the demo as Ctrl-C would; its exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
                raise Failed("the demo did not end within 60 s of Ctrl-C") from None
        rest = self.proc.stdout.read().decode("utf-8", "replace")
        for line in rest.splitlines():
            log("  demo| " + line)
        return self.proc.returncode


class Browser:
    """Headless Chromium driven through the DevTools protocol on a pipe:
    requests go to its descriptor 3, answers come from its descriptor 4,
    each a JSON text ended by a zero byte."""

    def __init__(self, profile):
        chromium = shutil.which("chromium")
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()

        def fds():
            # Out of the way first: either end may already be 3 or 4.
            high_r = fcntl.fcntl(to_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)
        # 3 and 4 are kept: the closing of other descriptors comes after fds().
        self.proc = subprocess.Popen([chromium, *CHROMIUM_FLAGS, f"--user-data-dir={profile}",
                                      "about:blank"],
                                     pass_fds=(3, 4), preexec_fn=fds,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_r)
        os.close(from_w)
        self.next_id = 0
        self.buf = b""
        self.session = None

    def call(self, method, timeout=30, session=True, **params):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            msg["sessionId"] = self.session
        try:
            os.write(self.to_w, json.dumps(msg).encode() + b"\0")
        except BrokenPipeError:
            raise Failed(f"the browser ended before {method}") from None
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" in self.buf:
                raw, self.buf = self.buf.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise Failed(f"{method}: {answer['error']}")
                    return answer.get("result", {})
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failed(f"the browser did not answer {method} within {timeout} s")
            ready, _, _ = select.select([self.from_r], [], [], left)
            if ready:
                chunk = os.read(self.from_r, 1 << 20)
                if not chunk:
                    raise Failed("the browser ended")
                self.buf += chunk

    def open(self, url):
        target = self.call("Target.createTarget", session=False, url="about:blank")
        attached = self.call("Target.attachToTarget", session=False,
                             targetId=target["targetId"], flatten=True)
        self.session = attached["sessionId"]
        self.call("Page.enable")
        self.call("Page.navigate", url=url)

    def evaluate(self, expression):
        got = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in got:
            raise Failed(f"the page could not evaluate {expression!r}: {got['exceptionDetails']}")
        return got["result"].get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except (Failed, OSError):
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_w)
        os.close(self.from_r)


# What the page shows: its status line and the largest canvas (noVNC draws
# the remote screen on one; a small one may hold the pointer).
PAGE_STATE = """(() => {
  const canvases = [...document.querySelectorAll('canvas')];
  canvases.sort((a, b) => b.width * b.height - a.width * a.height);
  const c = canvases[0];
  const status = document.getElementById('noVNC_status');
  return {status: status ? status.textContent : '',
          width: c ? c.width : 0, height: c ? c.height : 0};
})()"""
CANVAS_PNG = """(() => {
  const canvases = [...document.querySelectorAll('canvas')];
  canvases.sort((a, b) => b.width * b.height - a.width * a.height);
  return canvases[0].toDataURL('image/png');
})()"""


def magick(*args):
    r = subprocess.run(list(args), capture_output=True, text=True, timeout=60)
    return r.returncode, (r.stdout + r.stderr).strip()


def window_geometry(display):
    env = dict(os.environ, DISPLAY=display)
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                         env=env, capture_output=True, text=True, timeout=30).stdout.split()
    if not wid:
        raise Failed(f"no window {TITLE!r} on {display}")
    info = subprocess.run(["xwininfo", "-id", wid[0]], env=env, capture_output=True, text=True,
                          timeout=30).stdout
    vals = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(vals[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                         "Width", "Height"))


def shows_display(browser, display, shots, name, timeout=40):
    """Waits until the page's canvas equals the display; False when it does
    not within the time (the page's status says why)."""
    deadline = time.monotonic() + timeout
    canvas = os.path.join(shots, f"{name}-canvas.png")
    screen = os.path.join(shots, f"{name}-display.png")
    state = {}
    while time.monotonic() < deadline:
        state = browser.evaluate(PAGE_STATE) or {}
        if (state.get("width"), state.get("height")) == SCREEN:
            url = browser.evaluate(CANVAS_PNG)
            with open(canvas, "wb") as f:
                f.write(base64.b64decode(url.split(",", 1)[1]))
            subprocess.run(["import", "-window", "root", screen], check=True, timeout=60,
                           env=dict(os.environ, DISPLAY=display))
            # AE: the number of pixels that differ. The display is still (an
            # idle window), so a faithful view differs nowhere by more than
            # the lossy (JPEG) coding of the VNC link blurs edges of text.
            _, out = magick("compare", "-metric", "AE", "-fuzz", "20%", canvas, screen, "null:")
            if out.split()[0].isdigit() and int(out.split()[0]) == 0:
                return True
            log(f"     {name}: the canvas differs from the display in {out} pixels; waiting")
        time.sleep(0.5)
    log(f"     {name}: page status {state.get('status')!r}, canvas "
        f"{state.get('width')}x{state.get('height')}")
    return False


def check_window_pixels(shots, name, geometry):
    """The window's part of what the browser showed is the window: the many
    colours of a dialog with text, not one flat colour."""
    x, y, w, h = geometry
    canvas = os.path.join(shots, f"{name}-canvas.png")
    crop = os.path.join(shots, f"{name}-window.png")
    magick("convert", canvas, "-crop", f"{w}x{h}+{x}+{y}", "+repage", crop)
    _, colours = magick("identify", "-format", "%k", crop)
    if not colours.isdigit() or int(colours) < 8:
        raise Failed(f"{name}: the window's area in the browser holds {colours} colours: "
                     f"blank, not the window ({crop})")
    log(f"     {name}: the window's area in the browser shows {colours} colours")


def listening(port):
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def listen_addresses(port):
    """The local addresses on which something listens on the TCP port."""
    out = subprocess.run(["ss", "-Hltn", f"sport = :{port}"], capture_output=True, text=True,
                         timeout=30).stdout
    return sorted({line.split()[3].rsplit(":", 1)[0] for line in out.splitlines() if line})


def run_case(bin_dir, shots, name, password):
    """One demo with its viewer, seen from the browser; True when all is as
    it should be."""
    case_shots = os.path.join(shots, name)
    os.makedirs(case_shots, exist_ok=True)
    extra = []
    scratch = tempfile.mkdtemp(prefix="view-test.")
    if password:
        pw_file = os.path.join(scratch, "vnc-password")
        with open(pw_file, "w") as f:
            f.write(password + "\n")
        os.chmod(pw_file, 0o600)
        extra = ["--view-password-file", pw_file]
    demo = Demo(bin_dir, os.path.join(case_shots, "demo"), extra)
    browser = None
    ports = []
    try:
        display = demo.wait_for(r"virtual display (:\d+)", 60).group(1)
        url = demo.wait_for(r"in a browser:\s+(http://127\.0\.0\.1:\d+/vnc\.html\S*)", 60).group(1)
        vnc = demo.wait_for(r"in a VNC viewer:\s+127\.0\.0\.1:(\d+)", 5).group(1)
        ports = [int(vnc), int(re.search(r":(\d+)/", url).group(1))]
        demo.wait_for(r"press Ctrl-C to end", 60)
        # Whoever reaches the viewer drives the display: this computer only.
        for port in ports:
            where = listen_addresses(port)
            if not where or any(a not in ("127.0.0.1", "[::1]") for a in where):
                raise Failed(f"port {port} listens on {where}, not on loopback only")
        log(f"     ports {ports} listen on loopback only")
        geometry = window_geometry(display)
        log(f"     window at {geometry} on {display}; VNC port {vnc}, page {url}")
        # One to one, so that the canvas can be set beside the display.
        url = url.replace("resize=scale", "resize=off")

        profile = os.path.join(scratch, "profile")
        os.makedirs(profile)
        browser = Browser(profile)
        if password:
            browser.open(url + "&password=wrong" + password)
            if shows_display(browser, display, case_shots, "wrong-password", timeout=15):
                raise Failed("a wrong password showed the display")
            log("     a wrong password shows nothing")
        browser.open(url + (f"&password={password}" if password else ""))
        if not shows_display(browser, display, case_shots, "page"):
            browser.screenshot(os.path.join(case_shots, "page-failed.png"))
            raise Failed(f"{name}: the page did not show the virtual display")
        log(f"     {name}: the browser's canvas shows the virtual display, pixel for pixel")
        check_window_pixels(case_shots, "page", geometry)
        browser.screenshot(os.path.join(case_shots, "browser.png"))
        log(f"     the page as the browser shows it: {case_shots}/browser.png")
    finally:
        try:
            if browser is not None:
                browser.close()
        finally:
            status = demo.stop()
            shutil.rmtree(scratch, ignore_errors=True)
    if status != 130:
        raise Failed(f"the demo ended with status {status} on Ctrl-C, not 130")
    left = [p for p in ports if listening(p)]
    if left:
        raise Failed(f"something still listens on {left} after the demo ended")
    log(f"     {name}: the demo ended on Ctrl-C and left nothing listening")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir, shots = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    missing = [t for t in ("chromium", "x11vnc", "websockify", "Xvfb", "xdotool", "compare", "ss")
               if shutil.which(t) is None]
    if not os.path.exists("/usr/share/novnc/vnc.html"):
        missing.append("novnc")
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/install-deps installs them)")
        return 77
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    ok = True
    for name, password in (("no-password", None), ("password", "s3cret")):
        log(f"[{name}]")
        try:
            run_case(bin_dir, shots, name, password)
        except Failed as e:
            log(f"FAILED: {e}")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
