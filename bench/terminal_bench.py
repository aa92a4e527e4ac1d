#!/usr/bin/python3
"""Benchmarks of the terminal host, side by side in one run, each against its
budget: CPU while idle and while the clock runs, with the machine as it is
and with every core loaded by stress-ng, each beside a bare wake at the
tick in the same seconds (and a DOS-style spin for scale), key-to-screen latency through a pty, bytes written while the clock
runs for a minute against an ncurses replay of the same screens, start to
first frame against a minimal ncurses program drawing the same frame,
resident memory against an empty program playing through ALSA (each in the
forced environment, ALSA's null device and a terminal that answers, and in
the default one), the
buzzer's pulses exact to the sample with the machine as it is and with
every core loaded, the game clock against wall time with every
core loaded, and the tenths lost when the process is stopped N times for M
ms while the clock runs.

    bench/terminal_bench.py --build BUILD_DIR [--clock-minutes 10] [--only NAME ...]

How to read the figures: bench/README-terminal.md."""

import argparse
import multiprocessing
import os
import random
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import alsa_config  # noqa: E402
import pty_terminal  # noqa: E402
from pty_terminal import Terminal  # noqa: E402

TITLE = "THE BRAMBLEWICK SERIES"
results = []


def report(name, value, unit, budget=None, ok=None, note=""):
    verdict = "" if ok is None else ("ok" if ok else "OVER BUDGET")
    results.append((name, value, unit, budget or "", verdict, note))
    print("%-56s %8s %-4s %-10s %-11s %s" % (name, value, unit, budget or "", verdict, note), flush=True)


def machine_load():
    """The machine's load as /proc/loadavg and the core count give it."""
    with open("/proc/loadavg") as loadavg:
        one, five, fifteen = loadavg.read().split()[:3]
    return "load average %s %s %s (1, 5, 15 min) on %d cores" % (one, five, fifteen, os.cpu_count())


def run_benches(benches, names, options):
    """Runs the benches named, between two lines that give the machine's
    load, and gives the exit code: 1 when a figure is over its budget, 2 when
    a bench could not measure what it reports (its reason on stderr)."""
    print("before: " + machine_load(), flush=True)
    for name in names:
        try:
            benches[name](options)
        except Exception as error:  # noqa: BLE001: any failure leaves the figure unmeasured
            print("%s: cannot measure %s: %s: %s" % (os.path.basename(sys.argv[0]), name, type(error).__name__, error),
                  file=sys.stderr, flush=True)
            return 2
    print("after: " + machine_load(), flush=True)
    return 0 if all(verdict != "OVER BUDGET" for *_, verdict, _ in results) else 1


# --- running the program -----------------------------------------------------

# The two environments the figures are taken in: the forced one (ALSA's null
# device, a terminal that answers every query) and the default one, as a user
# runs the program (the machine's own ALSA configuration, whatever device it
# has or lacks; here the terminal still answers unless a bench says otherwise).
FORCED = alsa_config.silent()
DEFAULT = alsa_config.machine()


def start(scoreboard, args=(), env=None, answer=True):
    environment = dict(FORCED if env is None else env)
    return Terminal([scoreboard, "--frontend=terminal", *args], env=environment, answer=answer)


def to_board(terminal):
    terminal.wait_for_text(TITLE, 10)
    terminal.send("x")
    terminal.wait_for_text("F1-Help", 10)


def start_clock_counting_up(terminal):
    terminal.send("\x1bOS")  # F4: count up
    terminal.wait_for_text("Clock will count UP", 5)
    terminal.wait_for(lambda t: not any("Clock will" in line for line in t.display()), 5, "the notice to go")
    terminal.send("\r")


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's own
    nanosecond counts."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
            total += int(stat.read().split()[0])
    return total / 1e9


def cpu_share(pid, seconds):
    before_cpu, before_wall = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - before_cpu) / (time.monotonic() - before_wall)


def finish(terminal):
    terminal.send("-")  # stops the clock if it runs
    terminal.pump(0.2)
    terminal.send("\x11")
    try:
        terminal.wait_exit(10)
    finally:
        terminal.close()


