#!/usr/bin/env python3
"""Draws the example's splash.bmp and app.ico (and the test fixture's default icon) with
nothing but the standard library. Run from anywhere; the files are committed, so this is
needed only to change them.

    make-assets.py                 writes splash.bmp and app.ico beside this script
    make-assets.py icon OUT R G B  writes a one-image 16x16 icon of that colour
"""
import pathlib
import struct
import sys


def bmp_24(width, height, pixel):
    """A bottom-up 24-bit BMP file; pixel(x, y) gives (r, g, b) with y counted from the top."""
    row_size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (row_size - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def icon_image(size, pixel):
    """A 32-bit icon image: BITMAPINFOHEADER (height doubled), BGRA rows, empty AND mask."""
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        rows.append(b"".join(bytes((b, g, r, a)) for r, g, b, a in (pixel(x, y) for x in range(size))))
    mask = b"\0" * (((size + 31) // 32 * 4) * size)
    return info + b"".join(rows) + mask


def ico(images):
    """An ICO file of (size, data) images."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def splash_pixel(x, y, width=128, height=64):
    # A blue gradient with a light band across the middle.
    if height // 2 - 6 <= y < height // 2 + 6:
        return (230, 236, 245)
    return (20 + x * 60 // width, 60 + y * 80 // height, 140 + x * 100 // width)


def app_icon_pixel(size):
    def pixel(x, y):
        inside = (x - size / 2 + 0.5) ** 2 + (y - size / 2 + 0.5) ** 2 <= (size / 2 - 1) ** 2
        return (240, 150, 30, 255) if inside else (0, 0, 0, 0)
    return pixel


def main(args):
    here = pathlib.Path(__file__).resolve().parent
    if args[:1] == ["icon"]:
        out, r, g, b = args[1], int(args[2]), int(args[3]), int(args[4])
        pathlib.Path(out).write_bytes(ico([(16, icon_image(16, lambda x, y: (r, g, b, 255)))]))
        return
    (here / "splash.bmp").write_bytes(bmp_24(128, 64, splash_pixel))
    (here / "app.ico").write_bytes(ico([(16, icon_image(16, app_icon_pixel(16))),
                                        (32, icon_image(32, app_icon_pixel(32)))]))


if __name__ == "__main__":
    main(sys.argv[1:])
