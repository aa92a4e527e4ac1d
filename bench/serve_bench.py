#!/usr/bin/python3
"""Benchmarks of the live server, side by side in one run, each against its
budget: a change of the screen to an /events viewer with 1 and with 200
viewers connected (the program on the bench, where the moment of the change
is known); the program's CPU with the clock running in the terminal host,
with no viewer and with 200; the game clock against wall time with 200
viewers; and the program's memory per viewer.

    bench/serve_bench.py --build BUILD_DIR [--clock-minutes 5] [--only NAME ...]

How to read the figures: bench/README-serve.md."""

import argparse
import multiprocessing
import os
import random
import re
import selectors
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support", "python"))

import terminal_bench  # noqa: E402
import live_client  # noqa: E402
import pty_terminal  # noqa: E402
from terminal_bench import report  # noqa: E402


# --- viewers -----------------------------------------------------------------

def open_viewer(port):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    return sock


def swarm(port, count, ready, stop):
    """count viewers that read everything they are sent, as browsers do."""
    selector = selectors.DefaultSelector()
    viewers = [open_viewer(port) for _ in range(count)]
    for sock in viewers:
        sock.setblocking(False)
        selector.register(sock, selectors.EVENT_READ)
    ready.set()
    while not stop.is_set():
        for key, _ in selector.select(0.2):
            try:
                if not key.fileobj.recv(1 << 16):
                    selector.unregister(key.fileobj)
            except (BlockingIOError, ConnectionError):
                pass
    for sock in viewers:
        sock.close()


class Swarm:
    """The viewers in four processes of their own, as browsers are many: one
    process's one epoll set would make every send to it wait on one lock."""

    PROCESSES = 4

    def __init__(self, port, count):
        """All four started at once; on any failure every one is ended."""
        self.stop = multiprocessing.Event()
        self.processes = []
        connected = False
        try:
            readies = []
            for part in range(self.PROCESSES):
                share = count // self.PROCESSES + (1 if part < count % self.PROCESSES else 0)
                readies.append(multiprocessing.Event())
                self.processes.append(multiprocessing.Process(target=swarm, args=(port, share, readies[-1], self.stop),
                                                              daemon=True))
                self.processes[-1].start()
            deadline = time.monotonic() + 30
            for process, ready in zip(self.processes, readies):
                while not ready.wait(0.1):
                    if process.exitcode is not None:
                        raise RuntimeError("a process of viewers ended (exit %d) before they connected"
                                           % process.exitcode)
                    if time.monotonic() > deadline:
                        raise RuntimeError("the viewers could not connect within 30 s")
            time.sleep(0.5)  # their first screens read
            connected = True
        finally:
            if not connected:
                self.close()

    def close(self):
        self.stop.set()
        deadline = time.monotonic() + 10
        for process in self.processes:
            if process.pid is not None:
                process.join(max(0, deadline - time.monotonic()))
        for process in self.processes:
            if process.is_alive():
                process.kill()
                process.join()


class Probe:
    """A viewer that notes when each change event arrives."""

    def __init__(self, port):
        self.sock = open_viewer(port)
        self.pending = b""
        self.sizes = []
        self.sock.settimeout(10)

    def next_change(self):
        while True:
            while b"\n\n" not in self.pending:
                self.pending += self.sock.recv(1 << 16)
            block, self.pending = self.pending.split(b"\n\n", 1)
            if block.startswith(b"event: change"):
                self.sizes.append(len(block) + 2)
                return time.perf_counter()

    def skip_to_quiet(self):
        self.sock.settimeout(0.3)
        try:
            while True:
                self.pending += self.sock.recv(1 << 16)
        except socket.timeout:
            self.pending = b""
        self.sock.settimeout(10)

    def close(self):
        self.sock.close()


def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


# --- the floor ---------------------------------------------------------------

