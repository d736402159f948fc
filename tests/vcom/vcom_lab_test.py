#!/usr/bin/env python3
"""quillon-vcom against the simulator, in a lab of its own.

    vcom_lab_test.py SOURCE_DIR BIN_DIR CASE

The simulator plays the modules on the lab's modules side and bridges their
serial ports to pseudo-terminals; quillon-vcom runs on the pc side, as in the
demo. CASE is one of:

  tcp-server   1 MiB of every byte value each way between a program on the
               device and the module's serial side, through a port in TCP
               server mode
  tcp-client   the same through a port in TCP client mode (quillon-vcom listens)
  settings     `stty -F DEVICE 9600 cs7 parenb` and `stty ... cstopb`: what the
               module's block and its serial side then hold; one write each
  faults       the simulator killed and restarted on its state, then a cable
               pull, while programs hold the devices of a TCP server port and
               of a TCP client port open
  moved        the module's port moved to another TCP port (quillon-cli set)
               while the device is open: quillon-vcom reads the block again
               and follows it
  silent       the modules side drops everything while the device is open: TCP
               keep-alive ends the connection, connects time out, and once
               the network carries again data flows
  udp          lines each way through a port in UDP server mode and one in UDP
               client mode, and a 4000-byte write arriving whole
  refusals     bad configuration lines, a module that is not found, ports that
               cannot be mapped, a cloned hardware address: the message and the
               exit status

Waits have generous bounds; nothing is timed. Needs root (exit 77 without).
"""
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PATIENCE = 60  # seconds, for anything that should happen soon
RECONNECT_BOUND = 8 + 5 + 2  # the longest back-off, a connect's time-out, and slack
KEEPALIVE_BOUND = 5 + 3 * 2 + 2  # idle, three probes 2 s apart, and slack

MOD_A = "02-51-56-00-00-01"  # port 1 TCP server 4001, port 2 TCP client to the pc's 5002
MOD_B = "02-51-56-00-00-02"  # port 1 in network mode 7, port 2 off
MOD_C = "02-51-56-00-00-03"  # port 1 TCP client to 192.168.77.99 (not the pc's), port 2 UDP server
MOD_D = "02-51-56-00-00-04"  # port 1 UDP server 4101, port 2 UDP client from 4104 to the pc's 5104
MOD_E = "02-51-56-00-00-05"  # port 1 TCP server 4001 at .25, and a clone of it at .26 (ports off)
MISSING = "02-51-56-00-00-7F"
PC_ADDR = (192, 168, 77, 1)
EVERY_BYTE = bytes(range(256)) * 4096  # 1 MiB


class Failed(Exception):
    pass


def port_record(b, at, mode, local, dest=(0, 0, 0, 0), dport=0, rand=0, enabled=1):
    """A port record (block offsets of the configuration tool): 115200 8N1,
    packs sent at once, the cable pull closing its connections."""
    b[at + 1], b[at + 2], b[at + 3] = enabled, mode, rand
    b[at + 4:at + 6] = local.to_bytes(2, "little")
    b[at + 6:at + 10] = bytes(dest)
    b[at + 10:at + 12] = dport.to_bytes(2, "little")
    b[at + 12:at + 16] = (115200).to_bytes(4, "little")
    b[at + 16], b[at + 17], b[at + 18] = 8, 1, 4
    b[at + 19] = 1


def block(ip, port1, port2, name=b""):
    b = bytearray(286)
    b[35:35 + len(name)] = name
    b[62:66] = bytes(ip)
    b[66:70] = bytes([192, 168, 77, 254])
    b[70:74] = bytes([255, 255, 255, 0])
    port_record(b, 169, *port1[0], **port1[1])
    port_record(b, 104, *port2[0], **port2[1])
    return b.hex()


