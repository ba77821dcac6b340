"""Screenshots as pixels."""


class Image:
    """A screenshot as RGB rows, from a binary PPM."""

    def __init__(self, data):
        parts = []
        pos = 0
        while len(parts) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b'#':
                pos = data.index(b'\n', pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            parts.append(data[pos:end])
            pos = end
        pos += 1
        assert parts[0] == b'P6' and parts[3] == b'255', parts
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = data[pos:pos + self.width * self.height * 3]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def count(self, rect, predicate):
        left, top, right, bottom = rect
        n = 0
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                if predicate(self.at(x, y)):
                    n += 1
        return n

    def region(self, rect):
        left, top, right, bottom = rect
        return [self.pixels[(y * self.width + left) * 3:(y * self.width + right) * 3]
                for y in range(top, bottom)]
