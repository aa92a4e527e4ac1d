"""Scoring by the Shift keys in a real kitty, under Xvfb, with the keys
pressed through the XTest extension as a keyboard would press them.

Raw keycodes, not key names: without a window manager, xdotool's
`keydown Shift_R` also presses Shift_L. Holding a Shift key for a second at
the start-up sensitivity of 3 scores about seven points."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyte
from Xlib import X, display as xdisplay
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
import alsa_config  # noqa: E402
from pty_terminal import FONT, SCOREBOARD  # noqa: E402

KEY_SHIFT_L, KEY_SHIFT_R, KEY_CONTROL_L, KEY_ALT_L = 50, 62, 37, 64
KEY_X, KEY_Q = 53, 24
COLUMNS, ROWS = 100, 30
HOLD_SECONDS = 1.0


class Kitty:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kitty-test-")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        number = self.xvfb.stdout.readline().decode().strip()
        self.display_name = ":" + number
        self.socket = "unix:" + os.path.join(self.folder, "kitty.sock")
        env = dict(os.environ, DISPLAY=self.display_name, LIBGL_ALWAYS_SOFTWARE="1", **alsa_config.silent())
        env.pop("COLORTERM", None)
        self.kitty = subprocess.Popen(
            ["kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", self.socket,
             "-o", "remember_window_size=no", "-o", "initial_window_width=%dc" % COLUMNS,
             "-o", "initial_window_height=%dc" % ROWS, "--class", "scoreboard-test",
             SCOREBOARD, "--frontend=terminal"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.x = xdisplay.Display(self.display_name)
            self.focus()
        except BaseException:
            self.close()
            raise

    def focus(self):
        env = dict(os.environ, DISPLAY=self.display_name)
        end = time.monotonic() + 30
        while time.monotonic() < end:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "scoreboard-test"],
                                   env=env, capture_output=True, timeout=30).stdout.split()
            if found and subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], env=env,
                                        capture_output=True, timeout=30).returncode == 0:
                return
            time.sleep(0.2)
        raise AssertionError("kitty's window never took the focus")

    def key(self, keycode, down):
        xtest.fake_input(self.x, X.KeyPress if down else X.KeyRelease, keycode)
        self.x.sync()

    def tap(self, keycode):
        self.key(keycode, True)
        time.sleep(0.05)
        self.key(keycode, False)

    def screen(self):
        """The terminal's screen, colours included, as pyte reads kitty's own dump."""
        dump = subprocess.run(["kitty", "@", "--to", self.socket, "get-text", "--ansi"], capture_output=True,
                              timeout=30).stdout
        # kitty writes colours with colons (38:2:r:g:b), which pyte reads with
        # semicolons only.
        dump = re.sub(rb"\x1b\[[0-9:;]*m", lambda m: m.group(0).replace(b":", b";"), dump)
        screen = pyte.Screen(COLUMNS, ROWS)
        pyte.ByteStream(screen).feed(dump.replace(b"\n", b"\r\n"))
        return screen

    def wait_for(self, predicate, timeout=20.0, what="the screen"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            screen = self.screen()
            if predicate(screen):
                return screen
            time.sleep(0.1)
        raise AssertionError("timed out waiting for %s:\n%s" % (what, "\n".join(self.screen().display)))

    def close(self):
        for process in (self.kitty, self.xvfb):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


def has_text(text):
    return lambda screen: any(text in line for line in screen.display)


def score(screen, units_position):
    """Reads a score's three big digits off the screen. The 80x25 screen is
    found by its prompt on the bottom row, wherever kitty's dump puts it."""
    prompt_rows = [row for row, line in enumerate(screen.display) if "F1-Help" in line]
    if not prompt_rows:
        raise AssertionError("the board is not on the screen:\n" + "\n".join(screen.display))
    y0 = prompt_rows[0] - 24
    x0 = screen.display[prompt_rows[0]].index("F1-Help")
    total = 0
    for offset in (16, 8, 0):
        x = units_position - offset
        pattern = []
        for row in range(5):
            cells = ""
            for k in range(1, 4):
                cell = screen.buffer[y0 + row][x0 + x + 2 * k - 1]
                cells += "#" if cell.data == "\u2588" and cell.fg not in ("black", "000000", "default") else "."
            pattern.append(cells)
        digit = [d for d, glyph in FONT.items() if glyph == pattern]
        if not digit:
            raise AssertionError("no digit reads %s" % pattern)
        total = total * 10 + (digit[0] or 0)
    return total


class ShiftKeysInKitty(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.kitty = Kitty()

    @classmethod
    def tearDownClass(cls):
        cls.kitty.close()

    def hold(self, *keycodes):
        for keycode in keycodes:
            self.kitty.key(keycode, True)
            time.sleep(0.02)
        time.sleep(HOLD_SECONDS)
        for keycode in reversed(keycodes):
            self.kitty.key(keycode, False)
        time.sleep(0.3)
        return self.kitty.screen()

    def test_shift_keys_score_and_ctrl_q_ends(self):
        kitty = self.kitty
        screen = kitty.wait_for(has_text("THE BRAMBLEWICK SERIES"), what="the title panel")
        # kitty speaks the protocol: no notice about the Shift keys.
        self.assertFalse(any("does not show Shift" in line for line in screen.display))
        kitty.tap(KEY_X)
        kitty.wait_for(has_text("F1-Help"), what="the board")

        screen = self.hold(KEY_SHIFT_L)
        home = score(screen, 30)
        self.assertGreaterEqual(home, 6)
        self.assertLessEqual(home, 8)
        self.assertEqual(score(screen, 70), 0)

        screen = self.hold(KEY_SHIFT_R)
        visitors = score(screen, 70)
        self.assertGreaterEqual(visitors, 6)
        self.assertLessEqual(visitors, 8)
        self.assertEqual(score(screen, 30), home)

        # Ctrl with left Shift takes points away; with Alt nothing scores.
        screen = self.hold(KEY_CONTROL_L, KEY_SHIFT_L)
        self.assertLess(score(screen, 30), home - 3)
        after_ctrl = score(screen, 30)
        screen = self.hold(KEY_ALT_L, KEY_SHIFT_R)
        self.assertEqual(score(screen, 70), visitors)
        self.assertEqual(score(screen, 30), after_ctrl)

        kitty.key(KEY_CONTROL_L, True)
        kitty.tap(KEY_Q)
        kitty.key(KEY_CONTROL_L, False)
        kitty.kitty.wait(20)


if __name__ == "__main__":
    unittest.main()
