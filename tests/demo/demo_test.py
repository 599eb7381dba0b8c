#!/usr/bin/env python3
"""What make demo shows users: the runtime's record as they read it, the pictures it takes
under Xvfb, and the README that opens with those pictures.

    demo_test.py SOURCE_DIR"""
import pathlib
import struct
import sys
import unittest
import zlib

SOURCE = pathlib.Path(sys.argv[1]).resolve()
sys.path.insert(0, str(SOURCE / "examples" / "hello"))
import print_record  # noqa: E402
import screenshot  # noqa: E402


def png_pixels(data):
    """(width, height, rows of RGB triples) of an 8-bit RGB PNG without interlace, every
    chunk's CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body), kind
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 2, 0), (depth, colour, interlace)
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 3 * width
    assert len(raw) == stride * height
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "only unfiltered rows are read here"
        rows.append([tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(width)])
    return width, height, rows


def xwd(width, height, paint):
    """A 32-bit ZPixmap screen as `xwd -root` writes it (little-endian pixels)."""
    header = struct.pack(">25I", 100 + 8, 7, 2, 24, width, height, 0, 0, 32, 0, 32, 32, width * 4, 4,
                         0xFF0000, 0xFF00, 0xFF, 8, 256, 0, width, height, 0, 0, 0) + b"screen\0\0"
    pixels = b"".join(struct.pack("<I", (r << 16) | (g << 8) | b) for y in range(height) for x in range(width)
                      for r, g, b in [paint(x, y)])
    return header + pixels


class DemoHelpers(unittest.TestCase):
    def test_the_record_shows_paths_as_users_read_them(self):
        record = (b"begin\t12\ncmdline\t\"Z:\\\\root\\\\My App\\\\jre\\\\bin\\\\javaw.exe\" -Dx=\\x80 a\\tb\n"
                  b"argc\t2\narg\tZ:\\\\root\\\\My App\\\\jre\\\\bin\\\\javaw.exe\narg\t-Dx=\\x80\ncwd\tZ:\\\\root\n"
                  b"module\tZ:\\\\root\\\\My App\\\\jre\\\\bin\\\\javaw.exe\nenv\tA=1\nend\t12\n")
        self.assertEqual(['cmdline: "Z:\\root\\My App\\jre\\bin\\javaw.exe" -Dx=\u20ac a\tb',
                          "arg:     Z:\\root\\My App\\jre\\bin\\javaw.exe",
                          "arg:     -Dx=\u20ac",
                          "cwd:     Z:\\root",
                          "module:  Z:\\root\\My App\\jre\\bin\\javaw.exe"], print_record.lines(record))

    def test_a_picture_is_what_stands_on_the_screen(self):
        def paint(x, y):
            return (200, 10, 30) if 20 <= x < 30 and 40 <= y < 45 else (0, 0, 0)
        screen = xwd(64, 60, paint)
        rows = screenshot.crop(*screenshot.read_xwd(screen))
        width, height, pixels = png_pixels(screenshot.png(rows))
        margin = screenshot.MARGIN
        self.assertEqual((10 + 2 * margin, 5 + 2 * min(margin, 15)), (width, height))
        self.assertEqual((200, 10, 30), pixels[margin][margin])
        self.assertEqual((0, 0, 0), pixels[0][0])
        self.assertIsNone(screenshot.crop(*screenshot.read_xwd(xwd(8, 8, lambda x, y: (5, 5, 5)))))

    def test_the_readme_opens_with_the_demo_pictures_and_the_shortest_path(self):
        readme = (SOURCE / "README.md").read_text()
        head = readme.split("\n## ", 1)[0]
        for name in ("splash", "failure"):
            with self.subTest(name):
                self.assertIn(f"](docs/images/{name}.png)", head.split("\n\n", 2)[1])
                width, height, _ = png_pixels((SOURCE / "docs" / "images" / f"{name}.png").read_bytes())
                self.assertGreater(width * height, 1000)
        # The way from a jar to a wrapped executable comes before anything else.
        self.assertIn("pravonix wrap myapp.toml -o MyApp.exe", head)
        self.assertIn('jar = "myapp.jar"', head)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
