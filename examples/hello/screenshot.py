#!/usr/bin/env python3
"""Turns a screen dump of `xwd -root` into a PNG picture of what stands on the screen: the
part that differs from the background (the colour of the top-left pixel), with a margin.

    screenshot.py SCREEN.xwd PICTURE.png

Exits with 1, writing nothing, when the screen shows nothing but its background."""
import struct
import sys
import zlib

MARGIN = 12


def read_xwd(data):
    """(width, height, stride, pixel size, byte order, masks, pixel bytes) of a ZPixmap of 24
    or 32 bits per pixel."""
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format, width, height = fields[0], fields[2], fields[4], fields[5]
    byte_order, bits_per_pixel, stride = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"a screen of {bits_per_pixel} bits per pixel (format {pixmap_format}); 24 or 32 expected")
    order = "little" if byte_order == 0 else "big"
    return width, height, stride, bits_per_pixel // 8, order, fields[14:17], data[header_size + 12 * ncolors:]


def crop(width, height, stride, size, order, masks, pixels):
    """Rows of (r, g, b) around what differs from the background, or None."""
    row_bytes = width * size
    background = pixels[:size]
    empty_row = background * width
    lines = [pixels[y * stride:y * stride + row_bytes] for y in range(height)]
    used_rows = [y for y in range(height) if lines[y] != empty_row]
    if not used_rows:
        return None
    left, right = width, 0
    for y in used_rows:
        line = lines[y]
        first = next(x for x in range(width) if line[x * size:(x + 1) * size] != background)
        last = next(x for x in range(width - 1, -1, -1) if line[x * size:(x + 1) * size] != background)
        left, right = min(left, first), max(right, last + 1)
    left, right = max(0, left - MARGIN), min(width, right + MARGIN)
    top, bottom = max(0, used_rows[0] - MARGIN), min(height, used_rows[-1] + 1 + MARGIN)
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows = []
    for y in range(top, bottom):
        line = lines[y]
        row = []
        for x in range(left, right):
            value = int.from_bytes(line[x * size:(x + 1) * size], order)
            row.append(tuple((value & mask) >> shift for mask, shift in zip(masks, shifts)))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(source, target):
    with open(source, "rb") as screen:
        cropped = crop(*read_xwd(screen.read()))
    if cropped is None:
        print(f"screenshot: {source} shows nothing but the background", file=sys.stderr)
        return 1
    with open(target, "wb") as picture:
        picture.write(png(cropped))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
