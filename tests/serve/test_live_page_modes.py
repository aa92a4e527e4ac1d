"""The live page as a hall, a stream and a lobby TV meet it, in headless
Chromium: it says on the board itself when the board is not live (the
program killed or stopped) and takes it back when the program is there
again; with ?background=transparent the board's black and the page around
it are see-through; where the browser lets a page sound without a click,
it sounds from the start, with no button, and follows the buzzer."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from chromium import Chromium, Png  # noqa: E402
from live_client import SCOREBOARD, LiveBench  # noqa: E402

NOT_LIVE_SHOWN = "!document.getElementById('not-live').hidden"
NOT_LIVE_RED = 0xCC0000


def now_ms():
    return time.time() * 1000


class Page:
    def __init__(self, test, width, height, *extra_args):
        self.browser = Chromium(width, height, extra_args)
        test.addCleanup(self.browser.close)

    def until(self, condition, timeout_ms):
        """The wall time in ms at which the page's condition first held; None past the timeout."""
        return self.browser.evaluate(
            "new Promise((resolve) => {"
            "  const end = Date.now() + %d;"
            "  const look = () => {"
            "    if (%s) resolve(Date.now());"
            "    else if (Date.now() > end) resolve(null);"
            "    else setTimeout(look, 20);"
            "  };"
            "  look();"
            "})" % (timeout_ms, condition))