def fixture():
    modules = [
        (MOD_A, (192, 168, 77, 21), ((0, 4001), {}),
         ((1, 40002), dict(dest=PC_ADDR, dport=5002, rand=1))),
        (MOD_B, (192, 168, 77, 22), ((7, 4001), {}), ((0, 4002), dict(enabled=0))),
        (MOD_C, (192, 168, 77, 23), ((1, 4001), dict(dest=(192, 168, 77, 99), dport=5003)),
         ((2, 4102), {})),
        (MOD_D, (192, 168, 77, 24), ((2, 4101), {}), ((3, 4104), dict(dest=PC_ADDR, dport=5104))),
        (MOD_E, (192, 168, 77, 25), ((0, 4001), {}), ((0, 4002), dict(enabled=0)), b"Pump"),
        # The clone's ports are off: its serial links would have the first one's names.
        (MOD_E, (192, 168, 77, 26), ((0, 4001), dict(enabled=0)), ((0, 4002), dict(enabled=0)),
         b"Pump"),
    ]
    text = ""
    seen = set()
    for mac, ip, p1, p2, *name in modules:
        text += (f"[module]\nmac = {mac}\nip = {'.'.join(map(str, ip))}\n"
                 f"block = {block(ip, p1, p2, *name)}\n")
        if mac in seen:
            text += "clone = yes\n"
        seen.add(mac)
    return text


def wait_for(what, probe, limit=PATIENCE):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise Failed(f"{what} did not happen within {limit} s")


class Lab:
    def __init__(self, source, bins, work):
        self.source, self.bins, self.work = source, bins, work
        self.name = f"qvcom{os.getpid() % 100000}"
        self.lab = os.path.join(source, "scripts", "lab")
        self.state = os.path.join(work, "state")
        self.serial = os.path.join(work, "serial")
        self.fixture = os.path.join(work, "modules.txt")
        with open(self.fixture, "w") as f:
            f.write(fixture())
        self.sim = None
        self.vcom = None
        self.sim_log = os.path.join(work, "simulator.log")
        self.vcom_log = os.path.join(work, "vcom.log")
        self.status_socket = os.path.join(work, "status.sock")
        subprocess.run([self.lab, "up", self.name], check=True, stdout=subprocess.DEVNULL)

    def side(self, which):
        return [self.lab, which, self.name, "--"]

    def start_simulator(self):
        log = open(self.sim_log, "a")
        self.sim = subprocess.Popen(
            self.side("modules") + [os.path.join(self.bins, "orbisk_simulator"), "--fixture",
                                    self.fixture, "--state", self.state, "--serial-dir",
                                    self.serial, "--interface", "lab0"],
            stdout=subprocess.PIPE, stderr=log)
        if not self.sim.stdout.readline().startswith(b"READY"):
            raise Failed("the simulator did not start")
        wait_for("the serial links", lambda: os.path.exists(self.link(MOD_A, 1)))

    def link(self, mac, port):
        return os.path.join(self.serial, f"{mac}.port{port}")

    def stop_simulator(self, sig=signal.SIGTERM):
        if self.sim and self.sim.poll() is None:
            self.sim.send_signal(sig)
            self.sim.wait(timeout=PATIENCE)
        self.sim = None

    def vcom_command(self, *args):
        return self.side("pc") + [os.path.join(self.bins, "quillon-vcom"), *args]

    def start_vcom(self, *args):
        self.vcom = subprocess.Popen(
            self.vcom_command(*args, "--status-socket", self.status_socket),
            stdout=subprocess.DEVNULL, stderr=open(self.vcom_log, "a"))
        wait_for("quillon-vcom's status socket", lambda: self.status(quiet=True))

    def status(self, quiet=False):
        r = subprocess.run([os.path.join(self.bins, "quillon-vcom"), "status", "--json",
                            "--status-socket", self.status_socket], capture_output=True, text=True)
        if r.returncode != 0:
            if quiet:
                return None
            raise Failed(f"quillon-vcom status exited {r.returncode}: {r.stderr}")
        return json.loads(r.stdout)["mappings"]

    def mapping(self, device):
        return next(m for m in self.status() if m["device"] == device)

    def stop_vcom(self):
        if self.vcom and self.vcom.poll() is None:
            self.vcom.send_signal(signal.SIGTERM)
            rc = self.vcom.wait(timeout=PATIENCE)
            if rc != 0:
                raise Failed(f"quillon-vcom exited {rc} on SIGTERM")
        self.vcom = None

    def stored_block(self, mac):
        """The block the simulator stores for `mac` (empty before its first write)."""
        out = subprocess.run([os.path.join(self.bins, "orbisk_simulator"), "--dump-state",
                              self.state, mac], capture_output=True, text=True)
        return bytes.fromhex(out.stdout.strip()) if out.returncode == 0 else b""

    def close(self):
        for p in (self.vcom, self.sim):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        subprocess.run([self.lab, "down", self.name], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def logs(self):
        text = ""
        for path in (self.vcom_log, self.sim_log):
            if os.path.exists(path):
                text += f"--- {os.path.basename(path)} ---\n" + open(path).read()[-3000:]
        return text


def open_serial(path):
    return os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)


