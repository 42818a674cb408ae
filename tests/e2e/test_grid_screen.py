"""The string grids as a user meets them on the screen: what is typed into the Log's last row stays when Down
appends a row; a Fix listing scrolled to its far corner still shows its line numbers, field counts and field
labels at the left and the top; a Log line wider than the Log scrolls into sight to its end."""

import ctypes
import os
import subprocess
import sys
import tempfile
import time

# What this script takes from the other end-to-end scripts: the one place to repoint when they move.
from test_input import INPUT_BUTTON, LOG_TAB, SCREEN, clipboard, close_and_wait, log_row, type_path, write
from xdriver import DriverError, Session, _x11, fail


def choose_file(s, win, path):
    """The Input button, the path typed into the open dialog's name field and read back before Enter: a key
    lost on a busy machine is typed again rather than opening a dialog box about a missing file."""
    s.click(win, *INPUT_BUTTON)
    dialog = s.window("Open")
    for _ in range(3):
        type_path(s, path)
        s.key("ctrl+a", "ctrl+c")
        typed = wait_for("the typed path on the clipboard", lambda: clipboard(s))
        if typed == path:
            break
        print(f"retyping the path: the name field read {typed!r}", file=sys.stderr)
        s.key("ctrl+a", "BackSpace")
    s.key("Return")
    if not s.wait_window_gone(dialog, 10):
        fail(f"the open dialog stayed after typing {path} and Enter")

# Window-relative places, from the stored layout: the messages panel's Close button; inside the Fix grid, the
# line-number column, a field column past both fixed columns, and the grid's top edge.


MESSAGES_CLOSE = (53, 548)
FIX_LEFT = 17 + 6  # inside fixed column -2, clear of its text
FIX_FIELD = 260  # past both fixed columns
FIX_TOP = 113


def fix_row(r):
    """The y of data row r of the Fix grid; -1 and -2 are the fixed rows."""
    return FIX_TOP + 42 + 21 * r + 10


def wait_for(what, test, timeout=20):
    """Waits until test() returns a true value, and returns it; fails naming `what` after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        got = test()
        if got:
            return got
        if time.monotonic() > deadline:
            fail(f"{what}: not within {timeout} s")
        time.sleep(0.2)


def copied(s, win, place):
    """What a click on the place and Ctrl+C copy, as a user reads a cell; an empty cell copies ""."""
    # A mark put on the clipboard first tells the copy from what an earlier one left there.
    mark = "nothing copied yet"
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=mark, text=True, env=s.env(), timeout=10,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the mark on the clipboard", lambda: clipboard(s) == mark)
    s.click(win, *place)
    s.key("ctrl+c")
    text = wait_for(f"a copy at {place}", lambda: [clipboard(s)] if clipboard(s) != mark else None)[0]
    return text or ""


def expect_copy(s, win, place, want, what):
    got = copied(s, win, place)
    if got != want:
        fail(f"{what} reads {got!r}, not {want!r}")
    print(f"ok: {what}: {got}")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def pixels(s, win, x, y, w, h):
    """The window's pixels in the rectangle, as rows of (r, g, b), read from the X server."""
    x11 = _x11()
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(s.display.encode())
    if not dpy:
        raise DriverError(f"cannot open display {s.display}")
    try:
        image = x11.XGetImage(dpy, win, x, y, w, h, ctypes.c_ulong(-1).value, 2)  # ZPixmap
        if not image:
            raise DriverError("XGetImage gave no image")
        img = image.contents
        if img.bits_per_pixel != 32:
            raise DriverError(f"a screen of {img.bits_per_pixel} bits per pixel is not read here")
        out = []
        for row in range(h):
            base = row * img.bytes_per_line
            out.append([(img.data[base + 4 * col + 2], img.data[base + 4 * col + 1], img.data[base + 4 * col])
                        for col in range(w)])
        x11.XFree(img.data)
        x11.XFree(image)
        return out
    finally:
        x11.XCloseDisplay(dpy)


