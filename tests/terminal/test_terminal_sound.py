"""The terminal host's speaker through ALSA's file plugin: the buzzer's sweep
is four pulses of 2 ms at 1000, 1500, 2000 and 2500 Hz, measured with sox;
without a device the host says so once, keeps ALSA's own error lines off the
board, and runs silent; --mute opens no audio at all; a device that blocks
(a FIFO nobody reads) never holds the end of the program."""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
import alsa_config  # noqa: E402
from pty_terminal import SCOREBOARD, Terminal  # noqa: E402

RATE = 48000
TITLE = "THE BRAMBLEWICK SERIES"


def samples_of(path):
    with open(path, "rb") as f:
        data = f.read()
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data) - 1, 2)]


def runs_of(samples, start, count):
    """Runs of high, low and silent samples: [sign, start, length]."""
    runs = []
    for i in range(start, min(len(samples), start + count)):
        sign = (samples[i] > 0) - (samples[i] < 0)
        if runs and runs[-1][0] == sign:
            runs[-1][2] += 1
        else:
            runs.append([sign, i, 1])
    return runs


TONES = (1000, 1500, 2000, 2500)


def tone_of(half_period):
    """The buzzer's tone whose half period this run of samples is, if any."""
    for hz in TONES:
        if abs(half_period - RATE / hz / 2) <= 1.2:
            return hz
    return None


