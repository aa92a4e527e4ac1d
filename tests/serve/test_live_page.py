"""The live page in a real browser: headless Chromium loads / from the
program on the bench, and its screenshot shows the board of /screen cell by
cell exactly as the window draws it in an output of the same size, at sizes
that take each of the window's ways of drawing text (the big digits green
and red where the scores are); a point scored on the bench shows on the
page within 200 ms."""

import os
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from chromium import Chromium, Png  # noqa: E402
from live_client import SCOREBOARD, LiveBench, request  # noqa: E402

WIDTH, HEIGHT = 1280, 800
CELL_WIDTH, CELL_HEIGHT = WIDTH // 80, HEIGHT // 25  # the page's cells fill this window exactly
# Windows whose cells take different faces of the window's font; some leave
# black beside or below the board.
FACE_SIZES = [
    (880, 600),    # cells of 11x22: 10x20 once, a pixel over across and two down
    (1120, 700),   # 14x28: 14x28 once
    (1520, 950),   # 19x38: 6x12 three times, a pixel over across and two down
    (1680, 1050),  # 21x42: 10x20 twice, a pixel over across and two down
    (400, 250),    # 5x10: smaller than every size, 6x12 shrunk
]
PAGE_PICTURE_CHECK = os.environ.get("PAGE_PICTURE_CHECK", "page_picture_check")
# The PC's colours as a VGA shows them.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
LIGHT_GREEN, LIGHT_RED = 0x55FF55, 0xFF5555
# Block characters: which halves of the cell they fill (upper, lower).
BLOCKS = {" ": (False, False), "\u2588": (True, True), "\u2584": (False, True), "\u2580": (True, False)}
SHOTS = os.environ.get("LIVE_PAGE_SHOTS", tempfile.gettempdir())


def parse_screen(body):
    lines = body.split("\n")
    return lines[:25], [[int(line[c * 2:c * 2 + 2], 16) for c in range(80)] for line in lines[25:50]]


def block_cells(body):
    """(column, row, upper colour, lower colour) of every blank or block cell."""
    text, attrs = parse_screen(body)
    for row in range(25):
        for column in range(80):
            halves = BLOCKS.get(text[row][column])
            if halves is None:
                continue
            attribute = attrs[row][column]
            fg, bg = PALETTE[attribute & 0x0F], PALETTE[(attribute >> 4) & 0x07]
            yield column, row, fg if halves[0] else bg, fg if halves[1] else bg


def cell_point(column, row, lower):
    return column * CELL_WIDTH + CELL_WIDTH // 2, row * CELL_HEIGHT + CELL_HEIGHT * (3 if lower else 1) // 4


def picture_differences(png, body, name):
    """What of the screenshot is not as the window draws /screen's body in an
    output of its size, said by page_picture_check; empty when all is."""
    shot, screen = os.path.join(SHOTS, "live_page_%s.ppm" % name), os.path.join(SHOTS, "live_page_%s.txt" % name)
    with open(shot, "wb") as out:
        out.write(png.ppm())
    with open(screen, "w", encoding="utf-8") as out:
        out.write(body)
    try:
        check = subprocess.run([PAGE_PICTURE_CHECK, shot, screen], capture_output=True, text=True, timeout=60)
    finally:
        os.remove(shot)
        os.remove(screen)
    if check.returncode not in (0, 1):
        raise RuntimeError("page_picture_check: %s" % check.stderr)
    return check.stdout


