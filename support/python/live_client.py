"""A test client for the live server: the program on the headless bench
with --serve, fed its script a line at a time, and plain sockets to it, so
every byte of the requests (bad ones too) is the test's own."""

import base64
import json
import os
import re
import socket
import subprocess
import time

SCOREBOARD = os.environ.get("SCOREBOARD", "scoreboard")


class LiveBench:
    """The program on the bench with the live server on a free port."""

    def __init__(self, *args, program=None):
        """program: the scoreboard that serves (SCOREBOARD by default); the
        expected screens are always SCOREBOARD's own bench's."""
        self.script = []
        self.args = list(args)
        self.process = subprocess.Popen(
            [program or SCOREBOARD, "--frontend=headless", "--serve=127.0.0.1:0", *self.args],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        line = self.process.stderr.readline().decode()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.process.kill()
            raise AssertionError("the program said no address: %r" % line)
        self.port = int(found.group(1))

    def send(self, *lines):
        """Hands the bench script lines; it runs them at once, in virtual time."""
        self.script.extend(lines)
        self.process.stdin.write("".join(line + "\n" for line in lines).encode())
        self.process.stdin.flush()

    def running(self):
        return self.process.poll() is None

    def expected_screen(self):
        """What the bench alone prints for the script so far: /screen's body."""
        run = subprocess.run([SCOREBOARD, "--frontend=headless", *self.args],
                             input="\n".join(self.script + ["screen", "attrs", "cursor"]).encode() + b"\n",
                             stdout=subprocess.PIPE, timeout=30)
        return run.stdout.decode()

    def wait_for_screen(self, timeout=10.0):
        """Waits until /screen shows exactly what the bench alone shows for
        the same script: in virtual time the clock is then exact to the tick."""
        expected = self.expected_screen()
        deadline = time.monotonic() + timeout
        body = ""
        while time.monotonic() < deadline:
            status, _, body = request(self.port, "GET", "/screen")
            if status == 200 and body.decode() == expected:
                return expected
            time.sleep(0.02)
        raise AssertionError("/screen never showed the bench's screen; last:\n%s\nexpected:\n%s"
                             % (body.decode(), expected))

    def close(self):
        """Ends the script; the program must end as the bench ends a script
        it was still running (3), with nothing on standard error."""
        if self.process.stdin.closed:
            return
        self.process.stdin.close()
        try:
            said = self.process.stderr.read().decode(errors="replace")
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the program did not end with its script")
        finally:
            self.process.stderr.close()
        if self.process.returncode != 3 or said:
            raise AssertionError("the program ended with %d: %s" % (self.process.returncode, said))


def connect(port, receive_buffer=None):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    sock.settimeout(10)
    try:
        sock.connect(("127.0.0.1", port))
    except OSError:
        sock.close()  # refused while the program restarts: no socket left behind
        raise
    return sock


def read_head(sock):
    """Reads a response's status line and headers: (status, {name: value}, rest)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed before the headers ended: %r" % data)
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, value = line.split(":", 1)
        headers[name.strip().lower()] = value.strip()
    return status, headers, rest


def request(port, method, path, extra=b""):
    """One request on a connection of its own: (status, headers, body)."""
    with connect(port) as sock:
        sock.sendall(("%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" % (method, path)).encode()
                     + extra + b"\r\n")
        status, headers, body = read_head(sock)
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
        return status, headers, body


class EventStream:
    """A viewer of /events that keeps its own copy of the screen from the
    events, as the page does."""

    def __init__(self, port, receive_buffer=None):
        self.sock = connect(port, receive_buffer)
        self.sock.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n")
        self.status, self.headers, self.pending = read_head(self.sock)
        self.cells = bytearray(4000)
        self.cursor = None
        self.mono = None
        self.events = []  # (name, data) in order
        self.comments = 0

    def next(self, timeout=10.0):
        """The next block of the stream, applied to the copy: its event name,
        "comment" or "retry"."""
        self.sock.settimeout(timeout)
        while b"\n\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the stream ended")
            self.pending += chunk
        block, self.pending = self.pending.split(b"\n\n", 1)
        name, data = "message", None
        for line in block.decode().split("\n"):
            if line.startswith(":"):
                self.comments += 1
                return "comment"
            if line.startswith("retry:"):
                return "retry"
            field, _, value = line.partition(": ")
            if field == "event":
                name = value
            elif field == "data":
                data = json.loads(value)
        self.events.append((name, data))
        if name == "screen":
            self.cells = bytearray(base64.b64decode(data["cells"]))
        elif name == "change":
            for offset, cells in data["runs"]:
                run = base64.b64decode(cells)
                self.cells[offset * 2:offset * 2 + len(run)] = run
        if name in ("screen", "change"):
            self.cursor, self.mono = data["cursor"], data["mono"]
        return name

    def read_for(self, seconds):
        """Takes what comes for this long."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            try:
                self.next(left)
            except socket.timeout:
                return

    def attrs_text(self):
        return "".join("".join("%02X" % self.cells[(row * 80 + column) * 2 + 1] for column in range(80)) + "\n"
                       for row in range(25))

    def agrees_with(self, screen_body):
        """True when the copy shows what /screen says, cell by cell."""
        lines = screen_body.split("\n")
        if self.attrs_text() != "".join(line + "\n" for line in lines[25:50]):
            return False
        for row in range(25):
            for column in range(80):
                ch = self.cells[(row * 80 + column) * 2]
                if 32 <= ch < 127 and lines[row][column] != chr(ch):
                    return False
        column, row, shown, start, end = self.cursor
        return lines[50] == "%d %d %s %d %d" % (column + 1, row + 1, "shown" if shown else "hidden", start, end)

    def follow_until(self, screen_body, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.agrees_with(screen_body):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("the events never reached the screen /screen shows")
            self.next(left)

    def close(self):
        self.sock.close()
