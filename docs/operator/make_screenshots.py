#!/usr/bin/python3
"""Takes the operator's guide's pictures from the real window, under Xvfb,
with the keys pressed through XTest as a keyboard would press them:

    docs/operator/make_screenshots.py [path/to/scoreboard]

(default build/bin/scoreboard; needs Debian's xvfb, xdotool and
python3-xlib). It rewrites the PNGs in docs/operator/.
"""

import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import time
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


class Window:
    def __init__(self, program, *args):
        self.folder = tempfile.mkdtemp(prefix="scoreboard-shots-")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.name = ":" + self.xvfb.stdout.readline().decode().strip()
        env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")
        # The clock of the pictures reads the same every time they are made.
        self.program = subprocess.Popen([program, "--frontend=window", "--clock=19:30:00.00", *args], env=env,
                                        stderr=subprocess.PIPE)
        self.x = xdisplay.Display(self.name)
        self.window = self.find_window(env)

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

    def chord(self, modifier, keysym_name):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(modifier))
        xtest.fake_input(self.x, X.KeyPress, code)
        self.x.sync()
        self.press(keysym_name)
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
        window.press("Return")
        window.press("Shift_L", hold=0.12)
        time.sleep(0.4)
        window.press("Shift_L", hold=0.12)
        time.sleep(0.4)
        window.press("Shift_R", hold=0.12)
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
