#!/usr/bin/python3
"""The Quillon tour: one configuration change, driven as a person would.

List the adapters, search for modules, pick a module in the list, read its
configuration, change its device name and port 1's local port, write it back
and confirm the message, then initialize another module. Every click lands
where the window's layout puts the control (twips, 15 to a pixel), every step
checks what the window shows afterwards and that the window still answers,
and a screenshot follows each step. At the end the simulator's stored block
of the edited module is compared, byte for byte, with the block it started
from plus exactly the changes the tool makes on the way.

Run by scripts/demo --tour, which sets up the lab, the simulator, the display
and the accessibility bus; exits non-zero when any check fails.
"""

import os
import select
import subprocess
import sys
import time

import block as blk
import fixture
from driver import TourFailed, exit_with, px, run_tour, tour_arguments

# Places on the window, in twips (left, top, width, height) relative to the
# window's client area; controls inside a frame add the frame's corner.
COMMAND1 = (10200, 240, 1215, 495)
COMMAND2 = (10200, 990, 1245, 525)
COMMAND3 = (10260, 4020, 1245, 525)
COMMAND4 = (10260, 4770, 1245, 525)
COMMAND5 = (10260, 5550, 1245, 525)
COMBO1 = (120, 240, 9975, 405)
LABEL1_0 = (120, 690, 3375, 255)
LISTVIEW1 = (120, 990, 9975, 1755)
COMBO2 = (1080, 3090, 3255, 360)
FRAME1 = (180, 3630)
TEXT1 = (1050, 300, 2835, 405)
FRAME2 = (4380, 4020)
TEXT2_0 = (2610, 870, 885, 285)
LABEL2 = (180, 3120, 855, 315)   # "设备：": three clicks make the window tall
TALL_CLIENT_TWIPS = 10000        # a client area this high shows port 2 (Frame3)

OK_WRITE = "设置设备数据,成功！"
OK_RESET = "设备初始化,成功！"
PROGRAM_TITLE = "Quillon64"  # message boxes carry the program's name


def center(place, frame=(0, 0)):
    left, top, width, height = place
    return px(frame[0] + left + width / 2), px(frame[1] + top + height / 2)


def dump_state(simulator, state_dir, mac):
    r = subprocess.run([simulator, "--dump-state", state_dir, mac], capture_output=True,
                       text=True, timeout=30)
    if r.returncode != 0:
        return None
    return blk.Block(bytes.fromhex(r.stdout.strip()))


# Runs on the pc side of the lab: connects to the module, sends a line and
# prints the line that comes back.
PC_CLIENT = """
import socket, sys
s = socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=30)
s.sendall(sys.argv[3].encode() + b"\\n")
got = b""
while not got.endswith(b"\\n"):
    chunk = s.recv(100)
    if not chunk:
        break
    got += chunk
print(got.decode(errors="replace"), end="")
"""


def exchange_through_port(lab, link, ip, port, line, timeout=60):
    """A line from the pc side through the module's TCP server to its serial
    side, and an answer back; returns (what the serial side read, what the pc
    side read)."""
    serial = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        client = subprocess.Popen(["ip", "netns", "exec", f"{lab}-pc", sys.executable, "-c",
                                   PC_CLIENT, ip, str(port), line],
                                  stdout=subprocess.PIPE, text=True)
        heard = b""
        deadline = time.monotonic() + timeout
        while not heard.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([serial], [], [], 0.5)[0]:
                heard += os.read(serial, 100)
        answer = "answer to " + heard.decode(errors="replace").strip()
        os.write(serial, answer.encode() + b"\n")
        out, _ = client.communicate(timeout=timeout)
        return heard.decode(errors="replace").strip(), out.strip()
    finally:
        os.close(serial)


