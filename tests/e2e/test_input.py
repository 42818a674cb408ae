"""Input, as a user does it: the open dialog takes a typed path, and the Log tab lists each file's entry."""

import os

import xdriver
from xdriver import Session, fail, run_script

SCREEN = "1280x1024x24"


def cell_text(s, win, r):
    """What the Log shows in row r: click the cell and copy it, as a user would."""
    return s.copy_text(win, s.layout.cell("sgLog", r))


def expect_log_row(s, win, r, text):
    """Fails unless Log row r reads the text."""
    got = cell_text(s, win, r)
    if got != text:
        fail(f"Log row {r} reads {got!r}, not {text!r}")
    print(f"ok: Log row {r}: {got}")


def close_and_wait(s, win, timeout=10):
    """Closes the window as the window manager does; fails unless the program then ends with status 0."""
    s.close(win)
    if s.wait_exit(timeout) != 0:
        fail("the program did not end with status 0 after closing")


def write(folder, name, data):
    """Writes the bytes as a file in the folder; returns its path."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def main(program, folder):
    first = write(folder, "first.csv", b"a,b,c\n1,2,3\n4,5,6\n7,8,9\n")
    second = write(folder, "second.csv", b"x;y\n1;2\n")
    with Session(program, screen=SCREEN) as s:
        win = s.window("Nodrell")
        xdriver.choose_file(s, win, "btnInput", first)
        xdriver.choose_file(s, win, "btnInput", second)
        s.show_tab(win, "Log")
        want = {
            0: f"Open input file: {first}",
            1: f"Successful file open: {first} 4 records",
            3: f"Open input file: {second}",
            4: f"Successful file open: {second} 2 records",
        }
        for r, text in want.items():
            expect_log_row(s, win, r, text)
        close_and_wait(s, win)


if __name__ == "__main__":
    run_script(main)
