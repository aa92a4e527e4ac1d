"""The terminal host end to end, through a pseudo-terminal: what it draws, the
keys it takes, the sizes it copes with and the terminal it leaves behind."""

import os
import re
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
import pyte  # noqa: E402
from pty_terminal import FONT, SCOREBOARD, Terminal, bench_frames, frame_differences, note_cells, note_rows, visible_char  # noqa: E402

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
TITLE = "THE BRAMBLEWICK SERIES -- Utilities (Scoreboard)"
LIGHT_SHADE = "\u2591"


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def pyte_bright_cyan():
    return pyte.graphics.FG_BG_256[14]


def mda_text(frame, covered=frozenset(), shown=None):
    """The bench frame as an MDA shows it, with the cells under the host's
    note taken from what the terminal shows."""
    text, attrs = frame
    return ["".join(shown[row][column] if (column + 1, row + 1) in covered else
                    visible_char(text[row][column], int(attrs[row][column * 2:column * 2 + 2], 16))
                    for column in range(80)) for row in range(25)]


def start(columns=80, rows=25, kitty=False, env=None, args=()):
    return Terminal([SCOREBOARD, "--frontend=terminal", *args], columns, rows, kitty=kitty, env=env)


class TerminalCase(unittest.TestCase):
    def setUp(self):
        self.terminals = []

    def tearDown(self):
        for terminal in self.terminals:
            terminal.close()

    def open(self, **kwargs):
        terminal = start(**kwargs)
        self.terminals.append(terminal)
        return terminal

    def assertFrame(self, terminal, frame, truecolor, what):
        try:
            terminal.wait_for(lambda t: not frame_differences(t, frame, truecolor), 5.0, what)
        except AssertionError:
            differences = frame_differences(terminal, frame, truecolor)
            self.fail("%s: %d cells differ from the bench, first %s" % (what, len(differences), differences[:5]))