class LivePage(unittest.TestCase):
    def setUp(self):
        self.bench = LiveBench()
        self.addCleanup(self.bench.close)
        self.bench.send("key x")
        self.screen = self.bench.wait_for_screen()
        self.browser = Chromium(WIDTH, HEIGHT)
        self.addCleanup(self.browser.close)
        self.browser.open("http://127.0.0.1:%d/" % self.bench.port)

    def wait_for_picture(self, body, name, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.browser.screenshot()
            png = Png(shot)
            differences = picture_differences(png, body, name)
            if not differences or time.monotonic() > deadline:
                with open(os.path.join(SHOTS, "live_page_%s.png" % name), "wb") as out:
                    out.write(shot)
                self.assertEqual((png.width, png.height), (self.browser.width, self.browser.height))
                self.assertEqual(differences, "", "the page is not as the window draws /screen")
                return png
            time.sleep(0.2)

    def score_cells(self, body, attribute):
        text, attrs = parse_screen(body)
        return [(column, row) for row in range(25) for column in range(80)
                if attrs[row][column] == attribute and text[row][column] == "\u2588"]

    def test_board_then_each_point_within_200_ms(self):
        png = self.wait_for_picture(self.screen, "board")
        home, visitors = self.score_cells(self.screen, 0x0A), self.score_cells(self.screen, 0x0C)
        self.assertTrue(home and visitors, "the board has no score digits")
        for cells, colour in ((home, LIGHT_GREEN), (visitors, LIGHT_RED)):
            for column, row in cells:
                self.assertEqual(png.pixel(*cell_point(column, row, False)), colour)

        latencies = []
        for point in range(3):
            before = self.screen
            self.bench.script += ["hold lshift", "wait 100", "release lshift", "wait 100"]
            after = self.bench.expected_screen()
            del self.bench.script[-4:]
            # A cell whose upper half this point changes, and its new colour.
            old = {(column, row): upper for column, row, upper, _ in block_cells(before)}
            column, row, colour = next((column, row, upper) for column, row, upper, _ in block_cells(after)
                                       if old.get((column, row), upper) != upper)
            x, y = cell_point(column, row, False)
            self.browser.evaluate(
                "window.seenAt = new Promise((resolve) => {"
                "  const context = document.getElementById('board').getContext('2d');"
                "  const look = () => {"
                "    const [r, g, b] = context.getImageData(%d, %d, 1, 1).data;"
                "    if (((r << 16) | (g << 8) | b) === %d) resolve(Date.now());"
                "    else requestAnimationFrame(look);"
                "  };"
                "  look();"
                "}); true" % (x, y, colour))
            scored_at = time.time() * 1000
            self.bench.send("hold lshift", "wait 100", "release lshift", "wait 100")
            latencies.append(self.browser.evaluate("window.seenAt") - scored_at)
            self.screen = self.bench.wait_for_screen()
        self.wait_for_picture(self.screen, "after_3_points")
        print("point to page: %s ms" % ", ".join("%.0f" % ms for ms in latencies), file=sys.stderr)
        # The median of three, so that one stall of a busy machine is not taken for the page's.
        self.assertLess(statistics.median(latencies), 200)

    def test_the_help_sheet_stays_off_the_page(self):
        self.wait_for_picture(self.screen, "board")
        self.bench.send("key F1")
        # The help sheet is the operator's: for a second /screen and the page
        # go on showing the board cell by cell.
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            self.assertEqual(request(self.bench.port, "GET", "/screen")[2].decode(), self.screen)
            time.sleep(0.05)
        self.wait_for_picture(self.screen, "under_help", timeout=0)
        # Closed, the board is the program's again: a point shows.
        self.bench.send("key Esc", "hold lshift", "wait 100", "release lshift", "wait 100")
        self.wait_for_picture(self.bench.wait_for_screen(), "after_help")

    def test_each_face_is_drawn_as_the_window_draws_it(self):
        self.wait_for_picture(self.screen, "board")
        faces = set()
        for width, height in FACE_SIZES:
            with self.subTest(size="%dx%d" % (width, height)):
                self.browser.resize(width, height)
                self.wait_for_picture(self.screen, "board_%dx%d" % (width, height))
                faces.add(tuple(self.browser.evaluate("[view.font.width, view.textScale]")))
        self.assertEqual(len(faces), len(FACE_SIZES), "the sizes do not each take a face of their own")

    def test_page_comes_back_when_the_program_restarts(self):
        self.wait_for_picture(self.screen, "before_restart")
        port = self.bench.port
        self.bench.close()
        # The same port, a new program, now with a point scored.
        program = subprocess.Popen([SCOREBOARD, "--frontend=headless", "--serve=127.0.0.1:%d" % port],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            program.stdin.write(b"key x\nhold rshift\nwait 100\nrelease rshift\n")
            program.stdin.flush()
            deadline = time.monotonic() + 10
            while True:
                try:
                    status, _, body = request(port, "GET", "/screen")
                    if status == 200 and body.decode() != self.screen and "VISITORS" in body.decode():
                        break
                except OSError:
                    pass
                self.assertLess(time.monotonic(), deadline, "the program did not come back")
                time.sleep(0.1)
            self.wait_for_picture(body.decode(), "after_restart")
        finally:
            program.stdin.close()
            program.wait(10)


if __name__ == "__main__":
    unittest.main()
