"""The Windows package as a user meets it, in a fresh Wine prefix: the zip
unpacked runs --version; the installer puts the program under Program Files
with a Start-menu entry, and its uninstaller takes them away again."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WINE_RUN = os.environ["WINE_RUN"]
PACKAGE = os.environ["WINDOWS_PACKAGE"]  # build-windows/package
VERSION = os.environ["SCOREBOARD_VERSION"]


class FreshPrefix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.place = tempfile.mkdtemp(prefix="scoreboard-package-test-")
        cls.prefix = os.path.join(cls.place, "wine-prefix")
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix)
        cls.env.pop("DISPLAY", None)
        # Also where the set-up below fails part way (cleanups run last first).
        cls.addClassCleanup(shutil.rmtree, cls.place, ignore_errors=True)
        cls.addClassCleanup(subprocess.run, ["/usr/lib/wine/wineserver", "--wait"], env=cls.env, check=False)
        cls.addClassCleanup(subprocess.run, ["/usr/lib/wine/wineserver", "--kill"], env=cls.env, check=False)
        # One server kept for the whole class: left to itself the server
        # leaves 3 s after the last program, and the next program, meeting it
        # on its way out, can say "wine client error" on its standard error.
        subprocess.run([WINE_RUN, "--make-prefix"], env=cls.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=240)
        subprocess.run(["/usr/lib/wine/wineserver", "--persistent"], env=cls.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        # Wine's own services start with the first program and stay with the
        # server: started here, they hold no test's output open.
        subprocess.run([WINE_RUN, "cmd.exe", "/c", "exit", "0"], env=cls.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)

    def wine(self, *args):
        return subprocess.run([WINE_RUN, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=240)

    def test_the_zip_unpacked_runs(self):
        [archive] = glob.glob(os.path.join(PACKAGE, "scoreboard-%s-windows-x64.zip" % VERSION))
        unpacked = os.path.join(self.place, "unpacked")
        shutil.unpack_archive(archive, unpacked)
        folder = os.path.join(unpacked, "scoreboard-%s-windows-x64" % VERSION)
        for part in ["scoreboard.exe", "README-Windows.txt", "LICENSE.txt", "guide/operator.md",
                     "guide/operator/board.png", "licences/SDL2.txt", "licences/Terminus-Font.txt",
                     "licences/Boost.txt"]:
            self.assertTrue(os.path.isfile(os.path.join(folder, part)), part)
        # No DLL beside it: everything it needs is inside it or Windows' own.
        self.assertEqual(glob.glob(os.path.join(folder, "*.dll")), [])
        # Its version resource and its icon (the four PNG sizes) are inside it.
        with open(os.path.join(folder, "scoreboard.exe"), "rb") as program:
            image = program.read()
        for text in ["ProductName", "Scoreboard", "ProductVersion", VERSION]:
            self.assertIn(text.encode("utf-16-le") + b"\0\0", image, text)
        self.assertEqual(image.count(b"\x89PNG\r\n\x1a\n"), 4)
        done = self.wine(os.path.join(folder, "scoreboard.exe"), "--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"scoreboard %s\n" % VERSION.encode(), b""))

    def test_the_installer_installs_and_uninstalls(self):
        [setup] = glob.glob(os.path.join(PACKAGE, "scoreboard-%s-windows-x64-setup.exe" % VERSION))
        self.assertEqual(self.wine(setup, "/S").returncode, 0)
        drive_c = os.path.join(self.prefix, "drive_c")
        installed = os.path.join(drive_c, "Program Files", "Scoreboard")
        shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                                "Scoreboard.lnk")
        self.assertTrue(os.path.isfile(shortcut))
        done = self.wine(os.path.join(installed, "scoreboard.exe"), "--version")
        self.assertEqual((done.returncode, done.stdout), (0, b"scoreboard %s\n" % VERSION.encode()))
        # In place (_?=), so that it is done when it returns.
        self.assertEqual(self.wine(os.path.join(installed, "uninstall.exe"), "/S", "_?=C:\\Program Files\\Scoreboard")
                         .returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(installed, "scoreboard.exe")))
        self.assertFalse(os.path.exists(os.path.join(installed, "guide")))
        self.assertFalse(os.path.exists(shortcut))


if __name__ == "__main__":
    unittest.main()