class Drawing(TerminalCase):
    """The title panel and the board, cell by cell as the bench has them."""

    def check_title_and_board(self, truecolor, columns=80, rows=25):
        frames = bench_frames(["", "key x"])
        env = {"COLORTERM": "truecolor"} if truecolor else {}
        terminal = self.open(columns=columns, rows=rows, env=env)
        self.assertFrame(terminal, frames[0], truecolor, "the title panel")
        self.assertIn(TITLE, terminal.screen_text()[7])
        corner = terminal.cell(1, 1)
        # Light cyan on blue.
        self.assertEqual(corner.data, LIGHT_SHADE)
        self.assertEqual((corner.fg, corner.bg), ("55ffff", "0000aa") if truecolor else (pyte_bright_cyan(), "blue"))
        terminal.send("x")
        self.assertFrame(terminal, frames[1], truecolor, "the board")
        self.assertTrue(terminal.screen.cursor.hidden)
        return terminal

    def test_title_panel_and_board_in_24_bit_colour(self):
        self.check_title_and_board(truecolor=True)

    def test_title_panel_and_board_in_16_colours(self):
        self.check_title_and_board(truecolor=False)

    def test_with_rows_to_spare_the_note_stands_only_outside_the_board(self):
        terminal = self.check_title_and_board(truecolor=True, columns=100, rows=30)
        # Two rows above the screen, three below: the note's two lines fill
        # those above, and nothing lies over the board.
        self.assertIn("This terminal does not show Shift: score with Insert/Delete (home)", terminal.display()[0])
        self.assertIn("and Page Up/Page Down (visitors)", terminal.display()[1])
        self.assertEqual(note_rows(terminal), set())
        self.assertEqual(terminal.display()[27].strip(), "")
        self.assertEqual(terminal.display()[10][:10].strip(), "")

    def test_at_80x25_the_note_stands_below_the_clocks_digits_then_goes(self):
        frames = bench_frames(["", "key x"])
        terminal = self.open()
        terminal.wait_for(lambda t: note_cells(t), 5.0, "the note")
        shown = "\n".join(terminal.screen_text())
        self.assertIn("This terminal does not show Shift: score with Insert/Delete (home)", shown)
        self.assertIn("and Page Up/Page Down (visitors), one point a press.", shown)
        self.assertNotIn("tmux", shown)
        self.assertNotIn("kitty", shown)
        # The rows below the clock's digits and nothing else: over the title
        # panel its backdrop, over the board the lower bar; the prompt stays.
        self.assertEqual(note_rows(terminal), {23, 24})
        self.assertIn(TITLE, terminal.screen_text()[7])
        self.assertEqual(frame_differences(terminal, frames[0], False), [])
        terminal.send("x")
        self.assertFrame(terminal, frames[1], False, "the board under the note")
        # The clock runs, counting up, and its digits and the scores read
        # throughout while the note stands.
        terminal.send("\x1bOS")
        terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 3.0, "the notice to go")
        terminal.send("\r")
        readings = []
        while note_cells(terminal):
            self.assertEqual(note_rows(terminal), {23, 24})
            readings.append(terminal.clock_seconds())
            self.assertEqual((terminal.score(30), terminal.score(70)), (0, 0))
            terminal.pump(0.2)
        self.assertGreater(len(readings), 3)
        self.assertEqual(readings, sorted(readings))
        self.assertGreater(readings[-1], readings[0])
        # Then the rows are the program's own again.
        self.assertEqual(terminal.screen_text()[23], "\u2584" * 80)
        self.assertEqual(terminal.screen_text()[22], " " * 80)

    def test_monochrome_adapter_in_normal_bright_and_reverse(self):
        frames = bench_frames(["key x", "key F1"], args=["--adapter=mda"])
        terminal = self.open(args=["--adapter=mda"])
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        self.assertEqual(terminal.screen_text(), mda_text(frames[0], note_cells(terminal), terminal.screen_text()))
        terminal.send("\x1bOP")
        terminal.wait_for_text("SCOREBOARD HELP SHEET")
        self.assertEqual(terminal.screen_text(), mda_text(frames[1], note_cells(terminal), terminal.screen_text()))
        renditions = set()
        for row in range(1, 26):
            for column in range(1, 81):
                cell = terminal.cell(column, row)
                self.assertEqual((cell.fg, cell.bg), ("default", "default"))
                renditions.add((cell.bold, cell.reverse))
        self.assertLessEqual({(False, False), (True, False)}, renditions)


class Keys(TerminalCase):
    """Every kind of key reaches the program with its PC code: the screens
    after each step are the bench's after the same keys."""

    STEPS = [
        ("x", "key x"),
        ("p", "key p"),
        ("P", "key P"),
        ("\x1bOP", "key F1"),            # xterm F1
        ("a\x1b[15~", "key a F5"),       # dropped by the help sheet
        ("\x1b", "key Esc"),             # a lone Esc, told apart by its timeout
        ("\x1b[11~", "key F1"),          # VT220 F1
        ("\x1b", "key Esc"),
        ("\x1b[[A", "key F1"),           # Linux console F1
        ("\x1b", "key Esc"),
        ("\x1b[13~", "key F3"),
        ("lions\r", "type lions\nkey Enter"),
        ("tigers\x7f\x7fr\r", "type tigers\nkey Backspace Backspace r Enter"),
        ("\x1bOQ", "key F2"),
        ("\x1b[A\x1b[A\x1b[D\x1b[B", "key Up Up Left Down"),
        ("\x1b", "key Esc"),
        ("\x1b[15~", "key F5"),
        ("\x1b[C\x1b[C\r", "key Right Right Enter"),
        ("\x12", "key Ctrl-R"),
        ("\x1b[1;2P\x1b[1;5Q\x1bx\x1b[24~", "key Shift-F1 Ctrl-F2 Alt-X F12"),
        ("\x08\x16", "key Ctrl-H Ctrl-V"),
    ]

    def test_keys_of_the_main_loop_and_the_dialogs(self):
        frames = bench_frames([bench for _, bench in self.STEPS])
        terminal = self.open(env={"COLORTERM": "truecolor"})
        terminal.wait_for_text(TITLE)
        for (keys, bench), frame in zip(self.STEPS, frames):
            terminal.send(keys)
            self.assertFrame(terminal, frame, True, "after %r" % keys)

    def test_count_direction_notice_and_ctrl_q(self):
        terminal = self.open(kitty=True)
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        terminal.send("\x1b[S")  # F4, as kitty sends it
        terminal.wait_for_text("Clock will count UP")
        terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 3.0, "the notice to go")
        terminal.send("\x1b[113;5u")
        terminal.wait_exit()
        self.assertEqual(terminal.exit_code(), 0)
        self.assertIn(TITLE, terminal.screen_text()[7])
        self.assertEqual(terminal.screen_text()[24], "\u2591" * 80)
        self.assertFalse(terminal.screen.cursor.hidden)
        self.assertEqual((terminal.screen.cursor.x, terminal.screen.cursor.y), (0, 24))


