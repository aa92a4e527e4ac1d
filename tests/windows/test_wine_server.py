"""tools/wine-server shared by runs side by side, in a fresh Wine prefix: a
run joins the server another run keeps, one that ends first leaves it to
those still using it, the last ends it, and a run that died counts for
nothing."""

import itertools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "support", "python"))

import wine_prefix  # noqa: E402
WINE_SERVER = os.path.join(TOP, "tools", "wine-server")
WINE_RUN = os.path.join(TOP, "tools", "wine-run")
WINESERVER = "/usr/lib/wine/wineserver"
RUNS = itertools.count()


class Run:
    """A test runner of its own: a shell that calls tools/wine-server, as
    ctest calls its fixture's start and stop."""

    def __init__(self, env, said):
        self.said = said  # where wine-server's messages go
        self.shell = subprocess.Popen(["sh"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)

    def wine_server(self, verb):
        """wine-server's exit code and its messages on one line."""
        self.shell.stdin.write("'%s' %s 2>'%s'; echo $?\n" % (WINE_SERVER, verb, self.said))
        self.shell.stdin.flush()
        code = int(self.shell.stdout.readline())
        with open(self.said) as said:
            return code, " ".join(said.read().split())

    def die(self):
        self.shell.kill()
        self.shell.communicate()

    def end(self):
        self.shell.communicate(timeout=60)


class SharedServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.place = tempfile.mkdtemp(prefix="scoreboard-wine-server-test-")
        # Gone even where the prefix could not be made.
        cls.addClassCleanup(shutil.rmtree, cls.place, ignore_errors=True)
        cls.env = dict(os.environ, WINEPREFIX=os.path.join(cls.place, "wine-prefix"))
        cls.env.pop("DISPLAY", None)
        subprocess.run([WINE_RUN, "--make-prefix"], env=cls.env, check=True, timeout=240)

    def tearDown(self):
        # Whatever a failed test left running, gone before the next.
        subprocess.run([WINESERVER, "--kill"], env=self.env, stderr=subprocess.DEVNULL, check=False)
        subprocess.run([WINESERVER, "--wait"], env=self.env, check=False)

    def run_(self):
        run = Run(self.env, os.path.join(self.place, "said-%d" % next(RUNS)))
        self.addCleanup(run.end)
        return run

    def server_there(self):
        return wine_prefix.server_pid(self.env["WINEPREFIX"]) is not None

    def wine(self, *args, **kwargs):
        return subprocess.Popen([WINE_RUN, *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, **kwargs)

    def test_the_last_of_two_runs_side_by_side_ends_the_server(self):
        first, second = self.run_(), self.run_()
        self.assertEqual(first.wine_server("start"), (0, ""))
        code, said = second.wine_server("start")
        self.assertEqual(code, 0)
        self.assertIn("joining the Wine server another run keeps", said)
        # A program of the second run's, at work while the first run stops.
        waiting = self.wine("cmd.exe", "/c", "set /p line=& exit 5", stdin=subprocess.PIPE)
        self.addCleanup(waiting.kill)
        self.assertEqual(self.wine("cmd.exe", "/c", "exit 0").wait(timeout=120), 0)
        code, said = first.wine_server("stop")
        self.assertEqual(code, 0)
        self.assertIn("another run still uses the Wine server", said)
        self.assertTrue(self.server_there())
        waiting.communicate(b"go\n", timeout=120)
        self.assertEqual(waiting.returncode, 5)
        self.assertEqual(self.wine("cmd.exe", "/c", "exit 3").wait(timeout=120), 3)
        self.assertEqual(second.wine_server("stop"), (0, ""))
        self.assertFalse(self.server_there())

    def test_a_run_that_died_counts_for_nothing(self):
        died, living = self.run_(), self.run_()
        self.assertEqual(died.wine_server("start"), (0, ""))
        died.die()
        # Its server stays, and the next run takes it up at once.
        code, said = living.wine_server("start")
        self.assertEqual(code, 0)
        self.assertIn("joining the Wine server another run keeps", said)
        self.assertEqual(self.wine("cmd.exe", "/c", "exit 4").wait(timeout=120), 4)
        self.assertEqual(living.wine_server("stop"), (0, ""))
        self.assertFalse(self.server_there())

    def test_a_server_on_its_way_out_is_waited_for_and_one_that_stays_started(self):
        # A program outside any run: its server leaves 3 s after it.
        self.assertEqual(self.wine("cmd.exe", "/c", "exit 0").wait(timeout=120), 0)
        run = self.run_()
        self.assertEqual(run.wine_server("start"), (0, ""))
        # Past the 3 s a server that leaves by itself stays.
        self.assertTrue(self.server_there())
        subprocess.run(["sleep", "4"], check=True)
        self.assertTrue(self.server_there())
        self.assertEqual(run.wine_server("stop"), (0, ""))
        self.assertFalse(self.server_there())

    def test_a_stop_without_a_start_leaves_the_server(self):
        keeping, other = self.run_(), self.run_()
        self.assertEqual(keeping.wine_server("start"), (0, ""))
        self.assertEqual(other.wine_server("stop"), (0, ""))
        self.assertTrue(self.server_there())
        self.assertEqual(keeping.wine_server("stop"), (0, ""))
        self.assertFalse(self.server_there())


if __name__ == "__main__":
    unittest.main()