# --- the benchmarks ----------------------------------------------------------

def load_average():
    with open("/proc/loadavg") as loadavg:
        return loadavg.read().split()[0]


class Shares:
    """CPU shares of several processes over the same stretch of wall time."""

    def __init__(self, pids):
        self.pids = pids
        self.cpu = [cpu_seconds(pid) for pid in pids]
        self.wall = time.monotonic()

    def take(self):
        wall = time.monotonic() - self.wall
        return [(cpu_seconds(pid) - before) / wall for pid, before in zip(self.pids, self.cpu)]


def percent(share):
    return "%.3f" % (share * 100)


def loaded_with_stress_ng():
    """Every core busy with stress-ng's CPU stressors, as CI loads the
    machine, until the returned process is ended."""
    stress = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count() or 1), "--quiet"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)  # the stressors started and the load taken up
    if stress.poll() is not None:
        stress.wait()
        raise RuntimeError("stress-ng ended at once (exit %d): the machine cannot be loaded" % stress.returncode)
    return stress


def bench_cpu(options):
    """The terminal host's CPU idle and with the clock running, on the machine
    as it is and with every core loaded; in the same seconds as each figure,
    its anchors: a bare wake at the tick and a wait as the host waited
    before its epoll set (ppoll of a terminal and a pipe)."""
    spin = subprocess.Popen([sys.executable, "-c", "while True: pass"])
    try:
        time.sleep(0.5)
        spin_share = cpu_share(spin.pid, 3)
    finally:
        spin.kill()
        spin.wait()
    if spin_share <= 0:
        raise SystemExit("the spin took no CPU time: nothing can be measured")
    report("CPU, a DOS-style spin (for scale)", "%.1f" % (spin_share * 100), "%", note="load %s" % load_average())

    # The budget is for a loaded machine: its verdict is on the loaded
    # figures; the machine as it is is shown beside them, for the ratios.
    for load, loaded in (("as it is", False), ("every core loaded", True)):
        started = []  # ended whatever happens, stress-ng above all
        try:
            if loaded:
                started.append(loaded_with_stress_ng())
            anchors = [subprocess.Popen([options.tick_wake_floor, mode]) for mode in ("bare", "terminal")]
            started += anchors
            time.sleep(0.5)
            if any(anchor.poll() is not None for anchor in anchors):
                raise RuntimeError("bench_tick_wake_floor ended at once")
            floors = Shares([anchor.pid for anchor in anchors])
            # The default environment as users run it (the machine's own
            # ALSA, the device closed while the speaker is silent), --mute
            # (no audio at all), and the forced one (ALSA's null device).
            for label, args, env in ((", default", (), DEFAULT), (", default, --mute", ("--mute",), DEFAULT),
                                     (", forced (ALSA null)", (), FORCED)):
                terminal = start(options.scoreboard, args=args, env=env)
                try:
                    to_board(terminal)
                    cpu_figure(options, terminal, anchors, "board idle" + label, load, loaded, 0.0008)
                    start_clock_counting_up(terminal)
                    terminal.pump(1.0)
                    cpu_figure(options, terminal, anchors, "clock running" + label, load, loaded, 0.0012)
                finally:
                    finish(terminal)
            bare, waits = floors.take()
            report("CPU, a bare wake at the tick, " + load, percent(bare), "%",
                   note="anchor, over all the figures above it; load %s" % load_average())
            report("CPU, a ppoll of a terminal and a pipe at the tick, " + load, percent(waits), "%",
                   note="%.1fx the bare wake: the host's wait before its epoll set" % (waits / max(bare, 1e-9)))
        finally:
            # SIGTERM first: stress-ng then ends its stressors before it goes.
            for process in started:
                process.terminate()
            for process in started:
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def cpu_figure(options, terminal, anchors, what, load, loaded, aim):
    """One CPU figure of the host, beside its anchors over the same seconds,
    with a verdict against the aim on a loaded machine."""
    shares = Shares([terminal.pid] + [anchor.pid for anchor in anchors])
    while time.monotonic() - shares.wall < options.cpu_seconds:
        terminal.pump(0.1)
    host, bare, waits = shares.take()
    if bare <= 0:
        raise RuntimeError("the bare wake took no CPU time: nothing to compare with")
    note = "%.1fx the bare wake (%s %%), %.1fx the ppoll (%s %%), load %s" % (
        host / bare, percent(bare), host / max(waits, 1e-9), percent(waits), load_average())
    report("CPU, %s, %s" % (what, load), percent(host), "%", "<= %.2f %%" % (aim * 100) if loaded else "",
           host <= aim if loaded else None, note)


