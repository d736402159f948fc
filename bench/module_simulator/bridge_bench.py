#!/usr/bin/python3
"""Serial bridge benchmark: orbisk_simulator's TCP-server port against socat.

Both bridge a pseudo-terminal to a TCP listener on 10.77.0.10 inside a
private network namespace (unshare --net, loopback only), and both are
driven by this same program the same way, in the same run:

  throughput  16 MiB from the TCP client to the terminal, and 16 MiB from
              the terminal to the TCP client (MiB/s, best of the rounds)
  latency     one byte from the TCP client through the bridge to the
              terminal, echoed by this program, and back (median and p99)

Needs root (the namespace and the module's address) and socat.
Usage: bench/module_simulator/bridge_bench.py --simulator BUILD/bin/orbisk_simulator
       [--rounds N] [--pings N]
"""

import argparse
import os
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MODULE_IP = "10.77.0.10"
MAC = "02-4F-52-00-00-01"
SIZE = 16 * 1024 * 1024


def block_hex(port):
    """A block with the module's address and port 1 a TCP server on `port`,
    115200 8N1, packs sent as soon as read (length 0, time-out 0); port 2 off."""
    b = bytearray(286)
    b[62:66] = bytes([10, 77, 0, 10])
    b[66:70] = bytes([10, 77, 0, 1])
    b[70:74] = bytes([255, 255, 255, 0])
    p = 169
    b[p + 1] = 1
    b[p + 2] = 0
    b[p + 4:p + 6] = port.to_bytes(2, "little")
    b[p + 12:p + 16] = (115200).to_bytes(4, "little")
    b[p + 16], b[p + 17], b[p + 18] = 8, 1, 4
    b[p + 19] = 1
    return b.hex()


