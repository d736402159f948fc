"""The Quillon tour from the keyboard alone: no click, no wheel.

From the start: Tab to 搜索网卡 and press it, Tab to 搜索设备 and press it,
Tab into the device list and move down it to the third module, Tab to
读取配置 and press it, Tab back to 设备名 and type a new name, make the window
tall with Alt+D (three times, as three clicks on "设备："), Tab to 波特率 and
type a new baud rate, Tab to 设置配置 and press it, and Enter on the message.
Every step checks where the keyboard focus is and what the window shows;
after the message the focus is back on 设置配置. At the end the simulator's
stored block of the third module is compared byte for byte with the block it
started from plus exactly the changes the tool makes on the way, and no other
module has been changed.

Run by quillon_tour.py --keys (scripts/demo --tour -- --keys).
"""

import time

import a11y
import block as blk
from driver import TourFailed, px
from quillon_tour import (OK_WRITE, PROGRAM_TITLE, TALL_CLIENT_TWIPS, QuillonTour, check_edited,
                          dump_state)

# Where each control of the tab order lies in the client area, in twips
# (left, top, width, height): a frame's controls moved by their frame.
FRAME1 = (180, 3630)
FRAME2 = (4380, 4020)


def _in(frame, place):
    return (frame[0] + place[0], frame[1] + place[1], place[2], place[3])


PLACES = {
    "Combo1": (120, 240, 9975, 405),
    "Command1": (10200, 240, 1215, 495),
    "Command2": (10200, 990, 1245, 525),
    "ListView1": (120, 990, 9975, 1755),
    "Combo2": (1080, 3090, 3255, 360),
    "Text1": _in(FRAME1, (1050, 300, 2835, 405)),
    "Check1[0]": _in(FRAME1, (1080, 810, 795, 435)),
    "MBox1[0]": _in(FRAME1, (1110, 1350, 1605, 345)),
    "MBox1[1]": _in(FRAME1, (1110, 1890, 1605, 345)),
    "MBox1[2]": _in(FRAME1, (1110, 2460, 1605, 345)),
    "Check1[1]": _in(FRAME1, (1620, 3030, 795, 435)),
    "Combo3": _in(FRAME2, (1860, 300, 1635, 300)),
    "Check2": _in(FRAME2, (1890, 900, 735, 285)),
    "Text2[0]": _in(FRAME2, (2610, 870, 885, 285)),
    "MBox1[3]": _in(FRAME2, (1860, 1470, 1605, 345)),
    "Text2[1]": _in(FRAME2, (1890, 2100, 885, 285)),
    "Check3": _in(FRAME2, (1890, 2700, 1395, 315)),
    "Command3": (10260, 4020, 1245, 525),
    "Command4": (10260, 4770, 1245, 525),
    "Command5": (10260, 5550, 1245, 525),
    "Text5[0]": (870, 7770, 1155, 345),
}
NEW_BAUD = 9600


def center(name):
    left, top, width, height = PLACES[name]
    return px(left + width / 2), px(top + height / 2)


