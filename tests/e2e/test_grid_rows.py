"""Row editing of the Log grid, as a user does it: Ctrl+Insert, Ctrl+Delete, Down on the last row, the popup
menu's entries, typing into a cell, and where the next Log entry goes afterwards."""

from test_input import SCREEN, close_and_wait, expect_log_row, write
from xdriver import Session, choose_file, fail, run_script

# The popup menu's entries in order; a Down from the opened menu reaches the first.
MENU = ["Insert row", "Append row", "Delete row"]


def menu(s, win, r, entry):
    """Opens the popup menu on Log row r and chooses the entry by the keyboard."""
    before = s.toplevels()
    s.click(win, *s.layout.cell("sgLog", r), button=3)
    popup = s.new_window(before)
    s.key(*(["Down"] * (MENU.index(entry) + 1)), "Return")
    if not s.wait_window_gone(popup):
        fail(f"the popup menu stayed open after choosing {entry!r}")


def main(program, folder):
    first = write(folder, "first.csv", b"a,b\n1,2\n")
    second = write(folder, "second.csv", b"c;d\n3;4\n5;6\n")
    opened = f"Open input file: {first}"
    loaded = f"Successful file open: {first} 2 records"
    with Session(program, screen=SCREEN) as s:
        win = s.window("Nodrell")
        choose_file(s, win, "btnInput", first)
        s.show_tab(win, "Log")

        # Keys: a row above the result row, typed into, then deleted again.
        s.click(win, *s.layout.cell("sgLog", 1))
        s.key("ctrl+Insert")
        expect_log_row(s, win, 2, loaded)
        s.click(win, *s.layout.cell("sgLog", 1))
        s.type("note")
        s.key("Return")
        expect_log_row(s, win, 1, "note")
        s.key("ctrl+Delete")
        expect_log_row(s, win, 1, loaded)

        # The popup menu: a row inserted above the open row, then deleted.
        menu(s, win, 0, "Insert row")
        expect_log_row(s, win, 1, opened)
        menu(s, win, 0, "Delete row")
        expect_log_row(s, win, 0, opened)
        expect_log_row(s, win, 1, loaded)

        # Two rows appended, by the menu and by Down on the last row: the next entry follows them.
        menu(s, win, 1, "Append row")
        s.key("Down")
        s.show_tab(win, "CSV")
        choose_file(s, win, "btnInput", second)
        s.show_tab(win, "Log")
        expect_log_row(s, win, 5, f"Open input file: {second}")
        expect_log_row(s, win, 6, f"Successful file open: {second} 3 records")
        expect_log_row(s, win, 1, loaded)

        close_and_wait(s, win)


if __name__ == "__main__":
    run_script(main)
