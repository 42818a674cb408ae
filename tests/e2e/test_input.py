"""Input, as a user does it: the open dialog takes a typed path, and the Log tab lists each file's entry."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from xdriver import DriverError, Session, fail

SCREEN = "1280x1024x24"
# Window-relative places, from the stored layout: the Input button of step 1, the Log tab, and the middle of
# the Log grid's first column in data row r.
INPUT_BUTTON = (57, 164)
LOG_TAB = (121, 36)


def log_row(r):
    return (66, 127 + 21 * r)


def type_path(s, path):
    # Slowly: the dialog's completer opens while the path is typed and must not swallow keys.
    s.xdotool("type", "--delay", "120", "--", path, timeout=30 + len(path) / 5)
    time.sleep(0.3)


def choose_file(s, win, path):
    s.click(win, *INPUT_BUTTON)
    dialog = s.window("Open")
    # The dialog shows before it has the keyboard focus; on a busy machine the first keys would go elsewhere.
    s.focus(dialog)
    type_path(s, path)
    s.key("Return")
    if not s.wait_window_gone(dialog, 10):
        fail(f"the open dialog stayed after typing {path} and Enter")
    time.sleep(0.5)


def clipboard(s):
    if shutil.which("xclip"):
        command = ["xclip", "-o", "-selection", "clipboard"]
    elif shutil.which("xsel"):
        command = ["xsel", "--clipboard", "--output"]
    else:
        raise DriverError("neither xclip nor xsel is installed (scripts/install-deps.sh test installs xclip)")
    r = subprocess.run(command, capture_output=True, text=True, env=s.env(), timeout=10)
    return r.stdout if r.returncode == 0 else None


def cell_text(s, win, r):
    """What the Log shows in row r: click the cell and copy it, as a user would."""
    s.click(win, *log_row(r))
    s.key("ctrl+c")
    for _ in range(20):
        text = clipboard(s)
        if text is not None:
            return text
        time.sleep(0.1)
    return None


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


def main():
    if len(sys.argv) != 2:
        fail("usage: test_input.py PATH_OF_NODRELL")
    with tempfile.TemporaryDirectory(prefix="nodrell-input-") as folder:
        first = write(folder, "first.csv", b"a,b,c\n1,2,3\n4,5,6\n7,8,9\n")
        second = write(folder, "second.csv", b"x;y\n1;2\n")
        try:
            with Session(sys.argv[1], screen=SCREEN) as s:
                win = s.window("Nodrell")
                choose_file(s, win, first)
                choose_file(s, win, second)
                s.click(win, *LOG_TAB)
                time.sleep(0.3)
                want = {
                    0: f"Open input file: {first}",
                    1: f"Successful file open: {first} 4 records",
                    3: f"Open input file: {second}",
                    4: f"Successful file open: {second} 2 records",
                }
                for r, text in want.items():
                    expect_log_row(s, win, r, text)
                close_and_wait(s, win)
        except DriverError as e:
            fail(str(e))


if __name__ == "__main__":
    main()
