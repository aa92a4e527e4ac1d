"""The generated files kept in the tree, made afresh by their generators and
compared byte for byte, so that a change to a generator cannot leave a stale
file behind: the font table from Terminus Font (Debian's xfonts-terminus)
and the icon in every form.

    test_generated_files.py Font|Icon
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def kept(path):
    with open(os.path.join(TOP, path), "rb") as file:
        return file.read()


class Font(unittest.TestCase):
    def test_table_is_what_the_generator_writes(self):
        made = subprocess.run([sys.executable, os.path.join(TOP, "hosts/common/font/make_cp437_font.py")],
                              capture_output=True, check=True).stdout
        self.assertTrue(made == kept("hosts/common/cp437_font.cpp"),
                        "hosts/common/cp437_font.cpp is stale: run hosts/common/font/make_cp437_font.py"
                        " > hosts/common/cp437_font.cpp")


class Icon(unittest.TestCase):
    FILES = ["packaging/icons/scoreboard-%d.png" % size for size in (32, 64, 128, 256)] + [
        "packaging/icons/scoreboard.ico", "hosts/window/window_icon.cpp"]

    def test_every_form_is_what_the_generator_draws(self):
        with tempfile.TemporaryDirectory(prefix="scoreboard-icon-") as folder:
            subprocess.run([sys.executable, os.path.join(TOP, "packaging/make_icon.py"), folder], check=True)
            for path in self.FILES:
                with self.subTest(path), open(os.path.join(folder, path), "rb") as file:
                    self.assertTrue(file.read() == kept(path), "%s is stale: run packaging/make_icon.py" % path)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], sys.argv[1]], verbosity=2)
