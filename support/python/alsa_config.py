"""ALSA configurations for the terminal host's tests and benchmarks.

The terminal host plays its speaker on ALSA's "default" device, so a test
decides where the sound goes through ALSA's own variable, ALSA_CONFIG_PATH,
which replaces the machine's whole configuration with the test's file. Each
function returns the variables to add to the program's environment.
"""

import atexit
import os
import shutil
import tempfile

_folder = None
_written = {}


def _config(name, text):
    global _folder
    if _folder is None:
        _folder = tempfile.mkdtemp(prefix="scoreboard-alsa-")
        atexit.register(shutil.rmtree, _folder, True)
    # One file for each text: ALSA reads a file again only when its name,
    # size or time changes.
    key = (name, text)
    if key not in _written:
        path = os.path.join(_folder, "%s-%d.conf" % (name, len(_written)))
        with open(path, "w") as f:
            f.write(text)
        _written[key] = path
    return {"ALSA_CONFIG_PATH": _written[key]}


def silent():
    """A device that takes every sample at once and keeps none: sound on,
    nothing heard, no sound card needed."""
    return _config("null", "pcm.!default { type null }\n")


def to_file(path):
    """Every sample written to `path`, raw 16-bit little-endian mono at
    48 kHz; the null device beneath takes them at once, so only the
    speaker's own pacing holds the file to the clock."""
    return _config("file", 'pcm.!default { type file; slave.pcm { type null }; file "%s"; format "raw" }\n'
                   % path.replace("\\", "\\\\").replace('"', '\\"'))


def no_device():
    """A default device that names no device at all: it fails to open, and
    ALSA would print its own error lines about it."""
    return _config("none", 'pcm.!default "no_such_device"\n')


def machine():
    """The machine's own ALSA configuration, as a user runs the program."""
    return {"ALSA_CONFIG_PATH": None}
