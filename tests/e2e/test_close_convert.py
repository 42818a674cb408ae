"""Closing the window by the window manager during a conversion: the conversion ends, its "Converted N records"
box shows, and once it is closed with OK the program ends with status 0. Twice: with the close sent while the
large file is being converted, and while the box is up."""

import os

from test_input import SCREEN
from xdriver import Session, choose_file, fail, run_script, wait_until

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
    """Waits until the window answers again after the load: the first cell of the preview's selection row,
    which the column mode All numbers, then reads 1."""
    selection = s.layout.cell("sgCSV", 1)

    def loaded():
        if not s.running():
            fail(f"the program ended while loading: {s.program_output()}")
        return s.copy_text(main, selection, timeout=5) == "1"

    wait_until("the preview's selection row reading 1 after the load", loaded, timeout)


def close_during_conversion(program, source, output, while_box):
    """Converts the source, closes the main window during the work (or while the box is up), closes the box
    with OK and expects the program to end with status 0 and the whole output written."""
    what = "while the box is up" if while_box else "while the file is converted"
    with Session(program, screen=SCREEN) as s:
        main = s.window("Nodrell")
        choose_file(s, main, "btnInput", source)
        wait_loaded(s, main)
        s.click_on(main, "btnNext")
        choose_file(s, main, "btnOutput", output)
        before = s.toplevels()
        s.click_on(main, "btnConvert")
        if not while_box:
            s.close(main)
            if s.toplevels() - before:
                fail("the box was up before the close was sent: the file converts too fast for this test")
        box = s.new_window(before, timeout=120)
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


def main(program, folder):
    source = os.path.join(folder, "large.csv")
    write_input(source)
    for while_box in (False, True):
        output = os.path.join(folder, "out.csv")
        if os.path.exists(output):
            os.remove(output)
        close_during_conversion(program, source, output, while_box)


if __name__ == "__main__":
    run_script(main)
