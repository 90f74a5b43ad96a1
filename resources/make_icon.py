#!/usr/bin/env python3
"""Writes setup.ico: the setup program's icon, a speaker with sound waves on a rounded blue
square, at 16, 32 and 48 pixels in 32-bit colour. Run it again after changing the drawing; the
build uses the committed result."""
import math
import struct
import sys


def pixel(x, y, size):
    """Colour (b, g, r, a) of the pixel centred at (x + 0.5, y + 0.5), y downwards."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    # Rounded square background.
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if math.hypot(dx, dy) > r:
        return (0, 0, 0, 0)
    colour = (0xB0, 0x60, 0x18, 0xFF)  # deep blue
    white = (0xFF, 0xFF, 0xFF, 0xFF)
    # Speaker: a box and a cone.
    if 0.18 <= u <= 0.32 and 0.40 <= v <= 0.60:
        return white
    if 0.32 <= u <= 0.48 and abs(v - 0.5) <= 0.10 + (u - 0.32) * 1.1:
        return white
    # Two arcs of sound.
    d = math.hypot(u - 0.48, v - 0.5)
    if abs(v - 0.5) < (u - 0.48) * 1.2:
        for radius in (0.17, 0.30):
            if abs(d - radius) <= 0.045:
                return white
    return colour


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(x, y, size)) for x in range(size)))
    xor = b"".join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha carries the shape
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + xor + mask


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "setup.ico")