def start_program(port, script):
    """The program on the bench at a given port; returns once it listens."""
    program = subprocess.Popen([SCOREBOARD, "--frontend=headless", "--serve=127.0.0.1:%d" % port],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    program.stderr.readline()
    program.stdin.write(script.encode())
    program.stdin.flush()
    return program


def end_program(program):
    program.stdin.close()
    program.stderr.close()
    program.wait(10)


class NotLive(unittest.TestCase):
    def setUp(self):
        self.bench = LiveBench()
        self.addCleanup(self.bench.close)
        self.bench.send("key x")
        self.page = Page(self, 1280, 800)
        self.page.browser.open("http://127.0.0.1:%d/" % self.bench.port)
        self.assertIsNotNone(self.page.until("screen.known", 10000))
        self.assertIsNotNone(self.page.until("!" + NOT_LIVE_SHOWN, 1000))

    def assert_said_on_the_board(self):
        shot = Png(self.page.browser.screenshot())
        # Across the middle of the board, in large white on red.
        self.assertEqual(shot.pixel(20, 400), NOT_LIVE_RED)
        self.assertEqual(self.page.browser.evaluate("document.querySelector('#not-live div').textContent"),
                         "NOT LIVE")
        self.assertGreaterEqual(self.page.browser.evaluate(
            "parseFloat(getComputedStyle(document.getElementById('not-live')).fontSize)"), 100)

    def test_killed_then_restarted(self):
        port = self.bench.port
        killed_at = now_ms()
        self.bench.process.kill()
        self.bench.process.wait()
        self.bench.process.stdin.close()
        self.bench.process.stderr.close()
        said_at = self.page.until(NOT_LIVE_SHOWN, 5000)
        self.assertIsNotNone(said_at, "the page never said the board is not live")
        print("killed to said: %.0f ms" % (said_at - killed_at), file=sys.stderr)
        self.assertLess(said_at - killed_at, 1000)
        self.assert_said_on_the_board()
        # The same port, a new program: the page is live again within a second.
        time.sleep(1.5)
        program = start_program(port, "key x\nhold rshift\nwait 100\nrelease rshift\n")
        listening_at = now_ms()
        try:
            back_at = self.page.until("!" + NOT_LIVE_SHOWN, 5000)
            self.assertIsNotNone(back_at, "the page never came back")
            print("restart to live: %.0f ms" % (back_at - listening_at), file=sys.stderr)
            self.assertLess(back_at - listening_at, 1500)
        finally:
            end_program(program)

    def test_stopped_then_continued(self):
        stopped_at = now_ms()
        os.kill(self.bench.process.pid, signal.SIGSTOP)
        try:
            said_at = self.page.until(NOT_LIVE_SHOWN, 8000)
            self.assertIsNotNone(said_at, "the page never said the board is not live")
            print("stopped to said: %.0f ms" % (said_at - stopped_at), file=sys.stderr)
            self.assertLess(said_at - stopped_at, 5000)
            self.assert_said_on_the_board()
        finally:
            continued_at = now_ms()
            os.kill(self.bench.process.pid, signal.SIGCONT)
        back_at = self.page.until("!" + NOT_LIVE_SHOWN, 5000)
        self.assertIsNotNone(back_at, "the page never came back")
        print("continued to live: %.0f ms" % (back_at - continued_at), file=sys.stderr)
        self.assertLess(back_at - continued_at, 2000)
        # And it is the program's board again: a point shows.
        self.bench.send("hold lshift", "wait 100", "release lshift")
        attrs = "\n".join(self.bench.wait_for_screen().split("\n")[25:50])
        page_attrs = ("Array.from({length: 25}, (_, row) => Array.from({length: 80}, (_, column) =>"
                      " screen.cells[(row * 80 + column) * 2 + 1].toString(16).toUpperCase().padStart(2, '0'))"
                      ".join('')).join('\\n')")
        self.assertIsNotNone(self.page.until("%s === %r" % (page_attrs, attrs), 3000), "the point never showed")


def cells_of(body):
    lines = body.split("\n")
    return lines[:25], [[int(line[c * 2:c * 2 + 2], 16) for c in range(80)] for line in lines[25:50]]


class SeeThrough(unittest.TestCase):
    # Cells of 17x34 leave 20 pixels beside the board and 25 above and below.
    WIDTH, HEIGHT, CELL_WIDTH, LEFT, TOP = 1400, 900, 17, 20, 25

    def centre(self, column, row):
        return (self.LEFT + column * self.CELL_WIDTH + self.CELL_WIDTH // 2,
                self.TOP + row * self.CELL_WIDTH * 2 + self.CELL_WIDTH)

    def pixels_of(self, column, row):
        return [(self.LEFT + column * self.CELL_WIDTH + dx, self.TOP + row * self.CELL_WIDTH * 2 + dy)
                for dx in range(self.CELL_WIDTH) for dy in range(self.CELL_WIDTH * 2)]

    def shot_when(self, page, body, check):
        deadline = time.monotonic() + 10
        while True:
            shot = Png(page.browser.screenshot())
            if check(shot) or time.monotonic() > deadline:
                return shot
            time.sleep(0.2)

    def test_black_cells_and_the_page_around_are_transparent(self):
        bench = LiveBench()
        self.addCleanup(bench.close)
        page = Page(self, self.WIDTH, self.HEIGHT)
        page.browser.open("http://127.0.0.1:%d/?background=transparent" % bench.port, [Chromium.SEE_THROUGH])
        self.assertIsNotNone(page.until("screen.known", 10000))

        # The title panel: its blue backdrop is drawn as ever, its shadow's
        # black is not.
        title = bench.wait_for_screen()
        text, attrs = cells_of(title)
        backdrop = next((c, r) for r in range(25) for c in range(80) if attrs[r][c] == 0x1B and text[r][c] == "\u2591")
        shadow = next((c, r) for r in range(25) for c in range(80) if attrs[r][c] == 0x07)
        shot = self.shot_when(page, title, lambda shot: shot.alpha(*self.centre(*backdrop)) == 255)
        self.assertEqual(shot.channels, 4)
        for x, y in ((2, 2), (self.WIDTH - 3, self.HEIGHT - 3), (self.WIDTH // 2, 5)):
            self.assertEqual(shot.alpha(x, y), 0, "around the board at %d,%d" % (x, y))
        cell = self.pixels_of(*backdrop)
        self.assertTrue(all(shot.alpha(x, y) == 255 for x, y in cell), "a blue cell is not opaque")
        self.assertEqual({shot.pixel(x, y) for x, y in cell}, {0x0000AA, 0x55FFFF})
        # The shadow's shade keeps its grey dots, and between them is clear.
        looks = {(shot.alpha(x, y), shot.pixel(x, y) if shot.alpha(x, y) else 0) for x, y in self.pixels_of(*shadow)}
        self.assertEqual(looks, {(0, 0), (255, 0xAAAAAA)})

        # The board: black around the digits, the digits themselves solid.
        bench.send("key x")
        board = bench.wait_for_screen()
        text, attrs = cells_of(board)
        digit = next((c, r) for r in range(25) for c in range(80) if attrs[r][c] == 0x0A and text[r][c] == "\u2588")
        blank = next((c, r) for r in range(25) for c in range(80) if attrs[r][c] & 0x70 == 0 and text[r][c] == " ")
        shot = self.shot_when(page, board, lambda shot: shot.alpha(*self.centre(*digit)) == 255)
        self.assertEqual(shot.alpha(*self.centre(*digit)), 255)
        self.assertEqual(shot.pixel(*self.centre(*digit)), 0x55FF55)
        self.assertEqual(shot.alpha(*self.centre(*blank)), 0)
        self.assertEqual(shot.alpha(2, 2), 0)


class SoundWithoutAClick(unittest.TestCase):
    SAMPLE = (
        "new Promise((resolve) => {"
        "  const seen = [];"
        "  const end = Date.now() + %d;"
        "  const look = () => {"
        "    seen.push([Math.round(sound.oscillator.frequency.value), sound.gain.gain.value]);"
        "    if (Date.now() > end) resolve(seen); else setTimeout(look, 5);"
        "  };"
        "  look();"
        "})")

    def open(self, *extra_args):
        bench = LiveBench()
        self.addCleanup(bench.close)
        bench.send("key x")
        page = Page(self, 640, 400, *extra_args)
        page.browser.open("http://127.0.0.1:%d/" % bench.port, [("WebAudio.enable", {})])
        self.assertIsNotNone(page.until("screen.known", 10000))
        return bench, page

    def context_states(self, page):
        page.browser.evaluate("1")  # lets the events that came so far in
        return [event["params"]["context"]["contextState"] for event in page.browser.events
                if event["method"] in ("WebAudio.contextCreated", "WebAudio.contextChanged")]

    def test_where_allowed_the_page_sounds_from_the_start_and_follows_the_buzzer(self):
        bench, page = self.open("--autoplay-policy=no-user-gesture-required")
        self.assertIsNotNone(page.until("sound.on && sound.audio.state === 'running'", 3000))
        self.assertIn("running", self.context_states(page))
        self.assertTrue(page.browser.evaluate("document.getElementById('sound').hidden"))
        self.assertEqual(page.browser.evaluate("getComputedStyle(document.getElementById('sound')).display"), "none")
        # The buzzer, 1.5 s of its sweep: the page's square wave takes each
        # of its tones, and is silent again once it stops.
        bench.send("key B", "wait 1500", "key x", "wait 100")
        seen = page.browser.evaluate(self.SAMPLE % 4000)
        frequencies = {hz for hz, gain in seen if gain > 0.1}
        # The timer's own frequencies, 1193182 / (1193182 // hz).
        for hz in (1000, 1500, 2000, 2500):
            self.assertTrue(any(abs(heard - hz) <= hz / 500 for heard in frequencies),
                            "%d Hz not among the tones heard: %s" % (hz, sorted(frequencies)))
        self.assertEqual(seen[-1][1], 0)
        self.assertGreater(page.browser.evaluate("sound.audio.currentTime"), 1)

    def test_elsewhere_it_waits_for_the_button(self):
        _, page = self.open()
        time.sleep(0.5)
        self.assertFalse(page.browser.evaluate("sound.on"))
        self.assertNotEqual(page.browser.evaluate("sound.audio.state"), "running")
        self.assertFalse(page.browser.evaluate("document.getElementById('sound').hidden"))
        self.assertNotIn("running", self.context_states(page))


if __name__ == "__main__":
    unittest.main()
