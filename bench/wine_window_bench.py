#!/usr/bin/python3
"""The Windows program's window idle under Wine, beside a minimal SDL window
under the same Wine in the same run: both on a private Xvfb (1280x1024), in
the Windows build's own prefix, sound to SDL's default driver (Wine's, as a
user's would be) and, named beside it, to SDL's dummy driver.

CPU is read from /proc for the program's process, the prefix's wineserver
and the X server, over the same seconds for each window: what the minimal
window costs is Wine's own (its message loop, its X driver), and the
scoreboard's share is the rest.

    bench/wine_window_bench.py [--build-windows build-windows] [--seconds 20]

How to read the figures: bench/README-windows.md."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOP, "support", "python"))

import wine_prefix  # noqa: E402

WINE_RUN = os.path.join(TOP, "tools", "wine-run")
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_x():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    return server, ":" + number


def window_shown(display, name, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--name", name], env=dict(os.environ, DISPLAY=display),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if found.stdout.strip():
            return True
        time.sleep(0.2)
    return False


def measure(program, args, name, settle, seconds, env, x_server, prefix):
    """CPU % of a core of the program, the wineserver and Xvfb while the window idles."""
    process = subprocess.Popen([WINE_RUN, program, *args], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not window_shown(env["DISPLAY"], name, 60):
            raise SystemExit("wine_window_bench: %s showed no window" % os.path.basename(program))
        time.sleep(settle)
        server = wine_prefix.server_pid(prefix)
        pids = [process.pid, server, x_server.pid]
        before = [cpu_seconds(pid) if pid else 0 for pid in pids]
        started = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - started
        after = [cpu_seconds(pid) if pid else 0 for pid in pids]
        return [100 * (a - b) / elapsed for a, b in zip(after, before)]
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-windows", default=os.path.join(TOP, "build-windows"))
    parser.add_argument("--seconds", type=float, default=20)
    options = parser.parse_args()
    binaries = os.path.join(options.build_windows, "bin")
    prefix = os.environ.get("WINEPREFIX", os.path.join(options.build_windows, "wine-prefix"))
    x_server, display = start_x()
    try:
        rows = []
        for sound in ["default", "dummy"]:
            env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix)
            label = "sound: Wine's driver" if sound == "default" else "sound: SDL's dummy driver (forced)"
            if sound == "dummy":
                env["SDL_AUDIODRIVER"] = "dummy"
            floor = measure(os.path.join(binaries, "minimal_sdl_window.exe"), [], "Minimal SDL window", 3,
                            options.seconds, env, x_server, prefix)
            # Past the title panel's 5 s: the board, its cursor blinking.
            board = measure(os.path.join(binaries, "scoreboard.exe"), ["--frontend=window"], "Scoreboard", 8,
                            options.seconds, env, x_server, prefix)
            rows.append((label, floor, board))
        print("idle window under Wine, %% of one core over %g s (program / wineserver / Xvfb)" % options.seconds)
        for label, floor, board in rows:
            print("  %s" % label)
            print("    minimal SDL window (Wine's own cost)  %5.2f / %5.2f / %5.2f" % tuple(floor))
            print("    scoreboard, the board idle            %5.2f / %5.2f / %5.2f" % tuple(board))
            own = sum(board) - sum(floor)
            verdict = "within" if board[0] <= 1.0 else "OVER"
            print("    scoreboard's process %.2f %% (%s the 1 %% budget); all three beyond the minimal window's: %+.2f %%"
                  % (board[0], verdict, own))
    finally:
        x_server.kill()
        x_server.wait()


if __name__ == "__main__":
    main()
