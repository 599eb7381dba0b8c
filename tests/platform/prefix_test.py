#!/usr/bin/env python3
"""The build's Wine prefixes (tools/wine_prefix.py): two prefixes of one architecture
store Wine's DLLs once, with the template, and still keep their registries apart: what
Wine writes in one reaches neither the template nor the other.

    prefix_test.py BUILD_DIR"""
import os
import pathlib
import subprocess
import sys
import unittest

BUILD = pathlib.Path(sys.argv[1]).resolve()
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import wine_prefix  # noqa: E402

ARCH = "win32"


class SharedPrefixes(unittest.TestCase):
    def setUp(self):
        self.work = BUILD / "host" / "prefix-test"
        self.first = wine_prefix.clone(BUILD, ARCH, self.work / "first")
        self.second = wine_prefix.clone(BUILD, ARCH, self.work / "second")
        self.template = wine_prefix.template(BUILD, ARCH)

    def wine(self, prefix, *command):
        env = wine_prefix.creation_env(ARCH, prefix)
        try:
            return subprocess.run(["wine", *command], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=120)
        finally:
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
            subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=60)

    def test_dlls_are_stored_once_and_registries_stay_apart(self):
        dll = pathlib.Path("drive_c/windows/system32/kernel32.dll")
        inodes = {os.stat(root / dll).st_ino for root in (self.template, self.first, self.second)}
        self.assertEqual(1, len(inodes), "kernel32.dll is not shared")
        registry = (self.template / "system.reg").read_bytes()
        added = self.wine(self.first, "reg", "add", r"HKLM\Software\PravonixPrefixTest", "/v", "Where", "/d", "first",
                          "/f")
        self.assertEqual(0, added.returncode, added.stderr)
        self.assertIn(b"PravonixPrefixTest", (self.first / "system.reg").read_bytes())
        self.assertEqual(registry, (self.template / "system.reg").read_bytes())
        self.assertNotIn(b"PravonixPrefixTest", (self.second / "system.reg").read_bytes())
        seen = self.wine(self.second, "reg", "query", r"HKLM\Software\PravonixPrefixTest")
        self.assertNotEqual(0, seen.returncode)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