class KittyProtocol(TerminalCase):
    """The kitty keyboard protocol as the terminal speaks it: the host asks,
    pushes its flags, scores from the modifier keys' own presses and
    releases, and lets go of them when the focus goes."""

    LEFT_SHIFT, RIGHT_SHIFT, LEFT_CTRL = 57441, 57447, 57442

    def press(self, terminal, code):
        terminal.send("\x1b[%du" % code)  # kitty 0.26.5: the press lacks its own bit

    def release(self, terminal, code, bit):
        terminal.send("\x1b[%d;%d:3u" % (code, 1 + bit))

    def board(self):
        terminal = self.open(kitty=True, env={"COLORTERM": "truecolor"})
        terminal.wait_for_text(TITLE)
        terminal.send("\x1b[120;;120u")  # x, with its text
        terminal.wait_for_text("F1-Help")
        self.assertIn(b"\x1b[>27u", terminal.raw)
        self.assertFalse(any("does not show Shift" in line for line in terminal.display()))
        return terminal

    def test_holding_a_shift_key_scores_for_its_side(self):
        terminal = self.board()
        self.press(terminal, self.LEFT_SHIFT)
        terminal.pump(1.0)
        self.release(terminal, self.LEFT_SHIFT, 1)
        terminal.pump(0.3)
        home = terminal.score(30)
        self.assertTrue(6 <= home <= 8, home)
        self.assertEqual(terminal.score(70), 0)
        self.press(terminal, self.RIGHT_SHIFT)
        terminal.send("\x1b[57447;2:2u" * 3)  # repeats while held
        terminal.pump(1.0)
        self.release(terminal, self.RIGHT_SHIFT, 1)
        terminal.pump(0.3)
        visitors = terminal.score(70)
        self.assertTrue(6 <= visitors <= 8, visitors)
        # Ctrl and left Shift take points away.
        self.press(terminal, self.LEFT_CTRL)
        self.press(terminal, self.LEFT_SHIFT)
        terminal.pump(0.5)
        self.release(terminal, self.LEFT_SHIFT, 1 | 4)
        self.release(terminal, self.LEFT_CTRL, 4)
        terminal.pump(0.3)
        self.assertLess(terminal.score(30), home - 1)
        self.assertEqual(terminal.score(70), visitors)

    def test_losing_the_focus_lets_go_of_a_held_shift(self):
        terminal = self.board()
        self.press(terminal, self.RIGHT_SHIFT)
        terminal.pump(0.3)
        terminal.send("\x1b[O")
        terminal.pump(0.2)
        after_focus = terminal.score(70)
        terminal.pump(1.0)
        self.assertEqual(terminal.score(70), after_focus)
        self.assertLessEqual(after_focus, 4)
        self.assertGreaterEqual(after_focus, 1)

    def test_text_and_ctrl_keys_in_the_protocol(self):
        terminal = self.board()
        terminal.send("\x1b[114;5u")  # Ctrl-R: the board again
        terminal.send("\x1b[112;;112u")  # p: period 2
        terminal.wait_for(lambda t: t.cell(34, 25).data == "\u2584", 5.0, "the second period marker")
        terminal.send("\x1b[112;1:3u")  # its release does nothing more
        terminal.pump(0.3)
        self.assertEqual(terminal.cell(44, 25).data, " ")