class Floor:
    """bench_fanout_floor: each line it is given sent to every viewer as the
    server sends (one io_uring submission for them all, what it leaves one
    send() at a time), or with one send() a viewer."""

    def __init__(self, build, event_bytes, one_send_a_viewer=False):
        command = [os.path.join(build, "bench", "bench_fanout_floor"), str(event_bytes)]
        self.process = subprocess.Popen(command + (["--one-send-a-viewer"] if one_send_a_viewer else []),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.port = int(self.process.stdout.readline())
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise
        self.pid = self.process.pid
        self.sends = None

    def send(self, *lines):
        self.process.stdin.write(b"\n" * len(lines))
        self.process.stdin.flush()

    def close(self):
        """Ends it, keeping how its sends went (by the ring, one at a time)."""
        try:
            # Within 10 s, so that a floor stuck at its end is killed, not waited for.
            out, _ = self.process.communicate(timeout=10)
            said = re.search(rb"sends: (\d+) by the ring, (\d+) one at a time", out)
            self.sends = (int(said.group(1)), int(said.group(2))) if said else None
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()

    def how_it_sent(self):
        """Says whether the floor's sends went as the server's do."""
        if self.sends is None:
            raise RuntimeError("the floor did not say how it sent")
        by_ring, one_at_a_time = self.sends
        if one_at_a_time == 0:
            return "all %d sends by the ring" % by_ring
        return "%d of %d sends one at a time: the kernel gave the floor no io_uring" % (
            one_at_a_time, by_ring + one_at_a_time)


# --- the benchmarks ----------------------------------------------------------

def start_clock_counting_up(bench):
    """The board, the clock set to count up (F4, its notice gone) and running."""
    bench.send("key x", "key F4", "wait 1000", "key Enter")
    bench.wait_for_screen()


def change_latencies(source, viewers, samples, port):
    """The milliseconds from handing source a change to each probe reading
    it: the crowd connected first and the four probes last, so that they see
    it behind the whole fan-out. Half the changes come at a random moment
    after a quiet one, half just after the last change has reached every
    probe (0 to 16 ms later, as a point scored just after a tenth)."""
    crowd, probes = None, []
    try:
        if viewers > 4:
            crowd = Swarm(port, viewers - 4)
        for _ in range(min(viewers, 4)):
            probes.append(Probe(port))
        for probe in probes:
            probe.skip_to_quiet()
        quiet, after = [], []
        for _ in range(samples):
            time.sleep(random.uniform(0.04, 0.12))
            for kind in (quiet, after):
                changed_at = time.perf_counter()
                source.send("wait 100")  # the running clock's next tenth
                kind += [(probe.next_change() - changed_at) * 1000 for probe in probes]
                time.sleep(random.uniform(0, 0.016))
        return quiet, after, sum(sum(probe.sizes) for probe in probes) // max(1, sum(len(probe.sizes) for probe in probes))
    finally:
        for probe in probes:
            probe.close()
        if crowd:
            crowd.close()


def bench_latency(options):
    event_bytes = 200
    for viewers in (1, 200):
        bench = live_client.LiveBench()
        try:
            start_clock_counting_up(bench)
            quiet, after, event_bytes = change_latencies(bench, viewers, options.latency_samples, bench.port)
        finally:
            bench.close()
        # The floor as the server sends, and with one send() a viewer.
        floors = []
        for one_send_a_viewer in (False, True):
            floor = Floor(options.build, event_bytes, one_send_a_viewer)
            try:
                floor_quiet, floor_after, _ = change_latencies(floor, viewers, options.latency_samples, floor.port)
            finally:
                floor.close()
            floors.append((floor, floor_quiet + floor_after))
        both = quiet + after
        p99 = percentile(both, 0.99)
        plural = "s" if viewers > 1 else ""
        report("change to viewer, %d viewer%s, p99" % (viewers, plural), "%.2f" % p99, "ms",
               "< 5 ms" if viewers > 1 else None, p99 < 5 if viewers > 1 else None,
               "median %.2f ms; just after a change p99 %.2f ms; %d samples"
               % (percentile(both, 0.5), percentile(after, 0.99), len(both)))
        (batched, batched_both), (_, one_send_both) = floors
        report("  the floor's fan-out, %d viewer%s, p99" % (viewers, plural), "%.2f" % percentile(batched_both, 0.99),
               "ms", None, None, "median %.2f ms; the program at %.2fx its p99; %s"
               % (percentile(batched_both, 0.5), p99 / percentile(batched_both, 0.99), batched.how_it_sent()))
        report("  the same, one send() a viewer, p99", "%.2f" % percentile(one_send_both, 0.99), "ms", None, None,
               "median %.2f ms; the program at %.2fx its p99"
               % (percentile(one_send_both, 0.5), p99 / percentile(one_send_both, 0.99)))


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def floor_cpu(options, viewers, changes_per_second, one_send_a_viewer=False):
    """The floor's CPU share for this many viewers at this rate of changes,
    and the floor, to say how it sent."""
    floor = Floor(options.build, 200, one_send_a_viewer)
    crowd = None
    try:
        crowd = Swarm(floor.port, viewers) if viewers else None
        before_cpu, before_wall = terminal_bench.cpu_seconds(floor.pid), time.monotonic()
        next_change = before_wall
        while time.monotonic() - before_wall < options.cpu_seconds:
            floor.send("change")
            next_change += 1 / changes_per_second
            time.sleep(max(0, next_change - time.monotonic()))
        return (terminal_bench.cpu_seconds(floor.pid) - before_cpu) / (time.monotonic() - before_wall), floor
    finally:
        if crowd:
            crowd.close()
        floor.close()


def bench_cpu_and_clock(options):
    port = free_port()
    # As users run it: the machine's own sound configuration.
    terminal = terminal_bench.start(options.scoreboard, args=("--serve=127.0.0.1:%d" % port,),
                                    env=terminal_bench.DEFAULT)
    crowd = None
    try:
        terminal_bench.to_board(terminal)
        terminal_bench.start_clock_counting_up(terminal)
        terminal.pump(1.0)
        alone = terminal_bench.cpu_share(terminal.pid, options.cpu_seconds, terminal)
        report("CPU, clock running, no viewer", "%.2f" % (alone * 100), "%", "< 1 %", alone < 0.01)
        crowd = Swarm(port, 200)
        terminal.pump(1.0)
        served = terminal_bench.cpu_share(terminal.pid, options.cpu_seconds, terminal)
        report("CPU, clock running, 200 viewers", "%.2f" % (served * 100), "%", "<= 1.5 %", served <= 0.015,
               "%.2f%% more than with none" % ((served - alone) * 100))
        # The same 200 viewers fed ten changes a second (the clock's tenths)
        # by a program that does nothing but send them, as the server sends
        # and with one send() a viewer.
        floor, batched = floor_cpu(options, 200, 10)
        report("  the floor's fan-out, 200 viewers, 10 changes/s", "%.2f" % (floor * 100), "%", None, None,
               "the viewers cost the program %.2fx what they cost the floor; %s"
               % ((served - alone) / floor, batched.how_it_sent()))
        one_send, _ = floor_cpu(options, 200, 10, one_send_a_viewer=True)
        report("  the same, one send() a viewer", "%.2f" % (one_send * 100), "%", None, None,
               "the viewers cost the program %.2fx what they cost it" % ((served - alone) / one_send))
        if options.clock_minutes <= 0:
            return
        # The earliest sighting of a change is the truest: the clock's offset
        # from the wall in the first stretch and the last.
        sightings = terminal_bench.clock_sightings(terminal, options.clock_minutes * 60)
        window = min(60.0, (sightings[-1][0] - sightings[0][0]) / 3)
        first = min(wall - value / 10.0 for wall, value in sightings if wall - sightings[0][0] < window)
        last = min(wall - value / 10.0 for wall, value in sightings if wall > sightings[-1][0] - window)
        lost = round((last - first) * 10)
        report("tenths lost, %d min, 200 viewers" % options.clock_minutes, "%d" % lost, "tenths", "none lost",
               lost == 0, "%d changes seen" % len(sightings))
    finally:
        if crowd:
            crowd.close()
        terminal_bench.finish(terminal)


def bench_memory(options):
    bench = live_client.LiveBench()
    crowd = None
    try:
        start_clock_counting_up(bench)
        for _ in range(20):
            bench.send("wait 100")
            time.sleep(0.02)
        alone = terminal_bench.resident_kib(bench.process.pid, "VmRSS")
        crowd = Swarm(bench.port, 200)
        for _ in range(50):  # events for all of them
            bench.send("wait 100")
            time.sleep(0.02)
        time.sleep(0.5)
        served = terminal_bench.resident_kib(bench.process.pid, "VmRSS")
    finally:
        if crowd:
            crowd.close()
        bench.close()
    per_viewer = (served - alone) / 200
    report("memory per viewer, 200 viewers", "%.1f" % per_viewer, "KiB", "<= 64 KiB", per_viewer <= 64,
           "resident %.1f MiB with none, %.1f MiB with 200" % (alone / 1024, served / 1024))


BENCHES = {"latency": bench_latency, "cpu": bench_cpu_and_clock, "memory": bench_memory}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build folder")
    parser.add_argument("--only", nargs="*", choices=sorted(BENCHES), help="run only these")
    parser.add_argument("--cpu-seconds", type=float, default=20)
    parser.add_argument("--latency-samples", type=int, default=300)
    parser.add_argument("--clock-minutes", type=int, default=5, help="0: do not watch the clock")
    options = parser.parse_args()
    options.scoreboard = os.path.join(options.build, "bin", "scoreboard")
    live_client.SCOREBOARD = options.scoreboard
    pty_terminal.SCOREBOARD = options.scoreboard
    sys.stdout.reconfigure(line_buffering=True)
    print("%-44s %12s %-6s %-16s %-11s %s" % ("benchmark", "figure", "unit", "budget", "verdict", "note"))
    return terminal_bench.run_benches(BENCHES, options.only or list(BENCHES), options)


if __name__ == "__main__":
    sys.exit(main())
