#!/usr/bin/env python3
"""Writes cp437_font.cpp: the 256 glyphs of code page 437 at each of the
Terminus Font sizes whose cells have the PC's 1:2 shape, 6x12 to 16x32
(Debian package xfonts-terminus, SIL Open Font License 1.1, see
LICENSE-Terminus-Font.txt beside this script), so the window draws its
letters at the size that best fills its cells.

    python3 make_cp437_font.py > ../cp437_font.cpp

Text comes from the bold face, whose two-pixel strokes read well from across
a hall as a VGA's do; shades, lines and blocks (codes 176 to 223) from the
normal face, whose lines are one pixel thin as on a VGA. Reads the X11 PCF
files directly, so nothing beyond Python is needed.
"""

import gzip
import struct
import sys

FONT_FOLDER = "/usr/share/fonts/X11/misc/"
# (width, height): Terminus's sizes of the 1:2 shape, smallest first.
SIZES = [(6, 12), (8, 16), (10, 20), (12, 24), (14, 28), (16, 32)]
LINE_CODES = range(176, 224)

# The graphic forms that code page 437 gives its control codes and 127; the
# rest come from Python's cp437 codec.
CONTROL_GLYPHS = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_ACCELERATORS = 1 << 1
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100


def cp437_to_unicode(code):
    if code < 32:
        return CONTROL_GLYPHS[code]
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


class Pcf:
    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            raise ValueError("not a PCF font")
        (count,) = struct.unpack_from("<i", data, 4)
        self.data = data
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)

    def _table(self, kind):
        fmt, offset = self.tables[kind]
        (fmt,) = struct.unpack_from("<i", self.data, offset)
        order = ">" if fmt & (1 << 2) else "<"
        return fmt, order, offset + 4

    def ascent(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, order, at = self._table(kind)
        # Eight one-byte flags and padding, then fontAscent and fontDescent.
        ascent, descent = struct.unpack_from(order + "ii", self.data, at + 8)
        return ascent, descent

    def metrics(self):
        fmt, order, at = self._table(PCF_METRICS)
        result = []
        if fmt & PCF_COMPRESSED_METRICS:
            (count,) = struct.unpack_from(order + "h", self.data, at)
            at += 2
            for i in range(count):
                left, right, width, ascent, descent = (b - 0x80 for b in self.data[at:at + 5])
                result.append((left, right, width, ascent, descent))
                at += 5
        else:
            (count,) = struct.unpack_from(order + "i", self.data, at)
            at += 4
            for i in range(count):
                left, right, width, ascent, descent, _ = struct.unpack_from(order + "hhhhhH", self.data, at)
                result.append((left, right, width, ascent, descent))
                at += 12
        return result

    def bitmaps(self):
        fmt, order, at = self._table(PCF_BITMAPS)
        (count,) = struct.unpack_from(order + "i", self.data, at)
        offsets = struct.unpack_from(order + "%di" % count, self.data, at + 4)
        at += 4 + 4 * count
        sizes = struct.unpack_from(order + "4i", self.data, at)
        at += 16
        pad = 1 << (fmt & 3)
        msbit_first = bool(fmt & (1 << 3))
        return [at + o for o in offsets], pad, msbit_first

    def encodings(self):
        fmt, order, at = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(order + "hhhhh", self.data, at)
        at += 10
        columns = max2 - min2 + 1
        rows = max1 - min1 + 1
        indices = struct.unpack_from(order + "%dH" % (columns * rows), self.data, at)
        table = {}
        for i, index in enumerate(indices):
            if index != 0xFFFF:
                table[(min1 + i // columns) * 256 + min2 + i % columns] = index
        return table


def glyph_rows(pcf, index, metrics, bitmaps, font_ascent, height):
    starts, pad, msbit_first = bitmaps
    left, right, width, ascent, descent = metrics[index]
    row_bytes = ((right - left + 7) // 8 + pad - 1) // pad * pad
    rows = [0] * height
    for y in range(ascent + descent):
        cell_y = font_ascent - ascent + y
        if not 0 <= cell_y < height:
            continue
        line = pcf.data[starts[index] + y * row_bytes: starts[index] + (y + 1) * row_bytes]
        bits = 0
        for x in range(right - left):
            byte = line[x // 8]
            bit = (byte >> (7 - x % 8)) & 1 if msbit_first else (byte >> (x % 8)) & 1
            cell_x = left + x
            if bit and 0 <= cell_x < 16:
                bits |= 0x8000 >> cell_x
        rows[cell_y] = bits
    return rows


class Face:
    def __init__(self, path, height):
        raw = open(path, "rb").read()
        if raw[:2] == b"\x1f\x8b":
            raw = gzip.decompress(raw)
        self.pcf = Pcf(raw)
        self.ascent, descent = self.pcf.ascent()
        self.height = self.ascent + descent
        if self.height != height:
            raise ValueError("%s: expected a %d-pixel font, got %d" % (path, height, self.height))
        self.metrics = self.pcf.metrics()
        self.bitmaps = self.pcf.bitmaps()
        self.encodings = self.pcf.encodings()

    def rows(self, unicode):
        if unicode not in self.encodings:
            return None
        return glyph_rows(self.pcf, self.encodings[unicode], self.metrics, self.bitmaps, self.ascent, self.height)


def glyphs(width, height):
    """The 256 glyphs at one size, each a list of rows, bit 15 the leftmost pixel."""
    text = Face(FONT_FOLDER + "ter-u%db_unicode.pcf.gz" % height, height)
    lines = Face(FONT_FOLDER + "ter-u%dn_unicode.pcf.gz" % height, height)
    result = []
    missing = []
    for code in range(256):
        unicode = cp437_to_unicode(code)
        if code in (0, 32, 255):
            rows = [0] * height
        else:
            rows = (lines if code in LINE_CODES else text).rows(unicode)
            if rows is None:
                missing.append(code)
                rows = [0] * height
        if any(row & ((1 << (16 - width)) - 1) for row in rows):
            raise ValueError("%dx%d: code %d is wider than its cell" % (width, height, code))
        result.append((code, unicode, rows))
    if missing:
        sys.stderr.write("%dx%d: no glyph for codes: %s\n" % (width, height, missing))
        sys.exit(1)
    return result


def main():
    out = sys.stdout
    out.write("// Generated by hosts/common/font/make_cp437_font.py from Terminus Font\n")
    out.write("// (ter-u*b, and ter-u*n for codes 176 to 223); SIL Open Font License 1.1,\n")
    out.write("// see hosts/common/font/LICENSE-Terminus-Font.txt. Do not edit by hand.\n\n")
    out.write('#include "hosts/common/cp437_font.h"\n\nnamespace hosts {\n\nnamespace {\n\n')
    for width, height in SIZES:
        out.write("// %dx%d: 256 glyphs of %d rows.\n" % (width, height, height))
        out.write("const uint16_t kRows%dx%d[256 * %d] = {\n" % (width, height, height))
        for code, unicode, rows in glyphs(width, height):
            out.write("    %s,  // %d U+%04X\n" % (", ".join("0x%04X" % r for r in rows), code, unicode))
        out.write("};\n\n")
    out.write("}  // namespace\n\n")
    out.write("const std::array<Cp437Font, %d> kCp437Fonts = {{\n" % len(SIZES))
    for width, height in SIZES:
        out.write("    {%d, %d, kRows%dx%d},\n" % (width, height, width, height))
    out.write("}};\n\n}  // namespace hosts\n")


if __name__ == "__main__":
    main()