def bench_score(frame, units_position):
    """A score as a bench frame shows it: its digits' lit cells."""
    text, attrs = frame
    total = 0
    for offset in (16, 8, 0):
        pattern = []
        for row in range(5):
            cells = ""
            for k in range(1, 4):
                column = units_position - offset + 2 * k
                lit = text[row][column - 1] == "\u2588" and int(attrs[row][(column - 1) * 2:column * 2], 16) & 0x0F
                cells += "#" if lit else "."
            pattern.append(cells)
        digit = [d for d, glyph in FONT.items() if glyph == pattern][0]
        total = total * 10 + (digit or 0)
    return total


class ScoringKeys(TerminalCase):
    """Insert/Delete and Page Up/Page Down score where Shift is not seen (a
    terminal that answers no keyboard-protocol query) and in kitty alike:
    one point a press at every sensitivity, auto-repeat as a held Shift."""

    INSERT, DELETE, PAGE_UP, PAGE_DOWN = "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~"
    # F5, then Left twice for 1, Right seven times for 10.
    SENSITIVITY = {1: "\x1b[15~\x1b[D\x1b[D\r", 3: "", 10: "\x1b[15~" + "\x1b[C" * 7 + "\r"}
    BENCH_SENSITIVITY = {1: "key F5 Left Left Enter", 3: "", 10: "key F5" + " Right" * 7 + " Enter"}

    def board(self, kitty, sensitivity):
        terminal = self.open(kitty=kitty)
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        terminal.send(self.SENSITIVITY[sensitivity])
        terminal.wait_for(lambda t: "SCORING KEY SENSITIVITY" not in "".join(t.screen_text()), 10.0, "the board")
        self.assertEqual((terminal.score(30), terminal.score(70)), (0, 0))
        return terminal

    def scores(self, terminal):
        return terminal.score(30), terminal.score(70)

    def assertScoresSettle(self, terminal, scores, what):
        """The scores reach `scores`, however slowly the machine runs, and
        stay there past the longest hold-off."""
        terminal.wait_for(lambda t: self.scores(t) == scores, 10.0, "%s: the scores %s" % (what, scores))
        terminal.pump(0.7)
        self.assertEqual(self.scores(terminal), scores, what)

    def press(self, terminal, key, kitty):
        # kitty reports the release too, which changes nothing.
        terminal.send(key + (key[:-1] + ";1:3~" if kitty else ""))

    def test_each_key_scores_once_a_press_at_sensitivities_1_3_and_10(self):
        presses = [(self.INSERT, (1, 0)), (self.INSERT, (2, 0)), (self.PAGE_UP, (2, 1)), (self.DELETE, (1, 1)),
                   (self.PAGE_UP, (1, 2)), (self.PAGE_DOWN, (1, 1)), (self.DELETE, (0, 1))]
        for kitty in (False, True):
            for sensitivity in (1, 3, 10):
                with self.subTest(kitty=kitty, sensitivity=sensitivity):
                    terminal = self.board(kitty, sensitivity)
                    for key, scores in presses:
                        self.press(terminal, key, kitty)
                        self.assertScoresSettle(terminal, scores, repr(key))
                    terminal.close()

    def test_auto_repeat_scores_as_a_held_shift_does(self):
        for sensitivity in (1, 3, 10):
            frames = bench_frames(["key x\n%s\nhold rshift\nwait 1000\nrelease rshift\nwait 300" %
                                   self.BENCH_SENSITIVITY[sensitivity]])
            held = bench_score(frames[0], 70)
            for kitty in (False, True):
                with self.subTest(kitty=kitty, sensitivity=sensitivity):
                    terminal = self.board(kitty, sensitivity)
                    # A key held: its repeats every 33 ms for a second, kitty
                    # marking them as repeats.
                    repeat = "\x1b[5;1:2~" if kitty else self.PAGE_UP
                    started = time.monotonic()
                    terminal.send(self.PAGE_UP)
                    for n in range(1, 31):
                        time.sleep(max(0.0, started + n * 0.033 - time.monotonic()))
                        terminal.send(repeat)
                    if kitty:
                        terminal.send("\x1b[5;1:3~")
                    terminal.wait_for(lambda t: abs(t.score(70) - held) <= 1, 10.0, "%d points" % held)
                    terminal.pump(0.5)
                    self.assertLessEqual(abs(terminal.score(70) - held), 1,
                                         "%d points against %d held" % (terminal.score(70), held))
                    self.assertEqual(terminal.score(30), 0)
                    terminal.close()

    def test_the_keys_are_no_keys_to_the_title_panel_or_the_names_dialog(self):
        terminal = self.open()
        terminal.wait_for_text(TITLE)
        # Insert does not end the title panel's wait; its point is scored
        # by the board's first look at the shift state.
        terminal.send(self.INSERT)
        terminal.pump(0.5)
        self.assertIn(TITLE, terminal.screen_text()[7])
        terminal.send("x")
        terminal.wait_for(lambda t: t.score(30) == 1, 5.0, "the home point")
        terminal.pump(0.7)  # its hold-off runs out on the board, so none hides a point below
        # Each tap waits for a key typed with it to show, so the dialog has
        # looked at the shift state since, however slow the machine.
        terminal.send("\x1b[13~ab")
        terminal.wait_for(lambda t: "HOME TEAM AB" in t.screen_text()[10], 10.0, "the dialog")
        terminal.send(self.INSERT)
        terminal.pump(0.2)
        terminal.send(self.PAGE_DOWN + "c\rd")
        terminal.wait_for(lambda t: "VISITING TEAM D" in t.screen_text()[12], 10.0, "the visitors' field")
        terminal.send(self.PAGE_UP + "e")
        terminal.wait_for(lambda t: "VISITING TEAM DE" in t.screen_text()[12], 10.0, "the visitors' name")
        terminal.send("\r")
        terminal.wait_for(lambda t: t.screen_text()[4][1:15] == "ABC           ", 10.0, "the names")
        self.assertEqual(terminal.screen_text()[4][41:55], "DE            ")
        self.assertEqual(self.scores(terminal), (1, 0))
        terminal.pump(0.7)
        self.assertEqual(self.scores(terminal), (1, 0))
        # A press with the key that closes the dialog scores as a Shift held
        # across its end.
        terminal.send("\x1b[13~\r")
        terminal.wait_for(lambda t: "CUSTOMIZE NAMES" in "".join(t.screen_text()), 10.0, "the dialog again")
        terminal.send(self.INSERT + "\r")
        self.assertScoresSettle(terminal, (2, 0), "the press with Enter")


