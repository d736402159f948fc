#!/usr/bin/python3
"""The Quillon tour on Windows: Quillon64.exe under Wine, driven as a person
would, against the simulator's modules in the lab.

搜索网卡, 搜索设备, a row of the list, 读取配置, a new device name and local
port, 设置配置 and its message's OK, then 模块初始化 on another module and
its message. The window is read with quillon-inspect (in the program's Wine
prefix) and used with real X input; a screenshot follows each step. At the
end the simulator's stored block of the edited module is compared, byte for
byte, with the block it started from plus exactly the changes the tool
makes on the way (the same check as the Linux tour).

Run by scripts/demo-windows on the lab's pc side, on an X display with a
window manager; exits non-zero when any check fails. Without --tour it only
starts the window and waits until it is closed.
"""

import argparse
import os
import sys
import time

import block as blk
import fixture
from quillon_tour import check_stored
from wine_window import WindowFailed, WineWindow

OK_WRITE = "设置设备数据,成功！"
OK_RESET = "设备初始化,成功！"


class Win32Tour:
    def __init__(self, w, args, modules):
        self.w = w
        self.args = args
        self.modules = modules
        self.edit = fixture.by_name(modules, args.edit)
        self.init = fixture.by_name(modules, args.init)
        self.number = 0

    def step(self, title):
        self.number += 1
        print(f"{self.number:2d}. {title}", flush=True)

    def shot(self, slug):
        path = os.path.join(self.args.shots, f"{self.number:02d}-{slug}.png")
        self.w.screenshot(path)

    def row_of(self, s, module):
        rows = s["ListView1"].rows
        for i, row in enumerate(rows):
            if row[0] == module.name and row[2] == module.list_mac():
                return i, row
        raise WindowFailed(f"{module.name!r} ({module.list_mac()}) is not in the list: {rows}")

    def click_row(self, module):
        """Scrolls the list with the wheel until the module's row shows, then
        clicks it."""
        w = self.w
        for _ in range(30):
            s = w.inspect()
            _, row = self.row_of(s, module)
            left, top, width, height = s["ListView1"].rect
            rl, rt, rw, rh = row[4]
            # Below the header, inside the list.
            if rt >= top + rh and rt + rh <= top + height - 2:
                w.click_client(s, rl + 20, rt + rh // 2)
                return
            # The wheel scrolls without choosing anything.
            ox, oy = s.origin
            w.wheel(ox + left + width // 2, oy + top + height // 2, down=rt >= top + rh)
        raise WindowFailed(f"could not scroll {module.name!r} into view")

    def confirm(self, text, started=None):
        w = self.w
        box = w.wait_for(f"a message box saying {text!r}",
                         lambda s: next((m for m in s.messages if m[1] == text), None), 90)
        seen = time.monotonic()
        title, _, buttons = box
        if title != self.args.title:
            raise WindowFailed(f"the message box is titled {title!r}, not {self.args.title!r}")
        if len(buttons) != 1:
            raise WindowFailed(f"the message box has the buttons {list(buttons)}, not OK alone")
        print(f"     message box {title!r}: {text} [{next(iter(buttons))}]", flush=True)
        self.shot("message")
        left, top, width, height = next(iter(buttons.values()))
        w.click_screen(left + width // 2, top + height // 2)
        w.wait_for("the message box closed", lambda s: not s.messages, 30)
        return seen

    def refusal(self, s):
        """The longest refusal: a packing length beyond the 32-bit range in
        port 1's "RX打包长度"; nothing is sent. The box gets its text back."""
        w = self.w
        self.step("type a packing length beyond the range and click 设置配置 (refused)")
        kept = s["Text3"].text
        w.click(s, "Text3")
        w.keys("End", *["BackSpace"] * (len(kept) + 1))
        w.type("99999999999")
        w.click(s, "Command4")
        w.wait_for("the refusal", lambda s: any("设置未发送" in m[1] for m in s.messages), 30)
        self.shot("refusal")
        s = w.inspect()
        left, top, width, height = next(iter(s.messages[0][2].values()))
        w.click_screen(left + width // 2, top + height // 2)
        w.wait_for("the message box closed", lambda s: not s.messages, 30)
        w.click(s, "Text3")
        w.keys("End", *["BackSpace"] * 12)
        w.type(kept)
        return w.wait_for("the packing length back", lambda s: s["Text3"].text == kept and s, 30)

    def run(self):
        w = self.w
        self.step("the window after start")
        s = w.start()
        self.shot("start")

        self.step("click 搜索网卡 (list the adapters)")
        w.click(s, "Command1")
        s = w.wait_for("the lab's adapter chosen",
                       lambda s: s["Label1[0]"].text.startswith("IP:192.168.77.1") and s, 60)
        print(f"     {s['Label1[0]'].text}  {s['Label1[1]'].text}", flush=True)
        self.shot("adapters")

        self.step("click 搜索设备 (search the network)")
        w.click(s, "Command2")
        wanted = sorted(m.name for m in self.modules)
        s = w.wait_for(f"all {len(wanted)} modules listed",
                       lambda s: sorted(r[0] for r in s["ListView1"].rows) == wanted
                       and s["Command3"].enabled and s, 90)
        for name, ip, mac, version, _ in s["ListView1"].rows:
            m = fixture.by_name(self.modules, name)
            if (ip, mac, version) != (m.ip, m.list_mac(), str(m.version)):
                raise WindowFailed(f"row {name!r} shows {ip} {mac} {version}, the module is "
                                   f"{m.ip} {m.list_mac()} {m.version}")
        print(f"     {len(wanted)} modules: " + ", ".join(r[0] for r in s["ListView1"].rows),
              flush=True)
        self.shot("modules")

        self.step(f"click the row of {self.edit.name!r}")
        self.click_row(self.edit)
        w.wait_for(f"设备： shows {self.edit.name!r}",
                   lambda s: s["Combo2"].text == self.edit.name, 30)
        self.shot("row")

        before = self.edit.block
        name = blk.field_text(
            before.raw(blk.BASIC_OFFSET, blk.DEVICE_NAME_OFFSET, blk.DEVICE_NAME_WIDTH))
        port = str(before.local_port(1))
        self.step("click 读取配置 (read the configuration)")
        s = w.inspect()
        w.click(s, "Command3")
        s = w.wait_for(f"设备名 {name!r} and 本地端口 {port}",
                       lambda s: s["Text1"].text == name and s["Text2[0]"].text == port and s, 60)
        self.shot("read")
        # The whole form: three clicks on "设备：" make the window tall.
        w.click(s, "Label2", repeat=3)
        s = w.wait_for("the tall window", lambda s: s["Frame3"].rect[1] + s["Frame3"].rect[3]
                       <= s.client[1] and s, 20)
        self.shot("read-tall")
        if self.args.refusal:
            s = self.refusal(s)

        self.step(f"type the name {self.args.new_name!r} and the local port {self.args.new_port}")
        for control, text in (("Text1", self.args.new_name), ("Text2[0]", str(self.args.new_port))):
            w.click(s, control)
            w.keys("End", *["BackSpace"] * (len(s[control].text) + 1))
            w.type(text)
        s = w.wait_for("the typed name and port in their boxes",
                       lambda s: s["Text1"].text == self.args.new_name
                       and s["Text2[0]"].text == str(self.args.new_port) and s, 30)
        self.shot("edited")

        self.step("click 设置配置 (write the configuration)")
        w.click(s, "Command4")
        self.confirm(OK_WRITE)
        self.shot("written")

        self.step(f"click the row of {self.init.name!r}")
        self.click_row(self.init)
        s = w.wait_for(f"设备： shows {self.init.name!r}",
                       lambda s: s["Combo2"].text == self.init.name and s, 30)

        self.step("click 模块初始化 (initialize the module)")
        started = time.monotonic()
        w.click(s, "Command5")
        seen = self.confirm(OK_RESET)
        if seen - started < 2.0:
            raise WindowFailed(f"{OK_RESET} came {seen - started:.2f} s after the click, before "
                               f"the two-second wait was over")
        self.shot("initialized")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--arch", default="win64", help="win64 or win32: Wine's loader for the program")
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--base-prefix")
    ap.add_argument("--exe", required=True)
    ap.add_argument("--inspect", required=True)
    ap.add_argument("--shots", required=True)
    ap.add_argument("--title", default="Quillon64", help="the program's name, on its messages")
    ap.add_argument("--tour", action="store_true")
    ap.add_argument("--refusal", action="store_true",
                    help="after the read, show the longest refusal (for the screenshots)")
    ap.add_argument("--fixture")
    ap.add_argument("--state")
    ap.add_argument("--simulator")
    ap.add_argument("--edit", default="一号车间网关")
    ap.add_argument("--init", default="Kiosk-3")
    # xdotool's typing reaches Wine's programs only for characters of the
    # keyboard map: the default name is Latin (the read shows Chinese names).
    ap.add_argument("--new-name", default="Workshop-2 GW")
    ap.add_argument("--new-port", type=int, default=6001)
    args = ap.parse_args()

    os.makedirs(args.shots, exist_ok=True)
    # Wine's server opens the program's sockets and reads the adapters: it
    # must run here, on the lab's pc side. The prefix is a fresh copy, so the
    # server starts here with the program.
    w = WineWindow(args.wine_run, args.prefix, args.exe, args.inspect,
                   os.path.join(args.shots, "program.log"), base_prefix=args.base_prefix, arch=args.arch)
    w.prepare()
    if not args.tour:
        w.start()
        print("demo-windows: Quillon64.exe is running; close its window to end.", flush=True)
        w.process.wait()
        return 0

    modules = fixture.parse(args.fixture)
    ok = True
    try:
        Win32Tour(w, args, modules).run()
    except WindowFailed as e:
        print(f"TOUR FAILED: {e}", flush=True)
        ok = False
    finally:
        w.stop()
    if ok:
        ok = check_stored(args.simulator, args.state, fixture.by_name(modules, args.edit),
                          fixture.by_name(modules, args.init), args.new_name, args.new_port)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
