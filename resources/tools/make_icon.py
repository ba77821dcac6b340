#!/usr/bin/env python3
"""Renders the application icon (the geometry of slantpad.svg) to PNG files
of the given sizes, with 4 x 4 supersampling: slantpad-<size>.png."""
import math
import struct
import sys
import zlib

# Shapes in the 48 x 48 design space, painted in order: (test, rgb).
C, S = math.cos(math.radians(45)), math.sin(math.radians(45))


def rotated(x, y):
    # Inverse of rotate(-45 about 24,24): the point in the unrotated frame.
    dx, dy = x - 24, y - 24
    return 24 + dx * C - dy * S, 24 + dx * S + dy * C


def in_round_rect(x, y, l, t, r, b, rad):
    if x < l or x > r or y < t or y > b:
        return False
    cx = min(max(x, l + rad), r - rad)
    cy = min(max(y, t + rad), b - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def in_rect_rot(x, y, l, t, w, h):
    ux, uy = rotated(x, y)
    return l <= ux <= l + w and t <= uy <= t + h


SHAPES = [
    (lambda x, y: in_round_rect(x, y, 1, 1, 47, 47, 6), (0, 0, 0)),
    (lambda x, y: in_round_rect(x, y, 3, 3, 45, 45, 4), (0xC0, 0xC0, 0xC0)),
    (lambda x, y: in_rect_rot(x, y, 7, 15, 30, 4), (0, 0, 0x80)),
    (lambda x, y: in_rect_rot(x, y, 7, 22, 34, 4), (0, 0, 0x80)),
    (lambda x, y: in_rect_rot(x, y, 7, 29, 20, 4), (0, 0, 0x80)),
    (lambda x, y: in_rect_rot(x, y, 28.5, 27, 3, 8), (0xFF, 0, 0)),
]


def render(size):
    n = 4
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * 48 / size
                    y = (py + (sy + 0.5) / n) * 48 / size
                    colour = None
                    for test, rgb in SHAPES:
                        if test(x, y):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]; acc[1] += colour[1]; acc[2] += colour[2]; acc[3] += 255
            cover = acc[3] / 255
            if cover:
                row.append((round(acc[0] / cover), round(acc[1] / cover), round(acc[2] / cover), round(acc[3] / (n * n))))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def png(pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    for size in (int(a) for a in (sys.argv[1:] or ['16', '32', '48', '256'])):
        with open(f'slantpad-{size}.png', 'wb') as f:
            f.write(png(render(size)))