def ink(strip):
    """The columns of the strip where text is drawn: darker than the cells' light backgrounds."""
    return [x for x in range(len(strip[0])) if any(sum(row[x]) < 300 for row in strip)]


def typing_then_down_keeps_the_text(s, win, path):
    s.click(win, *LOG_TAB)
    s.click(win, *log_row(1))
    s.key("F2", "ctrl+a")
    s.type("my note")
    s.key("Down")
    expect_copy(s, win, log_row(1), "my note", "the Log row typed into before Down")
    expect_copy(s, win, log_row(2), "", "the row that Down appended")
    expect_copy(s, win, log_row(0), f"Open input file: {path}", "the row above")


def listing_keeps_its_captions_in_sight(s, win, fields, lines):
    s.click(win, *MESSAGES_CLOSE)
    expect_copy(s, win, (FIX_LEFT, fix_row(0)), "2", "the line number of the first listed line")
    # To the far corner by the keyboard, as a user would: the last line's last field.
    s.click(win, FIX_FIELD, fix_row(0))
    s.key("ctrl+End")
    number = copied(s, win, (FIX_LEFT, fix_row(0)))
    if not number.isdigit() or int(number) < lines // 2:
        fail(f"after scrolling to the last line, the left edge reads {number!r}, not a line number near the end")
    print(f"ok: the left edge shows line number {number} after scrolling down")
    label = copied(s, win, (FIX_FIELD, fix_row(-1)))
    if not label.startswith("Field ") or int(label.split()[1]) < fields // 2:
        fail(f"after scrolling right, the label row reads {label!r}, not a label of the last fields")
    print(f"ok: the label row shows {label!r} after scrolling right")
    expect_copy(s, win, (FIX_LEFT, fix_row(-1)), "Record", "the corner over the line numbers")


def long_log_line_scrolls_to_its_end(s, win):
    s.click(win, *LOG_TAB)
    x, y = log_row(1)
    left, width = 18, 740

    def strip():
        return pixels(s, win, left, y - 6, width, 12)

    before = strip()
    if not ink(before):
        fail("the Log's row 1 shows no text")
    s.xdotool("mousemove", "--window", str(win), str(x), str(y))
    shown = before
    for turns in range(60):
        s.xdotool("click", "7")  # the wheel's right turn
        # A turn that moves nothing within a while has met the end.
        deadline = time.monotonic() + 2
        now = strip()
        while now == shown and time.monotonic() < deadline:
            time.sleep(0.1)
            now = strip()
        if now == shown:
            break
        shown = now
    else:
        fail("scrolling the Log right never came to an end")
    if turns == 0:
        fail("the wheel does not scroll the Log line wider than the Log")
    last = max(ink(shown))
    if last >= width - 3:
        fail(f"scrolled to its end, the Log line still runs to the grid's edge (ink at {last} of {width})")
    print(f"ok: the Log line scrolls to its end, which stands {width - last} pixels inside the grid")


def main():
    if len(sys.argv) != 2:
        fail("usage: test_grid_screen.py PATH_OF_NODRELL")
    with tempfile.TemporaryDirectory(prefix="nodrell-grid-") as folder:
        fields, lines = 40, 80
        listing = write(folder, "wide.csv", b"a,b\n" + b"".join(
            b",".join(b"v%d" % f for f in range(fields)) + b"\n" for _ in range(lines)))
        deep = os.path.join(folder, "a-folder-named-at-length", "and-another-one-below-it", "and-a-third")
        os.makedirs(deep)
        clean = write(deep, "input-file-with-a-long-name.csv", b"a,b\n1,2\n")
        try:
            with Session(sys.argv[1], screen=SCREEN) as s:
                win = s.window("Nodrell")
                choose_file(s, win, clean)
                long_log_line_scrolls_to_its_end(s, win)
                typing_then_down_keeps_the_text(s, win, clean)
                s.click(win, 30, 36)
                choose_file(s, win, listing)
                listing_keeps_its_captions_in_sight(s, win, fields, lines)
                close_and_wait(s, win)
        except DriverError as e:
            fail(str(e))


if __name__ == "__main__":
    main()
