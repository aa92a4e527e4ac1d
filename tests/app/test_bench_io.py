"""The whole program's standard streams: a script it cannot read and answers
it cannot write end with one line on stderr and exit 2, never a crash or a
success; and the bench's memory stays flat however long the script runs."""

import os
import resource
import subprocess
import unittest

SCOREBOARD = os.environ["SCOREBOARD"]


def run_shell(command, stdin_text=""):
    return subprocess.run(["bash", "-c", command], input=stdin_text.encode(), capture_output=True,
                          env=dict(os.environ, S=SCOREBOARD), timeout=120)


class LostInputAndOutput(unittest.TestCase):
    def test_each_failure_is_said_once_and_ends_with_two(self):
        many_screens = "screen\n" * 300
        cases = [
            ("script is a directory", '"$S" --frontend=headless </', "",
             "scoreboard: cannot read the script: Is a directory\n"),
            ("standard input closed", '"$S" --frontend=headless <&-', "",
             "scoreboard: cannot read the script: Bad file descriptor\n"),
            ("answers to a full disk", '"$S" --frontend=headless >/dev/full', "time\nscreen\n",
             "scoreboard: cannot write the answers: No space left on device\n"),
            ("standard output closed", '"$S" --frontend=headless >&-', "time\n",
             "scoreboard: cannot write the answers: Bad file descriptor\n"),
            ("a reader that went away", '"$S" --frontend=headless | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}',
             many_screens, "scoreboard: cannot write the answers: Broken pipe\n"),
            ("a reader that went away, SIGPIPE ignored",
             'trap "" PIPE; "$S" --frontend=headless | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}', many_screens,
             "scoreboard: cannot write the answers: Broken pipe\n"),
            ("help to a full disk", '"$S" --help >/dev/full', "",
             "scoreboard: cannot write the help: No space left on device\n"),
            ("version with standard output closed", '"$S" --version >&-', "",
             "scoreboard: cannot write the version: Bad file descriptor\n"),
        ]
        for name, command, script, stderr in cases:
            with self.subTest(name):
                result = run_shell(command, script)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), stderr)

    def test_written_answers_still_succeed(self):
        self.assertEqual(run_shell('"$S" --help >/dev/null').returncode, 0)
        result = run_shell('"$S" --frontend=headless', "wait 6000\nkey Ctrl-Q\ntime\n")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"12:00:05.98\n", b""))


def peak_resident_kib(script):
    """The bench's peak resident memory over the script, from a child of its own."""
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(reader)
        result = subprocess.run([SCOREBOARD, "--frontend=headless"], input=script.encode(),
                                stdout=subprocess.DEVNULL)
        os.write(writer, b"%d %d" % (result.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
        os._exit(0)
    os.close(writer)
    with os.fdopen(reader) as answer:
        exit_code, peak = map(int, answer.read().split())
    os.waitpid(pid, 0)
    assert exit_code == 0, exit_code
    return peak


class BoundedMemory(unittest.TestCase):
    def test_the_buzzer_sounding_without_a_sound_query_keeps_memory_flat(self):
        def soundings(count):
            return "wait 6000\n" + "key b\nwait 21000\n" * count + "key Ctrl-Q\nsound\n"
        # Each sounding is about 20000 speaker changes; 400 kept whole would
        # be hundreds of megabytes.
        few, many = peak_resident_kib(soundings(10)), peak_resident_kib(soundings(400))
        self.assertLess(many - few, 4096, "peak resident %d KiB after 10 soundings, %d KiB after 400" % (few, many))


if __name__ == "__main__":
    unittest.main()
