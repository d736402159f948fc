#!/usr/bin/python3
"""Quillon's Win32 window under Wine, seen and used as a person would.

  window_test.py layout|rules  --wine-run W --prefix DIR --base-prefix DIR
                 --exe Quillon64.exe --inspect quillon-inspect.exe --work DIR [--dpi N]

Runs on an X display with a window manager (x-session gives each test one of
its own). layout: every control's rectangle against the design's, at 96 dpi
as literal pixels and at another DPI as the design's twips converted by the
window's rule; no caption or button text clipped; the buttons' texts and
colours; the tall and the short window after three clicks on "设备：".
rules: each list and check box changed by the user reaches the form once and
applies its rule; typing into a list's entry field chooses nothing; pastes
into an address box.
keyboard: the focus at start, the tab order (nothing below the short
window's edge), Alt+D, Enter on a button, the focus back after another
window was active.
missing-library: the program alone in a folder; the first library call
shows the message naming the library and the program ends.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                                "tour"))
from wine_window import WindowFailed, WineWindow  # noqa: E402

# Every control whose place the design gives: its twips (left, top, width,
# height; inside a frame, from the frame's outer corner) and, worked out by
# hand at 15 twips to the pixel, its pixels at 96 dpi.
DESIGN = [
    ("Combo1", None, (120, 240, 9975, 405), (8, 16, 665, 27)),
    ("Command1", None, (10200, 240, 1215, 495), (680, 16, 81, 33)),
    ("Label1[0]", None, (120, 690, 3375, 255), (8, 46, 225, 17)),
    ("Label1[1]", None, (3660, 690, 3375, 255), (244, 46, 225, 17)),
    ("ListView1", None, (120, 990, 9975, 1755), (8, 66, 665, 117)),
    ("Command2", None, (10200, 990, 1245, 525), (680, 66, 83, 35)),
    ("Label2", None, (180, 3120, 855, 315), (12, 208, 57, 21)),
    ("Combo2", None, (1080, 3090, 3255, 360), (72, 206, 217, 24)),
    ("Frame1", None, (180, 3630, 4035, 3735), (12, 242, 269, 249)),
    ("TabStrip1", None, (4380, 3690, 5655, 375), (292, 246, 377, 25)),
    ("Frame2", None, (4380, 4020, 5685, 3345), (292, 268, 379, 223)),
    ("Command3", None, (10260, 4020, 1245, 525), (684, 268, 83, 35)),
    ("Command4", None, (10260, 4770, 1245, 525), (684, 318, 83, 35)),
    ("Command5", None, (10260, 5550, 1245, 525), (684, 370, 83, 35)),
    ("Label6[0]", None, (210, 7800, 645, 285), (14, 520, 43, 19)),
    ("Text5[0]", None, (870, 7770, 1155, 345), (58, 518, 77, 23)),
    ("Label6[1]", None, (2220, 7800, 645, 285), (148, 520, 43, 19)),
    ("Text5[1]", None, (2880, 7770, 495, 345), (192, 518, 33, 23)),
    ("Label6[2]", None, (3570, 7800, 645, 285), (238, 520, 43, 19)),
    ("Text5[2]", None, (4230, 7740, 495, 345), (282, 516, 33, 23)),
    ("Label6[3]", None, (4950, 7770, 645, 285), (330, 518, 43, 19)),
    ("Text5[3]", None, (5610, 7710, 495, 345), (374, 514, 33, 23)),
    ("Label7", None, (6180, 7770, 5475, 225), (412, 518, 365, 15)),
    ("Frame4", None, (210, 8190, 11445, 975), (14, 546, 763, 65)),
    ("Frame3", None, (210, 9240, 11445, 1545), (14, 616, 763, 103)),
    ("Text1", "Frame1", (1050, 300, 2835, 405), (70, 20, 189, 27)),
    ("Check1[0]", "Frame1", (1080, 810, 795, 435), (72, 54, 53, 29)),
    ("MBox1[0]", "Frame1", (1110, 1350, 1605, 345), (74, 90, 107, 23)),
    ("MBox1[1]", "Frame1", (1110, 1890, 1605, 345), (74, 126, 107, 23)),
    ("MBox1[2]", "Frame1", (1110, 2460, 1605, 345), (74, 164, 107, 23)),
    ("Check1[1]", "Frame1", (1620, 3030, 795, 435), (108, 202, 53, 29)),
    ("Combo3", "Frame2", (1860, 300, 1635, 300), (124, 20, 109, 20)),
    ("Check2", "Frame2", (1890, 900, 735, 285), (126, 60, 49, 19)),
    ("Text2[0]", "Frame2", (2610, 870, 885, 285), (174, 58, 59, 19)),
    ("MBox1[3]", "Frame2", (1860, 1470, 1605, 345), (124, 98, 107, 23)),
    ("Text2[1]", "Frame2", (1890, 2100, 885, 285), (126, 140, 59, 19)),
    ("Check3", "Frame2", (1890, 2700, 1395, 315), (126, 180, 93, 21)),
    ("Text3", "Frame4", (1320, 180, 885, 315), (88, 12, 59, 21)),
    ("Text4", "Frame4", (4980, 180, 885, 315), (332, 12, 59, 21)),
    ("Check4", "Frame4", (8760, 210, 1515, 225), (584, 14, 101, 15)),
    ("Combo4", "Frame4", (1320, 600, 1305, 300), (88, 40, 87, 20)),
    ("Text2[2]", "Frame4", (4350, 510, 1275, 345), (290, 34, 85, 23)),
    ("Check8", "Frame3", (720, 330, 1725, 225), (48, 22, 115, 15)),
    ("Combo6", "Frame3", (1470, 720, 1635, 300), (98, 48, 109, 20)),
    ("Check7", "Frame3", (1740, 1110, 735, 285), (116, 74, 49, 19)),
    ("Text2[3]", "Frame3", (2460, 1110, 885, 285), (164, 74, 59, 19)),
    ("Combo5", "Frame3", (5130, 390, 1305, 300), (342, 26, 87, 20)),
    ("MBox1[4]", "Frame3", (5100, 750, 1605, 345), (340, 50, 107, 23)),
    ("Text2[5]", "Frame3", (5100, 750, 1275, 345), (340, 50, 85, 23)),
    ("Text2[4]", "Frame3", (5100, 1140, 885, 285), (340, 76, 59, 19)),
    ("Check6", "Frame3", (8790, 150, 1395, 315), (586, 10, 93, 21)),
    ("Text7", "Frame3", (8790, 450, 885, 315), (586, 30, 59, 21)),
    ("Text6", "Frame3", (8790, 810, 885, 315), (586, 54, 59, 21)),
    ("Check5", "Frame3", (8760, 1170, 1515, 225), (584, 78, 101, 15)),
]

# The buttons: caption and face colour.
BUTTONS = [
    ("Command1", "搜索网卡", (255, 255, 255)),
    ("Command2", "搜索设备", (255, 255, 255)),
    ("Command3", "读取配置", (255, 224, 192)),
    ("Command4", "设置配置", (192, 192, 255)),
    ("Command5", "模块初始化", (192, 192, 192)),
]


def edge(twips, dpi):
    """The window's rule: twips × dpi / 1440, to the nearest pixel, halves
    away from zero; each edge on its own."""
    return int(math.floor(twips * dpi / 1440 + 0.5))


def pixels_at(twips, dpi):
    left, top, width, height = twips
    return (edge(left, dpi), edge(top, dpi), edge(left + width, dpi) - edge(left, dpi),
            edge(top + height, dpi) - edge(top, dpi))


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
        if not ok:
            self.failures.append(what)


def relative(snapshot, name, frame):
    left, top, width, height = snapshot[name].rect
    if frame:
        fl, ft, _, _ = snapshot[frame].rect
        left, top = left - fl, top - ft
    return (left, top, width, height)


def check_layout(w, c, dpi, shots):
    s = w.start()
    c.expect(s.dpi == dpi, f"the window is laid out for {dpi} dpi (it says {s.dpi})")
    client = (edge(11850, dpi), edge(7560, dpi))
    c.expect(s.client == client, f"client area {client} (got {s.client})")
    for name, frame, twips, px96 in DESIGN:
        want = px96 if dpi == 96 else pixels_at(twips, dpi)
        got = relative(s, name, frame)
        c.expect(got == want, f"{name} at {want} (got {got})")
    # quillon-inspect lists the controls from the top of the stack down: a
    # later control of the design lies above an earlier one it overlaps.
    order = list(s.controls)
    for above, below in (("TabStrip1", "Frame2"), ("Text3", "Label3[11]"), ("Text6", "Label3[19]"),
                         ("Text1", "Frame1"), ("MBox1[4]", "Label3[17]")):
        c.expect(order.index(above) < order.index(below), f"{above} lies above {below}")
    clipped = [n for n, ctl in s.controls.items() if ctl.fits == "0"]
    c.expect(not clipped, f"no caption clipped in {s.font} (clipped: {clipped})")
    c.expect(s.font in ("WenQuanYi Micro Hei", "Microsoft YaHei UI", "Microsoft YaHei", "SimSun"),
             f"a Chinese dialog font ({s.font})")

    shot = os.path.join(shots, f"start-{dpi}dpi.png")
    w.screenshot(shot)
    ox, oy = s.origin
    for name, text, colour in BUTTONS:
        ctl = s[name]
        c.expect(ctl.text == text, f"{name} says {text!r} (got {ctl.text!r})")
        left, top, _, _ = ctl.rect
        got = w.pixel(shot, ox + left + 4, oy + top + 4)
        c.expect(got == colour, f"{name}'s face is {colour} (got {got})")
    c.expect([s[n].enabled for n in ("Command1", "Command2", "Command3", "Command4", "Command5")]
             == [True, True, False, False, False], "读取配置, 设置配置, 模块初始化 start disabled")

    check_tab_joins_frame(w, c, s, shot, dpi)

    # Three clicks on "设备：" make the window 12000 twips tall, three more
    # short again: the window as it opened, its client area the design's.
    outer_short = s.outer[1]
    for clicks, height, what in ((2, outer_short, "two clicks leave the height"),
                                 (1, edge(12000, dpi), "the third makes it tall"),
                                 (3, outer_short, "three more make it short")):
        w.click(s, "Label2", repeat=clicks)
        s = w.inspect()
        c.expect(s.outer[1] == height, f"{what}: outer height {height} (got {s.outer[1]})")
        if height == edge(12000, dpi):
            tall = s
            w.screenshot(os.path.join(shots, f"tall-{dpi}dpi.png"))
            for frame in ("Frame3", "Frame4"):
                _, top, _, h = s[frame].rect
                c.expect(top + h <= s.client[1], f"{frame} lies inside the tall window")
            moved = [n for n, frame, twips, px96 in DESIGN
                     if relative(tall, n, frame) != (px96 if dpi == 96 else pixels_at(twips, dpi))]
            c.expect(not moved, f"nothing moved in the tall window ({moved})")
    _, top, _, _ = s["Frame4"].rect
    c.expect(top >= s.client[1], "Frame4 lies below the short window")
    c.expect(s.client == client, f"the short window has the client area it opened with {client} "
             f"(got {s.client})")


def check_tab_joins_frame(w, c, s, shot, dpi):
    """The "端口1" tab stands on Frame2's top line: beside the tab the line
    lies on the frame's top edge, and in the tab's columns nothing of the
    window's background shows between the tab's top and that line."""
    ox, oy = s.origin
    sl, st, sw, sh = s["TabStrip1"].rect
    fl, ft, fw, _ = s["Frame2"].rect
    background = w.pixel(shot, ox + sl + sw - 4, oy + st + 2)

    def column(x, top, bottom):
        return [w.pixel(shot, ox + x, oy + y) for y in range(top, bottom)]

    beside = column(sl + sw - 40, st, ft + edge(150, dpi))
    line = next((st + i for i, p in enumerate(beside) if p != background), None)
    c.expect(line == ft, f"beside the tab Frame2's line lies on its top edge {ft} (at {line})")
    if line is None:
        return
    for x in (sl + edge(120, dpi), sl + edge(600, dpi)):
        gap = [st + 1 + i for i, p in enumerate(column(x, st + 1, line + 1)) if p == background]
        c.expect(not gap, f"at x {x} the tab reaches the line {line} (background at rows {gap})")


def check_rules(w, c, shots):
    s = w.start()
    seen = 0

    def reached(expected, what):
        nonlocal seen
        got = w.forwarded()[seen:]
        seen += len(got)
        c.expect(got == expected, f"{what}: the form got {expected} (got {got})")

    def shown(snapshot, names):
        return [snapshot[n].visible for n in names]

    port1_client = ["Label3[8]", "Label3[9]", "Label3[15]", "Label3[14]", "Text2[2]", "Text2[1]",
                    "Combo4", "MBox1[3]"]
    c.expect(not any(shown(s, port1_client)), "port 1 starts as a server: destination hidden")
    c.expect(not s["Check2"].enabled, "随机 starts disabled (server mode)")
    # Port 2 and the serial row lie below the short window: make it tall.
    w.click(s, "Label2", repeat=3)
    s = w.inspect()
    reached(["Label2"] * 3, "three clicks on 设备：")

    # Combo3: "UDP CLIENT" by the open list and the keys.
    w.choose(s, "Combo3", 3)
    s = w.inspect()
    reached(["Combo3"], "choosing UDP CLIENT")
    c.expect(s["Combo3"].text == "UDP CLIENT" and s["Combo3"].state == "3", "Combo3 shows UDP CLIENT")
    c.expect(all(shown(s, port1_client)) and s["Check2"].enabled,
             "client mode: port 1's destination shown, 随机 enabled")
    # The same entry again is no change.
    w.choose(s, "Combo3", 3)
    reached([], "choosing UDP CLIENT again")

    # Check2 then Check7: the random-port rules.
    w.click(s, "Check2", dx=7)
    s = w.inspect()
    reached(["Check2"], "ticking port 1's 随机")
    c.expect(s["Check2"].state == "1" and not s["Text2[0]"].enabled, "port 1's local port disabled")
    w.click(s, "Check7", dx=7)
    s = w.inspect()
    reached(["Check7"], "ticking port 2's 随机")
    c.expect(s["Check7"].state == "1" and not s["Text2[3]"].enabled, "port 2's local port disabled")

    # Check1[0] (DHCP) and Check1[1].
    boxes = ["MBox1[0]", "MBox1[1]", "MBox1[2]"]
    w.click(s, "Check1[0]", dx=7)
    s = w.inspect()
    reached(["Check1[0]"], "ticking DHCP")
    c.expect(not any(s[b].enabled for b in boxes), "DHCP on: the three address boxes disabled")
    w.click(s, "Check1[1]", dx=7)
    s = w.inspect()
    reached(["Check1[1]"], "ticking 串口协商配置")
    c.expect(s["Check1[1]"].state == "1" and not any(s[b].enabled for b in boxes),
             "串口协商配置 ticked, the address boxes stay disabled")
    w.click(s, "Check1[0]", dx=7)
    s = w.inspect()
    reached(["Check1[0]"], "unticking DHCP")
    c.expect(all(s[b].enabled for b in boxes), "DHCP off: the address boxes enabled")

    # Combo5: port 2's address kind.
    w.choose(s, "Combo5", 1)
    s = w.inspect()
    reached(["Combo5"], "choosing 域名 for port 2")
    c.expect(s["Text2[5]"].visible and not s["MBox1[4]"].visible, "port 2 shows its domain name")
    w.choose(s, "Combo5", 0)
    s = w.inspect()
    reached(["Combo5"], "choosing IP for port 2")
    c.expect(s["MBox1[4]"].visible and not s["Text2[5]"].visible, "port 2 shows its address")

    # Lists without a rule and boxes without a rule still reach the form,
    # once, and change nothing on the panels.
    before = {n: (ctl.visible, ctl.enabled) for n, ctl in s.controls.items()}
    w.choose(s, "Combo6", 2)
    w.choose(s, "Combo4", 1)
    w.click(s, "Check8", dx=7)
    s = w.inspect()
    reached(["Combo6", "Combo4", "Check8"], "Combo6, Combo4 and 启用端口2")
    after = {n: (ctl.visible, ctl.enabled) for n, ctl in s.controls.items()}
    c.expect(before == after, "they show, hide, enable and disable nothing")

    # Typing into Combo3's entry field chooses nothing, even the text of an
    # entry; nothing reaches the form.
    w.click(s, "Combo3", dx=30)
    w.keys("End")
    w.type("X")
    s = w.inspect()
    c.expect(s["Combo3"].text == "UDP CLIENTX" and s["Combo3"].state == "-1",
             f"typing leaves no entry chosen ({s['Combo3'].text!r}, {s['Combo3'].state})")
    w.keys("BackSpace", "Tab")
    s = w.inspect()
    c.expect(s["Combo3"].text == "UDP CLIENT" and s["Combo3"].state == "-1",
             "typing an entry's text and leaving the field chooses nothing")
    reached([], "typing into the list")
    c.expect(all(shown(s, port1_client)), "the client layout stays")
    w.screenshot(os.path.join(shots, "rules.png"))

    check_context_paste(w, c, s)
    s = w.inspect()

    # The device address box edits where the caret and the selection are,
    # as the Linux window's mask box does; nothing reaches the form.
    steps = [(("End", "BackSpace"), None, "192.168.001.25_", "Backspace at the end"),
             (("Home", "Delete"), None, "_92.168.001.25_", "Delete at the start"),
             ((), "5", "592.168.001.25_", "a digit over the first"),
             (("ctrl+a",), "7", "7__.___.___.___", "a digit over the whole selected text")]
    w.click(s, "MBox1[0]", dx=4)
    for keys, typed, display, what in steps:
        if keys:
            w.keys(*keys)
        if typed:
            w.type(typed)
        s = w.inspect()
        c.expect(s["MBox1[0]"].text == display,
                 f"{what}: MBox1[0] shows {display!r} (shows {s['MBox1[0]'].text!r})")
    reached([], "editing the address box")


# The tab order, as a person reads the window, of the controls that take the
# focus in the short window at start (Combo1 first): 读取配置, 设置配置 and
# 模块初始化 wait for a search, 随机 for client mode, port 1's destination
# is hidden in server mode; the tab strip is no stop.
SHORT_ORDER = ["Combo1", "Command1", "Command2", "ListView1", "Combo2", "Text1", "Check1[0]",
               "MBox1[0]", "MBox1[1]", "MBox1[2]", "Check1[1]", "Combo3", "Text2[0]", "Check3"]
# The tall part, after port 1's Check3 and the three buttons (disabled here); port 2
# shows its address box and its domain box until its kind is chosen.
TALL_PART = ["Text5[0]", "Text5[1]", "Text5[2]", "Text5[3]", "Text3", "Text4", "Check4",
             "Check8", "Combo6", "Check7", "Text2[3]", "Combo5", "MBox1[4]", "Text2[5]", "Text2[4]",
             "Check6", "Text7", "Text6", "Check5"]


def check_keyboard(w, c, work):
    """The window used from the keyboard: the focus at start, the tab order,
    nothing below the short window's edge, Alt+D as the height toggle, Enter
    on a button, the focus back after another window was active."""
    s = w.start()
    c.expect(s.focus == "Combo1", f"at start the focus is on Combo1, the first of the tab order "
             f"(on {s.focus})")

    def walk(key, steps):
        seen = []
        for _ in range(steps):
            w.keys(key)
            seen.append(w.inspect().focus)
        return seen

    forward = walk("Tab", len(SHORT_ORDER))
    c.expect(forward == SHORT_ORDER[1:] + SHORT_ORDER[:1],
             f"Tab walks the short window in reading order and wraps ({forward})")
    backward = walk("shift+Tab", 3)
    c.expect(backward == ["Check3", "Text2[0]", "Combo3"], f"Shift+Tab walks back ({backward})")
    s = w.inspect()
    below = [n for n in s.tab_stops if s[n].rect[1] + s[n].rect[3] > s.client[1]]
    c.expect(not below, f"no tab stop below the short window's edge ({below})")
    c.expect("TabStrip1" not in s.tab_stops, "the tab strip is no tab stop")

    # Alt+D is a click on "设备：": three make the window tall, and the tall
    # part joins the tab order after the three (disabled) buttons.
    seen = len(w.forwarded())
    w.keys("alt+d", "alt+d", "alt+d")
    s = w.inspect()
    c.expect(w.forwarded()[seen:] == ["Label2"] * 3, "Alt+D reaches the form as 设备：'s click")
    c.expect(s.outer[1] == edge(12000, 96), f"three Alt+D make the window tall ({s.outer})")
    w.click(s, "Text2[0]")
    walked = walk("Tab", 1 + len(TALL_PART))
    c.expect(walked == ["Check3"] + TALL_PART, f"the tall window's order goes on below ({walked})")
    # Going short with the focus below the edge takes the focus back up.
    w.keys("alt+d", "alt+d", "alt+d")
    s = w.inspect()
    c.expect(s.client[1] == edge(7560, 96), f"three more make it short ({s.client})")
    c.expect(s.focus in SHORT_ORDER, f"the focus left the part below the edge (on {s.focus})")

    # Enter on a focused button presses it (搜索网卡 reads the adapters).
    w.click(s, "Combo1", dx=30)
    w.keys("Tab")
    s = w.inspect()
    c.expect(s.focus == "Command1", f"Tab from Combo1 reaches 搜索网卡 (on {s.focus})")
    seen = len(w.forwarded())
    w.keys("Return")
    s = w.wait_for("the adapters read", lambda s: not s.messages and s, 30)
    got = w.forwarded()[seen:]
    c.expect(got == ["Command1"], f"Enter on 搜索网卡 presses it once ({got})")
    c.expect(s.focus == "Command1", f"the focus stays on 搜索网卡 (on {s.focus})")

    # Another window active, then this one again: the focus is where it was.
    s = w.inspect()
    w.click(s, "Text1")
    w.keys("ctrl+a", "BackSpace")
    w.type("ab")
    other = subprocess.Popen(w.wine(os.path.join(os.path.dirname(w.inspector), "minimal_window.exe")),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(4)
        s = w.inspect()
        c.expect(s.focus != "Text1", f"another window took the focus (it is on {s.focus})")
        window = w.x_windows("^Quillon$")
        subprocess.run(["xdotool", "windowactivate", "--sync", window[-1]], timeout=30)
        time.sleep(1)
        s = w.inspect()
        c.expect(s.focus == "Text1", f"back in Quillon the focus is on Text1 again (on {s.focus})")
        w.type("c")
        s = w.inspect()
        c.expect(s["Text1"].text == "abc", f"typing goes on in Text1 ({s['Text1'].text!r})")
    finally:
        other.kill()
        other.wait()
    w.screenshot(os.path.join(work, "keyboard.png"))


def check_context_paste(w, c, s):
    """Pastes into the device address box through the edit control's own
    context menu (right click, P for 粘贴), with the box not focused, and
    with Ctrl+V: one edit each, at the box's caret, as the shared rule says."""
    def copy(text):
        # Onto the clipboard as a user puts it there: typed into 设备名, copied.
        w.click(s, "Text1")
        w.keys("ctrl+a", "BackSpace")
        w.type(text)
        w.keys("ctrl+a", "ctrl+c")

    def context_paste():
        w.click_client(s, *s["MBox1[0]"].center(), button=3)
        time.sleep(0.5)
        w.keys("p")

    def shows(display, what):
        got = w.inspect()["MBox1[0]"].text
        c.expect(got == display, f"{what}: MBox1[0] shows {display!r} (shows {got!r})")

    start = w.inspect()["MBox1[0]"].text
    copy("1.2.3.4")
    context_paste()
    shows("1__.2__.3__.4__", "a whole address from the menu replaces the box's address")
    copy("abc")
    context_paste()
    shows("1__.2__.3__.4__", "text that is no address changes nothing")
    copy(start)
    w.click(s, "MBox1[0]", dx=4)
    w.keys("ctrl+v")
    shows(start, "Ctrl+V of the address it had")
    # The caret after the first group (three steps right: off the dot).
    w.keys("Home", "Right", "Right", "Right")
    copy("12")
    context_paste()
    shows(start[:4] + "12" + start[6:], "digits from the menu go in at the caret left in the box")
    copy(start)
    context_paste()
    w.click(s, "Text1")
    w.keys("ctrl+a", "BackSpace")