class InTmux(TerminalCase):
    """tmux 3.3a does not pass the kitty protocol on: inside it the host
    says which keys score there, and how to set its escape-time."""

    def test_inside_tmux(self):
        session = "scoreboard-test-%d" % os.getpid()
        socket = "scoreboard-test-%d" % os.getpid()
        tmux = ["tmux", "-L", socket]
        subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-s", session, "-x", "80", "-y", "27",
                               "%s --frontend=terminal; sleep 30" % SCOREBOARD], check=True, timeout=30)
        try:
            def capture():
                return subprocess.run(tmux + ["capture-pane", "-p", "-e", "-t", session], capture_output=True,
                                      text=True, timeout=30).stdout
            end = time.monotonic() + 10
            while TITLE not in capture() and time.monotonic() < end:
                time.sleep(0.1)
            shown = capture()
            self.assertIn(TITLE, shown)
            self.assertIn("This terminal does not show Shift: score with Insert/Delete (home)", shown)
            self.assertIn("set -sg escape-time 10", shown)
            subprocess.run(tmux + ["send-keys", "-t", session, "x"], check=True, timeout=30)
            end = time.monotonic() + 10
            while "F1-Help" not in capture() and time.monotonic() < end:
                time.sleep(0.1)
            self.assertIn("F1-Help", capture())
        finally:
            subprocess.run(tmux + ["kill-server"], timeout=30)


