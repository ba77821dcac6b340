"""Writes the fixed seed corpus: one small script per kind of operation and a
few mixed ones. Each script is a sequence of operation bytes (kind = byte % 16)
followed by that operation's arguments, as the fuzzing target reads them.
The folder's other files are inputs kept from fuzzing runs; this leaves them."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')

KEY, EDIT, CHAR, TEXT, IME, COMPOSE, MOUSE, TIMER, CAPTURE, CANCEL, ANGLE, CLICK, PAINT, OTHER = (
    0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
LEFT, RIGHT, UP, DOWN, RETURN, BACK, DELETE = range(7)
# The target's window; a click reaches one window's width and height beyond it.
WIDTH, HEIGHT = 320, 240


def u16(v):
    return struct.pack('<H', v & 0xFFFF)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def text(s):
    s = s[:8]
    return bytes([TEXT, len(s) - 1]) + bytes(ord(c) - 0x20 for c in s)


def ime(units, length=None):
    n = len(units) if length is None else length
    return bytes([IME, n]) + u16(0x1234) + b''.join(u16(u) for u in units[:8])


def edit(k):
    return bytes([EDIT, k])


def char(unit, kind=0):
    return bytes([CHAR, kind]) + u16(unit)


def angle(v):
    return bytes([ANGLE, 200]) + u32(v)


def click(x, y):
    assert -WIDTH <= x < 3 * WIDTH and -HEIGHT <= y < 3 * HEIGHT
    return bytes([CLICK]) + u16(x + WIDTH) + u16(y + HEIGHT)


SEEDS = {
    'typing': text('Hello') + edit(RETURN) + text('World') + edit(LEFT) + edit(BACK) + edit(DELETE),
    'joins': text('ab') + edit(RETURN) + edit(RETURN) + edit(UP) + edit(BACK) + edit(BACK) + edit(DELETE)
             + edit(DOWN) + edit(RIGHT) + edit(RIGHT),
    'every_key': b''.join(bytes([KEY, 0, vk]) + u32(1) for vk in range(0, 256, 7)),
    'sys_keys': b''.join(bytes([KEY, kind, vk]) + u32(0x20000001) for kind in (2, 3, 4) for vk in (0x12, 0x46, 0x0D)),
    'units': b''.join(char(u) for u in (0x0D, 0x09, 0x7F, 0x20, 0x7E, 0xD800, 0xDFFF, 0xFFFF, 0x4E2D, 0)),
    'lone_surrogates_ime': ime([0xD83D, 0x41, 0xDE00, 0xDC00, 0xD800]),
    'ime_chinese': ime([0x4F60, 0x597D]) + char(0x61) + edit(LEFT) + ime([0x4E16, 0x754C]),
    'ime_long': ime([0x41], length=0x80 | 127),
    'ime_with_zero': ime([0x41, 0, 0x42]),
    'compose': bytes([COMPOSE, 1, 3]) + u16(0) + u16(0x6E) + bytes([COMPOSE, 0, 1]) + bytes([COMPOSE, 0, 0]),
    'mouse': b''.join(bytes([MOUSE, m, 1]) + u32(0x01000100 * m) for m in range(15)) + text('m'),
    'timer': bytes([TIMER, 1]) * 3 + bytes([TIMER, 0]) + u16(88888) + u32(0) + text('t'),
    'capture_loss': text('a') + bytes([CAPTURE, 0]) + text('b') + bytes([CAPTURE, 1]) + text('c'),
    'cancel': text('x') + bytes([CANCEL]) + text('y'),
    'angles': b''.join(angle(a) + text('ab') + edit(RETURN) for a in (-2**31, 2**31 - 1, 0, 90, 180, 270, -45)),
    'angle_table': b''.join(bytes([ANGLE, i]) + text('z') for i in range(16)),
    'clicks': text('one') + click(160, 120) + text('two') + click(-300, -220) + click(959, 719) + text('far')
              + click(0, 0),
    'paint': text('p') + bytes([PAINT]) + text('q') + bytes([PAINT, PAINT]),
    'other': bytes([OTHER, 3, 0, OTHER, 200, 1]) + text('o'),
    'mixed': text('Mix') + ime([0x4E2D]) + angle(2**31 - 1) + edit(RETURN) + bytes([TIMER, 1]) + click(200, 150)
             + text('ed') + bytes([CAPTURE, 0]) + edit(BACK) + angle(-2**31) + bytes([PAINT]) + edit(UP),
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
