#!/usr/bin/env python3
"""Draws the loading screen's picture: 3840 x 2160 pixels, 8-bit RGB, written as a PNG.

    loading_screen_picture.py PICTURE.png SAMPLES.txt

The loading screen's shader uses only the red channel: a dim field (36) with the framework's emblem at
full strength (255), a ring around a "V", centred on the point the shader blurs toward (0.5, 0.58 of the
screen). Green and blue hold half the red, so that the picture reads as itself when viewed.

SAMPLES.txt lists a few pixels of the picture, "x y red green blue" a line, for tests that check the
decoded picture against what was drawn.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 3840, 2160
FIELD, EMBLEM = 36, 255
CENTRE_X, CENTRE_Y = WIDTH // 2, round(HEIGHT * 0.58)
RING_OUTER, RING_INNER = 520, 440
V_TOP, V_BOTTOM = CENTRE_Y - 250, CENTRE_Y + 250
V_SPREAD, V_HALF_WIDTH = 290, 58


def pixel(red):
    return bytes((red, red // 2, red // 2))


def spans(y):
    """The columns of row y that the emblem covers, as (first, end) pairs."""
    covered = []
    dy = y - CENTRE_Y
    if abs(dy) < RING_OUTER:
        outer = math.isqrt(RING_OUTER * RING_OUTER - dy * dy)
        if abs(dy) < RING_INNER:
            inner = math.isqrt(RING_INNER * RING_INNER - dy * dy)
            covered += [(CENTRE_X - outer, CENTRE_X - inner), (CENTRE_X + inner, CENTRE_X + outer)]
        else:
            covered.append((CENTRE_X - outer, CENTRE_X + outer))
    if V_TOP <= y < V_BOTTOM:
        inward = (y - V_TOP) * V_SPREAD // (V_BOTTOM - V_TOP)
        for middle in (CENTRE_X - V_SPREAD + inward, CENTRE_X + V_SPREAD - inward):
            covered.append((middle - V_HALF_WIDTH, middle + V_HALF_WIDTH))
    return covered


def row(y):
    line = bytearray(pixel(FIELD) * WIDTH)
    for first, end in spans(y):
        line[3 * first:3 * end] = pixel(EMBLEM) * (end - first)
    return line


def red_at(x, y):
    return EMBLEM if any(first <= x < end for first, end in spans(y)) else FIELD


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    picture, samples = sys.argv[1], sys.argv[2]
    rows = b"".join(b"\0" + row(y) for y in range(HEIGHT))  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB, not interlaced
    with open(picture, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))
    points = [(0, 0), (WIDTH - 1, HEIGHT - 1), (100, 2000), (CENTRE_X, CENTRE_Y - 480), (CENTRE_X, CENTRE_Y),
              (CENTRE_X - 500, CENTRE_Y), (CENTRE_X + 470, CENTRE_Y + 100), (CENTRE_X - 290, V_TOP + 2),
              (CENTRE_X, V_BOTTOM - 3), (CENTRE_X - 100, V_TOP), (CENTRE_X, CENTRE_Y + RING_OUTER)]
    with open(samples, "w") as out:
        for x, y in points:
            red = red_at(x, y)
            out.write(f"{x} {y} {red} {red // 2} {red // 2}\n")


if __name__ == "__main__":
    main()
