#!/usr/bin/env python3
"""Sets the alpha of every pixel of the player's captured-frame references to 255, colour kept.

The player writes its captured frames opaque (a screen shows colour only), so a reference written
before that, or added by a branch that did not yet have it, compares unequal in alpha alone. Run
from the checkout's root; with no arguments it rewrites Classes/Tests/References/*.png, else the
files named. Files already opaque are left untouched. Only 8-bit RGBA, non-interlaced PNGs (what
the test helper writes) are read; anything else is refused with exit code 1.
"""
import glob
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    at = len(SIGNATURE)
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height):
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 255
            elif kind != 0:
                raise ValueError("unknown row filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def encode(width, height, rows):
    # Each row filtered by its difference to the row above (up), which keeps flat frames small.
    out = bytearray()
    previous = bytearray(width * 4)
    for line in rows:
        out.append(2)
        out += bytes((line[i] - previous[i]) & 255 for i in range(len(line)))
        previous = line
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")


def make_opaque(path):
    data = open(path, "rb").read()
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    header = None
    compressed = bytearray()
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    if header is None or header[2:5] != (8, 6, 0) or header[6] != 0:
        raise ValueError("not an 8-bit RGBA non-interlaced PNG")
    width, height = header[0], header[1]
    rows = unfilter(zlib.decompress(bytes(compressed)), width, height)
    changed = 0
    for line in rows:
        for i in range(3, len(line), 4):
            if line[i] != 255:
                line[i] = 255
                changed += 1
    if changed:
        open(path, "wb").write(encode(width, height, rows))
    return changed


def main(arguments):
    paths = arguments or sorted(glob.glob("Classes/Tests/References/*.png"))
    failed = False
    for path in paths:
        try:
            changed = make_opaque(path)
            print("%s: %s" % (path, "%d pixels made opaque" % changed if changed else "already opaque"))
        except (OSError, ValueError, zlib.error) as error:
            print("%s: refused: %s" % (path, error), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
