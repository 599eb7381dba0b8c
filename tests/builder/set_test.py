#!/usr/bin/env python3
"""`pravonix wrap --set KEY=VALUE` end to end: what the executable carries (read by pefile and
by `show`), the option named in each problem, and the exit codes.

    set_test.py PRAVONIX FIXTURE_DIR SOURCE_DIR
"""
import sys
import tomllib
import unittest
import zipfile

from cli_test import STUB, ToolTest, configuration_values, run, resources

RT_VERSION = 16
BASE = """
[application]
jar = "app.jar"
[version]
product_name = "My App"
[messages]
startup_error = "Failed."
"""


class SetOption(ToolTest):
    def test_overrides_and_additions_are_carried_and_shown_as_any_key(self):
        config = self.write(BASE)
        out, result = self.wrap(config, "--set", "version.file_version=1.4.2.0", "--set", "version.product_version=1.4.2",
                                "--set", "application.jar=lib/app-1.4.2.jar", "--set", "heap.max_mb=512",
                                "--set", "application.arguments=--mode=fast")
        self.assertEqual(result.stderr, "")
        self.assertEqual(configuration_values(out), {14: b"lib\\app-1.4.2.jar", 27: b"512", 13: b"--mode=fast",
                                                     101: b"Failed."})
        version = [data for (kind, _, _), (data, _) in resources(out).items() if kind == RT_VERSION]
        self.assertEqual(len(version), 1)
        self.assertIn("1.4.2.0".encode("utf-16-le"), version[0])
        shown = run("show", out)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        parsed = tomllib.loads(shown.stdout)
        self.assertEqual(parsed["application"], {"jar": "lib\\app-1.4.2.jar", "arguments": "--mode=fast"})
        self.assertEqual(parsed["heap"], {"max_mb": 512})
        self.assertEqual(parsed["version"]["file_version"], "1.4.2.0")
        self.assertEqual(parsed["version"]["product_version"], "1.4.2")
        self.assertEqual(parsed["version"]["product_name"], "My App")
        # What show printed wraps to the same executable without any option.
        again, _ = self.wrap(self.write(shown.stdout, "again.toml"))
        self.assertEqual(again.read_bytes(), out.read_bytes())

    def test_a_bad_value_names_the_option_and_writes_nothing(self):
        config = self.write(BASE)
        out = config.with_suffix(".exe")
        cases = [
            (["version.file_version=next"], 'pravonix: nothing was written',
             '--set version.file_version: version.file_version: "next" does not begin with a version number'),
            (["application.stay_alive=yes"], None,
             "--set application.stay_alive: application.stay_alive: wrong type: expected true or false, found a string"),
            (["application.jr=a.jar"], None,
             "--set application.jr: application.jr: unknown key (did you mean application.jar?)"),
            (["splash.bitmap=missing.bmp"], None, "--set splash.bitmap: splash.bitmap: cannot read"),
        ]
        for sets, tail, message in cases:
            with self.subTest(sets):
                args = [arg for item in sets for arg in ("--set", item)]
                result = run("wrap", config, "--launcher", STUB, "-o", out, *args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith(message), result.stderr)
                if tail:
                    self.assertIn(tail, result.stderr)
                self.assertFalse(out.exists())

    def test_a_jar_named_on_the_command_line(self):
        """It is found from the current directory, and what the jar implies names the option."""
        config = self.write(BASE.replace('jar = "app.jar"\n', ""))
        out = self.dir / "app.exe"
        libs = self.dir / "libs"
        libs.mkdir()
        for name, manifest in (("plain.jar", "Manifest-Version: 1.0\r\n\r\n"),
                               ("app.jar", "Manifest-Version: 1.0\r\nMain-Class: demo.Hello\r\n\r\n")):
            with zipfile.ZipFile(libs / name, "w") as jar:
                jar.writestr("META-INF/MANIFEST.MF", manifest)
                jar.writestr("demo/Hello.class", b"\xca\xfe\xba\xbe")
        refused = run("wrap", config, "--launcher", STUB, "-o", out, "--set", "application.embed_jar=libs/plain.jar",
                      cwd=self.dir)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertTrue(refused.stderr.startswith("--set application.embed_jar: application.embed_jar: "), refused.stderr)
        self.assertIn("names no Main-Class", refused.stderr)
        wrapped = run("wrap", config, "--launcher", STUB, "-o", out, "--set", "application.embed_jar=libs/app.jar",
                      cwd=self.dir)
        self.assertEqual(wrapped.returncode, 0, wrapped.stderr)
        self.assertEqual(configuration_values(out)[15], b"demo.Hello")
        with zipfile.ZipFile(out) as inside:
            self.assertEqual(sorted(inside.namelist()), ["META-INF/MANIFEST.MF", "demo/Hello.class"])

    def test_usage(self):
        config = self.write(BASE)
        for args in (["--set"], ["--set", "application.jar"], ["--set", "=a.jar"]):
            with self.subTest(args):
                result = run("wrap", config, "--launcher", STUB, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("usage:", result.stderr)

    def test_a_path_is_found_from_the_current_directory(self):
        (self.dir / "conf").mkdir()
        config = self.write(BASE.replace("[application]", "[splash]\nshow = false\n[application]"), "conf/app.toml")
        out = self.dir / "app.exe"
        result = run("wrap", config, "--launcher", STUB, "-o", out, "--set", "splash.bitmap=splash.bmp", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("splash bitmap", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
