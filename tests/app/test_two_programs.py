"""The program's two executables: `scoreboard` hands a window to the window
program (and so keeps SDL out of a terminal's scoreboard); where the window
program cannot start, it says so and the terminal still serves; where no
display answers, the terminal runs in `scoreboard` again."""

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
# A display no X server is on.
NO_SERVER = ":9876"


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
                                            text=True, timeout=60, env=dict(os.environ, DISPLAY=NO_SERVER))
                    self.assertEqual((result.returncode, result.stderr), (2, said))
            with self.subTest("by default with a display set, in a terminal"):
                self.assertEqual(terminal_host_in_a_pty(self, alone, ["--mute"]), (143, "scoreboard"))


class ADisplayNoServerAnswers(unittest.TestCase):
    def test_the_terminal_runs_in_the_program_without_sdl(self):
        # A DISPLAY left from a session that has ended: the window program
        # hands the terminal back to scoreboard, once, whatever the words
        # after a lone -- say.
        for arguments in (["--mute"], ["--mute", "--frontend=auto", "--", "M"]):
            with self.subTest(arguments):
                self.assertEqual(terminal_host_in_a_pty(self, SCOREBOARD, arguments), (143, "scoreboard"))


def terminal_host_in_a_pty(test, program, arguments):
    """Runs the program in a pty with a display set that no server answers;
    once the title panel is drawn, ends it with SIGTERM and gives its exit
    code and the name of the file the process runs."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(DISPLAY=NO_SERVER, TERM="xterm-256color")
        os.execv(program, [program, *arguments])
    shown = b""
    try:
        while b"BRAMBLEWICK" not in shown:
            ready, _, _ = select.select([fd], [], [], 30)
            test.assertTrue(ready, shown[-300:])
            shown += os.read(fd, 65536)
        running = os.path.basename(os.readlink("/proc/%d/exe" % pid))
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
    return os.waitstatus_to_exitcode(status), running


class Libraries(unittest.TestCase):
    def test_only_the_window_program_links_sdl_and_x11(self):
        window_libraries = " ".join(needed_libraries(WINDOW_PROGRAM))
        self.assertIn("libSDL2", window_libraries)
        terminal_libraries = needed_libraries(SCOREBOARD)
        self.assertEqual([name for name in terminal_libraries if "SDL" in name or "X11" in name], [],
                         terminal_libraries)


if __name__ == "__main__":
    unittest.main()