def exchange(a, b, data):
    """`data` from a to b and from b to a at the same time; both must arrive
    whole and in order."""
    sent = {a: 0, b: 0}
    got = {a: bytearray(), b: bytearray()}
    quiet_since = time.monotonic()
    while len(got[a]) < len(data) or len(got[b]) < len(data):
        writers = [fd for fd in (a, b) if sent[fd] < len(data)]
        readable, writable, _ = select.select([a, b], writers, [], 1)
        moved = False
        for fd in writable:
            try:
                sent[fd] += os.write(fd, data[sent[fd]:sent[fd] + 65536])
                moved = True
            except BlockingIOError:
                pass
        for fd in readable:
            try:
                got[fd] += os.read(fd, 1 << 20)
                moved = True
            except BlockingIOError:
                pass
        if moved:
            quiet_since = time.monotonic()
        elif time.monotonic() - quiet_since > PATIENCE:
            raise Failed(f"the exchange stalled: sent {sent[a]}/{sent[b]}, "
                         f"got {len(got[b])}/{len(got[a])}")
    for fd, other in ((a, b), (b, a)):
        if bytes(got[other]) != data:
            first = next((i for i, (x, y) in enumerate(zip(got[other], data)) if x != y),
                         min(len(got[other]), len(data)))
            raise Failed(f"the bytes differ from offset {first} on ({len(got[other])} received)")


def line_arrives(sender, receiver, text, limit):
    """Sends `text` again every 2 s until it comes out of `receiver` (a
    connection comes back at its own pace); the seconds it took."""
    start = time.monotonic()
    got = b""
    next_send = 0
    while time.monotonic() - start < limit:
        if time.monotonic() >= next_send:
            try:
                os.write(sender, text)
            except BlockingIOError:
                pass
            next_send = time.monotonic() + 2
        r, _, _ = select.select([receiver], [], [], 0.2)
        if r:
            try:
                got += os.read(receiver, 65536)
            except BlockingIOError:
                pass
            if text in got:
                return time.monotonic() - start
    raise Failed(f"{text!r} did not come through within {limit} s")


def drain(fd):
    while select.select([fd], [], [], 0.3)[0]:
        try:
            if not os.read(fd, 65536):
                return
        except BlockingIOError:
            return


def open_mapping(lab, name, mac, port, *args):
    """The simulator, then quillon-vcom for port `port` of `mac` as the
    device `name`; once connected, the device and the module's serial side,
    open."""
    lab.start_simulator()
    device = os.path.join(lab.work, name)
    lab.start_vcom(device, f"{mac}:{port}", *args)
    dev = open_serial(device)  # may come before the connection: the device is there at once
    wait_for("the connection", lambda: lab.mapping(device)["connected"])
    return device, dev, open_serial(lab.link(mac, port))


