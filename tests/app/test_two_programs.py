"""The program's two executables: `scoreboard` hands a window to the window
program (and so keeps SDL out of a terminal's scoreboard); where the window
program cannot start, it says so and the terminal still serves."""

import os
import pty
import select
import shutil
import signal
import subprocess
import tempfile
import unittest

SCOREBOARD = os.environ["SCOREBOARD"]
WINDOW_PROGRAM = os.environ["SCOREBOARD_WINDOW"]


def needed_libraries(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]


class WithoutTheWindowProgram(unittest.TestCase):
    def test_a_window_asked_for_says_why_it_cannot_start(self):
        with tempfile.TemporaryDirectory() as folder:
            alone = os.path.join(folder, "bin", "scoreboard")
            os.mkdir(os.path.dirname(alone))
            shutil.copy(SCOREBOARD, alone)
            missing = os.path.join(folder, "bin", "../libexec/scoreboard/scoreboard-window")
            cases = [
                ("--frontend=window", ["--frontend=window"],
                 "scoreboard: cannot start the window program %s: No such file or directory\n" % missing),
                ("by default with a display set, and no terminal", [],
                 "scoreboard: cannot start the window program %s: No such file or directory and standard "
                 "input is not a terminal; run it on a display or in a terminal, or use --frontend=headless "
                 "with a script\n" % missing),
            ]
            for name, arguments, said in cases:
                with self.subTest(name):
                    result = subprocess.run([alone, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                                            text=True, timeout=60, env=dict(os.environ, DISPLAY=":99"))
                    self.assertEqual((result.returncode, result.stderr), (2, said))
            with self.subTest("by default with a display set, in a terminal"):
                self.assertEqual(self.terminal_host_in_a_pty(alone), 143)

    def terminal_host_in_a_pty(self, program):
        """Runs the program in a pty with a display set; once the title
        panel is drawn, ends it with SIGTERM and gives its exit code."""
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(DISPLAY=":99", TERM="xterm-256color")
            os.execv(program, [program, "--mute"])
        shown = b""
        try:
            while b"BRAMBLEWICK" not in shown:
                ready, _, _ = select.select([fd], [], [], 30)
                self.assertTrue(ready, shown[-300:])
                shown += os.read(fd, 65536)
            os.kill(pid, signal.SIGTERM)
            while True:
                ready, _, _ = select.select([fd], [], [], 30)
                try:
                    if not ready or not os.read(fd, 65536):
                        break
                except OSError:
                    break
        finally:
            _, status = os.waitpid(pid, 0)
            os.close(fd)
        return os.waitstatus_to_exitcode(status)


class Libraries(unittest.TestCase):
    def test_only_the_window_program_links_sdl_and_x11(self):
        window_libraries = " ".join(needed_libraries(WINDOW_PROGRAM))
        self.assertIn("libSDL2", window_libraries)
        terminal_libraries = needed_libraries(SCOREBOARD)
        self.assertEqual([name for name in terminal_libraries if "SDL" in name or "X11" in name], [],
                         terminal_libraries)


if __name__ == "__main__":
    unittest.main()
