#!/usr/bin/env python3
"""Renders the icon set from icons/icon.svg with librsvg's rsvg-convert.

Writes:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png (256x256)
  icons/icon.icns  ('ic07' 128x128 PNG, 'ic08' 256x256 PNG)
  icons/icon.ico   (one 16x16 32-bit image, every pixel opaque)

The window icon must be fully opaque, but the tile has transparent rounded corners. For the 16x16 image the
tile's corners are squared with a stylesheet, so the corners carry the tile's own gradient rather than a colour
from outside the drawing: any fixed backdrop would show as a frame wherever the desktop draws the icon.

The PNGs are re-encoded from the decoded pixels (IHDR, one IDAT, IEND), so that no ancillary chunk of the
renderer's reaches the files and the same drawing and renderer give the same bytes. The committed files come
from rsvg-convert 2.54.7 (Debian 12); another version may anti-alias edges a little differently.

Run it after changing the drawing and commit the outputs; the build does not re-render:
  apt-get install -y --no-install-recommends librsvg2-bin
  python3 tools/render_icons.py
"""

import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ICONS = pathlib.Path(__file__).resolve().parent.parent / "icons"
SOURCE = ICONS / "icon.svg"
SQUARE_CORNERS = "#tile { rx: 0; ry: 0; }\n"


def fail(message):
    sys.exit(f"render_icons: {message}")


def rasterise(side, stylesheet=None):
    """The drawing at side x side pixels, as rsvg-convert's PNG bytes."""
    command = ["rsvg-convert", "--width", str(side), "--height", str(side), "--format", "png"]
    if stylesheet is not None:
        command += ["--stylesheet", str(stylesheet)]
    result = subprocess.run(command + [str(SOURCE)], capture_output=True, check=False)
    if result.returncode != 0:
        fail(f"rsvg-convert failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data, side):
    """RGBA rows, top to bottom, of an 8-bit RGB or RGBA non-interlaced PNG of side x side pixels.

    rsvg-convert writes RGB when every pixel is opaque; such an image gets alpha 255 throughout.
    """
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("rsvg-convert wrote no PNG")
    position, header, compressed = 8, None, b""
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        position += 12 + length
    channels = {(side, side, 8, 2, 0, 0, 0): 3, (side, side, 8, 6, 0, 0, 0): 4}.get(header)
    if channels is None:
        fail(f"expected a {side}x{side} 8-bit RGB or RGBA PNG, got IHDR {header}")

    stride = side * channels
    raw = zlib.decompress(compressed)
    if len(raw) != side * (stride + 1):
        fail("PNG pixel data of the wrong length")
    out = bytearray()
    previous = bytes(stride)
    for row in range(side):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                fail(f"unknown PNG filter {kind}")
        if channels == 3:
            out += b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3))
        else:
            out += line
        previous = line
    return bytes(out)


def png(side, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    stride = side * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(side))
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icns(entries):
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def ico_16(rgba):
    side = 16
    xor = bytearray()
    for row in reversed(range(side)):  # a DIB stores its rows bottom up
        for column in range(side):
            r, g, b, a = rgba[(row * side + column) * 4:(row * side + column) * 4 + 4]
            xor += bytes((b, g, r, a))
    mask = bytes(4 * side)  # one bit per pixel, rows padded to 32 bits; all clear: opaque
    dib = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(dib), 22)
    return directory + dib


def main():
    if shutil.which("rsvg-convert") is None:
        fail("rsvg-convert not found: apt-get install -y --no-install-recommends librsvg2-bin")

    images = {side: png(side, decode_png(rasterise(side), side)) for side in (32, 128, 256)}
    with tempfile.TemporaryDirectory() as scratch:
        stylesheet = pathlib.Path(scratch) / "square-corners.css"
        stylesheet.write_text(SQUARE_CORNERS)
        small = decode_png(rasterise(16, stylesheet), 16)
    if any(small[i] != 255 for i in range(3, len(small), 4)):
        fail("the 16x16 image must be fully opaque (does icon.svg still have its #tile?)")

    (ICONS / "32x32.png").write_bytes(images[32])
    (ICONS / "128x128.png").write_bytes(images[128])
    (ICONS / "128x128@2x.png").write_bytes(images[256])
    (ICONS / "icon.icns").write_bytes(icns([(b"ic07", images[128]), (b"ic08", images[256])]))
    (ICONS / "icon.ico").write_bytes(ico_16(small))


if __name__ == "__main__":
    main()