# A raw-mode program that answers each key at once: the floor that the pty
# and the machine's scheduling set for any program's latency.
ECHO = """
import os, select, tty
tty.setraw(0)
while True:
    select.select([0], [], [])
    data = os.read(0, 100)
    if b"q" in data:
        break
    os.write(1, b"\\x1b[5;5HX" + data)
"""


def key_latency_ms(terminal):
    terminal.pump(random.uniform(0.02, 0.08))  # keys land at random moments against the 55 ms tick
    sent = time.perf_counter()
    terminal.send("p")
    ready, _, _ = select.select([terminal.fd], [], [], 1.0)
    arrived = time.perf_counter()
    if not ready:
        raise AssertionError("no screen change after a key")
    terminal.pump(0.005)
    return (arrived - sent) * 1000


def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


def bench_latency(options):
    terminal = start(options.scoreboard)
    echo = Terminal([sys.executable, "-c", ECHO])
    samples, floor = [], []
    try:
        to_board(terminal)
        # Taken in turns, so that both see the same load on the machine.
        for _ in range(options.latency_samples):
            samples.append(key_latency_ms(terminal))
            floor.append(key_latency_ms(echo))
    finally:
        echo.send("q")
        echo.close()
        finish(terminal)
    p99, floor_p99 = percentile(samples, 0.99), percentile(floor, 0.99)
    report("key to screen, median", "%.2f" % statistics.median(samples), "ms")
    # At the pty's floor: within half as much again as the echo's p99.
    report("key to screen, p99", "%.2f" % p99, "ms", "<= 1.5x the echo", p99 <= 1.5 * floor_p99,
           "%.2fx the echo's, %d keys, max %.2f ms" % (p99 / floor_p99, len(samples), max(samples)))
    report("the pty's floor (a raw echo), p99", "%.2f" % floor_p99, "ms",
           note="median %.2f ms, max %.2f ms" % (statistics.median(floor), max(floor)))


def bench_bytes(options):
    seconds = options.bytes_seconds
    # The same sequence of screens from the headless bench, every 50 ms (the
    # screen changes at most once a 55 ms tick), for the ncurses replay.
    script = "key x\nkey F4\nwait 600\nkey Enter\n" + "wait 50\nscreen\nattrs\n" * int(seconds * 20)
    lines = pty_terminal.bench(script)
    frames, last = [], None
    for at in range(0, len(lines) - 49, 50):
        frame = lines[at:at + 50]
        if frame != last:
            frames.append(frame)
            last = frame
    with tempfile.TemporaryDirectory() as folder:
        screens = os.path.join(folder, "screens")
        with open(screens, "w") as out:
            for frame in frames:
                out.write("\n".join(frame) + "\n")
        replay = subprocess.run([options.ncurses_replay, screens, os.path.join(folder, "out")],
                                env=dict(os.environ, TERM="xterm-256color"), capture_output=True, text=True,
                                timeout=120, check=True)
        ncurses_bytes = int(replay.stdout.split()[0])

    ours = {}
    for mode, env in (("16 colours", {}), ("24-bit colour", {"COLORTERM": "truecolor"})):
        terminal = start(options.scoreboard, env=env)
        try:
            to_board(terminal)
            start_clock_counting_up(terminal)
            begin = len(terminal.raw)
            started = time.monotonic()
            while time.monotonic() - started < seconds:
                terminal.pump(0.1)
            ours[mode] = len(terminal.raw) - begin
        finally:
            finish(terminal)
    report("ncurses replay, %d s of the running clock" % seconds, ncurses_bytes, "bytes", note="%d screens" % len(frames))
    ratio = ours["16 colours"] / ncurses_bytes
    report("terminal host, 16 colours", ours["16 colours"], "bytes", "<= 0.55x ncurses", ratio <= 0.55,
           "%.2fx ncurses, %.0f bytes a tenth" % (ratio, ours["16 colours"] / (seconds * 10)))
    report("terminal host, 24-bit colour", ours["24-bit colour"], "bytes",
           note="%.2fx ncurses in 16 colours" % (ours["24-bit colour"] / ncurses_bytes))


