#!/usr/bin/python3
"""quillon-vcom against socat on the same path, in one run.

A simulated module (orbisk_simulator) on 10.77.0.10 inside a private network
namespace (unshare --net, loopback only) has both serial ports as TCP
servers: port 1 on 4001, port 2 on 4002. quillon-vcom makes a device for
port 1 (`quillon-vcom DEV 10.77.0.10:4001`), socat one for port 2
(`socat pty,link=DEV,raw,echo=0 tcp:10.77.0.10:4002`); this program drives
both the same way, from the device to the module's serial side and back:

  throughput  16 MiB from the device to the module's serial side, and 16 MiB
              the other way (MiB/s, best of the rounds)
  latency     a line of 16 bytes from the device through the module to its
              serial side, echoed there by this program, and back (median and
              p99)

Needs root (the namespace and the module's address) and socat.
Usage: bench/vcom/vcom_bench.py --bin BUILD/bin [--rounds N] [--pings N]
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                "module_simulator"))
from bridge_bench import (MAC, MODULE_IP, measure, report, rerun_inside, stop,  # noqa: E402
                          wait_for)

DIRECTIONS = ("device->module", "module->device")
# Long enough (half a second a transfer) that a busy moment of the shared
# machine does not decide a round.
SIZE = 16 * 1024 * 1024



def block_hex():
    """Both ports TCP servers (4001, 4002), 115200 8N1, packs sent as soon as
    read."""
    b = bytearray(286)
    b[62:66] = bytes([10, 77, 0, 10])
    b[66:70] = bytes([10, 77, 0, 1])
    b[70:74] = bytes([255, 255, 255, 0])
    for at, port in ((169, 4001), (104, 4002)):
        b[at + 1], b[at + 2] = 1, 0
        b[at + 4:at + 6] = port.to_bytes(2, "little")
        b[at + 12:at + 16] = (115200).to_bytes(4, "little")
        b[at + 16], b[at + 17], b[at + 18], b[at + 19] = 8, 1, 4, 1
    return b.hex()


def pump(src, dst, data):
    """Writes `data` into `src` while reading it from `dst` into one buffer
    made beforehand (a new buffer per read would cost this program more than
    the bridges cost the machine); the seconds it took and whether it
    arrived unchanged."""
    got = bytearray(len(data))
    view = memoryview(got)
    sent = received = 0
    start = time.perf_counter()
    while received < len(data):
        want_write = [src] if sent < len(data) else []
        r, w, _ = select.select([dst], want_write, [], 30)
        if not r and not w:
            raise RuntimeError("stalled")
        if w:
            try:
                sent += os.write(src, data[sent:sent + 65536])
            except BlockingIOError:
                pass
        if r:
            try:
                received += os.readv(dst, [view[received:]])
            except BlockingIOError:
                pass
    return time.perf_counter() - start, got == data


def open_serial(path):
    return os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)


class Path:
    """One device under test and the module's serial side behind it."""

    def __init__(self, name, device, serial):
        self.name = name
        self.device = open_serial(device)
        self.serial = open_serial(serial)
        self.best = {}
        self.times = []

    def throughput(self, direction, data):
        a, b = (self.device, self.serial) if direction == "device->module" else (self.serial,
                                                                                 self.device)
        secs, ok = pump(a, b, data)
        if not ok:
            sys.exit(f"vcom_bench: {self.name} {direction}: data changed on the way")
        rate = len(data) / secs / (1024 * 1024)
        self.best[direction] = max(self.best.get(direction, 0.0), rate)

    def read_line(self, fd, size):
        got = b""
        while len(got) < size:
            if not select.select([fd], [], [], 10)[0]:
                sys.exit(f"vcom_bench: {self.name}: a line got lost")
            got += os.read(fd, size - len(got))
        return got

    def ping(self, i, keep):
        line = b"ping %010d\n" % i
        start = time.perf_counter()
        os.write(self.device, line)
        echoed = self.read_line(self.serial, len(line))
        os.write(self.serial, echoed)
        back = self.read_line(self.device, len(line))
        elapsed = time.perf_counter() - start
        if back != line:
            sys.exit(f"vcom_bench: {self.name}: echo {back!r} for {line!r}")
        if keep:
            self.times.append(elapsed * 1e6)

    def close(self):
        os.close(self.device)
        os.close(self.serial)


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def inner(args):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp(prefix="vcom-bench.")
    procs = []
    try:
        state = os.path.join(work, "state")
        os.mkdir(state)
        with open(os.path.join(state, MAC + ".hex"), "w") as f:
            f.write(block_hex() + "\n")
        serial = os.path.join(work, "serial")
        sim = subprocess.Popen([os.path.join(args.bin, "orbisk_simulator"), "--count", "1",
                                "--subnet", "10.77.0.0/24", "--bind", "127.0.0.1", "--port", "0",
                                "--state", state, "--serial-dir", serial, "--interface", "lo",
                                "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        procs.append(sim)
        if not sim.stdout.readline().startswith(b"READY"):
            sys.exit("vcom_bench: the simulator did not start")
        wait_for("the serial links", lambda: os.path.exists(os.path.join(serial, MAC + ".port2")))
        ours = os.path.join(work, "ttyQ0")
        vcom = subprocess.Popen([os.path.join(args.bin, "quillon-vcom"), ours,
                                       f"{MODULE_IP}:4001", "--status-socket",
                                 os.path.join(work, "vcom.sock")], stderr=subprocess.DEVNULL)
        procs.append(vcom)
        theirs = os.path.join(work, "socat.pty")
        socat = subprocess.Popen(["socat", f"pty,link={theirs},raw,echo=0", f"tcp:{MODULE_IP}:4002"],
                                 stderr=subprocess.DEVNULL)
        procs.append(socat)
        wait_for("the devices", lambda: os.path.exists(ours) and os.path.exists(theirs))
        time.sleep(1)  # both connected (a connection refused would show as lost data)

        print(f"16 MiB each way, best of {args.rounds}; {args.pings} round trips of a 16-byte line")
        print(f"{'bridge':<18}{'device->module MiB/s':>22}{'module->device MiB/s':>22}"
              f"{'median us':>11}{'p99 us':>9}")
        paths = [Path("quillon-vcom", ours, os.path.join(serial, MAC + ".port1")),
                 Path("socat", theirs, os.path.join(serial, MAC + ".port2"))]
        try:
            rows = measure(paths, args.rounds, args.pings, DIRECTIONS, SIZE)
        finally:
            for p in paths:
                p.close()
        ok = report(rows, "quillon-vcom", 22, DIRECTIONS)
        # What each bridge cost the machine for the same work: the path's
        # other parts (the simulator, this program) are shared by both.
        print(f"CPU seconds for all of it: quillon-vcom {cpu_seconds(vcom.pid):.2f}, "
              f"socat {cpu_seconds(socat.pid):.2f}")
        return 0 if ok else 1
    finally:
        for p in reversed(procs):
            stop(p)
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bin", required=True, help="the build's bin folder")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--pings", type=int, default=2000)
    ap.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if not args.inside:
        return rerun_inside(__file__, "vcom_bench")
    args.bin = os.path.abspath(args.bin)
    return inner(args)


if __name__ == "__main__":
    sys.exit(main())