class QuillonTour:
    def __init__(self, d, modules, edit, init, new_name, new_port, serial_dir=None, lab=None):
        self.serial_dir = serial_dir
        self.lab = lab
        self.d = d
        self.modules = modules
        self.edit = edit
        self.init = init
        self.new_name = new_name
        self.new_port = new_port

    def client_height(self):
        r = subprocess.run(["xwininfo", "-id", str(self.d.window)], env=self.d.env,
                           capture_output=True, text=True, timeout=30)
        for line in r.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            if key == "Height":
                return int(value)
        return 0

    def checked_step(self, title, slug, action, expect_text, probe, timeout=60):
        d = self.d
        d.step(title)
        action()
        got = d.wait_until(expect_text, probe, timeout)
        d.require_answering()
        d.shot(slug)
        return got

    def list_row(self, tree, module):
        """The list cell holding the module's name whose row also holds its
        hardware address, as the search wrote them."""
        lst = tree.find("tree", showing=True)
        if lst is None:
            return None, None
        cells = [n for n in lst.children if n.role in ("tree item", "table cell", "list item")]
        for i, cell in enumerate(cells):
            if cell.name == module.name and i + 2 < len(cells) \
                    and cells[i + 2].name == module.list_mac():
                return lst, cell
        return lst, None

    def rows(self, tree):
        lst = tree.find("tree")
        if lst is None:
            return []
        cells = [n for n in lst.children if n.role in ("tree item", "table cell", "list item")]
        return [tuple(c.name for c in cells[i:i + 4]) for i in range(0, len(cells) - 3, 4)]

    def choose_in_list(self, module):
        """Scrolls the list until the module's row shows, then clicks it."""
        d = self.d
        lx, ly = center(LISTVIEW1)
        for _ in range(40):
            tree = d.tree()
            lst, cell = self.list_row(tree, module)
            if cell is None:
                raise TourFailed(f"{module.name!r} ({module.list_mac()}) is not in the list: "
                                 f"{self.rows(tree)}")
            inside = (cell.showing and lst.y <= cell.y and cell.y + cell.h <= lst.y + lst.h)
            if inside:
                d.click_screen(*cell.center())
                return
            # The wheel scrolls without choosing anything; rows above the
            # first shown one need scrolling up.
            cells = [n for n in lst.children if n.role == cell.role]
            shown = [i for i, n in enumerate(cells) if n.showing]
            up = bool(shown) and cells.index(cell) < shown[0]
            d.scroll_at(lx, ly, down=not up)
            time.sleep(0.1)
        raise TourFailed(f"could not scroll {module.name!r} into view")

    def run(self):
        d = self.d
        d.step("the window after start")
        tree = d.wait_until("the window's controls", lambda t: t.find("push button", "搜索网卡"))
        for place, name in ((COMMAND1, "搜索网卡"), (COMMAND2, "搜索设备"), (COMMAND3, "读取配置"),
                            (COMMAND4, "设置配置"), (COMMAND5, "模块初始化")):
            d.expect_control(*center(place), "push button", name)
        d.require_answering()
        d.shot("start")

        # 搜索网卡: the lab's pc side has one adapter with a gateway.
        def adapter_chosen(t):
            label = d.control_at(*center(LABEL1_0), tree=t)
            combo = d.control_at(*center(COMBO1), tree=t)
            return (label is not None and label.name.startswith("IP:192.168.77.1")
                    and combo is not None and "192.168.77.1" in combo.value()) and label
        label = self.checked_step("click 搜索网卡 (list the adapters)", "adapters",
                                  lambda: d.click(*center(COMMAND1)),
                                  "the adapter 192.168.77.1 chosen (Label1(0) \"IP:192.168.77.1\")",
                                  adapter_chosen)
        d.say(f"     {label.name}")

        # 搜索设备: every module of the fixture, the action buttons enabled.
        def all_found(t):
            rows = self.rows(t)
            names = sorted(r[0] for r in rows)
            wanted = sorted(m.name for m in self.modules)
            read = d.control_at(*center(COMMAND3), tree=t)
            return names == wanted and read is not None and read.enabled and rows
        rows = self.checked_step("click 搜索设备 (search the network)", "modules",
                                 lambda: d.click(*center(COMMAND2)),
                                 f"all {len(self.modules)} modules listed and 读取配置 enabled",
                                 all_found)
        d.say(f"     {len(rows)} modules: " + ", ".join(r[0] for r in rows))
        for name, ip, mac, version in rows:
            m = fixture.by_name(self.modules, name)
            if (ip, mac, version) != (m.ip, m.list_mac(), str(m.version)):
                raise TourFailed(f"row {name!r} shows {ip} {mac} {version}, the module is "
                                 f"{m.ip} {m.list_mac()} {m.version}")

        def chosen(module):
            def probe(t):
                combo = d.control_at(*center(COMBO2), tree=t)
                return combo is not None and combo.value() == module.name and combo
            return probe
        self.checked_step(f"click the row of {self.edit.name!r}", "row",
                          lambda: self.choose_in_list(self.edit),
                          f"设备： shows {self.edit.name!r}", chosen(self.edit))

        before = self.edit.block
        shown_name = blk.field_text(
            before.raw(blk.BASIC_OFFSET, blk.DEVICE_NAME_OFFSET, blk.DEVICE_NAME_WIDTH))
        shown_port = str(before.local_port(1))

        def read_shown(t):
            name = d.control_at(*center(TEXT1, FRAME1), tree=t)
            port = d.control_at(*center(TEXT2_0, FRAME2), tree=t)
            return (name is not None and name.text == shown_name and port is not None
                    and port.text == shown_port)
        self.checked_step("click 读取配置 (read the configuration)", "read",
                          lambda: d.click(*center(COMMAND3)),
                          f"设备名 {shown_name!r} and 本地端口 {shown_port}", read_shown)

        # The window starts short; three clicks on "设备：" show the serial
        # row and port 2, and the screenshot shows them with the values read.
        def three_clicks():
            for _ in range(3):
                d.click(*center(LABEL2))
                time.sleep(0.6)  # apart, so that no two make a double click

        def tall(t):
            return self.client_height() >= px(TALL_CLIENT_TWIPS) and t
        self.checked_step("click 设备： three times (the window grows tall)", "tall", three_clicks,
                          "the window tall: the serial row and port 2 shown", tall)

        def edit():
            d.type_into(*center(TEXT1, FRAME1), self.new_name)
            d.type_into(*center(TEXT2_0, FRAME2), str(self.new_port))

        def edited(t):
            name = d.control_at(*center(TEXT1, FRAME1), tree=t)
            port = d.control_at(*center(TEXT2_0, FRAME2), tree=t)
            return (name is not None and name.text == self.new_name and port is not None
                    and port.text == str(self.new_port))
        self.checked_step(f"type the name {self.new_name!r} and the local port {self.new_port}",
                          "edited", edit, "the typed name and port in their boxes", edited)

        self.confirm_message("click 设置配置 (write the configuration)", "written",
                             lambda: d.click(*center(COMMAND4)), OK_WRITE)
        if self.serial_dir and self.edit.block.b[171] == 0:  # port 1 a TCP server
            self.talk_to_port1()

        self.checked_step(f"click the row of {self.init.name!r}", "other-row",
                          lambda: self.choose_in_list(self.init),
                          f"设备： shows {self.init.name!r}", chosen(self.init))

        started = time.monotonic()

        def initialize():
            d.click(*center(COMMAND5))
            if not self.answers_before_message():
                raise TourFailed("the window did not answer during the wait before the message")
            d.say("     the window answers during the wait before the message")
        waited = self.confirm_message("click 模块初始化 (initialize the module)", "initialized",
                                      initialize, OK_RESET)
        # The success message follows a two-second wait that keeps the window
        # answering; it cannot come sooner than that after the click.
        if waited - started < 2.0:
            raise TourFailed(f"{OK_RESET} came {waited - started:.2f} s after the click, "
                             f"before the two-second wait was over")

    def talk_to_port1(self):
        """The module now listens on the new port: a line from the pc side
        reaches port 1's serial side, and the answer comes back."""
        d = self.d
        d.step(f"connect to {self.edit.ip}:{self.new_port} from the pc side and exchange a "
               f"line with port 1's serial side")
        link = os.path.join(self.serial_dir, f"{self.edit.state_mac()}.port1")
        line = f"hello {self.new_name}"
        heard, answered = exchange_through_port(self.lab, link, self.edit.ip, self.new_port, line)
        if heard != line or answered != "answer to " + line:
            raise TourFailed(f"the serial side read {heard!r} and the pc side {answered!r}")
        d.say(f"     serial side read {heard!r}; pc side read {answered!r}")
        d.require_answering()

    def answers_before_message(self, timeout=60):
        """True when the window answers a ping while none of its message
        boxes is on the screen yet: the wait before a message must keep the
        window working. Pings sent while the library call blocks the window
        are answered once the wait begins."""
        d = self.d
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if d.windows_named(f"^{PROGRAM_TITLE}$"):
                return False
            if d.answers(timeout=0.5) and not d.windows_named(f"^{PROGRAM_TITLE}$"):
                return True
        return False

    def confirm_message(self, title, slug, action, text):
        d = self.d
        d.step(title)
        action()
        box = d.wait_until(f"a message box saying {text!r}", d.message_box_saying(text),
                           timeout=90)
        seen = time.monotonic()
        titles = [d.window_name(w) for w in d.windows_named(f"^{PROGRAM_TITLE}$")]
        if PROGRAM_TITLE not in titles:
            raise TourFailed(f"the message box is not titled {PROGRAM_TITLE!r}")
        d.say(f"     message box {PROGRAM_TITLE!r}: {d.message_text(box)}")
        d.require_answering()
        d.shot(slug)
        d.step("click the message box's OK")
        d.press_message_button(box, "OK")
        d.wait_until("the message box closed", lambda t: d.message_box(t) is None, timeout=30)
        d.require_answering()
        d.shot(slug + "-ok")
        return seen