def title_frame():
    """The program's first screen, the title panel, as the headless bench
    has it: (text, attributes), 25 lines each."""
    lines = pty_terminal.bench("screen\nattrs\n")
    return lines[0:25], lines[25:50]


def first_frame_ms(command, env, answer, frame):
    """From fork to the read that completes the first full frame on the pty:
    every cell of `frame` shown, text and colours (cells under the host's
    note aside). The output is only read and stamped as it comes, answering
    the terminal's queries, and replayed afterwards into a screen of its own:
    parsing it as it came would hold up the reads that follow."""
    began = time.perf_counter()
    terminal = Terminal(command, env=env, answer=answer)
    chunks = []
    try:
        end = began + 5.0
        while True:
            ready, _, _ = select.select([terminal.fd], [], [], 0.2)
            if ready:
                data = os.read(terminal.fd, 65536)
                chunks.append((time.perf_counter(), data))
                if answer and pty_terminal.QUERY_ATTRIBUTES in data:
                    terminal.send(b"\x1b[?62;22c")
                if time.perf_counter() < end:
                    continue
            # Quiet for 200 ms (or out of time): is the frame whole by now?
            completed = completing_read(chunks, frame)
            if completed is not None:
                return (completed - began) * 1000
            if time.perf_counter() > end:
                raise AssertionError("no full first frame of %s within 5 s" % os.path.basename(command[0]))
    finally:
        terminal.signal(signal.SIGTERM)
        try:
            terminal.wait_exit(5)
        finally:
            terminal.close()


def completing_read(chunks, frame):
    """The stamp of the read after which the screen first shows every cell of
    the frame, or None."""
    replay = Terminal.replay(b"")
    for stamp, data in chunks:
        replay.feed(data)
        if not pty_terminal.frame_differences(replay, frame, False):
            return stamp
    return None


def bench_start(options):
    # Each round starts the host in each environment and the anchor, a
    # minimal ncurses program drawing the same frame, one after another, so
    # that the machine's load falls on all alike.
    frame = title_frame()
    host = [options.scoreboard, "--frontend=terminal"]
    runs = (("", host, dict(FORCED, TERM="xterm"), True),
            (", default environment", host, dict(DEFAULT, TERM="xterm"), True),
            (", terminal never answers", host, dict(DEFAULT, TERM="xterm"), False))
    with tempfile.TemporaryDirectory() as folder:
        screens = os.path.join(folder, "screens")
        with open(screens, "w") as out:
            out.write("\n".join(frame[0] + frame[1]) + "\n")
        # xterm's description has 8 colours; the frame's bright ones need 16.
        anchor = ("anchor", [options.ncurses_first_frame, screens], dict(DEFAULT, TERM="xterm-256color"), True)
        times = {label: [] for label, *_ in runs + (anchor,)}
        for _ in range(options.start_runs):
            for label, command, env, answer in runs + (anchor,):
                times[label].append(first_frame_ms(command, env, answer, frame))
    floor = sorted(times["anchor"])
    report("start to first frame, median, minimal ncurses (anchor)", "%.1f" % statistics.median(floor), "ms",
           note="worst %.1f ms, %d starts" % (floor[-1], len(floor)))
    for label, *_ in runs:
        ordered = sorted(times[label])
        ratio = statistics.median(ordered) / statistics.median(floor)
        report("start to first frame, median" + label, "%.1f" % statistics.median(ordered), "ms",
               "<= 1.3x ncurses", ratio <= 1.3, "%.2fx the anchor" % ratio)
        report("start to first frame, worst" + label, "%.1f" % ordered[-1], "ms",
               note="%.2fx the anchor's worst, %d starts" % (ordered[-1] / floor[-1], len(ordered)))


