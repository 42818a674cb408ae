"""Nodrell starts into its window and ends with status 0 by File > Exit and by the window manager's close."""

from xdriver import Layout, Session, fail, run_script

SCREEN = (1280, 1024)
CLIENT = Layout().size("form")


def check_window(s):
    win = s.window("Nodrell")
    x, y, width, height = s.geometry(win)
    if (width, height) != CLIENT:
        fail(f"the window's client area is {width}x{height}, not {CLIENT[0]}x{CLIENT[1]}")
    want_x, want_y = (SCREEN[0] - CLIENT[0]) // 2, (SCREEN[1] - CLIENT[1]) // 2
    if abs(x - want_x) > 1 or abs(y - want_y) > 1:
        fail(f"the window stands at {x},{y}, not centred at {want_x},{want_y}")
    return win


def expect_exit(s, how):
    code = s.wait_exit(10)
    if code is None:
        fail(f"the program still runs 10 s after {how}")
    if code != 0:
        s.dump(f"exit status {code}")
        fail(f"the program ended with status {code} after {how}, not 0")
    print(f"ok: {how} ended the program with status 0")


def main(program, folder):
    screen = f"{SCREEN[0]}x{SCREEN[1]}x24"
    with Session(program, screen=screen) as s:
        win = check_window(s)
        # "File" is the only menu, at the menu bar's left; its only item is "Exit".
        before = s.toplevels()
        s.click(win, *s.layout.left_part("mnuMain"))
        s.new_window(before)
        s.key("Down", "Return")
        expect_exit(s, "File > Exit")

    # Arguments that are not the toolkit's are ignored.
    with Session(program, args=["--no-such-option", "input.csv"], screen=screen) as s:
        win = check_window(s)
        s.close(win)
        expect_exit(s, "the window manager's close")


if __name__ == "__main__":
    run_script(main)
