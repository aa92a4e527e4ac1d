"""The Wine server of a prefix, found as tools/wine-server finds it."""

import os


def server_pid(prefix):
    """The pid of the wineserver at work for the prefix, or None: the one
    whose working folder is the prefix, or the server folder named after the
    prefix's device and inode. No timing, so a busy machine cannot fool it."""
    prefix = os.path.realpath(prefix)
    status = os.stat(prefix)
    folder = "server-%x-%x" % (status.st_dev, status.st_ino)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as comm:
                if not comm.read().startswith("wineserver"):
                    continue
            cwd = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue  # gone meanwhile, or ended and not yet reaped
        if cwd == prefix or os.path.basename(cwd) == folder:
            return int(entry)
    return None
