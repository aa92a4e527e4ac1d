"""scoreboard.exe under Wine from a console's point of view: what it says and
its exit codes as the Linux program's, and its live server's /screen as the
Linux bench's screen for the same script."""

import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from live_client import SCOREBOARD, LiveBench, request  # noqa: E402

WINDOWS = os.environ["WINDOWS_SCOREBOARD"]  # scoreboard.exe as one command


def run(program, args, script=b""):
    done = subprocess.run([program, *args], input=script, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


class Console(unittest.TestCase):
    def test_says_and_exits_as_on_linux(self):
        cases = [
            ["--help"],
            ["--version"],
            ["--frontend=nowhere"],
            ["--bogus"],
            ["--frontend=headless", "--clock=25:00:00"],
            ["--frontend=headless", "--serve=300.1.1.1:8025"],
            ["--frontend=headless", "--adapter=vga-mono", "--", "M"],
        ]
        for args in cases:
            with self.subTest(args=args):
                script = b"wait 6000\nscreen\nkey ctrl+q\nwait 100\n"
                self.assertEqual(run(WINDOWS, args, script), run(SCOREBOARD, args, script))

    def test_a_port_in_use_is_one_line_and_exit_2(self):
        taken = socket.socket()
        self.addCleanup(taken.close)
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        args = ["--frontend=headless", "--serve=127.0.0.1:%d" % taken.getsockname()[1]]
        self.assertEqual(run(WINDOWS, args), run(SCOREBOARD, args))
        self.assertEqual(run(WINDOWS, args)[0], 2)

    def test_the_terminal_is_not_there_on_windows(self):
        code, out, err = run(WINDOWS, ["--frontend=terminal"])
        self.assertEqual((code, out), (2, b""))
        self.assertEqual(err.decode().count("\n"), 1)
        self.assertIn("not available on Windows", err.decode())


class Serve(unittest.TestCase):
    def test_screen_is_the_linux_bench_screen(self):
        bench = LiveBench(program=WINDOWS)
        self.addCleanup(bench.close)
        bench.send("key x")
        expected = bench.wait_for_screen(timeout=60)
        status, headers, body = request(bench.port, "GET", "/screen")
        self.assertEqual((status, body.decode()), (200, expected))
        self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
        # The clock running a second, and a point for the home team.
        bench.send("key Enter", "wait 1000", "hold lshift", "wait 100", "release lshift", "wait 500")
        bench.wait_for_screen(timeout=30)
        status, _, body = request(bench.port, "GET", "/")
        self.assertEqual(status, 200)
        self.assertIn(b"<html", body[:200].lower())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