def case_tcp(lab, port):
    device, dev, ser = open_mapping(lab, f"ttyQ{port}", MOD_A, port)
    exchange(dev, ser, EVERY_BYTE)
    m = lab.mapping(device)
    if m["bytesToModule"] != len(EVERY_BYTE) or m["bytesFromModule"] != len(EVERY_BYTE):
        raise Failed(f"status counts {m['bytesToModule']} and {m['bytesFromModule']} bytes")
    print(f"ok: 1 MiB each way through {m['mode']} mode ({m['peer']}), in order")
    mode = os.stat(lab.status_socket).st_mode & 0o777
    if mode != 0o600:
        raise Failed(f"the status socket has mode {mode:o}")
    os.chmod(lab.work, 0o711)  # others may pass through the folder, not open the socket
    other = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                            os.path.join(lab.bins, "quillon-vcom"), "status", "--status-socket",
                            lab.status_socket], capture_output=True, text=True)
    if other.returncode != 6 or "Permission denied" not in other.stderr:
        raise Failed(f"another user's status exited {other.returncode}: {other.stderr}")
    print("ok: the status socket is its owner's alone (mode 600; another user: exit 6)")
    os.close(dev)
    os.close(ser)
    lab.stop_vcom()
    if os.path.lexists(device):
        raise Failed("the device is still there after quillon-vcom stopped")
    print("ok: SIGTERM stops it with status 0 and removes the device")


def stty(path, *args):
    return subprocess.run(["stty", "-F", path, *args], capture_output=True, text=True)


def serial_fields(block, port):
    if not block:
        return None
    at = 169 if port == 1 else 104
    return (int.from_bytes(block[at + 12:at + 16], "little"), block[at + 16], block[at + 17],
            block[at + 18])


def case_settings(lab):
    lab.start_simulator()
    device = os.path.join(lab.work, "ttyQ1")
    lab.start_vcom(device, f"{MOD_A}:1")
    wait_for("the connection", lambda: lab.mapping(device)["connected"])
    # Linux's pseudo-terminals keep 8 data bits and no parity whatever is
    # set, so stty says it could not do everything: what it could is speed.
    stty(device, "9600", "cs7", "parenb")
    wait_for("9600 in the module's block",
             lambda: (serial_fields(lab.stored_block(MOD_A), 1) or [0])[0] == 9600)
    # Data bits and parity cannot be seen on the device: the module keeps its own.
    if serial_fields(lab.stored_block(MOD_A), 1) != (9600, 8, 1, 4):
        raise Failed(f"port 1 holds {serial_fields(lab.stored_block(MOD_A), 1)}")
    if serial_fields(lab.stored_block(MOD_A), 2) != (115200, 8, 1, 4):
        raise Failed("port 2's serial settings changed too")
    wait_for("the serial side at 9600", lambda: "speed 9600 baud" in stty(lab.link(MOD_A, 1)).stdout)
    print("ok: stty 9600 cs7 parenb -> the block's port 1 at 9600 (data bits and parity as "
          "they were), the serial side at 9600")
    stty(device, "cstopb")
    wait_for("2 stop bits in the module's block",
             lambda: serial_fields(lab.stored_block(MOD_A), 1) == (9600, 8, 2, 4))
    wait_for("the serial side with 2 stop bits", lambda: re.search(
        r"(^| )cstopb", stty(lab.link(MOD_A, 1), "-a").stdout))
    # Checked on a short interval for a while: each change written once.
    time.sleep(2)
    log = open(lab.vcom_log).read()
    writes = re.findall(r"writing (\S+) into the module", log)
    if writes != ["port1.baudRate=9600", "port1.stopBits=2"]:
        raise Failed(f"the writes were {writes}")
    sets = len(re.findall(rf"set-config {MOD_A} .*: applied", open(lab.sim_log).read()))
    if sets != 2:
        raise Failed(f"the simulator applied {sets} writes, not 2")
    print("ok: stty cstopb -> 2 stop bits in the block and on the serial side; one write per change")
    # The connection the write restarted is back, and data flows.
    dev = open_serial(device)
    ser = open_serial(lab.link(MOD_A, 1))
    line_arrives(dev, ser, b"after the settings\n", PATIENCE)
    os.close(dev)
    os.close(ser)
    lab.stop_vcom()

    # --no-settings: the module is left alone.
    lab.start_vcom(device, f"{MOD_A}:1", "--no-settings")
    wait_for("the connection", lambda: lab.mapping(device)["connected"])
    stty(device, "19200", "-cstopb")
    wait_for("the change in the log", lambda: "not written: no-settings" in open(lab.vcom_log).read())
    if serial_fields(lab.stored_block(MOD_A), 1) != (9600, 8, 2, 4):
        raise Failed("--no-settings wrote into the module")
    print("ok: --no-settings leaves the block alone")
    lab.stop_vcom()


