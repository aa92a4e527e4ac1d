"""The program's two executables: `scoreboard` hands a window to the window
program (and so keeps SDL out of a terminal's scoreboard); where the window
program cannot start, it says so and the terminal still serves."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCOREBOARD = os.environ["SCOREBOARD"]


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


if __name__ == "__main__":
    unittest.main()