def wait_for(what, check, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    sys.exit(f"bridge_bench: {what} did not happen")


def connect(port):
    deadline = time.monotonic() + 20
    while True:
        try:
            s = socket.create_connection((MODULE_IP, port), timeout=30)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return s
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def pump(send_fd, send_fn, recv_fd, recv_fn, data):
    """Sends `data` through one side while reading it from the other; returns
    the seconds it took and whether it arrived unchanged."""
    got = bytearray()
    sent = 0
    chunk = 65536
    start = time.perf_counter()
    while len(got) < len(data):
        want_write = [send_fd] if sent < len(data) else []
        r, w, _ = select.select([recv_fd], want_write, [], 30)
        if not r and not w:
            raise RuntimeError("stalled")
        if w:
            try:
                sent += send_fn(data[sent:sent + chunk])
            except BlockingIOError:
                pass
        if r:
            try:
                got += recv_fn(1 << 20)
            except BlockingIOError:
                pass
    elapsed = time.perf_counter() - start
    return elapsed, got == data


class Path:
    """One bridge under test: its terminal and a TCP connection through it."""

    def __init__(self, name, link, port):
        self.name = name
        self.serial = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.net = connect(port)
        self.net.setblocking(False)
        self.best = {}
        self.times = []

    def throughput(self, direction, data):
        if direction == "net->serial":
            secs, ok = pump(self.net.fileno(), self.net.send, self.serial,
                            lambda n: os.read(self.serial, n), data)
        else:
            secs, ok = pump(self.serial, lambda b: os.write(self.serial, b), self.net.fileno(),
                            self.net.recv, data)
        if not ok:
            sys.exit(f"bridge_bench: {self.name} {direction}: data changed on the way")
        rate = len(data) / secs / (1024 * 1024)
        self.best[direction] = max(self.best.get(direction, 0.0), rate)

    def ping(self, i, keep):
        """One byte there and back, echoed on the serial side."""
        byte = bytes([i & 0xFF])
        start = time.perf_counter()
        self.net.send(byte)
        select.select([self.serial], [], [], 10)
        echoed = os.read(self.serial, 1)
        os.write(self.serial, echoed)
        select.select([self.net], [], [], 10)
        back = self.net.recv(1)
        elapsed = time.perf_counter() - start
        if back != byte:
            sys.exit(f"bridge_bench: {self.name}: echo {back!r} for {byte!r}")
        if keep:
            self.times.append(elapsed * 1e6)

    def close(self):
        self.net.close()
        os.close(self.serial)


DIRECTIONS = ("net->serial", "serial->net")


def measure(paths, rounds, pings, directions=DIRECTIONS, size=SIZE):
    """Rounds alternate between the bridges and change who goes first, so
    that a busy moment of the machine hits both alike."""
    data = os.urandom(size)
    for r in range(rounds):
        order = paths if r % 2 == 0 else paths[::-1]
        for direction in directions:
            for p in order:
                p.throughput(direction, data)
    for i in range(pings + 50):
        for p in (paths if i % 2 == 0 else paths[::-1]):
            p.ping(i, keep=i >= 50)  # the first ones warm the path up
    rows = {}
    for p in paths:
        t = sorted(p.times)
        rows[p.name] = dict(p.best, median=statistics.median(t), p99=t[int(len(t) * 0.99) - 1])
    return rows


def report(rows, ours, width, directions=DIRECTIONS):
    """Prints each bridge's row and the ratios against socat; whether the
    goals are met (throughput at least socat's, median latency at most 1.2x)."""
    for name, r in rows.items():
        print(f"{name:<18}" + "".join(f"{r[d]:>{width}.1f}" for d in directions) +
              f"{r['median']:>11.1f}{r['p99']:>9.1f}", flush=True)
    o, s = rows[ours], rows["socat"]
    ratios = [o[d] / s[d] for d in directions]
    lat = o["median"] / s["median"]
    print(f"{'ratio (ours/socat)':<18}" + "".join(f"{t:>{width}.2f}" for t in ratios) +
          f"{lat:>11.2f}")
    ok = all(t >= 1.0 for t in ratios) and lat <= 1.2
    print("goals (throughput >= 1.0x socat, median latency <= 1.2x socat): "
          + ("met" if ok else "NOT met"))
    return ok


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def inner(args):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp(prefix="bridge-bench.")
    procs = []
    try:
        state = os.path.join(work, "state")
        os.mkdir(state)
        with open(os.path.join(state, MAC + ".hex"), "w") as f:
            f.write(block_hex(4001) + "\n")
        sim = subprocess.Popen([args.simulator, "--count", "1", "--subnet", "10.77.0.0/24",
                                "--bind", "127.0.0.1", "--port", "0", "--state", state,
                                "--serial-dir", os.path.join(work, "run"), "--interface", "lo",
                                "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        procs.append(sim)
        if not sim.stdout.readline().startswith(b"READY"):
            sys.exit("bridge_bench: the simulator did not start")
        ours = os.path.join(work, "run", MAC + ".port1")
        # socat: the same terminal-to-listener path, on the same address.
        theirs = os.path.join(work, "socat.pty")
        procs.append(subprocess.Popen(["socat", f"PTY,link={theirs},raw,echo=0",
                                       f"TCP-LISTEN:5001,bind={MODULE_IP},reuseaddr"],
                                      stderr=subprocess.DEVNULL))
        wait_for("the links", lambda: os.path.exists(ours) and os.path.exists(theirs))

        print(f"16 MiB each way, best of {args.rounds}; {args.pings} one-byte round trips")
        print(f"{'bridge':<18}{'net->serial MiB/s':>19}{'serial->net MiB/s':>19}"
              f"{'median us':>11}{'p99 us':>9}")
        paths = [Path("orbisk_simulator", ours, 4001), Path("socat", theirs, 5001)]
        try:
            rows = measure(paths, args.rounds, args.pings)
        finally:
            for p in paths:
                p.close()
        return 0 if report(rows, "orbisk_simulator", 19) else 1
    finally:
        for p in reversed(procs):
            stop(p)
        shutil.rmtree(work, ignore_errors=True)


def rerun_inside(script, name):
    """Runs `script` again with this command line and --inside, in a network
    namespace of its own: nothing the benchmark sends leaves it. Its exit
    status."""
    if shutil.which("socat") is None:
        sys.exit(f"{name}: socat is missing (scripts/install-deps)")
    return subprocess.call(["unshare", "--net", sys.executable, os.path.abspath(script),
                            "--inside"] + sys.argv[1:])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--simulator", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--pings", type=int, default=2000)
    ap.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if not args.inside:
        return rerun_inside(__file__, "bridge_bench")
    args.simulator = os.path.abspath(args.simulator)
    return inner(args)


if __name__ == "__main__":
    sys.exit(main())
