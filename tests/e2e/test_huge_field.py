"""A first line of 200 MB without a line end, opened through the dialog: the window stays usable, the preview
shows the file as one column, and the Log records the clean file. (Its time and memory are measured by
`make bench`, case screen-hugefield, not here.)"""

import os
import sys
import tempfile
import time

from test_input import LOG_TAB, SCREEN, choose_file, clipboard, close_and_wait, expect_log_row
from xdriver import DriverError, Session, fail

SIZE = 200 * 1000 * 1000
CSV_TAB = (30, 36)
# The first cell of the preview's selection row, which the column mode All numbers.
SELECTION_CELL = (140, 337)


def write_huge(path):
    words = b"lorem ipsum dolor sit amet "
    block = words * (4 * 1024 * 1024 // len(words))
    with open(path, "wb") as f:
        left = SIZE
        while left > 0:
            chunk = block[:left]
            f.write(chunk)
            left -= len(chunk)


def copied(s, win, place):
    """What a click on the place and Ctrl+C copy; None while the program is still busy."""
    s.click(win, *place)
    s.key("ctrl+c")
    time.sleep(0.2)
    return clipboard(s)


def main():
    if len(sys.argv) != 2:
        fail("usage: test_huge_field.py PATH_OF_NODRELL")
    with tempfile.TemporaryDirectory(prefix="nodrell-huge-") as folder:
        path = os.path.join(folder, "huge.csv")
        write_huge(path)
        try:
            with Session(sys.argv[1], screen=SCREEN) as s:
                win = s.window("Nodrell")
                choose_file(s, win, path)
                # The load runs inside the Input handler; the window answers again when it has ended.
                deadline = time.monotonic() + 240
                while copied(s, win, SELECTION_CELL) != "1":
                    if time.monotonic() > deadline:
                        fail("the selection row of the preview never read 1 after the load")
                    if not s.running():
                        fail(f"the program ended while loading: {s.program_output()}")
                    time.sleep(1)
                print("ok: the preview's selection row numbers the one column")
                s.click(win, *LOG_TAB)
                time.sleep(0.3)
                expect_log_row(s, win, 0, f"Open input file: {path}")
                expect_log_row(s, win, 1, f"Successful file open: {path} 1 records")
                s.click(win, *CSV_TAB)
                folder_shots = os.environ.get("NODRELL_E2E_SHOTS")
                if folder_shots:
                    os.makedirs(folder_shots, exist_ok=True)
                    s.screenshot(os.path.join(folder_shots, "huge-field.png"))
                output = s.program_output()
                if "place-holder glyph" in output or "ERROR" in output:
                    fail(f"the program complained while showing the file: {output}")
                close_and_wait(s, win, 30)
        except DriverError as e:
            fail(str(e))


if __name__ == "__main__":
    main()