def resident_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def alsa_floor_kib(options, env):
    """The peak RSS of an empty program that plays a second through ALSA's
    default device in the environment: the part of the host's figure that
    the host does not control."""
    environment = {name: value for name, value in dict(os.environ, **env).items() if value is not None}
    floor = subprocess.run([options.alsa_audio_floor], env=environment, capture_output=True, text=True, timeout=30)
    figure = floor.stdout.split()
    if floor.returncode != 0 or not figure or not figure[0].isdigit() or int(figure[0]) <= 0:
        raise AssertionError("bench_alsa_audio_floor gave no figure (exit %d, %r)" % (floor.returncode, floor.stdout))
    return int(figure[0])


def bench_memory(options):
    for label, args, env, floor_label in (
            ("with sound (ALSA null device)", (), FORCED, "ALSA null device"),
            ("with sound, default environment", (), DEFAULT, "default environment"),
            ("--mute", ("--mute",), FORCED, "ALSA null device, beside --mute")):
        sound = not args
        terminal = start(options.scoreboard, args=args, env=env)
        try:
            to_board(terminal)
            start_clock_counting_up(terminal)
            terminal.pump(2.0)
            terminal.send("\x1bOP")  # the help sheet too
            terminal.pump(0.5)
            terminal.send("\x1b[27u")
            terminal.pump(0.5)
            if sound:
                terminal.send("b")  # the buzzer: the audio device open
                terminal.pump(1.0)
                terminal.send("z")
                terminal.pump(0.3)
            peak = resident_kib(terminal.pid, "VmHWM")
        finally:
            finish(terminal)
        if peak <= 0:
            raise AssertionError("no peak resident memory for the host %s" % label)
        # Beside it, in the same environment: ALSA by itself, whose peak
        # varies by a few hundred KiB from run to run (the pages the kernel
        # maps around each fault in the shared libraries).
        floor = statistics.median(alsa_floor_kib(options, env) for _ in range(3))
        ratio = peak / floor
        report("resident memory, peak, %s" % label, "%.2f" % (peak / 1024), "MiB", "<= 2x ALSA alone", ratio <= 2,
               "%.2fx ALSA alone, %.2f MiB more" % (ratio, (peak - floor) / 1024))
        report("resident memory, ALSA alone, " + floor_label, "%.2f" % (floor / 1024), "MiB",
               note="an empty program playing a second")


def spin_forever():
    while True:
        pass


def clock_value(terminal):
    """The running clock as tenths of a second, read off its big digits."""
    digits = []
    for x in (3, 19, 41, 57):
        digits.append(terminal.big_digit(x, 4, 3, 8) or 0)
    tenths = terminal.cell(77, 22).data
    if not tenths.isdigit():
        return None
    return ((digits[0] * 10 + digits[1]) * 60 + digits[2] * 10 + digits[3]) * 10 + int(tenths)


