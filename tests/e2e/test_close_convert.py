"""Closing the window by the window manager during a conversion: the conversion ends, its "Converted N records"
box shows, and once it is closed with OK the program ends with status 0. Twice: with the close sent while the
large file is being converted, and while the box is up."""

import os
import sys
import tempfile
import time

from xdriver import DriverError, Session, fail

# The steps of a conversion through the real dialogs. Kept in this one place so that they can be taken from
# elsewhere later.
from test_convert import CONVERT, INPUT, NEXT, OUTPUT, SCREEN, choose_file, new_window, visible_windows
from test_input import clipboard

# The first cell of the preview's selection row, which the column mode All numbers once the load has ended.
SELECTION_CELL = (140, 337)
# Large enough that converting it takes a while in the test build: the close comes before the box.
LINES = 1_500_000
HEADER = b"description of the record,amount,date\n"
LINE = b"a field wide enough for the first column,12.50,2026-12-14\n"


def write_input(path):
    block = LINE * 10_000
    with open(path, "wb") as f:
        f.write(HEADER)
        for _ in range(LINES // 10_000):
            f.write(block)


def wait_loaded(s, main, timeout=120):
    """Waits until the window answers again after the load: the selection row then reads 1."""
    deadline = time.monotonic() + timeout
    while True:
        s.click(main, *SELECTION_CELL)
        s.key("ctrl+c")
        if clipboard(s) == "1":
            return
        if not s.running():
            fail(f"the program ended while loading: {s.program_output()}")
        if time.monotonic() > deadline:
            fail("the preview's selection row never read 1 after the load")
        time.sleep(0.5)


def close_during_conversion(program, source, output, while_box):
    """Converts the source, closes the main window during the work (or while the box is up), closes the box
    with OK and expects the program to end with status 0 and the whole output written."""
    what = "while the box is up" if while_box else "while the file is converted"
    with Session(program, screen=SCREEN) as s:
        main = s.window("Nodrell")
        choose_file(s, main, INPUT, source)
        wait_loaded(s, main)
        s.click(main, *NEXT)
        choose_file(s, main, OUTPUT, output)
        before = visible_windows(s)
        s.click(main, *CONVERT)
        if not while_box:
            s.close(main)
            if visible_windows(s) - before:
                fail("the box was up before the close was sent: the file converts too fast for this test")
        box = new_window(s, before, timeout=120)
        if while_box:
            s.close(main)
        if not s.running():
            fail(f"the program ended before the box was closed: {s.program_output()}")
        # The close reaches the program before the key: both go out in this order on one X server.
        s.focus(box)
        s.key("Return")
        code = s.wait_exit(30)
        if code is None:
            fail(f"closed {what}: the program still runs after the box was closed with OK")
        if code != 0:
            fail(f"closed {what}: the program ended with status {code}")
    if os.path.getsize(output) != os.path.getsize(source):
        fail(f"closed {what}: the output holds {os.path.getsize(output)} bytes, not {os.path.getsize(source)}")
    print(f"ok: closed {what}, the box showed and OK ended the program")


def main():
    if len(sys.argv) != 2:
        fail("usage: test_close_convert.py PATH_OF_NODRELL")
    with tempfile.TemporaryDirectory(prefix="nodrell-close-convert-") as folder:
        source = os.path.join(folder, "large.csv")
        write_input(source)
        try:
            for while_box in (False, True):
                output = os.path.join(folder, "out.csv")
                if os.path.exists(output):
                    os.remove(output)
                close_during_conversion(sys.argv[1], source, output, while_box)
        except DriverError as e:
            fail(str(e))


if __name__ == "__main__":
    main()
