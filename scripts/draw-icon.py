#!/usr/bin/env python3
"""Draws the Zelvora logo as a 512x512 RGBA PNG (web/assets/icon.png).

Only the standard library is used: shapes are signed-distance functions, so
every edge is anti-aliased by its distance to the pixel centre, and the PNG is
written by hand with zlib and struct.

Usage: scripts/draw-icon.py [OUTPUT]   (default: web/assets/icon.png)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 512


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle centred at (cx, cy)."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def segment(px, py, ax, ay, bx, by, half_width):
    """Signed distance to a thick line from (ax, ay) to (bx, by), square ends."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    # Coordinates along and across the segment, measured from its middle.
    mx, my = px - (ax + bx) / 2, py - (ay + by) / 2
    along = abs(mx * ux + my * uy) - length / 2
    across = abs(-mx * uy + my * ux) - half_width
    outside = math.hypot(max(along, 0.0), max(across, 0.0))
    return outside + min(max(along, across), 0.0)


def coverage(distance):
    return min(max(0.5 - distance, 0.0), 1.0)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


TOP = (13, 148, 136)      # teal
BOTTOM = (30, 58, 138)    # deep blue
WHITE = (255, 255, 255)
GOLD = (245, 180, 40)
SHADOW = (10, 30, 60)


def letter_z(px, py):
    top = rounded_box(px, py, 256, 150, 118, 30, 10)
    bottom = rounded_box(px, py, 256, 362, 118, 30, 10)
    diagonal = segment(px, py, 344, 150, 168, 362, 32)
    return min(top, bottom, diagonal)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    tile = rounded_box(px, py, 256, 256, 240, 240, 96)
    alpha = coverage(tile)
    if alpha <= 0.0:
        return (0, 0, 0, 0)
    t = (py - 16) / 480
    colour = mix(TOP, BOTTOM, min(max(t, 0.0), 1.0))
    # A soft shadow under the letter, then the letter itself.
    shadow = coverage(letter_z(px - 6, py - 8) - 2) * 0.35
    colour = mix(colour, SHADOW, shadow)
    colour = mix(colour, WHITE, coverage(letter_z(px, py)))
    # The coin: a gold disc with a darker ring, top right of the letter.
    coin = math.hypot(px - 392, py - 392) - 54
    ring = abs(math.hypot(px - 392, py - 392) - 38) - 5
    colour = mix(colour, GOLD, coverage(coin))
    colour = mix(colour, (190, 120, 10), coverage(max(ring, coin)))
    return tuple(int(round(c)) for c in colour) + (int(round(alpha * 255)),)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 per row
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "web", "assets", "icon.png")
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row.extend(pixel(x, y))
        rows.append(row)
    with open(out, "wb") as f:
        f.write(encode_png(rows))


if __name__ == "__main__":
    main()
