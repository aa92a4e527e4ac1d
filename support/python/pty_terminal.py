"""A terminal for tests: the scoreboard on a pseudo-terminal, its output read
into a pyte screen, keys written as a terminal would send them.

The terminal answers the host's questions: the primary device attributes
always, the kitty keyboard flags query only when it plays kitty.
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

import alsa_config

SCOREBOARD = os.environ.get("SCOREBOARD", "scoreboard")

# pyte reads the kitty protocol's CSI > u, CSI < u and CSI ? u wrongly; a real
# terminal takes them without a trace on the screen.
KITTY_SEQUENCE = re.compile(rb"\x1b\[[<>?=][0-9;]*u")
QUERY_FLAGS = b"\x1b[?u"
QUERY_ATTRIBUTES = b"\x1b[c"

PC_RGB = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
          "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]
# pyte's names for the ANSI colours, in the PC's order.
PC_ANSI_NAME = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]

# The big digits' font, rows of three cells, for reading scores and the clock.
FONT = {
    None: ["...", "...", "...", "...", "..."],
    0: ["###", "#.#", "#.#", "#.#", "###"],
    1: ["..#", "..#", "..#", "..#", "..#"],
    2: ["###", "..#", "###", "#..", "###"],
    3: ["###", "..#", "###", "..#", "###"],
    4: ["#.#", "#.#", "###", "..#", "..#"],
    5: ["###", "#..", "###", "..#", "###"],
    6: ["#..", "#..", "###", "#.#", "###"],
    7: ["###", "..#", "..#", "..#", "..#"],
    8: ["###", "#.#", "###", "#.#", "###"],
    9: ["###", "#.#", "###", "..#", "..#"],
}


class AixtermScreen(pyte.Screen):
    """pyte, but with the bright colours 90..97 as colours of their own, as
    terminals have them, rather than bold."""

    def select_graphic_rendition(self, *attrs):
        translated = []
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            if attr in (38, 48) and i + 1 < len(attrs):
                span = 5 if attrs[i + 1] == 2 else 3
                translated += attrs[i:i + span]
                i += span
                continue
            if 90 <= attr <= 97:
                translated += [38, 5, attr - 90 + 8]
            else:
                translated.append(attr)
            i += 1
        super().select_graphic_rendition(*translated)


class Terminal:
    def __init__(self, args, columns=80, rows=25, kitty=False, env=None, answer=True):
        self.columns, self.rows = columns, rows
        self.kitty = kitty
        self.answer = answer
        self.screen = AixtermScreen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()      # every byte the program wrote
        self.carry = b""            # an escape sequence cut by a read
        self.status = None
        environment = dict(os.environ)
        # xterm: the 16 ANSI colours; tests of 256 colours and 24-bit ask for them.
        environment.setdefault("TERM", "xterm")
        environment.pop("COLORTERM", None)
        # The speaker sounds into a device that keeps nothing, unless the
        # test says where its sound goes (alsa_config); None unsets a variable.
        environment.update(alsa_config.silent())
        if env:
            environment.update(env)
        environment = {name: value for name, value in environment.items() if value is not None}
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                # As a shell starts it: Python ignores these two, and an
                # ignored signal stays ignored across exec.
                for number in (signal.SIGPIPE, signal.SIGXFSZ):
                    signal.signal(number, signal.SIG_DFL)
                os.execve(args[0], args, environment)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.initial_modes = termios.tcgetattr(fd)

    @classmethod
    def replay(cls, output, columns=80, rows=25):
        """A terminal with no program that shows `output`, bytes a program
        wrote, and answers nothing."""
        terminal = cls.__new__(cls)
        terminal.columns, terminal.rows, terminal.kitty, terminal.answer = columns, rows, False, False
        terminal.screen = AixtermScreen(columns, rows)
        terminal.stream = pyte.ByteStream(terminal.screen)
        terminal.raw, terminal.carry, terminal.status = bytearray(), b"", None
        terminal.feed(output)
        return terminal

    def feed(self, output):
        """Shows more of what the program of a replay wrote."""
        self._take(output)

    # --- output ---
    def pump(self, timeout=0.05):
        """Reads what the program wrote within the timeout."""
        end = time.monotonic() + timeout
        while True:
            remaining = max(0.0, end - time.monotonic())
            ready, _, _ = select.select([self.fd], [], [], remaining)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self._take(data)
            if time.monotonic() >= end:
                return

    def _take(self, data):
        self.raw += data
        data = self.carry + data
        self.carry = b""
        if self.answer:
            if QUERY_FLAGS in data and self.kitty:
                self.send(b"\x1b[?0u")
            if QUERY_ATTRIBUTES in data:
                self.send(b"\x1b[?62;22c")
        cut = data.rfind(b"\x1b")
        if cut >= 0 and not re.match(rb"\x1b(\[[0-9;?<>= ]*[@-~]|[^\[])", data[cut:]):
            data, self.carry = data[:cut], data[cut:]
        self.stream.feed(KITTY_SEQUENCE.sub(b"", data))

    def wait_for(self, predicate, timeout=5.0, what="the screen"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            if predicate(self):
                return
        raise AssertionError("timed out waiting for %s; the screen shows:\n%s" % (what, "\n".join(self.display())))

    def wait_for_text(self, text, timeout=5.0):
        self.wait_for(lambda t: any(text in line for line in t.display()), timeout, repr(text))

    # --- input ---
    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        os.write(self.fd, data)

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.screen.resize(rows, columns)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    # --- the process ---
    def signal(self, number):
        os.kill(self.pid, number)

    def wait_exit(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                self.pump(0.1)
                return status
        raise AssertionError("the program did not end within %.1f s" % timeout)

    def exit_code(self):
        if os.WIFEXITED(self.status):
            return os.WEXITSTATUS(self.status)
        return -os.WTERMSIG(self.status)

    def job_pid(self):
        """The program's own pid when it runs under job_shell.py."""
        with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as children:
            return int(children.read().split()[0])

    def modes(self):
        return termios.tcgetattr(self.fd)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        try:
            os.close(self.fd)
        except OSError:
            pass

    # --- reading the screen ---
    def display(self):
        return self.screen.display

    def origin(self):
        return (self.columns - 80) // 2, (self.rows - 25) // 2

    def cell(self, column, row):
        """The cell at 1-based screen position (column, row) of the 80x25 screen."""
        x, y = self.origin()
        return self.screen.buffer[y + row - 1][x + column - 1]

    def screen_text(self):
        x, y = self.origin()
        return [self.display()[y + r][x:x + 80] for r in range(25)]

    def lit(self, column, row):
        cell = self.cell(column, row)
        return cell.data == "\u2588" and cell.fg not in ("000000", "black", "default")

    def big_digit(self, x, cell_width, cell_height, top):
        """The digit whose glyph cells start at column x + cell_width * k."""
        pattern = []
        for r in range(5):
            row = ""
            for k in range(1, 4):
                row += "#" if self.lit(x + cell_width * k, top + cell_height * r) else "."
            pattern.append(row)
        for digit, glyph in FONT.items():
            if glyph == pattern:
                return digit
        raise AssertionError("no digit has the pattern %s" % pattern)

    def clock_seconds(self):
        """The game clock as the board shows it, in seconds (a blank is 0)."""
        minutes_tens, minutes, seconds_tens, seconds = (self.big_digit(x, 4, 3, 8) or 0 for x in (3, 19, 41, 57))
        tenths = self.cell(77, 22).data
        return (minutes_tens * 10 + minutes) * 60 + seconds_tens * 10 + seconds + int(tenths) / 10

    def score(self, units_position):
        total = 0
        for offset in (16, 8, 0):
            digit = self.big_digit(units_position - offset, 2, 1, 1)
            total = total * 10 + (digit or 0)
        return total


ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]