def case_faults(lab):
    """Both roles at once: port 1 a TCP server (quillon-vcom connects), port
    2 a TCP client (it connects to quillon-vcom)."""
    lab.start_simulator()
    conf = os.path.join(lab.work, "vcom.conf")
    devices = {1: os.path.join(lab.work, "ttyQ1"), 2: os.path.join(lab.work, "ttyQ2")}
    with open(conf, "w") as f:
        f.write("".join(f"{devices[p]} {MOD_A}:{p}\n" for p in devices))
    lab.start_vcom("--config", conf)
    dev = {p: open_serial(devices[p]) for p in devices}
    for p in devices:
        wait_for(f"port {p} connected", lambda p=p: lab.mapping(devices[p])["connected"])
    ser = {p: open_serial(lab.link(MOD_A, p)) for p in devices}
    for p in devices:
        line_arrives(dev[p], ser[p], b"before\n", PATIENCE)

    lab.stop_simulator(signal.SIGKILL)
    for p in devices:
        os.close(ser[p])
        # The program writes while the module is away: kept for later.
        os.write(dev[p], b"while away\n")
    wait_for("the loss seen", lambda: not lab.mapping(devices[1])["connected"])
    lab.start_simulator()
    for p in devices:
        ser[p] = open_serial(lab.link(MOD_A, p))
        took = line_arrives(dev[p], ser[p], b"after the restart\n", RECONNECT_BOUND + 5)
        line_arrives(ser[p], dev[p], b"and back\n", PATIENCE)
        m = lab.mapping(devices[p])
        if m["reconnects"] < 1:
            raise Failed(f"port {p}: status counts {m['reconnects']} reconnects")
        print(f"ok: {m['mode']} port: the simulator killed and restarted: data flows again "
              f"after {took:.1f} s, reconnects {m['reconnects']}")

    before = {p: lab.mapping(devices[p])["reconnects"] for p in devices}
    for p in devices:
        drain(ser[p])
    lab.sim.send_signal(signal.SIGUSR1)  # the cables pulled and plugged in again
    for p in devices:
        wait_for(f"port {p}'s reconnect counted",
                 lambda p=p: lab.mapping(devices[p])["reconnects"] > before[p],
                 RECONNECT_BOUND + 5)
        took = line_arrives(dev[p], ser[p], b"after the cable\n", RECONNECT_BOUND + 5)
        line_arrives(ser[p], dev[p], b"cable, back\n", PATIENCE)
        m = lab.mapping(devices[p])
        print(f"ok: {m['mode']} port: the cable pulled: counted as reconnect "
              f"{m['reconnects']}, data flows again after {took:.1f} s, the descriptor kept "
              "working")
    if lab.vcom.poll() is not None:
        raise Failed("quillon-vcom ended")
    for p in devices:
        os.close(dev[p])
        os.close(ser[p])
    lab.stop_vcom()


def case_udp(lab):
    lab.start_simulator()
    conf = os.path.join(lab.work, "vcom.conf")
    server, client = os.path.join(lab.work, "ttyU1"), os.path.join(lab.work, "ttyU2")
    with open(conf, "w") as f:
        f.write(f"{server} {MOD_D}:1\n{client} {MOD_D}:2\n")
    lab.start_vcom("--config", conf)
    for device, port in ((server, 1), (client, 2)):
        dev = open_serial(device)
        ser = open_serial(lab.link(MOD_D, port))
        mode = lab.mapping(device)["mode"]
        # Datagrams may be lost on the way: a line is sent again until it arrives.
        line_arrives(ser, dev, f"{mode}: from the module\n".encode(), PATIENCE)
        line_arrives(dev, ser, f"{mode}: to the module\n".encode(), PATIENCE)
        drain(dev)
        drain(ser)
        # More than one datagram's worth in one write: it goes in several,
        # in order, and comes out whole.
        big = bytes(range(256)) * 15 + b"end\n" + bytes(156)
        line_arrives(dev, ser, big, PATIENCE)
        print(f"ok: {mode} mode ({lab.mapping(device)['peer']}): lines both ways, "
              f"a {len(big)}-byte write whole")
        os.close(dev)
        os.close(ser)
    lab.stop_vcom()