def check_missing_library(w, c, work):
    """Without OrbiskCfgDll.dll beside it, the first library call shows the
    message naming it, in a message box with the program's name and OK
    alone, and the program ends with exit status 1 once it is closed."""
    alone = os.path.join(work, "alone")
    os.makedirs(alone, exist_ok=True)
    exe = os.path.join(alone, os.path.basename(w.exe))
    shutil.copy(w.exe, exe)
    w.exe = exe
    s = w.start()
    w.click(s, "Command2")
    text = "找不到动态链接库 OrbiskCfgDll.dll，程序将退出。"
    title = os.path.splitext(os.path.basename(exe))[0]
    s = w.wait_for("the message naming the library", lambda s: s.messages and s, 60)
    got_title, got_text, buttons = s.messages[0]
    c.expect((got_title, got_text) == (title, text),
             f"message box {title!r}: {text!r} (got {got_title!r}: {got_text!r})")
    c.expect(len(buttons) == 1, f"OK alone (got {list(buttons)})")
    w.screenshot(os.path.join(work, "missing-library.png"))
    left, top, width, height = next(iter(buttons.values()))
    w.click_screen(left + width // 2, top + height // 2)
    try:
        code = w.process.wait(timeout=30)
    except Exception:
        code = None
    c.expect(code == 1, f"the program ends with exit status 1 (got {code})")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("case", choices=["layout", "rules", "keyboard", "missing-library"])
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--arch", default="win64", help="win64 or win32: Wine's loader for the program")
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--base-prefix", required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--inspect", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--dpi", type=int, default=96)
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    w = WineWindow(args.wine_run, args.prefix, args.exe, args.inspect,
                   os.path.join(args.work, "program.log"), base_prefix=args.base_prefix, arch=args.arch,
                   dpi=args.dpi)
    c = Checks()
    try:
        w.prepare()
        if args.case == "layout":
            check_layout(w, c, args.dpi, args.work)
        elif args.case == "rules":
            check_rules(w, c, args.work)
        elif args.case == "keyboard":
            check_keyboard(w, c, args.work)
        else:
            check_missing_library(w, c, args.work)
    except WindowFailed as e:
        c.expect(False, str(e))
    finally:
        status = w.stop()
    if args.case != "missing-library":
        c.expect(status == 0, f"the window manager's close request ends the program (status "
                 f"{status})")
    if c.failures:
        print(f"{len(c.failures)} check(s) failed", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
