"""The live server from outside: /screen and /events against the bench's own
screens, the page, and the abuse a server on a network meets; after each of
them the program runs on and its clock is exact."""

import json
import os
import re
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from live_client import SCOREBOARD, EventStream, LiveBench, connect, read_head, request  # noqa: E402


class BenchCase(unittest.TestCase):
    def setUp(self):
        self.bench = LiveBench()
        self.addCleanup(self.bench.close)
        self.bench.send("key x")
        self.bench.wait_for_screen()

    def assertRunsOn(self):
        """The clock runs a further second and shows it to the tick."""
        self.assertTrue(self.bench.running())
        self.bench.send("wait 1000")
        self.bench.wait_for_screen()


class Serving(BenchCase):
    def test_screen_is_the_bench_screen_in_its_forms(self):
        expected = self.bench.expected_screen()
        status, headers, body = request(self.bench.port, "GET", "/screen")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
        self.assertEqual(body.decode(), expected)
        self.assertEqual(len(body.decode().split("\n")), 25 + 25 + 1 + 1)
        status, headers, body = request(self.bench.port, "HEAD", "/screen")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(int(headers["content-length"]), len(expected.encode()))

    def test_events_carry_each_change_and_keep_alive(self):
        viewer = EventStream(self.bench.port)
        self.addCleanup(viewer.close)
        self.assertEqual(viewer.status, 200)
        self.assertEqual(viewer.headers["content-type"], "text/event-stream")
        self.assertEqual(viewer.next(), "retry")
        self.assertEqual(viewer.next(), "screen")
        self.assertTrue(viewer.agrees_with(self.bench.expected_screen()))
        # Enter starts the clock; a second later the events show the tenths
        # and big digits that moved, and a held Shift's point.
        self.bench.send("key Enter", "wait 1000", "hold lshift", "wait 100", "release lshift")
        viewer.follow_until(self.bench.wait_for_screen())
        self.assertIn("change", [name for name, _ in viewer.events])
        # Nothing changes now (virtual time stands still): only the event
        # that says the program is there comes, every second, so that a page
        # can tell a still board from a program gone.
        while viewer.next(3) != "alive":
            pass
        for _ in range(3):
            started = time.monotonic()
            self.assertEqual(viewer.next(3), "alive")
            self.assertLess(time.monotonic() - started, 2)

    def test_page_is_self_contained(self):
        status, headers, body = request(self.bench.port, "GET", "/")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
        self.assertIn("default-src 'none'", headers["content-security-policy"])
        page = body.decode()
        self.assertIn("<canvas", page)
        for outside in ("http://", "https://", " src=", "@import", "url("):
            self.assertNotIn(outside, page)
        self.assertNotIn("@FONTS@", page)
        self.assertNotIn("@FACES@", page)
        self.assertNotIn("@LOOKS@", page)

    def test_a_viewer_that_never_reads_is_dropped(self):
        stuck = EventStream(self.bench.port, receive_buffer=4096)
        self.addCleanup(stuck.close)
        viewer = EventStream(self.bench.port)
        self.addCleanup(viewer.close)
        # Two seconds of the buzzer's sweep at a time, a thousand pulses in
        # virtual time at once: big sound events, each
        # sent as the server takes them (at most every 1/60 s).
        for _ in range(15):
            self.bench.send("key B", "wait 2000", "key x")
            viewer.read_for(0.1)
        self.bench.send("wait 500")
        # The reading viewer kept up all along.
        viewer.follow_until(self.bench.wait_for_screen())
        # The one that never read was cut off: what it has ends.
        stuck.sock.settimeout(5)
        ended = False
        try:
            while stuck.sock.recv(65536):
                pass
            ended = True
        except ConnectionResetError:
            ended = True
        except socket.timeout:
            pass
        self.assertTrue(ended, "the viewer that never read is still served")
        self.assertRunsOn()


class Start(unittest.TestCase):
    def test_a_port_in_use_is_one_line_and_exit_2(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            for frontend in ("headless", "terminal"):
                with self.subTest(frontend=frontend):
                    run = subprocess.run([SCOREBOARD, "--frontend=" + frontend, "--serve=127.0.0.1:%d" % port],
                                         input=b"key x\n", capture_output=True, timeout=30)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stdout, b"")
                    self.assertEqual(run.stderr.decode(),
                                     "scoreboard: cannot serve on 127.0.0.1:%d: the port is in use; "
                                     "choose another with --serve=ADDRESS:PORT\n" % port)


def machine_addresses(v6):
    """This machine's addresses, as iproute2 gives them: (interface, address, loopback), IPv6 link-local left out."""
    listing = json.loads(subprocess.run(["ip", "-j", "address", "show", "up"], capture_output=True, check=True).stdout)
    found = []
    for interface in listing:
        for entry in interface.get("addr_info", []):
            if entry["family"] == "inet" or (v6 and entry["family"] == "inet6" and entry.get("scope") != "link"):
                found.append((interface["ifname"], entry["local"], "LOOPBACK" in interface.get("flags", [])))
    return found


