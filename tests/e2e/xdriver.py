"""Drives the built program on a private X server, as a user would.

A test script gets the program's path as its first argument and uses a Session:

    import sys
    from xdriver import Session, choose_file, fail

    with Session(sys.argv[1]) as s:
        win = s.window("Nodrell")
        choose_file(s, win, "btnInput", "/tmp/some.csv")   # a button named as the stored layout names it
        s.show_tab(win, "Log")
        print(s.copy_text(win, s.layout.cell("sgLog", 0)))
        s.close(win)
        if s.wait_exit(10) != 0:
            fail("exit status")

The session starts Xvfb on a free display (chosen by Xvfb itself, never listening on TCP), runs the program
there with QT_QPA_PLATFORM=xcb, and on leaving the block stops both, also when the block raised. No window
manager runs: windows have no frames, so a window's geometry is its client area, and closing "by the window
manager" is done by sending the WM_DELETE_WINDOW message a window manager would send (close()).

Each session gives the program and the X tools a home of their own, empty at the start and removed at the end
(HOME, the XDG folders and the runtime folder): Qt's file dialog keeps its history and last folder there, so a
run never opens where an earlier one, or the machine's own user, left it.

Places come from the stored layout as the window tests check it (tests/window/main_layout.txt, see Layout);
only the tabs' widths follow the font, so the tabs are found on the screen (show_tab). No step waits a fixed
time for its effect: each waits for what it needs to see (a window shown or gone, a text copied, a file
written). The one wait by the clock is the double-click time between two clicks at one spot, which is what
makes them two clicks.

Needs xvfb, xdotool, x11-utils (xwininfo) and xclip; imagemagick (import) only for screenshots, which are
optional.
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
import traceback

_HERE = os.path.dirname(os.path.abspath(__file__))
_LSAN_SUPP = os.path.normpath(os.path.join(_HERE, "..", "lsan.supp"))
_LAYOUT = os.path.normpath(os.path.join(_HERE, "..", "window", "main_layout.txt"))
# What copy_text puts on the clipboard first, so that a copy that has not happened yet is never taken for one.
# Qt's double-click time on X when no desktop settings say otherwise is 400 ms; a margin on top of it.
_DOUBLE_CLICK_SECONDS = 0.5
_SENTINEL = "\x01nodrell-e2e: nothing copied yet\x01"


class DriverError(Exception):
    """A step of the drive failed; the message says which and why."""


def fail(reason):
    """Prints the reason and ends the test script with status 1."""
    print(f"FAIL: {reason}", file=sys.stderr, flush=True)
    sys.exit(1)


def run_script(main, prefix="nodrell-e2e-"):
    """The frame of every end-to-end script: main(program, folder) with the program named on the command line
    and a temporary folder removed afterwards; a step that fails ends the script with its reason."""
    if len(sys.argv) != 2:
        fail(f"usage: {os.path.basename(sys.argv[0])} PATH_OF_NODRELL")
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        try:
            main(sys.argv[1], folder)
        except DriverError as e:
            fail(str(e))


def _run(args, timeout=10, env=None, check=True):
    try:
        r = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        raise DriverError(f"{' '.join(args)} did not finish within {timeout} s") from None
    if check and r.returncode != 0:
        raise DriverError(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
    return r.stdout


def wait_until(what, test, timeout=20, every=0.05):
    """Calls test() until it gives a true value, and returns that value; raises DriverError naming `what` when
    none came within the timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        got = test()
        if got:
            return got
        if time.monotonic() > deadline:
            raise DriverError(f"{what}: not within {timeout} s")
        time.sleep(every)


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
        self.home = os.path.join(self._tmp.name, "home")
        self._runtime = os.path.join(self._tmp.name, "runtime")
        self._config_dirs = os.path.join(self._tmp.name, "xdg")
        for folder in (self.home, self._runtime, self._config_dirs):
            os.mkdir(folder, 0o700)
        self.layout = Layout()
        self._tab_centres = {}
        self._last_click = None

    # Lifecycle

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and not issubclass(exc_type, SystemExit):
            traceback.print_exception(exc_type, exc, tb, file=sys.stderr)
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
        """The environment the program and the X tools run in: this session's display and its own empty home."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_")) and k not in ("XAUTHORITY", "HOME")}
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, ".cache")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["XDG_STATE_HOME"] = os.path.join(self.home, ".local", "state")
        env["XDG_RUNTIME_DIR"] = self._runtime
        # Qt reads settings of the whole machine from here (/etc/xdg by default); none are wanted.
        env["XDG_CONFIG_DIRS"] = self._config_dirs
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

    def toplevels(self):
        """The ids of the viewable top-level windows (dialogs, message boxes and popup menus are among them)."""
        return _viewable_toplevels(self.display)

    def new_window(self, before, timeout=15):
        """Waits for a viewable top-level window that was not among `before` (from toplevels()); returns its id.

        A message box or a popup menu may have no title, so windows are told apart by being new.
        """
        deadline = time.monotonic() + timeout
        while True:
            fresh = self.toplevels() - before
            if fresh:
                return max(fresh)
            if self.proc is not None and self.proc.poll() is not None:
                raise DriverError(f"the program exited with status {self.proc.returncode} instead of showing a "
                                  "window")
            if time.monotonic() > deadline:
                raise DriverError(f"no new window appeared within {timeout} s")
            time.sleep(0.05)

    def wait_window_gone(self, win, timeout=10):
        """Waits until the window is no longer viewable; returns True when it went within the timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = subprocess.run(["xwininfo", "-id", str(win)], capture_output=True, text=True, env=self.env(),
                               timeout=10)
            if r.returncode != 0 or "IsViewable" not in r.stdout:
                return True
            time.sleep(0.05)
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
        """Moves the pointer to (x, y) inside the window and clicks the button there.

        The X server takes the move and the click in that order, and the program takes the click after every
        key and click sent before it; a step that needs the click's effect waits for it to show (a window, a
        copied text).
        """
        # A second click of the same button at the same spot within Qt's double-click time would be taken for a
        # double click (which opens a grid cell's editor, for one): it is sent once the first has aged past it.
        last = self._last_click
        if last is not None and last[:2] == (win, button) and max(abs(last[2] - x), abs(last[3] - y)) <= 5:
            time.sleep(max(0.0, last[4] + _DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.xdotool("mousemove", "--window", str(win), str(x), str(y), "click", str(button))
        self._last_click = (win, button, x, y, time.monotonic())

    def click_on(self, win, name, button=1):
        """Clicks the middle of the component that the stored layout names so."""
        self.click(win, *self.layout.place(name), button=button)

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

    def key(self, *keys):
        """Presses the keys one after another (xdotool names: Return, Down, alt+F4, ctrl+a, ...)."""
        if keys:
            self.xdotool("key", "--delay", "30", "--", *keys)

    # The clipboard: what a user copies is what the program shows

    def clipboard(self):
        """The text on the clipboard, or None when nothing owns it."""
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, env=self._xclip_env(),
                           timeout=10)
        return r.stdout.decode("utf-8", errors="replace") if r.returncode == 0 else None

    def set_clipboard(self, text):
        """Puts the text on the clipboard (xclip keeps serving it in the background until another client
        takes the clipboard, or the display ends)."""
        r = subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode("utf-8"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self._xclip_env(), timeout=10)
        if r.returncode != 0:
            raise DriverError("xclip could not take the clipboard")
        # xclip owns it once its background copy has started; the owner answers before this returns.
        wait_until("the clipboard taking the text", lambda: self.clipboard() == text, 10, every=0.02)

    def copy_keys(self, keys, timeout=10):
        """Presses the keys, which make the program copy a text, and gives that text once it is on the
        clipboard; None when nothing was copied within the timeout."""
        self.set_clipboard(_SENTINEL)
        self.key(*keys)
        deadline = time.monotonic() + timeout
        while True:
            text = self.clipboard()
            if text is not None and text != _SENTINEL:
                return text
            if time.monotonic() > deadline or not self.running():
                return None
            time.sleep(0.05)

    def copy_text(self, win, place, timeout=10):
        """What the window shows at the place (x, y), as a user gets it: a click there and Ctrl+C. None when
        nothing was copied within the timeout (nothing to copy there, or the program is busy)."""
        self.set_clipboard(_SENTINEL)
        self.click(win, *place)
        return self.copy_keys(("ctrl+c",), timeout)

    def _xclip_env(self):
        if not shutil.which("xclip"):
            raise DriverError("xclip is not installed (scripts/install-deps.sh test installs it)")
        return dict(self.env(), LC_ALL="C.UTF-8")

    # Tabs

    def show_tab(self, win, caption, tabs="tbwCSV"):
        """Clicks the tab with this caption of the tab widget that the stored layout names `tabs`."""
        self.click(win, *self.tab_place(win, caption, tabs))

    def tab_place(self, win, caption, tabs="tbwCSV"):
        """The middle of the tab with this caption. The layout gives the tab bar's place, its height and the
        order of the tabs; their widths follow the font, so each tab is where its caption stands on the screen:
        the captions are the runs of dark pixels along the middle of the bar, one per tab, in the stored order."""
        key = (win, tabs)
        x, y, width, height, captions = self.layout.tab_bar(tabs)
        deadline = time.monotonic() + 10
        while key not in self._tab_centres:
            runs = []
            for column in _dark_columns(self.display, win, x, y + height // 2 - 4, width, 9):
                if runs and column - runs[-1][1] <= 6:
                    runs[-1][1] = column
                else:
                    runs.append([column, column])
            if len(runs) == len(captions):
                self._tab_centres[key] = {c: (x + (a + b) // 2, y + height // 2) for c, (a, b) in zip(captions, runs)}
            elif time.monotonic() > deadline:
                raise DriverError(f"the tab bar of {tabs} shows {len(runs)} captions, not {len(captions)}")
            else:
                time.sleep(0.1)  # the window is not drawn yet
        try:
            return self._tab_centres[key][caption]
        except KeyError:
            raise DriverError(f"{tabs} has no tab {caption!r}") from None

    def pixels(self, win, x, y, width, height):
        """The window's pixels in the area at (x, y), as rows of (red, green, blue), read from the X server."""
        return _pixels(self.display, win, x, y, width, height)

    def close(self, win):
        """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
        _send_delete_window(self.display, win)

    def screenshot(self, path):
        """Saves the whole screen as an image when imagemagick is installed; returns whether it did."""
        if not shutil.which("import"):
            return False
        r = subprocess.run(["import", "-window", "root", path], capture_output=True, env=self.env(), timeout=30)
        return r.returncode == 0


class Layout:
    """The main window's stored layout as the window tests hold it against the program (main_layout.txt): each
    component's name, kind, place inside its parent and size, and the settings the places below need.

    place(name) is the middle of a component in window coordinates; cell(name, row) a place inside the first
    data column of a grid's data row; tab_bar(name) the tab bar of a tab widget with its captions in order.
    """

    # The height of a data row whose layout leaves it to the font (rowheight=0): the middle of row r lies
    # inside that row for any font of ordinary size.
    DEFAULT_ROW = 21

    def __init__(self, path=_LAYOUT):
        self.components = {}
        parents = []
        with open(path, encoding="utf-8") as f:
            for line in f:
                text = line.rstrip("\n")
                depth = (len(text) - len(text.lstrip(" "))) // 2
                words = text.split()
                if not words:
                    continue
                if words[0] == "form":
                    size = _size(words)
                    self.components["form"] = {"kind": "form", "parent": None, "at": (0, 0), "size": size}
                    parents = ["form"]
                    continue
                if len(words) >= 2 and words[1].startswith("t") and "=" not in words[0] and not words[0].isdigit():
                    del parents[depth:]
                    parent = parents[-1] if parents else None
                    at = None
                    if "at" in words:
                        x, _, y = words[words.index("at") + 1].partition(",")
                        at = (int(x), int(y)) if x.lstrip("-").isdigit() else None
                    self.components[words[0]] = {"kind": words[1], "parent": parent, "at": at, "size": _size(words),
                                                 "settings": _settings(text), "fixrows": [], "fixcols": []}
                    parents.append(words[0])
                    continue
                # The lines under a grid: its rows and its fixed rows and columns.
                owner = self.components.get(parents[-1]) if parents else None
                if owner is None:
                    continue
                if words[0] == "fixrow":
                    owner["fixrows"].append((int(words[1]), int(_settings(text)["height"])))
                elif words[0] == "fixcol":
                    owner["fixcols"].append((int(words[1]), int(_settings(text)["width"])))
                elif words[0].startswith("rows="):
                    owner["settings"].update(_settings(text))

    def _component(self, name):
        try:
            return self.components[name]
        except KeyError:
            raise DriverError(f"the stored layout has no component {name!r}") from None

    def origin(self, name):
        """The top left corner of the component in window coordinates."""
        c = self._component(name)
        if c["parent"] is None:
            return 0, 0
        px, py = self.origin(c["parent"])
        parent = self._component(c["parent"])
        if c["kind"] == "ttabpage" and parent["kind"] == "ttabwidget":
            # A page stands below its tab widget's tab bar.
            return px, py + int(parent["settings"]["tabheight"])
        if c["at"] is None:
            raise DriverError(f"the stored layout gives no fixed place for {name!r}")
        return px + c["at"][0], py + c["at"][1]

    def place(self, name):
        """The middle of the component in window coordinates."""
        x, y = self.origin(name)
        size = self._component(name)["size"]
        if size is None:
            raise DriverError(f"the stored layout gives no size for {name!r}")
        return x + size[0] // 2, y + size[1] // 2

    def size(self, name):
        return self._component(name)["size"]

    def cell(self, name, row, inset=None):
        """A place in row `row` of the grid, in the middle of the row's height: data rows count from 0, fixed rows
        from -1 (the one next to the data) to -2 and on (the top). `inset` pixels from the grid's left edge; by
        default 20 pixels into the first data column."""
        grid = self._component(name)
        x, y = self.origin(name)
        if inset is None:
            inset = sum(w for _, w in grid["fixcols"]) + 20
        fixed = dict(grid["fixrows"])
        top = y + sum(fixed.values())
        if row < 0:
            if row not in fixed:
                raise DriverError(f"the stored layout gives {name!r} no fixed row {row}")
            return x + inset, top - sum(fixed[r] for r in range(-1, row - 1, -1)) + fixed[row] // 2
        height = int(grid["settings"].get("rowheight", "0")) or self.DEFAULT_ROW
        return x + inset, top + height * row + height // 2

    def left_part(self, name, inset=14):
        """A place `inset` pixels into the component from its left, at the middle of its height (the first
        menu of a menu bar)."""
        x, y = self.origin(name)
        return x + inset, y + self._component(name)["size"][1] // 2

    def tab_bar(self, name):
        """The tab bar of the tab widget: (x, y, width, height, captions in order)."""
        c = self._component(name)
        x, y = self.origin(name)
        captions = [t.strip('"') for t in c["settings"]["tabs"].strip("[]").split(",")]
        return x, y, c["size"][0], int(c["settings"]["tabheight"]), captions


def _size(words):
    for w in words:
        a, sep, b = w.partition("x")
        if sep and a.isdigit() and b.isdigit():
            return int(a), int(b)
    return None


def _settings(text):
    out = {}
    for w in text.split():
        key, sep, value = w.partition("=")
        if sep:
            out[key] = value
    return out


def choose_file(s, win, button, path, timeout=15):
    """Presses the button (a name in the stored layout, such as "btnInput" or "btnOutput", or a place), and in
    the file dialog that opens puts the path into the file name field and confirms it.

    The field gets the focus by its label's mnemonic (Alt+N, "File name"), the path is typed and then read
    back from the field (select all, copy); only when the field holds exactly the path is Return pressed.
    Should the dialog stay, with nothing open over it (a completion list that took the Return has closed), the
    Open or Save button's mnemonic confirms it: no control of the main window answers those keys, should the
    dialog close meanwhile. Returns once the dialog and whatever it opened (a completion list can outlive it a
    moment, and would take the next click for its own closing) have gone.
    """
    place = s.layout.place(button) if isinstance(button, str) else button
    before = s.toplevels()
    s.click(win, *place)
    dialog = s.new_window(before, timeout)
    s.focus(dialog)
    s.key("alt+n")
    held = None
    for _ in range(3):
        s.key("ctrl+a")
        s.type(path)
        held = s.copy_keys(("ctrl+a", "ctrl+c"), 5)
        if held == path:
            break
    else:
        raise DriverError(f"the file dialog's name field holds {held!r} after typing {path!r}")
    deadline = time.monotonic() + timeout
    keys = ("Return",)
    while True:
        s.key(*keys)
        sent = time.monotonic()
        while not s.wait_window_gone(dialog, 0.1):
            if time.monotonic() > deadline:
                raise DriverError(f"the file dialog did not take {path!r} within {timeout} s")
            if time.monotonic() - sent > 2:
                # The key went to a completion list, or the dialog is slow: once no list is open, the
                # button's mnemonic; while one stays open, Return for it again.
                keys = ("Return",) if s.toplevels() - before - {dialog} else ("alt+o", "alt+s")
                break
        else:
            break
    left = s.toplevels() - before
    wait_until("every window of the file dialog closing after the dialog had gone",
               lambda: not s.toplevels() & left, max(0.0, deadline - time.monotonic()))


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


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    # Only the leading fields are read; the functions that follow them are reached through libX11's own calls.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                    ("obdata", ctypes.c_void_p)]

_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_IGNORE_X_ERRORS = _X_ERROR_HANDLER(lambda display, event: 0)


def _x11():
    # libX11 through ctypes: no Python X binding needs to be installed for the few calls made here.
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
    return x11


def _viewable_toplevels(display):
    """The viewable children of the root window: with no window manager, every top-level window is one."""
    x11 = _x11()
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise DriverError(f"cannot open display {display}")
    try:
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not x11.XQueryTree(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            raise DriverError("cannot list the windows of the display")
        ids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        # A window that went away meanwhile would raise an X error, which ends the process by default.
        x11.XSetErrorHandler(_IGNORE_X_ERRORS)
        viewable = set()
        for w in ids:
            attrs = _XWindowAttributes()
            if x11.XGetWindowAttributes(dpy, w, ctypes.byref(attrs)) and attrs.map_state == 2:  # IsViewable
                viewable.add(w)
        return viewable
    finally:
        x11.XCloseDisplay(dpy)


def _pixels(display, win, x, y, width, height):
    """The window's pixels in the area at (x, y), as rows of (red, green, blue), each 0 to 255."""
    x11 = _x11()
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise DriverError(f"cannot open display {display}")
    try:
        image = x11.XGetImage(dpy, win, x, y, width, height, ~0 & 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise DriverError(f"cannot read the pixels of window {win}")
        try:
            img = image.contents
            shifts = [(m, (m & -m).bit_length() - 1) for m in (img.red_mask, img.green_mask, img.blue_mask)]
            return [[tuple(((pixel & m) >> sh) * 255 // (m >> sh) for m, sh in shifts)
                     for pixel in (x11.XGetPixel(image, cx, cy) for cx in range(width))]
                    for cy in range(height)]
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(dpy)


def _dark_columns(display, win, x, y, width, height):
    """The columns, counted from x, of the window's area at (x, y) that hold a dark pixel (text)."""
    rows = _pixels(display, win, x, y, width, height)
    return [cx for cx in range(width)
            if any(0.30 * r + 0.59 * g + 0.11 * b < 100 for r, g, b in (row[cx] for row in rows))]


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