def pulses(samples):
    """Every pulse of the buzzer: (hz, start, end, pure_start, pure_end) in
    samples. The wave keeps its phase from one tone to the next, so the half
    period at a change is part old tone, part new; the change is taken at its
    middle (within an eighth of a millisecond). pure_start..pure_end holds
    whole periods of the pulse's own tone only."""
    first = next(i for i, s in enumerate(samples) if s != 0)
    last = max(i for i, s in enumerate(samples) if s != 0)
    groups = []  # [hz or None, [(start, length)]]
    for sign, at, length in runs_of(samples, first, last + 1 - first):
        hz = tone_of(length) if sign != 0 else None
        if hz and groups and groups[-1][0] == hz:
            groups[-1][1].append((at, length))
        else:
            groups.append([hz, [(at, length)]])
    pure = [g for g in groups if g[0] and len(g[1]) >= 2]
    found = []
    for index, (hz, members) in enumerate(pure):
        whole = len(members) // 2 * 2
        pure_start, pure_end = members[0][0], members[whole - 1][0] + members[whole - 1][1]
        begin = first if index == 0 else found[-1][2]
        last_end = members[-1][0] + members[-1][1]
        following = pure[index + 1][1][0][0] if index + 1 < len(pure) else last_end
        found.append((hz, begin, (last_end + following) // 2, pure_start, pure_end))
    return found


def sox_frequency(path, start, length):
    """The strongest frequency of the stretch, repeated so that sox's
    spectrum has enough of it to resolve."""
    result = subprocess.run(["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", path,
                             "-n", "trim", "%ds" % start, "%ds" % length, "repeat", "400", "stat", "-freq"],
                            capture_output=True, text=True, timeout=30)
    best = (0.0, 0.0)
    for line in result.stderr.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                frequency, power = float(parts[0]), float(parts[1])
            except ValueError:
                continue
            if frequency > 100 and power > best[1]:
                best = (frequency, power)
    if best[1] == 0:
        raise AssertionError("sox gave no spectrum: " + result.stderr[-500:])
    return best[0]


class Speaker(unittest.TestCase):
    def run_buzzer(self, env, args=()):
        terminal = Terminal([SCOREBOARD, "--frontend=terminal", *args], env=env)
        try:
            terminal.wait_for_text(TITLE)
            terminal.send("x")
            terminal.wait_for_text("F1-Help")
            terminal.send("b")
            terminal.pump(0.6)
            terminal.send("z")  # any key ends the buzzer
            terminal.pump(0.2)
            terminal.send("\x11")
            terminal.wait_exit(10)
            self.assertEqual(terminal.exit_code(), 0)
            return terminal
        finally:
            terminal.close()

    def test_buzzer_pulses_through_the_file_plugin(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "speaker.raw")
            self.run_buzzer(alsa_config.to_file(path))
            samples = samples_of(path)
            found = pulses(samples)
            # The first sweep, measured by sox.
            self.assertGreaterEqual(len(found), 4, found)
            for (_, start, end, pure_start, pure_end), hz in zip(found[:4], TONES):
                frequency = sox_frequency(path, pure_start, pure_end - pure_start)
                self.assertAlmostEqual(frequency, hz, delta=hz * 0.06, msg="the first %d Hz pulse" % hz)
            # Every sweep: its four tones in order, each pulse lasting what
            # the program's 2 ms wait took, which a busy machine now and then
            # stretches; the typical pulse is 2 ms.
            sweeps = len(found) // 4
            self.assertGreaterEqual(sweeps, 20)
            self.assertEqual([hz for hz, *_ in found[:sweeps * 4]], list(TONES) * sweeps)
            durations = [(end - start) * 1000 / RATE for _, start, end, _, _ in found[:sweeps * 4]]
            self.assertAlmostEqual(statistics.median(durations), 2.0, delta=0.2, msg=durations[:16])

    def test_no_device_is_said_once_and_the_program_runs_silent(self):
        terminal = self.run_buzzer(alsa_config.no_device())
        said = bytes(terminal.raw).count(b"the speaker is silent")
        self.assertEqual(said, 1)
        self.assertNotIn(b"ALSA lib", bytes(terminal.raw))

    def test_mute_opens_no_audio(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "speaker.raw")
            self.run_buzzer(alsa_config.to_file(path), args=["--mute"])
            self.assertFalse(os.path.exists(path))



class BlockingDevice(unittest.TestCase):
    """ALSA's default device is a file plugin on a FIFO: one that nobody opens
    for reading (the device's open blocks), or one whose reader stops reading
    (its writes block). After the buzzer has sounded, every way out still
    ends the program at once with its usual code and the terminal restored."""

    WAYS_OUT = [("Ctrl-Q", lambda t: t.send("\x11"), 0),
                ("SIGTERM", lambda t: t.signal(signal.SIGTERM), 143),
                ("SIGHUP", lambda t: t.signal(signal.SIGHUP), 129),
                ("SIGINT", lambda t: t.signal(signal.SIGINT), 130)]

    def end_after_the_buzzer(self, reader_reads, way_out, expected_code):
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "speaker.fifo")
            os.mkfifo(fifo)
            # Opened without waiting for a writer; it then reads what comes
            # for a moment, and never again.
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if reader_reads else None
            terminal = Terminal([SCOREBOARD, "--frontend=terminal"], kitty=True, env=alsa_config.to_file(fifo))
            try:
                terminal.wait_for_text(TITLE)
                terminal.send("x")
                terminal.wait_for_text("F1-Help")
                terminal.send("b")
                read_until = time.monotonic() + 0.3
                while time.monotonic() < read_until:
                    terminal.pump(0.02)
                    if reader is not None:
                        try:
                            os.read(reader, 65536)
                        except BlockingIOError:
                            pass
                terminal.pump(1.5)  # the pipe fills; the device blocks
                way_out(terminal)
                # Far past the speaker's own bound: what is tested is that
                # nothing waits on the device, on a machine however busy.
                terminal.wait_exit(4)
                self.assertEqual(terminal.exit_code(), expected_code)
                modes = terminal.modes()
                for index in (0, 1, 3):  # input, output and local flags
                    self.assertEqual(modes[index], terminal.initial_modes[index], "termios flags %d" % index)
                self.assertIn(b"\x1b[<u", bytes(terminal.raw[-600:]))
            finally:
                terminal.close()
                if reader is not None:
                    os.close(reader)

    def test_a_device_whose_open_blocks_never_holds_the_end(self):
        for name, way_out, code in self.WAYS_OUT:
            with self.subTest(way_out=name):
                self.end_after_the_buzzer(False, way_out, code)

    def test_a_device_whose_writes_block_never_holds_the_end(self):
        for name, way_out, code in self.WAYS_OUT:
            with self.subTest(way_out=name):
                self.end_after_the_buzzer(True, way_out, code)


if __name__ == "__main__":
    unittest.main()
