"""Debian's chromium, headless, driven over the DevTools protocol through a
pipe (--remote-debugging-pipe: JSON messages ending in NUL on descriptors
3 and 4), so no WebSocket library is needed; and a small PNG reader for its
screenshots."""

import base64
import json
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class Chromium:
    def __init__(self, width, height, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="scoreboard-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        args = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-pipe", "--window-size=%d,%d" % (width, height), "--hide-scrollbars",
                "--mute-audio", "--no-proxy-server", *extra_args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def hand_over_pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(args, preexec_fn=hand_over_pipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.pending = b""
        self.next_id = 0
        self.session = None
        self.width, self.height = width, height
        self.events = []  # the protocol's events, as they came

    def call(self, method, params=None, session=True):
        """Sends one command and waits for its answer, passing events by."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            if "method" in answer:
                self.events.append(answer)

    def read_message(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise ConnectionError("chromium went away")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def open(self, url, before_load=()):
        """Opens a page, sized, and loads url; the (method, params) calls of
        before_load are made on the page first."""
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.resize(self.width, self.height)
        for method, params in before_load:
            self.call(method, params)
        self.call("Page.enable")
        self.call("Page.navigate", {"url": url})
        while True:
            message = self.read_message()
            if message.get("method") == "Page.loadEventFired":
                break
            if "method" in message:
                self.events.append(message)

    def resize(self, width, height):
        """Sizes the page's window, in pixels of one device pixel each."""
        self.width, self.height = width, height
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def evaluate(self, expression):
        """The value of a JavaScript expression, awaited when it is a promise."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    # Made before a page loads: its screenshots keep its transparency in their alpha.
    SEE_THROUGH = ("Emulation.setDefaultBackgroundColorOverride", {"color": {"r": 0, "g": 0, "b": 0, "a": 0}})

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

    def close(self):
        try:
            self.call("Browser.close", session=False)
            self.process.wait(10)
        except (OSError, RuntimeError, ConnectionError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


class Png:
    """An 8-bit RGB or RGBA PNG, unfiltered into rows of pixels."""

    def __init__(self, data):
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        at, idat = 8, b""
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            if kind == b"IHDR":
                self.width, self.height, depth, color_type = struct.unpack(">IIBB", body[:10])
                assert depth == 8 and color_type in (2, 6), "PNG of depth %d, colour type %d" % (depth, color_type)
                self.channels = 3 if color_type == 2 else 4
            elif kind == b"IDAT":
                idat += body
            at += 12 + length
        raw = zlib.decompress(idat)
        stride = self.width * self.channels
        self.rows = []
        previous = bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for x in range(stride):
                left = line[x - self.channels] if x >= self.channels else 0
                up = previous[x]
                up_left = previous[x - self.channels] if x >= self.channels else 0
                if kind == 1:
                    line[x] = (line[x] + left) & 0xFF
                elif kind == 2:
                    line[x] = (line[x] + up) & 0xFF
                elif kind == 3:
                    line[x] = (line[x] + (left + up) // 2) & 0xFF
                elif kind == 4:
                    guess = left + up - up_left
                    pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - up_left)
                    predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                    line[x] = (line[x] + predictor) & 0xFF
            self.rows.append(line)
            previous = line

    def ppm(self):
        """The picture as a binary PPM."""
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        rgb = bytearray(b"".join(self.rows))
        if self.channels == 4:
            del rgb[3::4]
        return header + bytes(rgb)

    def alpha(self, x, y):
        return self.rows[y][x * self.channels + 3] if self.channels == 4 else 255

    def pixel(self, x, y):
        """0xRRGGBB."""
        at = x * self.channels
        row = self.rows[y]
        return (row[at] << 16) | (row[at + 1] << 8) | row[at + 2]