def case_moved(lab):
    device, dev, ser = open_mapping(lab, "ttyQ1", MOD_A, 1)
    line_arrives(dev, ser, b"at 4001\n", PATIENCE)
    r = subprocess.run(lab.side("pc") + [os.path.join(lab.bins, "quillon-cli"), "set", MOD_A,
                                         "port1.localPort=4050"], capture_output=True, text=True)
    if r.returncode != 0:
        raise Failed(f"quillon-cli set exited {r.returncode}: {r.stderr}")
    # Three connects to 4001 are refused (0.5 + 1 + 2 s), then the block is read again.
    took = line_arrives(dev, ser, b"at 4050\n", RECONNECT_BOUND + 20)
    m = lab.mapping(device)
    if m["peer"] != "192.168.77.21:4050":
        raise Failed(f"status shows the peer {m['peer']}")
    if "the module's port moved from 192.168.77.21:4001 to 192.168.77.21:4050" not in open(
            lab.vcom_log).read():
        raise Failed("the move is not in the log")
    print(f"ok: the port moved to 4050: followed, data flows again after {took:.1f} s")
    os.close(dev)
    os.close(ser)
    lab.stop_vcom()


def case_silent(lab):
    device, dev, ser = open_mapping(lab, "ttyQ1", MOD_A, 1)
    line_arrives(dev, ser, b"before the silence\n", PATIENCE)
    # The module stops answering: nothing that reaches the modules side gets in.
    subprocess.run([lab.lab, "loss", lab.name, "100"], check=True)
    start = time.monotonic()
    wait_for("the silent module noticed", lambda: not lab.mapping(device)["connected"],
             KEEPALIVE_BOUND + 20)
    noticed = time.monotonic() - start
    # Attempts meanwhile time out; the device keeps taking the program's bytes.
    os.write(dev, b"during the silence\n")
    time.sleep(7)
    subprocess.run([lab.lab, "loss", lab.name, "0"], check=True)
    took = line_arrives(dev, ser, b"after the silence\n", RECONNECT_BOUND + 10)
    line_arrives(ser, dev, b"silence, back\n", PATIENCE)
    m = lab.mapping(device)
    if m["reconnects"] < 1:
        raise Failed(f"status counts {m['reconnects']} reconnects")
    log = open(lab.vcom_log).read()
    if "no answer within 5 s" not in log:
        raise Failed("no connect timed out while the network was silent")
    print(f"ok: a silent module noticed after {noticed:.1f} s, connects timed out, data flows "
          f"{took:.1f} s after the network carries again; reconnects {m['reconnects']}, "
          f"last error: {m['lastError']}")
    os.close(dev)
    os.close(ser)
    lab.stop_vcom()


def run_vcom(lab, *args):
    r = subprocess.run(lab.vcom_command(*args, "--status-socket", lab.status_socket),
                       capture_output=True, text=True, timeout=120)
    return r.returncode, r.stderr


