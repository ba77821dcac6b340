#!/usr/bin/env python3
"""Writes toolbar128.png: the 128 x 15 strip of the eight 16-colour toolbar
images (New, Open, Save, Cut, Copy, Paste, Print, About), drawn as pixel maps.
Silver is the button face and shows as transparent."""
import struct
import sys
import zlib

PALETTE = {
    '.': (0xC0, 0xC0, 0xC0),  # silver: button face
    'k': (0x00, 0x00, 0x00),
    'w': (0xFF, 0xFF, 0xFF),
    'g': (0x80, 0x80, 0x80),
    'y': (0xFF, 0xFF, 0x00),
    'o': (0x80, 0x80, 0x00),
    'b': (0x00, 0x00, 0xFF),
    'n': (0x00, 0x00, 0x80),
    'r': (0xFF, 0x00, 0x00),
    'm': (0x80, 0x00, 0x00),
    't': (0x00, 0x80, 0x80),
    'c': (0x00, 0xFF, 0xFF),
}

NEW = """
................
...kkkkkkkk.....
...kwwwwwwkk....
...kwwwwwwkwk...
...kwwwwwwkkkk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kwwwwwwwwwk..
...kkkkkkkkkkk..
................
"""

OPEN = """
................
..........kkk...
.........k...k.k
..............kk
.kkk.........kkk
kyyykkkkkkk.....
kyyyyyyyyyk.....
kyyyykkkkkkkkkkk
kyyykooooooooook
kyykooooooooook.
kykooooooooook..
kkooooooooook...
kkkkkkkkkkkk....
................
................
"""

SAVE = """
................
.kkkkkkkkkkkkkk.
.kmkwwwwwwwwkmk.
.kmkwwwwwwwwkkk.
.kmkwwwwwwwwkmk.
.kmkwwwwwwwwkmk.
.kmkwwwwwwwwkmk.
.kmmkkkkkkkkmmk.
.kmmmmmmmmmmmmk.
.kmmkkkkkkkkmmk.
.kmmkkkkkgggkmk.
.kmmkkkkkgggkmk.
.kmmkkkkkgggkmk.
..kkkkkkkkkkkkk.
................
"""

CUT = """
................
....k.....k.....
....k.....k.....
....k.....k.....
....kk...kk.....
.....k...k......
.....kk.kk......
......kkk.......
.......k........
......bkb.......
....bbb.bbb.....
...b..b.b..b....
...b..b.b..b....
...b..b.b..b....
....bb...bb.....
"""

COPY = """
................
kkkkkk..........
kwwwwkk.........
kwkkwkwk........
kwwwwkkkk.......
kwkkkkwkkkkkk...
kwwwwkwwwwwkkk..
kwkkkkwkkkwkwk..
kwwwwkwwwwwkkkk.
kwkkkkwkkkkkkwk.
kwwwwkwwwwwwwwk.
kkkkkkwkkkkkkwk.
......wwwwwwwwk.
......kkkkkkkkk.
................
"""

PASTE = """
................
.....kkkk.......
.kkkkyyyykkkk...
.koookkkkoook...
.kookwwwwkook...
.koookkkkoook...
.kooookkkkkkkk..
.koooookwwwwkwk.
.koooookwkkwkkk.
.koooookwwwwwwk.
.koooookwkkkkwk.
.koooookwwwwwwk.
..kkkkkkwkkkkwk.
.......kwwwwwwk.
.......kkkkkkkk.
"""

PRINT = """
................
....kkkkkkkkk...
...kwwwwwwwwk...
...kwkkkkkwk....
..kwwwwwwwwk....
..kwkkkkkwk.....
.kkkkkkkkkkkkk..
kgggggggggggkgk.
kkkkkkkkkkkkkkk.
kgggggggggggkgk.
kgggggggggyyggk.
kkkkkkkkkkkkkk..
k............k..
.kkkkkkkkkkkk...
................
"""

ABOUT = """
................
......nnnn......
....nnwwwwnn....
...nwwwbbwwwn...
..nwwwwbbwwwwn..
..nwwwwwwwwwwn..
.nwwwwbbbwwwwwn.
.nwwwwwbbwwwwwn.
.nwwwwwbbwwwwwn.
..nwwwwbbwwwwn..
..nwwwbbbbwwwn..
...nwwwwwwwwn...
....nnwwwwnn....
......nnn.......
.......nn.......
"""

IMAGES = [NEW, OPEN, SAVE, CUT, COPY, PASTE, PRINT, ABOUT]


def rows(art):
    lines = [l for l in art.strip('\n').split('\n')]
    assert len(lines) == 15, (len(lines), art)
    for l in lines:
        assert len(l) == 16, (len(l), l)
    return lines


def png(width, height, rows_of_indices, palette):
    """A 4-bit indexed PNG: the images really are 16-colour."""
    raw = b''
    for row in rows_of_indices:
        packed = bytes((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0) for i in range(0, len(row), 2))
        raw += b'\x00' + packed

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 4, 3, 0, 0, 0))
            + chunk(b'PLTE', b''.join(bytes(c) for c in palette))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def main(out):
    maps = [rows(a) for a in IMAGES]
    keys = list(PALETTE)
    assert len(keys) <= 16
    index = {k: i for i, k in enumerate(keys)}
    lines = [[index[m[y][x]] for m in maps for x in range(16)] for y in range(15)]
    with open(out, 'wb') as f:
        f.write(png(128, 15, lines, [PALETTE[k] for k in keys]))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'toolbar128.png')
