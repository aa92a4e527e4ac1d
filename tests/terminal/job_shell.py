"""Runs a command as a shell runs a job: in a process group of its own, in
the terminal's foreground, so that it can be stopped and continued (a
process group without a parent in its session would ignore SIGTSTP).
Ends with the command's exit status."""

import os
import signal
import sys

pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid) if os.getpgid(pid) != pid else None
while True:
    _, status = os.waitpid(pid, 0)
    if os.WIFEXITED(status):
        sys.exit(os.WEXITSTATUS(status))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
