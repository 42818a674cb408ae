"""Drives the built program on a private X server, as a user would.

A test script gets the program's path as its first argument and uses a Session:

    import sys
    from xdriver import Session, fail

    with Session(sys.argv[1]) as s:
        win = s.window("Nodrell")
        s.click(win, 30, 10)          # window-relative pixels
        s.key("Down", "Return")
        code = s.wait_exit(10)
        if code != 0:
            fail(f"exit status {code}")

The session starts Xvfb on a free display (chosen by Xvfb itself, never listening on TCP), runs the program
there with QT_QPA_PLATFORM=xcb, and on leaving the block stops both, also when the block raised. No window
manager runs: windows have no frames, so a window's geometry is its client area, and closing "by the window
manager" is done by sending the WM_DELETE_WINDOW message a window manager would send (close()).

Needs xvfb, xdotool and x11-utils (xwininfo); imagemagick (import) only for screenshots, which are optional.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
_LSAN_SUPP = os.path.normpath(os.path.join(_HERE, "..", "lsan.supp"))


class DriverError(Exception):
    """A step of the drive failed; the message says which and why."""


def fail(reason):
    """Prints the reason and ends the test script with status 1."""
    print(f"FAIL: {reason}", file=sys.stderr, flush=True)
    sys.exit(1)


def _run(args, timeout=10, env=None, check=True):
    try:
        r = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        raise DriverError(f"{' '.join(args)} did not finish within {timeout} s") from None
    if check and r.returncode != 0:
        raise DriverError(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
    return r.stdout


class Session:
    """An X server with the program running on it. Use it as a context manager.

    program: path of the executable; args: its command-line arguments;
    screen: Xvfb's screen as WIDTHxHEIGHTxDEPTH; env: extra environment for the program.
    """

    def __init__(self, program, args=(), screen="1280x1024x24", env=None):
        self.program = os.path.abspath(program)
        self.args = list(args)
        self.screen = screen
        self.extra_env = dict(env or {})
        self.display = None
        self.xvfb = None
        self.proc = None
        self.returncode = None
        self._tmp = tempfile.TemporaryDirectory(prefix="nodrell-e2e-")
        self.log_path = os.path.join(self._tmp.name, "program.log")
        self._log = None

    # Lifecycle

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            self.dump("the test failed")
        self.stop()
        return False

    def start(self):
        """Starts Xvfb and waits until it accepts clients, then starts the program on it."""
        for tool in ("Xvfb", "xdotool", "xwininfo"):
            if not shutil.which(tool):
                raise DriverError(f"{tool} is not installed (scripts/install-deps.sh test installs it)")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        try:
            # Xvfb writes the display number once it is ready for clients.
            os.set_blocking(read_fd, False)
            while not number.endswith(b"\n"):
                if self.xvfb.poll() is not None:
                    raise DriverError(f"Xvfb exited with status {self.xvfb.returncode} before it was ready")
                if time.monotonic() > deadline:
                    raise DriverError("Xvfb did not become ready within 20 s")
                try:
                    chunk = os.read(read_fd, 16)
                except BlockingIOError:
                    time.sleep(0.05)
                    continue
                if not chunk:
                    raise DriverError("Xvfb closed its display pipe without naming a display")
                number += chunk
        finally:
            os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.launch()

    def env(self):
        """The environment the program and the X tools run in."""
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("XAUTHORITY", None)
        # The test build carries AddressSanitizer; leaks inside system libraries are suppressed, ours are not.
        if "suppressions=" not in env.get("LSAN_OPTIONS", "") and os.path.exists(_LSAN_SUPP):
            env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + f":suppressions={_LSAN_SUPP}").lstrip(":")
        env.setdefault("ASAN_OPTIONS", "detect_stack_use_after_return=0")
        env.update(self.extra_env)
        return env

    def launch(self):
        """Starts the program (again, after it has ended) on this session's display."""
        if self.proc is not None and self.proc.poll() is None:
            raise DriverError("the program is still running")
        if self._log:
            self._log.close()
        self._log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([self.program] + self.args, env=self.env(), stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.returncode = None

    def stop(self):
        """Ends the program and Xvfb, whatever state they are in."""
        if self.proc is not None and self.proc.poll() is None:
            _terminate(self.proc)
        if self.xvfb is not None and self.xvfb.poll() is None:
            _terminate(self.xvfb)
        self.xvfb = None
        if self._log:
            self._log.close()
            self._log = None
        self._tmp.cleanup()

    def program_output(self):
        """What the program wrote to stdout and stderr so far."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def dump(self, why):
        """Prints the program's output, and saves a screenshot when NODRELL_E2E_SHOTS names a folder."""
        print(f"--- {why}; program output:\n{self.program_output()}---", file=sys.stderr, flush=True)
        folder = os.environ.get("NODRELL_E2E_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.screenshot(os.path.join(folder, f"failure-{int(time.time())}.png"))

    # The program

    def wait_exit(self, timeout=10):
        """Waits for the program to end; returns its exit status, or None when it still runs after timeout."""
        try:
            self.returncode = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.returncode

    def running(self):
        """True while the program runs."""
        return self.proc is not None and self.proc.poll() is None

    # Windows

    def xdotool(self, *args, timeout=10):
        """Runs xdotool with the arguments on this display; returns its output."""
        return _run(["xdotool", *args], timeout=timeout, env=self.env())

    def window(self, title="Nodrell", timeout=15):
        """Waits until a visible window with exactly this title exists; returns its X window id."""
        deadline = time.monotonic() + timeout
        while True:
            if self.proc is not None and self.proc.poll() is not None:
                raise DriverError(f"the program exited with status {self.proc.returncode} before showing "
                                  f"a window titled {title!r}")
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{_regex(title)}$"],
                               capture_output=True, text=True, env=self.env(), timeout=10)
            ids = r.stdout.split()
            if ids:
                return int(ids[-1])
            if time.monotonic() > deadline:
                raise DriverError(f"no window titled {title!r} appeared within {timeout} s")
            time.sleep(0.1)

    def wait_window(self, title, timeout=15):
        """The same as window(): waits for a window titled so and returns its id."""
        return self.window(title, timeout)

    def wait_window_gone(self, win, timeout=10):
        """Waits until the window is no longer viewable; returns True when it went within the timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = subprocess.run(["xwininfo", "-id", str(win)], capture_output=True, text=True, env=self.env(),
                               timeout=10)
            if r.returncode != 0 or "IsViewable" not in r.stdout:
                return True
            time.sleep(0.1)
        return False

    def geometry(self, win):
        """The window's place on the screen and its size: (x, y, width, height)."""
        out = _run(["xwininfo", "-id", str(win)], env=self.env())
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        except (KeyError, ValueError):
            raise DriverError(f"cannot read the geometry of window {win}: {out!r}") from None

    def screen_size(self):
        """The width and height of the X screen."""
        w, h = self.xdotool("getdisplaygeometry").split()
        return int(w), int(h)

    # Input

    def click(self, win, x, y, button=1):
        """Moves the pointer to (x, y) inside the window and clicks the button there."""
        self.xdotool("mousemove", "--window", str(win), str(x), str(y))
        time.sleep(0.1)
        self.xdotool("click", str(button))
        time.sleep(0.2)

    def focus(self, win):
        """Gives the window the keyboard focus."""
        self.xdotool("windowfocus", "--sync", str(win))

    def type(self, text):
        """Types the text into whatever has the keyboard focus.

        xdotool reads its argument in its own locale; it gets UTF-8, as Python hands it over, also when the
        program runs under another character set.
        """
        _map_keysyms(self.display, text)
        _run(["xdotool", "type", "--delay", "30", "--", text], timeout=30 + len(text) / 10,
             env=dict(self.env(), LC_ALL="C.UTF-8"))
        time.sleep(0.1)

    def key(self, *keys):
        """Presses the keys one after another (xdotool names: Return, Down, alt+F4, ctrl+a, ...)."""
        for k in keys:
            self.xdotool("key", "--", k)
            time.sleep(0.15)

    def close(self, win):
        """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
        _send_delete_window(self.display, win)

    def screenshot(self, path):
        """Saves the whole screen as an image when imagemagick is installed; returns whether it did."""
        if not shutil.which("import"):
            return False
        r = subprocess.run(["import", "-window", "root", path], capture_output=True, env=self.env(), timeout=30)
        return r.returncode == 0


def _regex(text):
    return "".join("\\" + c if c in r".^$*+?()[]{}|\/" else c for c in text)


def _terminate(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _x11():
    # libX11 through ctypes: no Python X binding needs to be installed for the few calls made here.
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _keysym(char):
    code = ord(char)
    return code if 0x20 <= code <= 0xff else 0x01000000 | code


def _map_keysyms(display, text):
    """Gives each character of the text that the keyboard map lacks a key of its own.

    xdotool otherwise maps such a character to a spare key just for the moment of its key press; a client
    that reads the press after the map was put back sees another character.
    """
    wanted = {_keysym(c) for c in text if ord(c) > 0x7e}
    if not wanted:
        return
    x11 = _x11()
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise DriverError(f"cannot open display {display}")
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        table = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
        present = set()
        spare = []
        for k in range(count):
            syms = [table[k * per.value + i] for i in range(per.value)]
            present.update(syms)
            if not any(syms):
                spare.append(low.value + k)
        x11.XFree(table)
        for keysym in sorted(wanted - present):
            if not spare:
                raise DriverError("no spare key left for the characters to type")
            both = (ctypes.c_ulong * 2)(keysym, keysym)
            x11.XChangeKeyboardMapping(dpy, spare.pop(), 2, both, 1)
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)
    time.sleep(0.2)


def _send_delete_window(display, win):
    x11 = _x11()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise DriverError(f"cannot open display {display}")
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = win
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, win, 0, 0, ctypes.byref(ev)):
            raise DriverError("XSendEvent refused the WM_DELETE_WINDOW message")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)
