"""The string grids as a user meets them on the screen: what is typed into the Log's last row stays when Down
appends a row; a Fix listing scrolled to its far corner still shows its line numbers, field counts and field
labels at the left and the top; a Log line wider than the Log scrolls into sight to its end."""

import os
import time

from test_input import SCREEN, close_and_wait, write
from xdriver import DriverError, Session, choose_file, fail, run_script

LOG = "sgLog"
FIX = "sgRecords"
# Inside the Fix grid: 7 pixels into its leftmost fixed column (the line numbers), clear of their text; and a
# third of the grid's width in, past both fixed columns (the second is as wide as its numbers make it).
FIX_LEFT = 7


def fix_field(s):
    """How far into the Fix grid a field column stands."""
    return s.layout.size(FIX)[0] // 3


def expect_copy(s, win, place, want, what):
    got = copied(s, win, place)
    if got != want:
        fail(f"{what} reads {got!r}, not {want!r}")
    print(f"ok: {what}: {got}")


def copied(s, win, place):
    """What a click on the place and Ctrl+C copy, as a user reads a cell; an empty cell copies ""."""
    text = s.copy_text(win, place)
    if text is None:
        raise DriverError(f"nothing was copied at {place}")
    return text


def ink(strip):
    """The columns of the strip where text is drawn: darker than the cells' light backgrounds."""
    return [x for x in range(len(strip[0])) if any(sum(row[x]) < 300 for row in strip)]


def typing_then_down_keeps_the_text(s, win, path):
    s.show_tab(win, "Log")
    s.click(win, *s.layout.cell(LOG, 1))
    s.key("F2", "ctrl+a")
    s.type("my note")
    s.key("Down")
    expect_copy(s, win, s.layout.cell(LOG, 1), "my note", "the Log row typed into before Down")
    expect_copy(s, win, s.layout.cell(LOG, 2), "", "the row that Down appended")
    expect_copy(s, win, s.layout.cell(LOG, 0), f"Open input file: {path}", "the row above")


def listing_keeps_its_captions_in_sight(s, win, fields, lines):
    s.click_on(win, "btnClose")
    expect_copy(s, win, s.layout.cell(FIX, 0, FIX_LEFT), "2", "the line number of the first listed line")
    # To the far corner by the keyboard, as a user would: the last line's last field.
    s.click(win, *s.layout.cell(FIX, 0, fix_field(s)))
    s.key("ctrl+End")
    number = copied(s, win, s.layout.cell(FIX, 0, FIX_LEFT))
    if not number.isdigit() or int(number) < lines // 2:
        fail(f"after scrolling to the last line, the left edge reads {number!r}, not a line number near the end")
    print(f"ok: the left edge shows line number {number} after scrolling down")
    label = copied(s, win, s.layout.cell(FIX, -1, fix_field(s)))
    if not label.startswith("Field ") or int(label.split()[1]) < fields // 2:
        fail(f"after scrolling right, the label row reads {label!r}, not a label of the last fields")
    print(f"ok: the label row shows {label!r} after scrolling right")
    expect_copy(s, win, s.layout.cell(FIX, -1, FIX_LEFT), "Record", "the corner over the line numbers")


def long_log_line_scrolls_to_its_end(s, win):
    s.show_tab(win, "Log")
    x, y = s.layout.cell(LOG, 1)
    # The grid's inside, clear of its frame.
    left, width = s.layout.origin(LOG)[0] + 2, s.layout.size(LOG)[0] - 6

    def strip():
        return s.pixels(win, left, y - 6, width, 12)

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


def main(program, folder):
    fields, lines = 40, 80
    listing = write(folder, "wide.csv", b"a,b\n" + b"".join(
        b",".join(b"v%d" % f for f in range(fields)) + b"\n" for _ in range(lines)))
    deep = os.path.join(folder, "a-folder-named-at-length", "and-another-one-below-it", "and-a-third")
    os.makedirs(deep)
    clean = write(deep, "input-file-with-a-long-name.csv", b"a,b\n1,2\n")
    with Session(program, screen=SCREEN) as s:
        win = s.window("Nodrell")
        choose_file(s, win, "btnInput", clean)
        long_log_line_scrolls_to_its_end(s, win)
        typing_then_down_keeps_the_text(s, win, clean)
        s.show_tab(win, "CSV")
        choose_file(s, win, "btnInput", listing)
        listing_keeps_its_captions_in_sight(s, win, fields, lines)
        close_and_wait(s, win)


if __name__ == "__main__":
    run_script(main)