# The xterm 256-colour index the host takes for each PC colour.
NEAREST_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]


def expected_colours(attribute, truecolor):
    """What the screen shows for a PC attribute: (fg, bg). truecolor is
    True, False (16 colours) or "256"."""
    fg, bg = attribute & 0x0F, attribute >> 4 & 0x07
    if truecolor == "256":
        return pyte.graphics.FG_BG_256[NEAREST_256[fg]], pyte.graphics.FG_BG_256[NEAREST_256[bg]]
    if truecolor:
        return PC_RGB[fg], PC_RGB[bg]
    if fg >= 8:
        return pyte.graphics.FG_BG_256[8 + ANSI_OF_PC[fg & 7]], PC_ANSI_NAME[bg]
    return PC_ANSI_NAME[fg], PC_ANSI_NAME[bg]


def visible_char(char, attribute):
    """What an MDA shows of a cell: nothing where the attribute hides it."""
    foreground, background = attribute & 0x07, attribute >> 4 & 0x07
    if foreground == 0 and background != 7:
        return " "
    return char


def bench(script, args=()):
    """Runs the headless bench and gives its output lines."""
    result = subprocess.run([SCOREBOARD, "--frontend=headless", *args], input=script.encode(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.stdout.decode().split("\n")


def bench_frames(steps, args=()):
    """For each step (a few bench lines), the screen and attributes after it."""
    script = ""
    for step in steps:
        script += step + "\nscreen\nattrs\n"
    lines = bench(script, args)
    frames = []
    for i in range(len(steps)):
        base = i * 50
        frames.append((lines[base:base + 25], lines[base + 25:base + 50]))
    return frames


# Words of the host's note in a terminal that cannot report Shift keys.
NOTE_WORDS = ("does not show Shift", "Page Up/Page Down (visitors)", "escape-time", "UTF-8 locale")


def note_rows(terminal):
    """The screen rows (1-based) that the host's note covers while it stands
    over the screen: whole rows at its bottom."""
    text = terminal.screen_text()
    return {row + 1 for row in range(25) if any(words in text[row] for words in NOTE_WORDS)}


def note_cells(terminal):
    """The cells (column, row) that the host's note covers."""
    return {(column, row) for row in note_rows(terminal) for column in range(1, 81)}


def frame_differences(terminal, frame, truecolor):
    """The cells where the terminal differs from a bench frame, apart from
    those under the host's note."""
    text, attrs = frame
    shown = terminal.screen_text()
    covered = note_cells(terminal)
    differences = []
    for row in range(25):
        for column in range(80):
            if (column + 1, row + 1) in covered:
                continue
            attribute = int(attrs[row][column * 2:column * 2 + 2], 16)
            cell = terminal.cell(column + 1, row + 1)
            fg, bg = expected_colours(attribute, truecolor)
            if shown[row][column] != text[row][column]:
                differences.append((column + 1, row + 1, "char", shown[row][column], text[row][column]))
            elif cell.fg != fg or cell.bg != bg:
                differences.append((column + 1, row + 1, "colour", (cell.fg, cell.bg), (fg, bg)))
    return differences
