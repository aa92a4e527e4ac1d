#!/usr/bin/python3
"""Takes the operator's guide's pictures from the real window, under Xvfb,
with the keys pressed through XTest as a keyboard would press them (the
points scored with taps, each checked on the board the program serves, so
that a busy machine's late release cannot put two points in a picture):

    docs/operator/make_screenshots.py [path/to/scoreboard]

(default build/bin/scoreboard; needs Debian's xvfb, xdotool and
python3-xlib). It rewrites the PNGs in docs/operator/.
"""

import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent.parent
# A laptop's screen: the window opens at its own 640x400, two pixels a cell
# row, so the pictures show the PC's screen as it is.
SCREEN = "1280x800x24"


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def score_cells(screen):
    """The attributes of rows 1 to 5, where both scores' big digits are
    drawn (their blocks in the colours of the digits' strokes), from the
    screen and attrs lines of /screen or the bench."""
    return screen.split("\n")[25:30]


SHIFTS = {"Shift_L": "lshift", "Shift_R": "rshift"}


def bench_scores(program, points):
    """The scores' cells after the taps `points` ("Shift_L", "Shift_R"), from the bench."""
    script = "key x\n" + "".join("hold %s\nwait 60\nrelease %s\nwait 300\n" % (SHIFTS[p], SHIFTS[p])
                                  for p in points) + "screen\nattrs\n"
    run = subprocess.run([program, "--frontend=headless"], input=script, capture_output=True, text=True,
                         check=False, timeout=30)
    return score_cells(run.stdout)



class Window:
    def __init__(self, program, *args):
        self.folder = tempfile.mkdtemp(prefix="scoreboard-shots-")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.name = ":" + self.xvfb.stdout.readline().decode().strip()
        env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")
        # The clock of the pictures reads the same every time they are made.
        self.program_path = program
        self.program = subprocess.Popen([program, "--frontend=window", "--clock=19:30:00.00",
                                         "--serve=127.0.0.1:0", *args], env=env, stderr=subprocess.PIPE)
        self.port = self.served_port()
        self.x = xdisplay.Display(self.name)
        self.window = self.find_window(env)

    def served_port(self):
        for line in self.program.stderr:
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", line.decode(errors="replace"))
            if found:
                return int(found.group(1))
        raise SystemExit("make_screenshots: the scoreboard never said where it serves the board")

    def scores_shown(self):
        """The cells of both scores as the program has them now."""
        with urllib.request.urlopen("http://127.0.0.1:%d/screen" % self.port, timeout=10) as answer:
            return score_cells(answer.read().decode())

    def tap_points(self, taps):
        """A point for each tap of a Shift key in `taps`, each checked on the
        board: a tap that a loaded machine saw held past the hold-off (two
        points) gives the extra one back with Ctrl, one it never saw is
        tapped again."""
        for count in range(1, len(taps) + 1):
            shift = taps[count - 1]
            want = bench_scores(self.program_path, taps[:count])
            one_too_many = bench_scores(self.program_path, taps[:count] + [shift])
            for _ in range(10):
                shown = self.scores_shown()
                if shown == want:
                    break
                if shown == one_too_many:
                    self.chord("Control_L", shift, hold=0.04)
                else:
                    self.press(shift, hold=0.04)
                time.sleep(0.3)
            else:
                raise SystemExit("make_screenshots: the board never showed the points tapped")

    def find_window(self, env):
        end = time.monotonic() + 30
        while time.monotonic() < end:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Scoreboard$"], env=env,
                                   capture_output=True).stdout.split()
            if found:
                wid = int(found[-1])
                subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], env=env, capture_output=True)
                return self.x.create_resource_object("window", wid)
            time.sleep(0.1)
        raise SystemExit("make_screenshots: the scoreboard's window never opened")

    def press(self, keysym_name, hold=0.05):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.x, X.KeyPress, code)
        self.x.sync()
        time.sleep(hold)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        time.sleep(0.15)

    def chord(self, modifier, keysym_name, hold=0.05):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(modifier))
        xtest.fake_input(self.x, X.KeyPress, code)
        self.x.sync()
        self.press(keysym_name, hold)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        time.sleep(0.15)

    def type(self, text):
        for ch in text:
            self.press("space" if ch == " " else ch)

    def shoot(self, name):
        time.sleep(0.4)
        geometry = self.window.get_geometry()
        image = self.window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        stride = len(image.data) // geometry.height
        rows = []
        for y in range(geometry.height):
            line = image.data[y * stride:y * stride + geometry.width * 4]
            row = bytearray(geometry.width * 3)
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(row))
        (HERE / (name + ".png")).write_bytes(png(geometry.width, geometry.height, rows))
        print("make_screenshots: docs/operator/%s.png" % name)

    def close(self):
        if self.program.poll() is None:
            self.program.terminate()
            self.program.wait(10)
        self.xvfb.terminate()
        self.xvfb.wait(10)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(TOP / "build" / "bin" / "scoreboard")
    window = Window(program)
    try:
        window.shoot("title")
        window.press("space")
        window.shoot("board")
        window.press("F1")
        window.shoot("help")
        window.press("Escape")
        # Ten minutes a period: the tens of minutes up to 1, the seconds left at 0.
        window.press("F2")
        for _ in range(3):
            window.press("Left")
        window.press("Up")
        window.shoot("clock_editor")
        window.press("Escape")
        window.press("F3")
        window.type("LIONS")
        window.press("Return")
        window.type("EAGLES")
        window.shoot("names")
        window.press("Return")
        window.press("F5")
        window.shoot("sensitivity")
        window.press("Return")
        # A game under way: two points to the home team, one to the
        # visitors, the clock running in the second period.
        window.tap_points(["Shift_L", "Shift_L", "Shift_R"])
        window.press("Return")
        window.press("p")
        time.sleep(2.5)
        window.shoot("game")
        window.press("minus")
        window.chord("Control_L", "q")
        window.program.wait(10)
    finally:
        window.close()


if __name__ == "__main__":
    main()
