#!/usr/bin/python3
"""The Brimwick tour: an uninstall for 64-bit Windows 7, driven as a person
would.

Choose Uninstall, Windows2008/Vista/Win7 and 64-bit, press Run, confirm,
ask the window to close while it is busy (it must stay), watch the busy
display to its end and check that the stand-ins of the driver kit were
started with the right arguments in the right folders. A screenshot follows
each step; at the end a close request closes the window and ends the
program.

Run by scripts/demo brimwick --tour; exits non-zero when any check fails.
"""

import os
import time

import xwin
from driver import TourFailed, exit_with, run_tour, tour_arguments

TITLE = "Manual Install/Uninstall dirvers"
BUSY_SECONDS = 26

# Pixel places (left, top, width, height) in the client area: the radio
# buttons sit in group boxes on Panel2, which starts 57 pixels down.
PANEL2 = (0, 57)
GROUPBOX1 = (44, 8)
GROUPBOX2 = (44, 76)
GROUPBOX3 = (44, 151)
RB_UNINSTAL = (139, 25, 66, 17)
RB_WIN7 = (18, 41, 191, 17)
RB_64BIT = (145, 25, 53, 17)
BTN_RUN = (44, 15, 86, 24)
BTN_CLOSE = (199, 15, 81, 25)
LABEL1 = (7, 226, 319, 35)


# The window asks the window manager for no border icons (no system menu,
# no minimise, maximise or close box) through its Motif hints: the fields
# flags, functions and decorations, with the bits the Motif window manager
# defines for them.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 0x1, 0x2
MWM_FUNC_ALL, MWM_FUNC_MOVE = 0x1, 0x4
MWM_FUNC_ICONS = {0x8: "minimise", 0x10: "maximise", 0x20: "close"}
MWM_DECOR_ALL, MWM_DECOR_BORDER, MWM_DECOR_TITLE = 0x1, 0x2, 0x8
MWM_DECOR_ICONS = {0x10: "system menu", 0x20: "minimise", 0x40: "maximise"}


def in_panel2(group, place):
    left, top, width, height = place
    return (PANEL2[0] + group[0] + left, PANEL2[1] + group[1] + top, width, height)


def indicator(place):
    """A point on a radio button's indicator (at its left end)."""
    left, top, _, height = place
    return left + 7, top + height // 2


def center(place):
    left, top, width, height = place
    return left + width // 2, top + height // 2