SGR = re.compile(rb"\x1b\[([0-9;]*)m")


class Conventions(TerminalCase):
    """What a Linux user's environment asks of the terminal host: NO_COLOR,
    TERM=dumb, a locale that is not UTF-8, a terminal of 256 colours."""

    def test_no_color_draws_the_monochrome_form_with_no_colour_sequence(self):
        frames = bench_frames(["", "key x"], args=["M"])
        terminal = self.open(env={"NO_COLOR": "1"})
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        # The M argument's board as a monochrome display shows it, the
        # note's cells apart.
        self.assertEqual(terminal.screen_text(), mda_text(frames[1], note_cells(terminal), terminal.screen_text()))
        parameters = set()
        for match in SGR.finditer(bytes(terminal.raw)):
            parameters.update(int(p) for p in match.group(1).split(b";") if p)
        self.assertLessEqual(parameters, {0, 1, 4, 5, 7, 22, 24, 25, 27}, "colour sequences were written")
        self.assertIn(7, parameters)  # the monochrome form's reverse video

    def test_a_terminal_that_cannot_place_the_cursor_gets_one_line_and_exit_2(self):
        for term in ("dumb", "vt52" if os.path.exists("/usr/share/terminfo/v/vt52") else "dumb"):
            terminal = self.open(env={"TERM": term})
            terminal.wait_exit()
            self.assertEqual(terminal.exit_code(), 2)
            written = bytes(terminal.raw).decode()
            self.assertNotIn("\x1b", written)
            self.assertEqual(written.strip().count("\n"), 0, written)
            self.assertIn("scoreboard: the terminal (TERM=%s) cannot place the cursor" % term, written)
            self.assertEqual(termios.tcgetattr(terminal.fd), terminal.initial_modes)

    def test_a_locale_that_is_not_utf8_gets_ascii_stand_ins_and_says_so(self):
        terminal = self.open(env={"LC_ALL": "C", "LANG": "C"})
        # The whole first frame: a busy machine may hand it over in pieces.
        terminal.wait_for_text("Not a UTF-8 locale")
        terminal.wait_for_text(TITLE)
        shown = terminal.screen_text()
        self.assertEqual(shown[0], "#" * 80)  # the title panel's shaded backdrop
        self.assertIn("Not a UTF-8 locale: blocks are drawn as # and frames as + - |.", "\n".join(shown))
        terminal.send("x")
        # The note's third line stands over the prompt's row.
        terminal.wait_for_text("HOME")
        # The big digits stay solid: a full block is a blank in reverse video.
        lit = terminal.cell(7, 8)
        self.assertEqual((lit.data, lit.reverse), (" ", True))
        self.assertTrue(all(byte < 0x80 for byte in terminal.raw), "bytes beyond ASCII were written")

    def test_256_colours_take_the_nearest_to_the_pcs_own(self):
        frames = bench_frames(["key x"])
        terminal = self.open(env={"TERM": "xterm-256color"})
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for(lambda t: not frame_differences(t, frames[0], "256"), 5.0, "the board in 256 colours")