def case_refusals(lab):
    lab.start_simulator()
    device = os.path.join(lab.work, "ttyQ9")
    conf = os.path.join(lab.work, "vcom.conf")
    with open(conf, "w") as f:
        f.write("# mappings\n"
                f"{device} {MOD_A}:1\n"
                "ttyQ2 02-51-56-00-00-01:2\n"
                f"{lab.work}/ttyQ3 {MOD_A}:3\n"
                f"{lab.work}/ttyQ4 {MOD_A}:2 fast\n"
                f"{device} 192.168.77.21:4001\n"
                "\n"
                f"{lab.work}/ttyQ5\n")
    rows = [
        # (arguments, exit status, texts the message holds)
        (["--config", conf], 2, ["line 3: the device 'ttyQ2' is not an absolute path",
                                 "line 4: '" + MOD_A + ":3': a module has the serial ports 1 and 2",
                                 "line 5: unknown option 'fast'",
                                 f"line 6: the device {device} comes twice",
                                 "line 8: ", "nothing started"]),
        ([device, f"{MISSING}:1"], 3, [f"module {MISSING} not found through adapter 192.168.77.1"]),
        ([device, f"{MOD_B}:1"], 3, ["network mode 7, none of tcp-server", "cannot be mapped"]),
        ([device, f"{MOD_B}:2"], 3, ["port 2 is off"]),
        ([device, f"{MOD_C}:1"], 3, ["cannot listen at 192.168.77.99:5003",
                                     "not one of this computer's"]),
        ([device, f"{MOD_E}:1"], 3, [f"two modules answer with hardware address {MOD_E} "
                                     '(192.168.77.25 "Pump", 192.168.77.26 "Pump"): a cloned '
                                     "hardware address cannot be mapped safely"]),
        ([device, f"{MOD_A}:1", "--adapter", "10.1.2.3"], 4, ["adapter '10.1.2.3' not found"]),
        ([device, "nowhere"], 2, ["'nowhere' is no target"]),
    ]
    for args, want, texts in rows:
        rc, err = run_vcom(lab, *args)
        missing = [t for t in texts if t not in err]
        if rc != want or missing:
            raise Failed(f"quillon-vcom {' '.join(args)} exited {rc} (not {want}), saying\n{err}"
                         f"\nwithout {missing}")
        if os.path.lexists(device):
            raise Failed(f"quillon-vcom {' '.join(args)} left {device} behind")
        said = next(line for line in err.splitlines() if texts[0] in line)
        print(f"ok: {' '.join(args)} -> exit {rc}: {said}")
    # A file with a good line and a bad module: nothing half-started.
    with open(conf, "w") as f:
        f.write(f"{device} {MOD_A}:1\n{lab.work}/ttyQ6 {MOD_B}:1\n")
    rc, err = run_vcom(lab, "--config", conf)
    if rc != 3 or os.path.lexists(device) or "line 2: " not in err:
        raise Failed(f"a file with one bad module exited {rc} saying {err}")
    print("ok: one unmappable port in the file -> exit 3, no device made for the good line")
    # A copy of the program away from the module library.
    alone = os.path.join(lab.work, "alone")
    os.mkdir(alone)
    shutil.copy(os.path.join(lab.bins, "quillon-vcom"), alone)
    r = subprocess.run(lab.side("pc") + [os.path.join(alone, "quillon-vcom"), device, f"{MOD_A}:1",
                                         "--status-socket", lab.status_socket],
                       capture_output=True, text=True, timeout=120,
                       env={k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"})
    if r.returncode != 4 or "libOrbiskCfgDll.so cannot be loaded" not in r.stderr:
        raise Failed(f"without the library: exit {r.returncode}, saying {r.stderr}")
    print("ok: without the module library -> exit 4: " + next(
        line for line in r.stderr.splitlines() if "cannot be loaded" in line))
    rc = subprocess.run([os.path.join(lab.bins, "quillon-vcom"), "status", "--status-socket",
                         lab.status_socket], capture_output=True).returncode
    if rc != 6:
        raise Failed(f"status without a service exited {rc}")
    print("ok: status with no service -> exit 6")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    source, bins, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if os.geteuid() != 0:
        print("skipped: the network lab needs root")
        return 77
    cases = {"tcp-server": lambda lab: case_tcp(lab, 1), "tcp-client": lambda lab: case_tcp(lab, 2),
             "settings": case_settings, "faults": case_faults, "moved": case_moved,
             "silent": case_silent,
             "udp": case_udp,
             "refusals": case_refusals}
    if case not in cases:
        print(f"unknown case {case}")
        return 2
    # On tmpfs where there is one: the simulator stores each write (two
    # fsyncs) before it acknowledges it, and on a busy disk that can outlast
    # the library's retries.
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK | os.X_OK) else None
    work = tempfile.mkdtemp(prefix="vcom-lab-", dir=shm)
    lab = Lab(source, bins, work)
    try:
        cases[case](lab)
        print(f"{case}: passed")
        return 0
    except Failed as e:
        print(f"FAILED: {e}\n{lab.logs()}")
        return 1
    finally:
        lab.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