def read_launches(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


class BrimwickTour:
    def __init__(self, d, kit, launches):
        self.d = d
        self.kit = os.path.realpath(kit)
        self.launches = launches

    def choose(self, title, slug, place, caption):
        d = self.d

        def checked(t):
            rb = t.find("radio button", caption)
            return rb is not None and rb.checked and rb
        d.step(title)
        d.expect_control(*center(place), "radio button", caption)
        d.click(*indicator(place))
        d.wait_until(f"{caption!r} chosen", checked, timeout=30)
        d.require_answering()
        d.shot(slug)

    def busy_label(self, t):
        label = t.find("label", pred=lambda n: n.name.startswith("In processing, please wait"))
        return label

    def run(self):
        d = self.d
        d.step("the window after start")
        d.wait_until("the window's controls", lambda t: t.find("push button", "Run"))
        d.expect_control(*center(BTN_RUN), "push button", "Run")
        self.check_no_border_icons()
        d.require_answering()
        d.shot("start")

        self.choose("choose Uninstall", "uninstall", in_panel2(GROUPBOX1, RB_UNINSTAL),
                    "Uninstall")
        self.choose("choose Windows2008/Vista/Win7", "win7", in_panel2(GROUPBOX2, RB_WIN7),
                    "Windows2008/Vista/Win7")
        self.choose("choose 64-bit", "64bit", in_panel2(GROUPBOX3, RB_64BIT), "64-bit")

        d.step("click Run")
        d.click(*center(BTN_RUN))
        box = d.wait_until("the confirmation \"Are you sure to continue?\"",
                           d.message_box_saying("Are you sure to continue?"), timeout=30)
        if not d.windows_named("^Confirm$"):
            raise TourFailed("the confirmation is not titled \"Confirm\"")
        if box.find("push button", "Cancel") is None:
            raise TourFailed("the confirmation has no Cancel button")
        d.require_answering()
        d.shot("confirm")

        d.step("click the confirmation's OK")
        d.press_message_button(box, "OK")
        confirmed = time.monotonic()

        def busy(t):
            label = self.busy_label(t)
            run = t.find("push button", "Run")
            return (label is not None and run is not None and not run.enabled
                    and d.message_box(t) is None) and label
        label = d.wait_until("the busy display, Run disabled", busy, timeout=30)
        d.say(f"     {label.name}")
        d.require_answering()
        d.shot("busy")

        d.step("ask the window to close while it is busy")
        xwin.request_close(d.display, d.window)
        time.sleep(1.0)
        if not d.app_alive():
            raise TourFailed("the program ended on a close request while busy")
        if not d.windows_named("^" + TITLE + "$"):
            raise TourFailed("the window closed on a close request while busy")
        label = d.wait_until("the busy display still running", busy, timeout=10)
        d.say(f"     refused: the window stays, {label.name!r}")
        d.require_answering()
        d.shot("close-refused")

        self.check_launches()

        d.step(f"wait for the busy display to end ({BUSY_SECONDS} s after the confirmation)")
        texts = set()

        def idle(t):
            label = self.busy_label(t)
            if label is not None:
                texts.add(label.name)
            run = t.find("push button", "Run")
            return run is not None and run.enabled and label is None
        d.wait_until("Run enabled again and the busy text gone", idle,
                     timeout=BUSY_SECONDS + 60, interval=0.5)
        ended = time.monotonic() - confirmed
        d.say(f"     idle again {ended:.1f} s after the confirmation; busy texts seen: "
              + ", ".join(sorted(texts)))
        # The busy period is measured from the confirmation, which the program
        # received after the click: it cannot end sooner after the click.
        if ended < BUSY_SECONDS:
            raise TourFailed(f"the busy display ended {ended:.1f} s after the confirmation, "
                             f"before {BUSY_SECONDS} s")
        if len(texts) < 2:
            raise TourFailed(f"the busy text did not change while busy: {texts}")
        d.require_answering()
        d.shot("idle")

        d.step("ask the window to close while idle")
        xwin.request_close(d.display, d.window)
        deadline = time.monotonic() + 30
        while d.app_alive() and time.monotonic() < deadline:
            time.sleep(0.2)
        if d.app_alive():
            raise TourFailed("the window did not close on a close request while idle")
        d.say("     the window closed and the program ended")

    def check_no_border_icons(self):
        """The window's Motif hints ask for a border and a title bar and
        allow moving only. What the window manager makes of them is its own
        business (openbox keeps its close and minimise buttons whatever a
        window asks): it is shown, not checked."""
        d = self.d
        hints = d.window_property(d.window, "_MOTIF_WM_HINTS")
        if len(hints) < 3:
            raise TourFailed(f"the window has no usable _MOTIF_WM_HINTS: {hints}")
        flags, functions, decorations = (int(v, 0) for v in hints[:3])
        wrong = []
        if flags & (MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS) != \
                MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS:
            wrong.append(f"flags {flags:#x} do not give both functions and decorations")
        if functions != MWM_FUNC_MOVE:
            wrong.append(f"functions {functions:#x} allow more than moving: "
                         + ", ".join(n for b, n in MWM_FUNC_ICONS.items() if functions & b))
        if decorations & MWM_DECOR_ALL or any(decorations & b for b in MWM_DECOR_ICONS):
            wrong.append(f"decorations {decorations:#x} ask for icons: "
                         + ", ".join(n for b, n in MWM_DECOR_ICONS.items() if decorations & b))
        if decorations & (MWM_DECOR_BORDER | MWM_DECOR_TITLE) != MWM_DECOR_BORDER | MWM_DECOR_TITLE:
            wrong.append(f"decorations {decorations:#x} lack the border or the title bar")
        if wrong:
            raise TourFailed("_MOTIF_WM_HINTS " + ", ".join(hints) + ": " + "; ".join(wrong))
        d.say(f"     _MOTIF_WM_HINTS {', '.join(hints[:3])}: a border and a title bar, "
              f"moving only")
        if d.window_manager():
            actions = d.window_property(d.window, "_NET_WM_ALLOWED_ACTIONS")
            d.say("     the window manager offers: "
                  + (", ".join(a.replace("_NET_WM_ACTION_", "") for a in actions) or "nothing"))

    def check_launches(self):
        d = self.d
        d.step("check what the stand-ins recorded")
        want = [
            ("regsvr32.exe", self.kit, "vsport.dll /u /s"),
            ("vsbsetup.exe", os.path.join(self.kit, "NT6x64"), "/u"),
        ]
        deadline = time.monotonic() + 30
        got = []
        while time.monotonic() < deadline:
            got = read_launches(self.launches)
            if len(got) >= len(want):
                break
            time.sleep(0.2)
        got_t = [tuple(r) for r in got]
        for program, folder, args in got_t:
            d.say(f"     {program} started in {folder} with \"{args}\"")
        if got_t != want:
            raise TourFailed(f"the stand-ins recorded {got_t}, expected {want} in that order")


def main():
    ap = tour_arguments(__doc__)
    ap.add_argument("--kit", required=True, help="the driver-kit folder Brimwick runs from")
    ap.add_argument("--launches", required=True, help="the file the stand-ins write to")
    args = ap.parse_args()
    if not run_tour(args, TITLE, "Brimwick",
                    lambda d: BrimwickTour(d, args.kit, args.launches).run()):
        return 1
    print("Brimwick tour: every step as expected.", flush=True)
    return 0


if __name__ == "__main__":
    exit_with(main)
