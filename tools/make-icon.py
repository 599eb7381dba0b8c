#!/usr/bin/env python3
"""Draws the launcher's default icon (launcher/platform/launcher.ico): a blue rounded
square with a white "P", at 16 and 32 pixels, 16 colours each, so that it stays small.
The icon is committed; run this only to change it."""
import struct
import sys

# Palette indices: 0 unused (transparent pixels are masked), 1 border, 2 fill, 3 letter.
PALETTE = [(0, 0, 0), (0x1e, 0x3a, 0x8a), (0x25, 0x63, 0xeb), (0xff, 0xff, 0xff)]
PALETTE += [(0, 0, 0)] * (16 - len(PALETTE))

# The letter on a 8x10 grid, scaled to the icon size.
LETTER = [
    "111111..",
    "1111111.",
    "11...111",
    "11....11",
    "11...111",
    "1111111.",
    "111111..",
    "11......",
    "11......",
    "11......",
]


def pixel(size, x, y):
    """Palette index of (x, y), or None where the icon is transparent."""
    radius = size // 5
    inside = True
    for cx, cy in ((radius, radius), (size - 1 - radius, radius),
                   (radius, size - 1 - radius), (size - 1 - radius, size - 1 - radius)):
        if (x < radius or x > size - 1 - radius) and (y < radius or y > size - 1 - radius):
            if abs(x - cx) <= radius and abs(y - cy) <= radius:
                inside = (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    if not inside:
        return None
    edge = max(1, size // 16)
    if x < edge or y < edge or x >= size - edge or y >= size - edge:
        return 1
    cell = size / 16.0
    gx, gy = int((x - 4 * cell) / cell), int((y - 3 * cell) / cell)
    if 0 <= gx < 8 and 0 <= gy < 10 and LETTER[gy][gx] == "1":
        return 3
    return 2


def image(size):
    """One icon image: header, palette, 4-bit colours and the transparency mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colours, mask = b"", b""
    for y in reversed(range(size)):  # bottom-up rows
        row = [pixel(size, x, y) for x in range(size)]
        nibbles = [p or 0 for p in row]
        colours += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (size - 1 - x)
        mask_row = bits.to_bytes((size + 7) // 8, "big")
        mask += mask_row + b"\0" * ((-len(mask_row)) % 4)  # rows padded to 32 bits
    return header + palette + colours + mask


def main(path):
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "launcher/platform/launcher.ico")
