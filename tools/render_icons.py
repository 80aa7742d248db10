#!/usr/bin/env python3
"""Renders the icon set from icons/icon.svg.

The drawing is a rounded square with a diagonal two-colour gradient and one white polygon; this script reads
exactly those three things from the SVG and rasterises them itself (supersampled), so the output does not depend
on which SVG renderer a machine has. Writes:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png (256x256)
  icons/icon.icns  ('ic07' 128x128 PNG, 'ic08' 256x256 PNG)
  icons/icon.ico   (one 16x16 32-bit image; the gradient fills the corners, so every pixel is opaque)
Run it after changing the drawing and commit the outputs; the build does not re-render.
"""

import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG_NS = "{http://www.w3.org/2000/svg}"
ICONS = pathlib.Path(__file__).resolve().parent.parent / "icons"


def parse_color(text):
    match = re.fullmatch(r"#([0-9A-Fa-f]{6})", text.strip())
    if not match:
        sys.exit(f"render_icons: unsupported colour {text!r}")
    value = int(match.group(1), 16)
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def load_drawing(path):
    root = ET.parse(path).getroot()
    size = float(root.get("viewBox").split()[2])
    gradient = root.find(f".//{SVG_NS}linearGradient")
    stops = [parse_color(stop.get("stop-color")) for stop in gradient.findall(f"{SVG_NS}stop")]
    if len(stops) != 2 or [gradient.get(k) for k in ("x1", "y1", "x2", "y2")] != ["0", "0", "1", "1"]:
        sys.exit("render_icons: expected a two-stop gradient from (0,0) to (1,1)")
    rect = root.find(f"{SVG_NS}rect")
    radius = float(rect.get("rx"))
    polygon = root.find(f"{SVG_NS}polygon")
    points = [tuple(float(v) for v in pair.split(",")) for pair in polygon.get("points").split()]
    return size, stops, radius, points, parse_color(polygon.get("fill"))


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def inside_rounded_square(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def render(drawing, pixels, rounded):
    """RGBA rows, top to bottom. Without `rounded` the gradient fills the whole square."""
    size, (start, end), radius, points, letter = drawing
    samples = max(4, 1024 // pixels)  # per axis; small images get more so that the letter stays crisp
    scale = size / pixels
    out = bytearray()
    for py in range(pixels):
        for px in range(pixels):
            r = g = b = a = 0.0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    if rounded and not inside_rounded_square(x, y, size, radius):
                        continue
                    if inside_polygon(x, y, points):
                        colour = letter
                    else:
                        t = (x + y) / (2 * size)
                        colour = tuple(s + (e - s) * t for s, e in zip(start, end))
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            count = samples * samples
            if a == 0:
                out += bytes(4)
            else:
                out += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / count)))
    return bytes(out)


def png(pixels, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    stride = pixels * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(pixels))
    header = struct.pack(">IIBBBBB", pixels, pixels, 8, 6, 0, 0, 0)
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
    drawing = load_drawing(ICONS / "icon.svg")
    images = {}
    for pixels in (32, 128, 256):
        images[pixels] = png(pixels, render(drawing, pixels, rounded=True))
    (ICONS / "32x32.png").write_bytes(images[32])
    (ICONS / "128x128.png").write_bytes(images[128])
    (ICONS / "128x128@2x.png").write_bytes(images[256])
    (ICONS / "icon.icns").write_bytes(icns([(b"ic07", images[128]), (b"ic08", images[256])]))

    small = render(drawing, 16, rounded=False)
    if any(small[i] != 255 for i in range(3, len(small), 4)):
        sys.exit("render_icons: the 16x16 image must be fully opaque")
    (ICONS / "icon.ico").write_bytes(ico_16(small))


if __name__ == "__main__":
    main()