class EveryAddress(unittest.TestCase):
    def test_one_url_for_each_address_loopback_last_and_a_word_of_warning(self):
        for bound, v6 in (("0.0.0.0", False), ("[::]", True)):
            with self.subTest(bound=bound):
                process = subprocess.Popen([SCOREBOARD, "--frontend=headless", "--serve=%s:0" % bound],
                                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    lines = []
                    while not lines or "anyone" not in lines[-1]:
                        lines.append(process.stderr.readline().decode())
                        self.assertTrue(lines[-1], "the program ended its lines early: %r" % lines)
                    said = [re.fullmatch(r"scoreboard: the live page is at (http://(\S+):(\d+)/) \((\S+)\)\n", line)
                            for line in lines[:-1]]
                    self.assertTrue(all(said), lines)
                    port = int(said[0].group(3))
                    self.assertEqual(lines[-1], "scoreboard: anyone on those networks can watch the board; "
                                                "--serve=127.0.0.1:%d keeps it to this machine\n" % port)
                    machine = machine_addresses(v6)
                    self.assertEqual(sorted((match.group(4), match.group(2).strip("[]")) for match in said),
                                     sorted((name, address) for name, address, _ in machine))
                    loopback = {address for _, address, is_loopback in machine if is_loopback}
                    shown = [match.group(2).strip("[]") for match in said]
                    firsts = [address in loopback for address in shown]
                    self.assertEqual(firsts, sorted(firsts), "loopback not last: %r" % shown)
                    # Each URL shows the board, whatever name the viewer used.
                    for match in said:
                        host = match.group(2).strip("[]")
                        family = socket.AF_INET6 if ":" in host else socket.AF_INET
                        with socket.socket(family, socket.SOCK_STREAM) as sock:
                            sock.settimeout(10)
                            sock.connect((host, port))
                            sock.sendall(b"GET /screen HTTP/1.1\r\nHost: scoreboard.example\r\n\r\n")
                            self.assertEqual(read_head(sock)[0], 200, match.group(1))
                finally:
                    process.stdin.close()
                    process.wait(10)
                    process.stderr.close()


class Abuse(BenchCase):
    def setUp(self):
        super().setUp()
        # The clock runs through all of it.
        self.bench.send("key Enter", "wait 1000")
        self.bench.wait_for_screen()

    def test_only_three_resources_and_two_methods(self):
        cases = [
            (b"GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            (b"GET /../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            (b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            (b"GET /screen/../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            (b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", 405),
            (b"PUT /screen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", 405),
            (b"DELETE /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405),
            (b"get / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405),
            (b"GET /screen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\nbody", 400),
            (b"NOT HTTP AT ALL\r\n\r\n", 400),
            (b"GET /screen?refresh=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200),
        ]
        for raw, expected in cases:
            with self.subTest(request=raw), connect(self.bench.port) as sock:
                sock.sendall(raw)
                status, headers, body = read_head(sock)
                self.assertEqual(status, expected)
                if expected == 405:
                    self.assertEqual(headers["allow"], "GET, HEAD")
                self.assertNotIn(b"root:", body)
        self.assertRunsOn()

    def test_a_64_kib_header_is_refused(self):
        with connect(self.bench.port) as sock:
            try:
                sock.sendall(b"GET /screen HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + b"a" * 65536 + b"\r\n\r\n")
                status, _, _ = read_head(sock)
                self.assertEqual(status, 431)
            except (ConnectionResetError, BrokenPipeError):
                pass  # closed while we were still sending: refused as well
        self.assertRunsOn()

    def test_headers_one_byte_a_second_are_cut_off_at_5_s(self):
        request_bytes = b"GET /screen HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        with connect(self.bench.port) as sock:
            started = time.monotonic()
            closed_after = None
            for byte in request_bytes:
                try:
                    sock.sendall(bytes([byte]))
                    sock.settimeout(1.0)
                    if sock.recv(1) == b"":
                        closed_after = time.monotonic() - started
                        break
                except socket.timeout:
                    continue
                except (ConnectionResetError, BrokenPipeError):
                    closed_after = time.monotonic() - started
                    break
            self.assertIsNotNone(closed_after, "the slow request was answered")
            self.assertGreaterEqual(closed_after, 4.5)
            self.assertLess(closed_after, 9)
        self.assertRunsOn()

    def test_256_viewers_fill_every_place_and_the_rest_get_503(self):
        viewers = []
        try:
            for _ in range(256):
                viewers.append(EventStream(self.bench.port))
                self.assertEqual(viewers[-1].status, 200)
            # Every place holds a viewer receiving its stream: none is closed for a newcomer.
            for _ in range(44):
                with connect(self.bench.port) as sock:
                    sock.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    self.assertEqual(read_head(sock)[0], 503)
            self.bench.send("wait 200")
            expected = self.bench.expected_screen()
            for viewer in viewers[::51]:
                viewer.follow_until(expected)
        finally:
            for viewer in viewers:
                viewer.close()
        # Once they have gone there is room again.
        deadline = time.monotonic() + 5
        while request(self.bench.port, "GET", "/screen")[0] != 200:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        self.assertRunsOn()

    def test_connections_slow_with_their_headers_cannot_keep_a_viewer_out(self):
        viewers = [EventStream(self.bench.port) for _ in range(6)]
        slow = []
        stop = threading.Event()

        def attack():
            # Every place the viewers leave taken by a connection that sends
            # its headers a byte at a time, and taken again as it is closed.
            while not stop.is_set():
                try:
                    sock = connect(self.bench.port)
                    sock.sendall(b"G")
                    slow.append(sock)
                except OSError:
                    pass
                if len(slow) > 250:
                    time.sleep(0.002)

        attacker = threading.Thread(target=attack)
        attacker.start()
        try:
            while len(slow) < 400:
                time.sleep(0.05)
            for _ in range(3):
                started = time.monotonic()
                status, _, body = request(self.bench.port, "GET", "/")
                self.assertEqual(status, 200)
                self.assertIn(b"<canvas", body)
                self.assertLess(time.monotonic() - started, 1.0)
        finally:
            stop.set()
            attacker.join()
        try:
            # The viewers already served were never closed for it.
            self.bench.send("wait 200")
            expected = self.bench.expected_screen()
            for viewer in viewers:
                viewer.follow_until(expected)
        finally:
            for sock in slow:
                sock.close()
            for viewer in viewers:
                viewer.close()
        self.assertRunsOn()

if __name__ == "__main__":
    unittest.main()
