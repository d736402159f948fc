"""Small X11 helpers for driving and checking windows in the tours.

xdotool does the mouse and the keyboard; what it cannot do is done here
through libX11 with ctypes (no extra Python package needed):

  - ask a window to close the way a window manager does (a WM_DELETE_WINDOW
    client message), so that the program's close guard is what decides;
  - check that a program's event loop answers (a _NET_WM_PING round trip,
    answered by the toolkit itself, not by a window manager);
  - read the CLIPBOARD selection as UTF-8 text (a message box copies its
    title and text there on Ctrl+C).

Every function takes the display name and opens its own short-lived
connection, so a failure in one step cannot poison the next.
"""

import ctypes
import ctypes.util
import select
import time

_lib = None


def _x11():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                   ctypes.c_long, ctypes.c_void_p]
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                          ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        _lib = lib
        # A BadWindow from a window that has just gone away must not end the
        # tour: the callers look at the outcome themselves.
        _lib._handler = _ERROR_HANDLER(lambda dpy, ev: 0)
        lib.XSetErrorHandler(ctypes.cast(_lib._handler, ctypes.c_void_p))
    return _lib


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

# Event types and masks from X.h.
_CLIENT_MESSAGE = 33
_SELECTION_NOTIFY = 31
_NO_EVENT_MASK = 0
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
_CURRENT_TIME = 0
_ANY_PROPERTY_TYPE = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage),
                ("selection", _SelectionEvent), ("pad", ctypes.c_long * 24)]


class _Display:
    def __init__(self, name):
        self.lib = _x11()
        self.dpy = self.lib.XOpenDisplay(name.encode() if name else None)
        if not self.dpy:
            raise RuntimeError(f"cannot open X display {name!r}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.lib.XCloseDisplay(self.dpy)

    def atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)

    def root(self):
        return self.lib.XDefaultRootWindow(self.dpy)

    def next_event(self, deadline):
        """The next event, or None once the deadline (time.monotonic) passes."""
        ev = _Event()
        fd = self.lib.XConnectionNumber(self.dpy)
        while True:
            if self.lib.XPending(self.dpy) > 0:
                self.lib.XNextEvent(self.dpy, ctypes.byref(ev))
                return ev
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], min(left, 0.2))


def request_close(display, window):
    """Asks `window` to close as a window manager's close button does."""
    with _Display(display) as d:
        ev = _Event()
        ev.client.type = _CLIENT_MESSAGE
        ev.client.window = window
        ev.client.message_type = d.atom("WM_PROTOCOLS")
        ev.client.format = 32
        ev.client.l[0] = d.atom("WM_DELETE_WINDOW")
        ev.client.l[1] = _CURRENT_TIME
        d.lib.XSendEvent(d.dpy, window, 0, _NO_EVENT_MASK, ctypes.byref(ev))
        d.lib.XSync(d.dpy, 0)


def ping(display, window, timeout):
    """True when the program owning `window` answers a _NET_WM_PING within
    `timeout` seconds. The toolkit answers from its event loop by sending the
    message back to the root window, so an answer means the loop runs."""
    with _Display(display) as d:
        root = d.root()
        # The answer goes to the root window for clients that listen there
        # with StructureNotify (Qt) or SubstructureNotify (others); any
        # number of clients may listen with either.
        d.lib.XSelectInput(d.dpy, root, _STRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_NOTIFY_MASK)
        protocols = d.atom("WM_PROTOCOLS")
        net_ping = d.atom("_NET_WM_PING")
        stamp = int(time.time() * 1000) & 0x7FFFFFFF
        ev = _Event()
        ev.client.type = _CLIENT_MESSAGE
        ev.client.window = window
        ev.client.message_type = protocols
        ev.client.format = 32
        ev.client.l[0] = net_ping
        ev.client.l[1] = stamp
        ev.client.l[2] = window
        d.lib.XSendEvent(d.dpy, window, 0, _NO_EVENT_MASK, ctypes.byref(ev))
        d.lib.XFlush(d.dpy)
        deadline = time.monotonic() + timeout
        while True:
            got = d.next_event(deadline)
            if got is None:
                return False
            c = got.client
            if (got.type == _CLIENT_MESSAGE and c.message_type == protocols
                    and c.l[0] == net_ping and c.l[1] == stamp):
                return True


def read_clipboard(display, timeout=5.0):
    """The CLIPBOARD selection as text, or None when nobody offers one."""
    with _Display(display) as d:
        win = d.lib.XCreateSimpleWindow(d.dpy, d.root(), 0, 0, 1, 1, 0, 0, 0)
        clipboard = d.atom("CLIPBOARD")
        utf8 = d.atom("UTF8_STRING")
        prop = d.atom("TOUR_CLIPBOARD")
        d.lib.XConvertSelection(d.dpy, clipboard, utf8, prop, win, _CURRENT_TIME)
        d.lib.XFlush(d.dpy)
        deadline = time.monotonic() + timeout
        try:
            while True:
                got = d.next_event(deadline)
                if got is None:
                    return None
                if got.type != _SELECTION_NOTIFY:
                    continue
                if got.selection.property == 0:
                    return None
                actual_type = ctypes.c_ulong()
                actual_format = ctypes.c_int()
                nitems = ctypes.c_ulong()
                after = ctypes.c_ulong()
                data = ctypes.c_void_p()
                d.lib.XGetWindowProperty(d.dpy, win, prop, 0, 1 << 20, 1,
                                         _ANY_PROPERTY_TYPE, ctypes.byref(actual_type),
                                         ctypes.byref(actual_format), ctypes.byref(nitems),
                                         ctypes.byref(after), ctypes.byref(data))
                if not data.value:
                    return None
                try:
                    raw = ctypes.string_at(data.value, nitems.value)
                finally:
                    d.lib.XFree(data)
                return raw.decode("utf-8", "replace")
        finally:
            d.lib.XDestroyWindow(d.dpy, win)
