#!/usr/bin/env python3
"""Wrapped executables as Windows reads them: the fixture program, wrapped by pravonix,
runs under Wine and reports what FindResourceExA, LoadImageA and GetFileVersionInfoA find
in itself; the report must match what the configuration asked for.

    wine_test.py PRAVONIX FIXTURE_DIR SOURCE_DIR
"""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(sys.argv[1]).resolve()
FIXTURES = pathlib.Path(sys.argv[2]).resolve()
SOURCE = pathlib.Path(sys.argv[3]).resolve()
EXAMPLE = SOURCE / "examples" / "hello"

LATIN = """
[runtime]
bundled = "jre/x"
[application]
jar = "app.jar"
jvm_options = ["-Dgreeting=Café", "-Dprice=5€"]
environment = ["A=1", "B=2"]
priority = "high"
[splash]
bitmap = "splash.bmp"
show = true
timeout = 900
[messages]
title = "Café"
startup_error = ""
[executable]
icon = "app.ico"
manifest = "app.manifest"
[version]
file_version = "1.2.3.4"
product_version = "1.2"
product_name = "Wine Check"
company = "Example Ltd"
description = "Checked under Wine"
copyright = "(c) 2026"
original_filename = "check.exe"
"""
LATIN_VALUES = {1: b"jre\\x", 14: b"app.jar", 12: "-Dgreeting=Café -Dprice=5€".encode("cp1252"),
                19: b"A=1\tB=2", 20: b"128", 4: b"true", 6: b"900", 10: "Café".encode("cp1252"), 101: b""}

MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Example.WineCheck" version="1.2.3.4"/>
</assembly>
"""

CYRILLIC = """
[executable]
code_page = 1251
[application]
jar = "Запуск.jar"
[messages]
title = "Ошибка запуска"
startup_error = "Не удалось запустить приложение."
"""
CYRILLIC_VALUES = {10: "Ошибка запуска".encode("cp1251"), 14: "Запуск.jar".encode("cp1251"), 101: "Не удалось запустить приложение.".encode("cp1251")}


def colorref(rgb):
    r, g, b = rgb
    return "%06x" % (r | g << 8 | b << 16)


def bitmap_corners(path):
    """The top-left and bottom-right pixels of a bottom-up 24-bit BMP file."""
    data = path.read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24 and height > 0
    row = (width * 3 + 3) // 4 * 4

    def pixel(x, y):
        b, g, r = data[offset + (height - 1 - y) * row + 3 * x:][:3]
        return (r, g, b)

    return width, height, colorref(pixel(0, 0)), colorref(pixel(width - 1, height - 1))


def icon_centre(path, size=32):
    """The pixel at (16, 16) of the icon file's 32-bit image of that size."""
    data = path.read_bytes()
    for index in range(struct.unpack_from("<H", data, 4)[0]):
        width, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        if width == size:
            b, g, r, _ = data[offset + 40 + ((size - 1 - 16) * size + 16) * 4:][:4]
            return colorref((r, g, b))
    raise AssertionError("no %d pixel image" % size)


class UnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = shutil.which("wine")
        if not cls.wine:
            raise AssertionError("wine is not installed; tools/setup.sh installs it")
        cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="pravonix-wine-"))
        # A prefix of its own below the build folder, its program files shared with the
        # other 64-bit prefixes of the build (tools/wine_prefix.py).
        build = TOOL.parent.parent
        prefix = build / "host" / "builder-wine" / "prefix"
        sys.path.insert(0, str(SOURCE / "tools"))
        import wine_prefix
        wine_prefix.clone(build, "win64", prefix)
        cls.env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win64", WINEDLLOVERRIDES=wine_prefix.DLL_OVERRIDES,
                       WINEDEBUG="-all")
        cls.env.pop("DISPLAY", None)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def report(self, config_text, name, bitmap=None, patch=None, launcher="stub.exe"):
        work = self.dir / name
        work.mkdir()
        if bitmap is None:
            shutil.copy(EXAMPLE / "splash.bmp", work)
        else:
            (work / "splash.bmp").write_bytes(bitmap)
        shutil.copy(EXAMPLE / "app.ico", work)
        (work / "app.manifest").write_bytes(MANIFEST)
        config = work / "check.toml"
        config.write_text(config_text, encoding="utf-8")
        wrapped = subprocess.run([str(TOOL), "wrap", str(config), "--launcher", str(FIXTURES / launcher)],
                                 capture_output=True, text=True)
        self.assertEqual(wrapped.returncode, 0, wrapped.stderr)
        if patch:
            patch(work / "check.exe")
        report = work / "report.txt"
        ran = subprocess.run([self.wine, str(work / "check.exe"), "Z:" + str(report).replace("/", "\\")],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.assertEqual(ran.returncode, 0)
        return report.read_text(encoding="latin-1").splitlines()

    def values(self, lines):
        found = {}
        for line in lines:
            if line.startswith("value "):
                _, ident, data = line.split(" ")
                found[int(ident)] = bytes.fromhex(data)
        return found

    def test_values_bitmap_icon_version_and_manifest(self):
        for launcher in ("stub.exe", "stub-x64.exe"):   # a PE32 and a PE32+ image
            with self.subTest(launcher):
                self.check_latin(self.report(LATIN, "latin-" + launcher, launcher=launcher))

    def check_latin(self, lines):
        self.assertEqual(self.values(lines), {k: v + b"\0" for k, v in LATIN_VALUES.items()})
        width, height, top_left, bottom_right = bitmap_corners(EXAMPLE / "splash.bmp")
        self.assertIn("bitmap %dx%d top-left %s bottom-right %s" % (width, height, top_left, bottom_right), lines)
        self.assertIn("icons groups 1 images 2 loaded 1 centre %s" % icon_centre(EXAMPLE / "app.ico"), lines)
        self.assertIn("version fixed 1.2.3.4 1.2.0.0", lines)
        for expected in ["FileVersion=1.2.3.4", "ProductVersion=1.2", "ProductName=Wine Check",
                         "CompanyName=Example Ltd", "FileDescription=Checked under Wine", "LegalCopyright=(c) 2026",
                         "OriginalFilename=check.exe"]:
            self.assertIn("version " + expected, lines)
        self.assertNotIn("version InternalName=stub", lines)  # the fixture's own record is gone
        self.assertIn("manifest %d" % len(MANIFEST), lines)
        self.assertIn("rcdata500 1", lines)
        self.assertIn("string7 fixture string", lines)

    def test_a_top_down_bitmap_loads_as_drawn(self):
        """Wine draws a top-down bitmap resource black; the tool stores it bottom-up, so Wine's
        loader gives the corners of the picture."""
        data = (EXAMPLE / "splash.bmp").read_bytes()
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        row = (width * 3 + 3) // 4 * 4
        rows = [data[offset + i * row:offset + (i + 1) * row] for i in range(height)]
        top_down = bytearray(data[:offset] + b"".join(reversed(rows)))
        struct.pack_into("<i", top_down, 22, -height)
        lines = self.report(LATIN, "top-down", bitmap=bytes(top_down))
        _, _, top_left, bottom_right = bitmap_corners(EXAMPLE / "splash.bmp")
        self.assertNotEqual(top_left, bottom_right)
        self.assertIn("bitmap %dx%d top-left %s bottom-right %s" % (width, height, top_left, bottom_right), lines)

    def test_values_in_another_language_are_read_as_show_says(self):
        """An executable whose values stand in language 0x0409 instead of 0x0400: Wine's
        loader falls back to them, and show reports those values, not an ignored copy."""
        import pefile
        import tomllib

        def relabel(path):
            pe = pefile.PE(str(path))
            for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
                if kind.id != 10:
                    continue
                for name in kind.directory.entries:
                    for language in name.directory.entries:
                        if language.id == 0x0400:
                            language.struct.Name = 0x0409
            data = pe.write()
            pe.close()
            path.write_bytes(data)

        lines = self.report(LATIN, "english", patch=relabel)
        self.assertEqual(self.values(lines), {k: v + b"\0" for k, v in LATIN_VALUES.items()})
        shown = subprocess.run([str(TOOL), "show", str(self.dir / "english" / "check.exe")], capture_output=True,
                               text=True)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        parsed = tomllib.loads(shown.stdout)
        self.assertEqual(("Café", "jre\\x", "high", 900),
                         (parsed["messages"]["title"], parsed["runtime"]["bundled"],
                          parsed["application"]["priority"], parsed["splash"]["timeout"]), shown.stdout)

    def test_another_code_page_and_the_kept_defaults(self):
        lines = self.report(CYRILLIC, "cyrillic")
        self.assertEqual(self.values(lines), {k: v + b"\0" for k, v in CYRILLIC_VALUES.items()})
        self.assertIn("bitmap none", lines)
        # The fixture's own icon, one 16x16 image filled with (40, 160, 60).
        self.assertIn("icons groups 1 images 1 loaded 1 centre %s" % colorref((40, 160, 60)), lines)
        self.assertIn("version FileVersion=9.8.7.6", lines)
        self.assertIn("version InternalName=stub", lines)
        stub_manifest = SOURCE / "tests" / "builder" / "fixture" / "stub.manifest"
        self.assertIn("manifest %d" % stub_manifest.stat().st_size, lines)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
