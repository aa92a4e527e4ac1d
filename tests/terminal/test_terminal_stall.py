"""The terminal host held up: stopped with SIGSTOP and continued with SIGCONT
while the game clock runs, it shows the time since Enter against the wall
clock within a tenth, every stall made good; stopped across the buzzer's end
second, the buzzer still stops at that second (heard through ALSA's file
plugin) rather than a minute later."""

import os
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
import alsa_config  # noqa: E402
from pty_terminal import SCOREBOARD, Terminal  # noqa: E402

TITLE = "THE BRAMBLEWICK SERIES"
RATE = 48000
F4 = "\x1bOS"


def start(env=None):
    terminal = Terminal([SCOREBOARD, "--frontend=terminal"], env=env)
    terminal.wait_for_text(TITLE, 10)
    terminal.send("x")
    terminal.wait_for_text("F1-Help", 10)
    return terminal


def clock_tenths(terminal):
    """The running clock in tenths of a second, read off its big digits and
    its tenths digit; None while a digit is being redrawn."""
    try:
        digits = [terminal.big_digit(x, 4, 3, 8) or 0 for x in (3, 19, 41, 57)]
    except AssertionError:
        return None
    tenths = terminal.cell(77, 22).data
    if not tenths.isdigit():
        return None
    return ((digits[0] * 10 + digits[1]) * 60 + digits[2] * 10 + digits[3]) * 10 + int(tenths)


def clock_offset(terminal, seconds):
    """How far the shown clock stands behind the wall, in seconds: each change
    of the tenths digit is read with the wall time it was first seen, a little
    late at most, so the least offset over a stretch is the truest."""
    offsets = []
    last = None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        terminal.pump(0.005)
        value = clock_tenths(terminal)
        if value is not None and value != last:
            if last is not None:
                offsets.append(time.monotonic() - value / 10.0)
            last = value
    if not offsets:
        raise AssertionError("the clock did not move; the screen shows:\n" + "\n".join(terminal.display()))
    return min(offsets)


def stop_for(terminal, seconds):
    terminal.signal(signal.SIGSTOP)
    time.sleep(seconds)
    terminal.signal(signal.SIGCONT)


class Stalls(unittest.TestCase):
    def test_the_running_clock_keeps_the_wall_clock_through_stops(self):
        terminal = start()
        try:
            terminal.send(F4)  # count up, from 00:00.0
            terminal.wait_for_text("Clock will count UP", 5)
            terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 5, "the notice")
            terminal.send("\r")
            before = clock_offset(terminal, 1.5)
            # Five stops of 0.3 s (which used to lose 1.2 s), then stops of
            # 0.1 s and of 2 s, each with the clock running in between.
            for seconds in (0.3, 0.3, 0.3, 0.3, 0.3, 0.1, 2.0):
                stop_for(terminal, seconds)
                terminal.pump(0.4)
            after = clock_offset(terminal, 1.5)
            lost = after - before
            print("stops of 3.6 s in all: the clock lost %+.3f s against the wall" % lost, file=sys.stderr)
            self.assertLess(abs(lost), 0.1, "the clock lost %.2f s against the wall over the stops" % lost)
            terminal.send("-")
            terminal.wait_for_text("F1-Help", 5)
            terminal.send("\x11")
            terminal.wait_exit(10)
            self.assertEqual(terminal.exit_code(), 0)
        finally:
            terminal.close()

    def test_the_buzzer_stops_at_its_end_second_after_a_stop_across_it(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "speaker.raw")
            terminal = start(alsa_config.to_file(path))
            try:
                # The PC's time of day starts as the local time, so its
                # seconds turn with the wall's (a tick late at most). B at a
                # fifth of a second into a second: the buzzer ends as its
                # second 20 on begins, at `end`; the stop covers that whole
                # second, so it can only be read as the PC hands the program
                # the ticks it missed.
                time.sleep(1.2 - time.time() % 1.0)
                pressed = time.time()
                terminal.send("b")
                end = int(pressed) + 20
                terminal.pump(end - 0.6 - time.time())
                stop_for(terminal, end + 1.4 - time.time())
                continued = time.time()
                # Without the mend it sounds on; a key after 3 s ends it.
                terminal.pump(3.0)
                terminal.send("x")
                terminal.pump(0.3)
                terminal.send("\x11")
                terminal.wait_exit(10)
                self.assertEqual(terminal.exit_code(), 0)
            finally:
                terminal.close()
            with open(path, "rb") as f:
                data = f.read()
            sounding = [i for i in range(0, len(data) - 1, 2) if data[i] or data[i + 1]]
            self.assertTrue(sounding, "the buzzer made no sound")
            length = (sounding[-1] - sounding[0]) / 2 / RATE
            # It sounded until the end second was read: 0.6 s of the PC's
            # time to hand over after the stop, 11 ticks at a sweep of 8 ms
            # each, so about 0.1 s after SIGCONT.
            resumed_at = continued - pressed
            print("buzzer: %.2f s, continued at %.2f s" % (length, resumed_at), file=sys.stderr)
            self.assertGreater(length, 19.0)
            self.assertLess(length, resumed_at + 0.5,
                            "the buzzer sounded %.2f s, on for %.2f s after the stop" % (length, length - resumed_at))


if __name__ == "__main__":
    unittest.main()