def check_stored(simulator, state, edit, init, new_name, new_port):
    """What the simulator holds after the tour, byte for byte: the edited
    module's block is the fixture's plus exactly the changes of the read and
    the write, the initialized module's block the factory one. Prints what
    it finds; returns whether all is as expected."""
    # What the simulator now holds.
    print("\nWhat the simulator holds now:", flush=True)
    ok = True
    stored = dump_state(simulator, state, edit.state_mac())
    expected = blk.after_read_and_write(edit.block, new_name, new_port)
    if stored is None:
        print(f"  {edit.name} ({edit.state_mac()}): nothing stored, the write never arrived")
        ok = False
    else:
        print(f"  {edit.name} ({edit.state_mac()}), edited:")
        print("    " + stored.hex())
        print("    " + stored.describe().replace("\n", "\n    "))
        wrong = blk.diff(expected, stored)
        changed = blk.diff(edit.block, stored)
        print(f"    {len(changed)} bytes differ from the fixture: "
              + ", ".join(sorted({blk.region(i) for i, _, _ in changed})))
        if wrong:
            ok = False
            print("    NOT AS EXPECTED; offset: expected stored (field)")
            for i, want, got in wrong:
                print(f"      {i:3d}: {want:02x} {got:02x}  ({blk.region(i)})")
        else:
            print("    every byte as expected: the new name and port, the tool's own "
                  "write-back rules, all else unchanged")
    reset = dump_state(simulator, state, init.state_mac())
    if reset is None or reset.b != init.block.b:
        print(f"  {init.name} ({init.state_mac()}): no factory block stored, the "
              f"initialization did not arrive")
        ok = False
    else:
        print(f"  {init.name} ({init.state_mac()}), initialized: factory block restored")
    return ok


def main():
    ap = tour_arguments(__doc__)
    ap.add_argument("--fixture", required=True)
    ap.add_argument("--state", required=True, help="the simulator's state folder")
    ap.add_argument("--simulator", required=True, help="orbisk_simulator, for --dump-state")
    ap.add_argument("--edit", default="一号车间网关")
    ap.add_argument("--init", default="Kiosk-3")
    ap.add_argument("--new-name", default="二号车间网关")
    ap.add_argument("--new-port", type=int, default=6001)
    ap.add_argument("--serial-dir", help="the simulator's --serial-dir: talk to port 1 after "
                                         "the write")
    ap.add_argument("--lab", help="the lab whose pc side connects to the module")
    args = ap.parse_args()

    modules = fixture.parse(args.fixture)
    edit = fixture.by_name(modules, args.edit)
    init = fixture.by_name(modules, args.init)
    if not run_tour(args, "Quillon", "Quillon64",
                    lambda d: QuillonTour(d, modules, edit, init, args.new_name,
                                          args.new_port, args.serial_dir, args.lab).run()):
        return 1

    ok = check_stored(args.simulator, args.state, edit, init, args.new_name, args.new_port)
    return 0 if ok else 1


if __name__ == "__main__":
    exit_with(main)