class QuillonKeysTour(QuillonTour):
    """The mouse tour's reading of the window (rows, the client height), with
    keys for every action."""

    def __init__(self, d, modules, new_name, new_baud=NEW_BAUD):
        super().__init__(d, modules, None, None, new_name, None)
        self.new_baud = new_baud
        self.edited = None  # the third module, once the list shows it

    # --- the keyboard focus ----------------------------------------------
    def focused(self, tree=None):
        """The design name of the control that has the keyboard focus
        (None when none of the table's has it)."""
        d = self.d
        tree = tree or d.tree()
        # A list's rows keep the state on their current row whether or not
        # the list has the focus: only the controls themselves count.
        nodes = [n for n in tree.walk() if n.has(a11y.FOCUSED) and n.showing
                 and n.role not in ("tree item", "table cell", "list item", "table row")]
        ox, oy = d.origin
        for node in sorted(nodes, key=lambda n: n.w * n.h):
            cx, cy = node.center()
            for name, (left, top, width, height) in PLACES.items():
                if px(left) <= cx - ox < px(left + width) and px(top) <= cy - oy < px(top + height):
                    return name
        return None

    def wait_for_focus(self, name, timeout=20):
        return self.d.wait_until(f"the keyboard focus on {name}",
                                 lambda t: self.focused(t) == name and t, timeout)

    def tab_to(self, name, backward=False, limit=45):
        """Presses Tab (Shift+Tab) until `name` has the focus; returns the
        controls the focus passed."""
        d = self.d
        walked = []
        for _ in range(limit):
            now = self.focused()
            if now == name:
                d.say(f"     {'Shift+Tab' if backward else 'Tab'} over: "
                      + (" → ".join(walked) if walked else "(already there)"))
                return walked
            d.key("shift+Tab" if backward else "Tab")
            time.sleep(0.15)
            after = self.focused()
            walked.append(after or "?")
        raise TourFailed(f"{name} never took the focus; Tab went over {walked}")

    def press(self, key):
        self.d.key(key)

    def type_here(self, name, text):
        """Types `text` over what the focused box holds (Driver.type_into,
        without a click)."""
        self.d.type_into(*center(name), text, click=False)

    def box_text(self, name, tree=None):
        node = self.d.control_at(*center(name), tree=tree)
        return node.text if node is not None else None

    def combo2(self, tree=None):
        node = self.d.control_at(*center("Combo2"), tree=tree)
        return node.value() if node is not None else None

    # --- the tour -------------------------------------------------------------
    def run(self):
        d = self.d
        d.step("the window after start: the first control of the tab order has the focus")
        d.wait_until("the window's controls", lambda t: t.find("push button", "搜索网卡"))
        self.wait_for_focus("Combo1")
        d.require_answering()
        d.shot("keys-start")

        d.step("Tab to 搜索网卡, Enter (list the adapters)")
        self.tab_to("Command1")
        self.press("Return")

        def adapter_chosen(t):
            label = d.control_at(px(120 + 3375 / 2), px(690 + 255 / 2), tree=t)
            return label is not None and label.name.startswith("IP:192.168.77.1") and label
        label = d.wait_until("the adapter 192.168.77.1 chosen", adapter_chosen)
        d.say(f"     {label.name}")
        d.shot("keys-adapters")

        d.step("Tab to 搜索设备, Space (search the network)")
        self.tab_to("Command2")
        self.press("space")

        def all_found(t):
            rows = self.rows(t)
            read = d.control_at(*center("Command3"), tree=t)
            return (len(rows) == len(self.modules) and read is not None and read.enabled
                    and rows)
        rows = d.wait_until(f"all {len(self.modules)} modules listed", all_found, timeout=60)
        d.say(f"     {len(rows)} modules: " + ", ".join(r[0] for r in rows))
        d.shot("keys-modules")
        third_name, _, third_mac, _ = rows[2]
        self.edited = next(m for m in self.modules
                           if m.name == third_name and m.list_mac() == third_mac)

        d.step(f"Tab into the list, Down to the third module ({self.edited.name!r})")
        # Tab puts the list's focus mark on its first row, highlighting
        # nothing: Down goes to the second row, Down again to the third.
        self.tab_to("ListView1")
        self.press("Down")
        d.wait_until(f"设备： showing the second row's {rows[1][0]!r}",
                     lambda t: self.combo2(t) == rows[1][0] and t, timeout=20)
        self.press("Down")
        d.wait_until(f"设备： showing {self.edited.name!r}",
                     lambda t: self.combo2(t) == self.edited.name and t, timeout=20)
        d.require_answering()
        d.shot("keys-third")

        d.step("Tab to 读取配置, Space (read the configuration)")
        self.tab_to("Command3")
        self.press("space")
        shown_name = blk.field_text(self.edited.block.raw(blk.BASIC_OFFSET, blk.DEVICE_NAME_OFFSET, blk.DEVICE_NAME_WIDTH))
        d.wait_until(f"设备名 {shown_name!r}",
                     lambda t: self.box_text("Text1", t) == shown_name and t)
        d.shot("keys-read")

        d.step(f"Shift+Tab back to 设备名, type {self.new_name!r}")
        self.tab_to("Text1", backward=True)
        self.type_here("Text1", self.new_name)
        d.shot("keys-name")

        d.step("Alt+D three times (the window grows tall)")
        for _ in range(3):
            self.press("alt+d")
            time.sleep(0.3)
        d.wait_until("the window tall",
                     lambda t: self.client_height() >= px(TALL_CLIENT_TWIPS) and t)
        d.shot("keys-tall")

        d.step(f"Tab to 波特率, type {self.new_baud}")
        self.tab_to("Text5[0]")
        self.type_here("Text5[0]", str(self.new_baud))
        d.shot("keys-baud")

        d.step("Shift+Tab to 设置配置, Enter (write the configuration)")
        self.tab_to("Command4", backward=True)
        self.press("Return")
        box = d.wait_until(f"a message box saying {OK_WRITE!r}", d.message_box_saying(OK_WRITE),
                           timeout=90)
        titles = [d.window_name(w) for w in d.windows_named(f"^{PROGRAM_TITLE}$")]
        if PROGRAM_TITLE not in titles:
            raise TourFailed(f"the message box is not titled {PROGRAM_TITLE!r}")
        d.say(f"     message box {PROGRAM_TITLE!r}: {d.message_text(box)}")
        d.shot("keys-written")

        d.step("Enter on the message box")
        self.press("Return")
        d.wait_until("the message box closed", lambda t: d.message_box(t) is None, timeout=30)
        self.wait_for_focus("Command4")
        d.say("     the focus is back on 设置配置")
        d.require_answering()
        d.shot("keys-written-ok")


def check_stored(simulator, state, modules, edited, new_name, new_baud):
    """The third module's stored block is the fixture's plus exactly the
    changes of the read and the write (the new name, the new baud rate for
    both ports); no other module has stored anything. Prints what it finds;
    returns whether all is as expected."""
    print("\nWhat the simulator holds now:", flush=True)
    expected = blk.after_read_and_write(edited.block, new_name, None, (new_baud, 8, 1, 4))
    ok = check_edited(simulator, state, edited, expected, "the new name and baud rate")
    for m in modules:
        if m is edited:
            continue
        other = dump_state(simulator, state, m.state_mac())
        if other is not None and other.b != m.block.b:
            print(f"  {m.name} ({m.state_mac()}): CHANGED, though the tour edited only "
                  f"{edited.name}")
            ok = False
    if ok:
        print(f"  the other {len(modules) - 1} modules: unchanged")
    return ok
