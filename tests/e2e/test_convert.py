"""A conversion as a user makes it: Input, Next, Output and Convert through the real dialogs, then the bytes."""

import os

from xdriver import DriverError, Layout, Session, choose_file, fail, run_script, wait_until

SCREEN = "1280x1024x24"
# The middles of the controls, from the stored layout.
_LAYOUT = Layout()
INPUT = _LAYOUT.place("btnInput")
NEXT = _LAYOUT.place("btnNext")
OUTPUT = _LAYOUT.place("btnOutput")
CONVERT = _LAYOUT.place("btnConvert")
HOME_BANK = _LAYOUT.place("rbColumnsHomeBank")
COUNT = _LAYOUT.place("ieMaxColumns")


def convert(s, main, output):
    """Presses Convert, waits for the closing message box and closes it with Enter."""
    before = s.toplevels()
    s.click(main, *CONVERT)
    box = s.new_window(before)
    wait_until("the output file being written", lambda: os.path.exists(output), 10)
    s.focus(box)
    s.key("Return")
    if not s.wait_window_gone(box, 5):
        raise DriverError("the message box did not close")


def expect_bytes(path, want, what):
    with open(path, "rb") as f:
        got = f.read()
    if got != want:
        fail(f"{what}: the output holds {got!r}, not {want!r}")
    print(f"ok: {what}")


def convert_file(program, folder, name, data, mode, want, what, step=None, env=None, output_name=None):
    """Loads the file, picks the column mode (None keeps All), runs `step` on the window when given, and
    converts it through the real window; env is the program's extra environment."""
    source = os.path.join(folder, name + ".csv")
    output = os.path.join(folder, (output_name or name + "-out") + ".csv")
    with open(source.encode("utf-8"), "wb") as f:
        f.write(data)
    with Session(program, screen=SCREEN, env=env) as s:
        main = s.window("Nodrell")
        # Each click is taken after the handler of the one before it has ended, so no step waits for the last.
        choose_file(s, main, INPUT, source)
        if mode is not None:
            s.click(main, *mode)
        if step is not None:
            step(s, main)
        s.click(main, *NEXT)
        choose_file(s, main, OUTPUT, output)
        convert(s, main, output.encode("utf-8"))
        expect_bytes(output.encode("utf-8"), want, what)
        s.close(main)
        if s.wait_exit(10) != 0:
            fail("the program did not end with status 0")


def plain_file(program, folder):
    # With field names in the input, the output header switch follows the input's.
    convert_file(program, folder, "plain", b'h1,h2,h3\na,"b,c",d\ne,"f""g",h\n', None,
                 b'h1,h2,h3\na,"b,c",d\ne,"f""g",h\n', "a plain file converted in the All mode")


def home_bank_file(program, folder):
    convert_file(program, folder, "bank",
                 b"Date,b,c,Name,e,f,g,h,Gross\n"
                 b"12/31/2020,2,3,Shop,5,6,7,8,-12.50\n"
                 b"1/2/2021,2,3,Cafe,5,6,7,8,3.20\n",
                 HOME_BANK,
                 b'31-12-2020;"","",Shop,"",-12.50,"",""\n'
                 b'2-1-2021;"","",Cafe,"",3.20,"",""\n',
                 "a PayPal file converted in the Home Bank mode")


def empty_count(s, main):
    """Empties the count "Header Columns" and presses Enter; no message box may answer."""
    before = s.toplevels()
    s.click(main, *COUNT)
    s.key("ctrl+a", "BackSpace", "Return")
    # The copy of a cell is taken after Enter was: a message box would be open by then.
    s.copy_text(main, s.layout.cell("sgCSV", 1))
    if s.toplevels() - before:
        fail("emptying the count and pressing Enter was refused with a message")
    print("ok: the emptied count was taken without a message")


def emptied_count(program, folder):
    # The emptied count stands for 1, so only the first column is written.
    convert_file(program, folder, "count", b"a,b,c\n1,2,3\n", None, b"a\n1\n",
                 "the emptied count converts one column", step=empty_count)


def latin1_names(program, folder):
    # The names typed into the dialogs have UTF-8 bytes on disk; the same text in Latin-1 is another file.
    decoy = os.path.join(folder, "caf\u00e9.csv").encode("latin-1")
    with open(decoy, "wb") as f:
        f.write(b"decoy\n")
    convert_file(program, folder, "caf\u00e9", b"real,file\n1,2\n", None, b"real,file\n1,2\n",
                 "a file with a non-ASCII name under a Latin-1 locale", env={"LC_ALL": "en_US.ISO-8859-1"},
                 output_name="r\u00e9sultat")
    expect_bytes(decoy, b"decoy\n", "the file of the same name in Latin-1 is left alone")


def main(program, folder):
    plain_file(program, folder)
    home_bank_file(program, folder)
    emptied_count(program, folder)
    latin1_names(program, folder)


if __name__ == "__main__":
    run_script(main)