class Sizes(TerminalCase):
    def test_small_terminal_gets_a_message_then_the_board_after_a_resize(self):
        terminal = self.open(columns=70, rows=20)
        terminal.wait_for_text("80x25")
        message = [line for line in terminal.display() if "80x25" in line][0]
        self.assertIn("70x20", message)
        self.assertEqual(sum(1 for line in terminal.display() if line.strip()), 1)
        # The program runs on meanwhile: the key ends the title panel's wait.
        terminal.send("x")
        time.sleep(0.3)
        terminal.resize(80, 25)
        terminal.wait_for_text("F1-Help")
        self.assertNotIn("80x25", "".join(terminal.display()))
        # And back too small, and larger than needed.
        terminal.resize(60, 30)
        terminal.wait_for_text("60x30")
        terminal.resize(90, 27)
        terminal.wait_for(lambda t: "F1-Help" in t.display()[25], 5.0, "the board centred")


class WaysOut(TerminalCase):
    """The terminal's modes are back after every way out."""

    RESTORED = [b"\x1b[?1004l", b"\x1b[?7h", b"\x1b[0m", b"\x1b[?25h"]

    def leave(self, action, expected_code, kitty):
        terminal = self.open(kitty=kitty)
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        if kitty:
            self.assertIn(b"\x1b[>27u", terminal.raw)
        raw_modes = terminal.modes()
        self.assertFalse(raw_modes[3] & termios.ICANON)
        action(terminal)
        terminal.wait_exit()
        self.assertEqual(terminal.exit_code(), expected_code)
        modes = terminal.modes()
        for index in (0, 1, 3):  # input, output and local flags
            self.assertEqual(modes[index], terminal.initial_modes[index], "termios flags %d" % index)
        tail = bytes(terminal.raw[-600:])
        for sequence in self.RESTORED + ([b"\x1b[<u"] if kitty else []):
            self.assertIn(sequence, tail)
        return terminal

    def test_ctrl_q(self):
        for kitty in (False, True):
            with self.subTest(kitty=kitty):
                terminal = self.leave(lambda t: t.send(b"\x1b[113;5u" if kitty else b"\x11"), 0, kitty)
                notice = b"scoreboard: no Shift seen here; Ins/Del score for home, PgUp/PgDn for visitors"
                self.assertEqual(notice in terminal.raw, not kitty)

    def test_ctrl_break_by_sigint_and_by_ctrl_pause(self):
        terminal = self.leave(lambda t: t.signal(signal.SIGINT), 130, False)
        self.assertIn("^C", "".join(terminal.screen_text()))
        self.leave(lambda t: t.send(b"\x1b[57362;5u"), 130, True)

    def test_sigterm_and_sighup(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            for kitty in (False, True):
                with self.subTest(signal=number, kitty=kitty):
                    self.leave(lambda t: t.signal(number), 128 + number, kitty)

    def test_every_other_signal_that_would_end_it_puts_the_terminal_back_first(self):
        numbers = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                   signal.SIGXFSZ, signal.SIGPIPE, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN + 2, signal.SIGRTMAX]
        for index, number in enumerate(numbers):
            kitty = index % 2 == 0
            with self.subTest(signal=number, kitty=kitty):
                self.leave(lambda t: t.signal(number), 128 + number, kitty)

    def test_crashes(self):
        for number in (signal.SIGSEGV, signal.SIGABRT):
            for kitty in (False, True):
                with self.subTest(signal=number, kitty=kitty):
                    self.leave(lambda t: t.signal(number), -number, kitty)

    def test_suspend_and_continue(self):
        # Run as a shell's job, so that SIGTSTP stops it.
        terminal = Terminal([sys.executable, JOB_SHELL, SCOREBOARD, "--frontend=terminal"], kitty=True)
        self.terminals.append(terminal)
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        program = terminal.job_pid()
        before_stop = len(terminal.raw)
        os.kill(program, signal.SIGTSTP)
        terminal.wait_for(lambda t: process_state(program) == "T", 5.0, "the program to stop")
        terminal.pump(0.2)
        self.assertEqual(terminal.modes()[3], terminal.initial_modes[3])
        for sequence in self.RESTORED + [b"\x1b[<u"]:
            self.assertIn(sequence, terminal.raw[before_stop:])
        before = len(terminal.raw)
        os.kill(program, signal.SIGCONT)
        terminal.wait_for(lambda t: b"\x1b[2J" in t.raw[before:], 5.0, "a full redraw")
        self.assertFalse(terminal.modes()[3] & termios.ICANON)
        self.assertIn(b"\x1b[>27u", terminal.raw[before:])
        terminal.wait_for_text("F1-Help")
        terminal.send("\x11")
        terminal.wait_exit()
        self.assertEqual(terminal.exit_code(), 0)

    def test_a_terminal_that_reads_nothing_never_holds_the_program(self):
        terminal = self.open()
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        # Help sheet in, help sheet out, many times, and nothing read: the
        # output fills the pseudo-terminal while the program runs on.
        for _ in range(150):
            terminal.send("\x1bOP")
            time.sleep(0.005)
            terminal.send("\x1b[27u")
            time.sleep(0.04)
        terminal.send("\x11")
        started = time.monotonic()
        while time.monotonic() - started < 4.0:
            pid, status = os.waitpid(terminal.pid, os.WNOHANG)
            if pid:
                terminal.status = status
                break
            time.sleep(0.05)
        self.assertIsNotNone(terminal.status, "the program stayed held by the terminal")
        self.assertEqual(terminal.exit_code(), 0)


