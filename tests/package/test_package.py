"""What an operator installs: the tree that `cmake --install` lays out, the
Debian package CPack builds from it, and the manual page against --help.

    test_package.py BUILD_DIR VERSION Install|Package|ManualPage
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD, VERSION = sys.argv[1], sys.argv[2]

# Every file the install puts down, relative to the prefix.
INSTALLED = {
    "bin/scoreboard",
    "libexec/scoreboard/scoreboard-window",
    "share/man/man1/scoreboard.1.gz",
    "share/applications/scoreboard.desktop",
    "share/icons/hicolor/32x32/apps/scoreboard.png",
    "share/icons/hicolor/64x64/apps/scoreboard.png",
    "share/icons/hicolor/128x128/apps/scoreboard.png",
    "share/icons/hicolor/256x256/apps/scoreboard.png",
    "share/doc/scoreboard/copyright",
    "share/doc/scoreboard/changelog.gz",
    "share/doc/scoreboard/LICENSE-Terminus-Font.txt",
    "share/doc/scoreboard/operator.md",
} | {"share/doc/scoreboard/operator/%s.png" % picture
     for picture in ("title", "board", "help", "clock_editor", "names", "sensitivity", "game")}
EXIT_CODES = {"0", "2", "3", "4", "129", "130", "143"}


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=True, **kwargs)


def files_under(top):
    found = set()
    for folder, _, names in os.walk(top):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def install_to(prefix):
    run("cmake", "--install", BUILD, "--prefix", prefix)


def options_of_help(help_text):
    """The option names the help's option list gives, such as --frontend."""
    names = set()
    for line in help_text.splitlines():
        match = re.match(r"  (-[-\w]*)(?:\[?=\S*)?(?:, (--[\w-]+))?(?:\s|$)", line)
        if match:
            names.update(name for name in match.groups() if name)
    return names


def options_of_manual(roff):
    """The option names at the heads of the manual's OPTIONS items."""
    section = roff.split(".SH OPTIONS", 1)[1].split("\n.SH ", 1)[0]
    names = set()
    lines = section.splitlines()
    for index, line in enumerate(lines):
        if line == ".TP":
            head = lines[index + 1].replace("\\-", "-")
            names.update(re.findall(r"(?<![\w-])(--?[a-z][\w-]*|--)(?=[=\s\"]|$)", head))
    return names


class Install(unittest.TestCase):
    def test_the_tree_holds_the_program_its_manual_desktop_entry_icons_and_licences(self):
        with tempfile.TemporaryDirectory() as prefix:
            install_to(prefix)
            self.assertEqual(files_under(prefix), INSTALLED)
            program = os.path.join(prefix, "bin/scoreboard")
            self.assertTrue(os.access(program, os.X_OK))
            self.assertEqual(run(program, "--version").stdout, "scoreboard %s\n" % VERSION)
            # The installed program finds its window program: the window
            # host itself answers that no display opens.
            environment = {name: value for name, value in os.environ.items()
                           if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
            window = subprocess.run([program, "--frontend=window"], stdin=subprocess.DEVNULL, capture_output=True,
                                    text=True, env=environment, timeout=60)
            self.assertEqual(window.returncode, 2)
            self.assertIn("scoreboard: no display opens\n", window.stderr)
            with open(os.path.join(prefix, "share/applications/scoreboard.desktop")) as entry:
                desktop = entry.read()
            self.assertIn("\nExec=scoreboard --frontend=window\n", desktop)
            self.assertIn("\nIcon=scoreboard\n", desktop)
            if shutil.which("desktop-file-validate"):
                run("desktop-file-validate", os.path.join(prefix, "share/applications/scoreboard.desktop"))
            with open(os.path.join(prefix, "share/doc/scoreboard/copyright")) as copyright_file:
                copyright_text = copyright_file.read()
            # The font's licence is carried whole in the copyright file too.
            self.assertIn("License: OFL-1.1\n", copyright_text)
            self.assertIn(" SIL OPEN FONT LICENSE Version 1.1", copyright_text)
            self.assertIn("License: Expat\n Permission is hereby granted", copyright_text)
            # Every picture the guide shows is installed beside it.
            with open(os.path.join(prefix, "share/doc/scoreboard/operator.md")) as guide:
                for picture in re.findall(r"\]\((operator/[\w.]+\.png)\)", guide.read()):
                    self.assertTrue(os.path.isfile(os.path.join(prefix, "share/doc/scoreboard", picture)), picture)


class Package(unittest.TestCase):
    def test_the_deb_holds_the_installed_tree_names_its_libraries_and_passes_lintian(self):
        with tempfile.TemporaryDirectory() as out:
            run("cpack", "-G", "DEB", "-B", out, cwd=BUILD)
            debs = [name for name in os.listdir(out) if name.endswith(".deb")]
            self.assertEqual(len(debs), 1, debs)
            deb = os.path.join(out, debs[0])
            self.assertRegex(debs[0], r"^scoreboard_%s_[a-z0-9]+\.deb$" % re.escape(VERSION))
            fields = run("dpkg-deb", "-f", deb, "Package", "Version", "Depends", "Suggests").stdout
            self.assertIn("Package: scoreboard\n", fields)
            self.assertIn("Suggests: pipewire-alsa | libasound2-plugins\n", fields)
            self.assertIn("Version: %s\n" % VERSION, fields)
            depends = fields.split("Depends:", 1)[1].split("\nSuggests:", 1)[0]
            for library in ("libsdl2-2.0-0", "libasound2", "libx11-6", "libxcb1", "libc6", "libtinfo6", "liburing2"):
                self.assertIn(library, depends)
            # The C++ runtime is inside the programs.
            self.assertNotIn("libstdc++", depends)
            listing = run("dpkg-deb", "-c", deb).stdout.splitlines()
            files = {line.split()[-1][len("./usr/"):] for line in listing if not line.startswith("d")}
            self.assertEqual(files, INSTALLED)
            for line in listing:
                self.assertIn(" root/root ", line)
            lint = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
            self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)


class ManualPage(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.TemporaryDirectory()
        install_to(self.prefix.name)
        page = os.path.join(self.prefix.name, "share/man/man1/scoreboard.1.gz")
        with gzip.open(page, "rt") as source:
            self.roff = source.read()
        self.page = page

    def tearDown(self):
        self.prefix.cleanup()

    def test_it_lists_the_options_help_lists(self):
        help_text = run(os.path.join(self.prefix.name, "bin/scoreboard"), "--help").stdout
        from_help = options_of_help(help_text)
        self.assertIn("-h", from_help)
        self.assertIn("--clock", from_help)
        self.assertEqual(options_of_manual(self.roff), from_help)

    def test_it_gives_the_version_the_exit_codes_and_renders_without_warnings(self):
        self.assertIn('"scoreboard %s"' % VERSION, self.roff)
        section = self.roff.split(".SH EXIT STATUS", 1)[1].split("\n.SH ", 1)[0]
        self.assertEqual(set(re.findall(r"^\.B (\d+)$", section, re.M)), EXIT_CODES)
        for heading in ("KEYS", "ENVIRONMENT"):
            self.assertIn("\n.SH %s\n" % heading, self.roff)
        shown = subprocess.run(["man", "--warnings", "-l", self.page], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(shown.stderr, "")
        self.assertIn("Ctrl-R", re.sub(".\x08", "", shown.stdout))


if __name__ == "__main__":
    group = sys.argv[3]
    unittest.main(argv=[sys.argv[0], group], verbosity=2)