def bench_clock(options):
    minutes = options.clock_minutes
    load = [multiprocessing.Process(target=spin_forever, daemon=True) for _ in range(os.cpu_count() or 1)]
    for process in load:
        process.start()
    terminal = start(options.scoreboard)
    observations = []
    try:
        to_board(terminal)
        start_clock_counting_up(terminal)
        last_tenths = None
        end = time.monotonic() + minutes * 60
        while time.monotonic() < end:
            terminal.pump(0.01)
            tenths = terminal.cell(77, 22).data
            if tenths != last_tenths:
                last_tenths = tenths
                value = clock_value(terminal)
                if value is not None:
                    observations.append((time.monotonic(), value))
    finally:
        for process in load:
            process.kill()
        finish(terminal)
    # Each change is seen at most a little late: the earliest sighting in a
    # stretch is the truest. Compare the first minute with the last (a third
    # of the run each, for short runs).
    offsets = [(wall - value / 10.0, wall) for wall, value in observations]
    first_wall, last_wall = offsets[0][1], offsets[-1][1]
    window = min(60.0, (last_wall - first_wall) / 3)
    first = min(o for o, wall in offsets if wall - first_wall < window)
    last = min(o for o, wall in offsets if wall > last_wall - window)
    drift_ms = (last - first) * 1000
    shown = observations[-1][1]
    report("game clock against wall time, %d min, %d cores loaded" % (minutes, len(load)), "%+.1f" % drift_ms, "ms",
           "no tenth lost", abs(drift_ms) < 50, "clock read %d:%02d.%d at the end, %d changes seen" %
           (shown // 600, shown // 10 % 60, shown % 10, len(observations)))


def clock_sightings(terminal, seconds):
    """Each change of the running clock in the stretch: (wall, tenths shown)."""
    sightings = []
    last_tenths = None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        terminal.pump(0.005)
        tenths = terminal.cell(77, 22).data
        if tenths != last_tenths:
            last_tenths = tenths
            try:
                value = clock_value(terminal)
            except AssertionError:  # a digit caught halfway through its redraw
                value = None
            if value is not None:
                sightings.append((time.monotonic(), value))
    return sightings


def bench_stalls(options):
    for count, stall_ms in options.stalls:
        terminal = start(options.scoreboard)
        try:
            to_board(terminal)
            start_clock_counting_up(terminal)
            before = clock_sightings(terminal, 2.0)
            for _ in range(count):
                os.kill(terminal.pid, signal.SIGSTOP)
                time.sleep(stall_ms / 1000.0)
                os.kill(terminal.pid, signal.SIGCONT)
                terminal.pump(0.4)
            after = clock_sightings(terminal, 2.0)
        finally:
            finish(terminal)
        # The earliest sighting of a change is the truest: the offset of the
        # clock from the wall before the stops and after them.
        offset_before = min(wall - value / 10.0 for wall, value in before)
        offset_after = min(wall - value / 10.0 for wall, value in after)
        lost = round((offset_after - offset_before) * 10)
        wall = after[-1][0] - before[0][0]
        shown = (after[-1][1] - before[0][1]) / 10.0
        report("tenths lost, %d stops of %d ms" % (count, stall_ms), "%d" % lost, "tenths", "none lost", lost == 0,
               "%.2f s of wall, %.1f s on the clock, stopped %.1f s in all" % (wall, shown, count * stall_ms / 1000.0))


RATE = 48000
BUZZER_HZ = (1000, 1500, 2000, 2500)


def buzzer_pulses(samples):
    """The lengths, in samples, of the buzzer's pulses in order, with their
    tones: each half-wave goes to the tone whose half-period it has (to
    within a sample), one of no such tone (a tone's last sliver joined to the
    next's first half-wave) to the tone after it, and silence ends a pulse."""
    halves = []
    i = 0
    while i < len(samples):
        sign = (samples[i] > 0) - (samples[i] < 0)
        j = i
        while j < len(samples) and ((samples[j] > 0) - (samples[j] < 0)) == sign:
            j += 1
        tone = None
        if sign != 0:
            tone = "?"
            for index, hz in enumerate(BUZZER_HZ):
                expected = RATE / (2.0 * hz)
                if abs((j - i) - expected) < max(0.75, 0.05 * expected):
                    tone = index
        halves.append((tone, j - i))
        i = j
    pulses = []
    for k, (tone, length) in enumerate(halves):
        if tone == "?":
            tone = halves[k + 1][0] if k + 1 < len(halves) and halves[k + 1][0] not in (None, "?") else None
        if tone is None:
            pulses.append(None)
        elif pulses and pulses[-1] is not None and pulses[-1][0] == tone:
            pulses[-1][1] += length
        else:
            pulses.append([tone, length])
    return [p for p in pulses if p is not None]


def pulse_exactness(options, seconds):
    """Shares of the buzzer's pulses of exactly 96 samples (2 ms at 48 kHz)
    and within a sample of it, and the share out of order."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "speaker.raw")
        terminal = start(options.scoreboard, env=alsa_config.to_file(path))
        try:
            to_board(terminal)
            terminal.send("b")
            terminal.pump(seconds)
            terminal.send("z")  # any key ends the buzzer
            terminal.pump(0.3)
        finally:
            finish(terminal)
        with open(path, "rb") as f:
            data = f.read()
    samples = [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data) - 1, 2)]
    pulses = buzzer_pulses(samples)
    count = max(1, len(pulses))
    exact = sum(1 for _, length in pulses if length == 96) / count
    within = sum(1 for _, length in pulses if abs(length - 96) <= 1) / count
    disorder = sum(1 for a, b in zip(pulses, pulses[1:]) if b[0] != (a[0] + 1) % 4) / count
    return len(pulses), exact, within, disorder


def bench_pulses(options):
    """The buzzer through ALSA's file plugin with the machine as it is, then
    with every core loaded by a spin: the pulses keep to their 2 ms."""
    for label in ("", ", every core loaded"):
        load = []
        if label:
            load = [multiprocessing.Process(target=spin_forever, daemon=True) for _ in range(os.cpu_count() or 1)]
            for process in load:
                process.start()
        try:
            count, exact, within, disorder = pulse_exactness(options, options.pulse_seconds)
        finally:
            for process in load:
                process.kill()
        report("buzzer pulses exactly 2 ms" + label, "%.2f" % (exact * 100), "%", ">= 99 %", exact >= 0.99,
               "%d pulses" % count)
        report("buzzer pulses within a sample of 2 ms" + label, "%.2f" % (within * 100), "%", ">= 99.9 %",
               within >= 0.999)
        report("buzzer pulses out of order" + label, "%.2f" % (disorder * 100), "%", "0", disorder == 0)


BENCHES = {"cpu": bench_cpu, "latency": bench_latency, "bytes": bench_bytes, "start": bench_start,
           "memory": bench_memory, "clock": bench_clock, "stalls": bench_stalls, "pulses": bench_pulses}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build folder")
    parser.add_argument("--only", nargs="*", choices=sorted(BENCHES), help="run only these")
    parser.add_argument("--cpu-seconds", type=float, default=20)
    parser.add_argument("--latency-samples", type=int, default=500)
    parser.add_argument("--bytes-seconds", type=int, default=60)
    parser.add_argument("--start-runs", type=int, default=30)
    parser.add_argument("--clock-minutes", type=int, default=10)
    parser.add_argument("--pulse-seconds", type=float, default=5)
    parser.add_argument("--stalls", type=lambda text: tuple(int(n) for n in text.split("x")), nargs="*",
                        default=[(5, 300), (10, 100), (3, 1000), (1, 5000)], metavar="NxMS",
                        help="stops of the process while the clock runs: N stops of MS milliseconds")
    options = parser.parse_args()
    options.scoreboard = os.path.join(options.build, "bin", "scoreboard")
    options.ncurses_replay = os.path.join(options.build, "bench", "bench_ncurses_replay")
    options.ncurses_first_frame = os.path.join(options.build, "bench", "bench_ncurses_first_frame")
    options.alsa_audio_floor = os.path.join(options.build, "bench", "bench_alsa_audio_floor")
    options.tick_wake_floor = os.path.join(options.build, "bench", "bench_tick_wake_floor")
    pty_terminal.SCOREBOARD = options.scoreboard
    print("%-56s %8s %-4s %-10s %-11s %s" % ("benchmark", "figure", "unit", "budget", "verdict", "note"))
    return run_benches(BENCHES, options.only or list(BENCHES), options)


if __name__ == "__main__":
    sys.exit(main())
