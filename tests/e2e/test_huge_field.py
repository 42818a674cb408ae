"""A first line of 200 MB without a line end, opened through the dialog: the window stays usable, the preview
shows the file as one column, and the Log records the clean file. (Its time and memory are measured by
`make bench`, case screen-hugefield, not here.)"""

import os
import time

from test_input import SCREEN, close_and_wait, expect_log_row
from xdriver import Session, choose_file, fail, run_script

SIZE = 200 * 1000 * 1000


def write_huge(path):
    words = b"lorem ipsum dolor sit amet "
    block = words * (4 * 1024 * 1024 // len(words))
    with open(path, "wb") as f:
        left = SIZE
        while left > 0:
            chunk = block[:left]
            f.write(chunk)
            left -= len(chunk)


def main(program, folder):
    path = os.path.join(folder, "huge.csv")
    write_huge(path)
    with Session(program, screen=SCREEN) as s:
        win = s.window("Nodrell")
        choose_file(s, win, "btnInput", path)
        # The load runs inside the Input handler; the first cell of the preview's selection row, which
        # the column mode All numbers, can be copied once it has ended and the preview is shown.
        selection = s.layout.cell("sgCSV", 1)
        deadline = time.monotonic() + 240
        while s.copy_text(win, selection, timeout=5) != "1":
            if not s.running():
                fail(f"the program ended while loading: {s.program_output()}")
            if time.monotonic() > deadline:
                fail("the selection row of the preview never read 1 after the load")
        print("ok: the preview's selection row numbers the one column")
        s.show_tab(win, "Log")
        expect_log_row(s, win, 0, f"Open input file: {path}")
        expect_log_row(s, win, 1, f"Successful file open: {path} 1 records")
        s.show_tab(win, "CSV")
        folder_shots = os.environ.get("NODRELL_E2E_SHOTS")
        if folder_shots:
            os.makedirs(folder_shots, exist_ok=True)
            s.screenshot(os.path.join(folder_shots, "huge-field.png"))
        output = s.program_output()
        if "place-holder glyph" in output or "ERROR" in output:
            fail(f"the program complained while showing the file: {output}")
        close_and_wait(s, win, 30)


if __name__ == "__main__":
    run_script(main)
