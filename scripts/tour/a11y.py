"""Reading a running Qt window through its accessibility interface (AT-SPI).

The tours click with xdotool at the places where the controls belong; this
module is how they see what happened: which control sits at a point, what a
label, box or list shows, whether a button is enabled, what a message box
says. It needs python3-dbus and a private accessibility bus (see session.py);
the programs run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

Every call into the program is answered by its event loop, so a program
whose loop is stuck answers nothing: the tours use that too.
"""

import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
TEXT = "org.a11y.atspi.Text"
PROPERTIES = "org.freedesktop.DBus.Properties"
REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
SCREEN_COORDS = dbus.UInt32(0)

# AT-SPI state bits.
CHECKED = 4
ENABLED = 8
FOCUSED = 12
SENSITIVE = 24
SHOWING = 25
VISIBLE = 30
INDETERMINATE = 32


class Node:
    """One accessible object, as it was when the snapshot was taken."""

    def __init__(self, role, name, extents, states, text, children):
        self.role = role
        self.name = name
        self.x, self.y, self.w, self.h = extents
        self.states = states
        self.text = text  # the editable text of boxes, else None
        self.children = children

    def has(self, state):
        return state in self.states

    @property
    def showing(self):
        return self.has(SHOWING) and self.w > 0 and self.h > 0

    @property
    def enabled(self):
        return self.has(ENABLED)

    @property
    def checked(self):
        return self.has(CHECKED)

    def contains(self, x, y):
        return self.x <= x < self.x + self.w and self.y <= y < self.y + self.h

    def center(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def find_all(self, role=None, name=None, showing=True, pred=None):
        return [n for n in self.walk()
                if (role is None or n.role == role) and (name is None or n.name == name)
                and (not showing or n.showing) and (pred is None or pred(n))]

    def find(self, role=None, name=None, showing=True, pred=None):
        found = self.find_all(role, name, showing, pred)
        return found[0] if found else None

    def at(self, x, y, roles=None):
        """The innermost shown object at a screen point (of one of `roles`)."""
        best = None
        for n in self.walk():
            if n.showing and n.contains(x, y) and (roles is None or n.role in roles):
                if best is None or n.w * n.h <= best.w * best.h:
                    best = n
        return best

    def value(self):
        """What the control shows: a box's text, else its name."""
        return self.text if self.text is not None else self.name

    def __repr__(self):
        return (f"<{self.role} {self.name!r} text={self.text!r} at {self.x},{self.y} "
                f"{self.w}x{self.h}{' disabled' if not self.enabled else ''}>")


def _states(words):
    out = set()
    for i, word in enumerate(words):
        for bit in range(32):
            if int(word) & (1 << bit):
                out.add(i * 32 + bit)
    return out


class Bus:
    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)

    def _obj(self, name, path):
        return self.bus.get_object(name, path, introspect=False)

    def applications(self):
        """(bus name, application name, process id) of every application."""
        out = []
        reg = dbus.Interface(self._obj(REGISTRY, ROOT), ACCESSIBLE)
        dbus_iface = dbus.Interface(self._obj("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                    "org.freedesktop.DBus")
        for name, path in reg.GetChildren(timeout=10):
            try:
                app = self._obj(name, path)
                title = dbus.Interface(app, PROPERTIES).Get(ACCESSIBLE, "Name", timeout=10)
                pid = int(dbus_iface.GetConnectionUnixProcessID(name))
                out.append((str(name), str(title), pid))
            except dbus.DBusException:
                continue
        return out

    def find_application(self, title=None, pid=None, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                for name, app_title, app_pid in self.applications():
                    if (title is None or app_title == title) and (pid is None or app_pid == pid):
                        return name
            except dbus.DBusException:
                pass
            if time.monotonic() > deadline:
                raise TimeoutError(f"no application {title or pid} on the accessibility bus")
            time.sleep(0.2)

    def snapshot(self, app, timeout=20):
        """The whole tree of an application's windows. A program that does
        not answer within `timeout` seconds raises dbus.DBusException."""
        return self._node(app, ROOT, timeout)

    def _node(self, name, path, timeout):
        obj = self._obj(name, path)
        acc = dbus.Interface(obj, ACCESSIBLE)
        props = dbus.Interface(obj, PROPERTIES)
        role = str(acc.GetRoleName(timeout=timeout))
        label = str(props.Get(ACCESSIBLE, "Name", timeout=timeout))
        states = _states(acc.GetState(timeout=timeout))
        try:
            extents = tuple(int(v) for v in dbus.Interface(obj, COMPONENT).GetExtents(
                SCREEN_COORDS, timeout=timeout))
        except dbus.DBusException:
            extents = (0, 0, 0, 0)
        text = None
        if role in ("text", "password text", "entry"):
            try:
                text = str(dbus.Interface(obj, TEXT).GetText(0, -1, timeout=timeout))
            except dbus.DBusException:
                text = None
        children = []
        # Closed drop-down lists hold every item; nothing in them is needed.
        if not (role == "list" and SHOWING not in states):
            for child_name, child_path in acc.GetChildren(timeout=timeout):
                children.append(self._node(str(child_name), str(child_path), timeout))
        return Node(role, label, extents, states, text, children)