class Flood(TerminalCase):
    """A flood of input, of any kind, never holds the program: the running
    clock keeps the wall's time throughout."""

    CHUNKS = [b"x" * 65536, b"\x1b" * 65536, "\u00e9".encode() * 32768]

    def test_the_clock_keeps_wall_time_under_a_flood_of_keys_escapes_and_utf8(self):
        terminal = self.open()
        terminal.wait_for_text(TITLE)
        terminal.send("x")
        terminal.wait_for_text("F1-Help")
        terminal.send("\x1bOS")  # F4: count up from 00:00.0
        terminal.wait_for_text("Clock will count UP")
        terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 3.0, "the notice to go")
        terminal.send("\r")
        started = time.monotonic()
        # The flood comes from processes of its own, as fast as the
        # pseudo-terminal takes it, while this one goes on reading the screen.
        # The program shares one processor with the flood, as on a slow
        # machine: reading and decoding the input then costs it many times
        # the wall time it does alone.
        processor = {max(os.sched_getaffinity(0))}
        os.sched_setaffinity(terminal.pid, processor)
        writers = []
        for first in range(len(self.CHUNKS)):
            writer = os.fork()
            if writer == 0:
                os.sched_setaffinity(0, processor)
                try:
                    k = first
                    while time.monotonic() - started < 10.0:
                        os.write(terminal.fd, self.CHUNKS[k % len(self.CHUNKS)])
                        k += 1
                finally:
                    os._exit(0)
            writers.append(writer)
        try:
            while time.monotonic() - started < 10.0:
                terminal.pump(0.05)
        finally:
            for writer in writers:
                os.waitpid(writer, 0)
        # Past the Esc timeout, so the last Esc is not taken as Alt with the -.
        time.sleep(0.1)
        terminal.send("-")
        stopped = time.monotonic()
        # The clock stands once the flood still in the pseudo-terminal is read.
        last = None
        for _ in range(100):
            terminal.pump(0.1)
            shown = terminal.clock_seconds()
            if shown == last:
                break
            last = shown
        elapsed = stopped - started
        self.assertLess(abs(shown - elapsed), 0.5, "the clock shows %.1f s after %.1f s of wall time" % (shown, elapsed))


if __name__ == "__main__":
    unittest.main()
