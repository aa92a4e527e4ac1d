"""The terminal host held up: stopped with SIGSTOP and continued with SIGCONT
while the game clock runs, it shows the time since Enter against the wall
clock within a tenth, every stall made good; stopped across the buzzer's end
second, the buzzer still stops at that second (heard through ALSA's file
plugin) rather than a minute later. Held up by the cgroup freezer, as a
process starved or paused from outside is (it gets no signal), a Shift
pressed during the stall scores as if pressed when the process goes on, and
never for the stall."""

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


LEFT_SHIFT = 57441


def start(env=None, kitty=False):
    terminal = Terminal([SCOREBOARD, "--frontend=terminal"], env=env, kitty=kitty)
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


class Freezer:
    """A cgroup of its own for one process, frozen and thawed from outside:
    cgroup v2's cgroup.freeze where a cgroup2 hierarchy can be written, else
    the v1 freezer's freezer.state (FROZEN, then THAWED)."""

    def __init__(self, pid):
        self.path = None
        name = "scoreboard-stall-%d" % os.getpid()
        with open("/proc/mounts") as mounts:
            found = [line.split() for line in mounts]
        # Where the freezer lives: the v2 hierarchies first, then v1's freezer.
        places = [f[1] for f in found if f[2] == "cgroup2"]
        places += [f[1] for f in found if f[2] == "cgroup" and "freezer" in f[3].split(",")]
        for place in places:
            path = os.path.join(place, name)
            try:
                os.mkdir(path)
            except OSError:
                continue
            self.v2 = os.path.exists(os.path.join(path, "cgroup.freeze"))
            if not self.v2 and not os.path.exists(os.path.join(path, "freezer.state")):
                os.rmdir(path)
                continue
            self.path = path
            try:
                self._write("cgroup.procs", str(pid))
                return
            except OSError:
                self.path = None
                os.rmdir(path)

    def _write(self, name, value):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(value)

    def _frozen(self):
        if self.v2:
            with open(os.path.join(self.path, "cgroup.events")) as f:
                return "frozen 1" in f.read().splitlines()
        with open(os.path.join(self.path, "freezer.state")) as f:
            return f.read().strip() == "FROZEN"

    def freeze(self):
        self._write("cgroup.freeze" if self.v2 else "freezer.state", "1" if self.v2 else "FROZEN")
        end = time.monotonic() + 5
        while not self._frozen():
            if time.monotonic() > end:
                raise AssertionError("the process did not freeze")
            time.sleep(0.002)

    def thaw(self):
        self._write("cgroup.freeze" if self.v2 else "freezer.state", "0" if self.v2 else "THAWED")

    def remove(self):
        if self.path:
            self.thaw()
            end = time.monotonic() + 5
            while time.monotonic() < end:
                try:
                    os.rmdir(self.path)  # once the process has ended
                    return
                except OSError:
                    time.sleep(0.05)


class Stalls(unittest.TestCase):
    def assert_clock_keeps_the_wall(self, terminal, stalls, what):
        """Runs the clock counting up from 00:00.0 through `stalls`, checks it
        lost no tenth against the wall, then stops it and quits."""
        terminal.send(F4)
        terminal.wait_for_text("Clock will count UP", 5)
        terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 5, "the notice")
        terminal.send("\r")
        before = clock_offset(terminal, 1.5)
        stalls()
        after = clock_offset(terminal, 1.5)
        lost = after - before
        print("%s: the clock lost %+.3f s against the wall" % (what, lost), file=sys.stderr)
        self.assertLess(abs(lost), 0.1, "%s: the clock lost %.2f s against the wall" % (what, lost))
        terminal.send("-")
        terminal.wait_for_text("F1-Help", 5)
        terminal.send("\x11")
        terminal.wait_exit(10)
        self.assertEqual(terminal.exit_code(), 0)

    def test_the_running_clock_keeps_the_wall_clock_through_stops(self):
        terminal = start()
        try:
            # Five stops of 0.3 s (which used to lose 1.2 s), then stops of
            # 0.1 s and of 2 s, each with the clock running in between.
            def stops():
                for seconds in (0.3, 0.3, 0.3, 0.3, 0.3, 0.1, 2.0):
                    stop_for(terminal, seconds)
                    terminal.pump(0.4)
            self.assert_clock_keeps_the_wall(terminal, stops, "stops of 3.6 s in all")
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


    def frozen_board(self, terminal):
        freezer = Freezer(terminal.pid)
        if not freezer.path:
            terminal.close()
            self.skipTest("no cgroup freezer can be written here (cgroup2's cgroup.freeze or v1's freezer.state)")
        return freezer

    def press_in_a_stall(self, terminal, freezer, seconds):
        """Freezes the process, presses the left Shift while it is frozen, and
        thaws it after `seconds`; gives the moment it went on."""
        freezer.freeze()
        terminal.send("\x1b[%du" % LEFT_SHIFT)
        time.sleep(seconds)
        freezer.thaw()
        return time.monotonic()

    def release(self, terminal, at):
        terminal.pump(max(0.0, at - time.monotonic()))
        terminal.send("\x1b[%d;2:3u" % LEFT_SHIFT)
        terminal.pump(0.4)

    def test_a_shift_pressed_in_a_stall_scores_once_and_the_clock_catches_up(self):
        terminal = start(kitty=True)
        freezer = self.frozen_board(terminal)
        try:
            # Let go 80 ms after the process goes on, within the hold-off of
            # 3 ticks: one point, never one for each 3 ticks of the stall
            # (before the mend +3 for 0.3 s and +7 for 1 s).
            def freezes():
                for number, seconds in enumerate((0.3, 1.0), 1):
                    went_on = self.press_in_a_stall(terminal, freezer, seconds)
                    self.release(terminal, went_on + 0.08)
                    self.assertEqual(terminal.score(30), number, "after a stall of %.1f s" % seconds)
            self.assert_clock_keeps_the_wall(terminal, freezes, "freezes of 1.3 s in all")
        finally:
            terminal.close()
            freezer.remove()

    def test_a_shift_pressed_in_a_stall_and_held_on_scores_at_the_hold_off(self):
        terminal = start(kitty=True)
        freezer = self.frozen_board(terminal)
        try:
            # Held for a second after a stall of a second: one point at once,
            # then one every third tick, about 7 as for any second held
            # (before the mend about 14, the stall's seven with them).
            went_on = self.press_in_a_stall(terminal, freezer, 1.0)
            self.release(terminal, went_on + 1.0)
            home = terminal.score(30)
            self.assertTrue(6 <= home <= 8, home)
        finally:
            terminal.close()
            freezer.remove()


if __name__ == "__main__":
    unittest.main()
