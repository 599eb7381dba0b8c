#!/usr/bin/env python3
"""The pravonix command line end to end: round trips from configuration to executable
and back, rewrapping, errors and exit codes, init, the default launcher, and what an
independent PE reader (Debian's pefile) says about every output.

    cli_test.py PRAVONIX FIXTURE_DIR SOURCE_DIR
"""
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import unittest
from xml.etree import ElementTree
import zipfile

import pefile

TOOL = pathlib.Path(sys.argv[1]).resolve()
FIXTURES = pathlib.Path(sys.argv[2]).resolve()
SOURCE = pathlib.Path(sys.argv[3]).resolve()
IO_FAULTS = pathlib.Path(sys.argv[4]).resolve()  # a preload library: see tests/builder/io_faults.c
STUB = FIXTURES / "stub.exe"
STUB_X64 = FIXTURES / "stub-x64.exe"   # the same program for 64-bit Windows (PE32+)
MACHINE_I386, MACHINE_AMD64 = 0x14C, 0x8664
EXAMPLE = SOURCE / "examples" / "hello"
CONFIG_IDS = set(range(1, 29)) | {101, 102, 103, 104, 107, 108}
RT_MANIFEST = 24
RT_BITMAP, RT_RCDATA, RT_STRING = 2, 10, 6

# name, configuration, the configuration values the launcher must find (without the NUL)
ROUND_TRIPS = [
    ("minimal", '[application]\njar = "app.jar"\n[messages]\nstartup_error = "Failed."\n', {14: b"app.jar", 101: b"Failed."}),
    ("jar application", """
[runtime]
bundled = "%EXEDIR%/jre"
min_version = "1.6.0"
max_version = "1.8.0_999"
preference = "jre-first"
private_process_name = true
[application]
jar = "lib/app.jar"
jvm_options = ["-Xss1m", "-Dx=1"]
arguments = "--mode fast"
working_directory = "work"
stay_alive = false
[heap]
initial_mb = 32
max_percent = 50
[messages]
title = "My App"
startup_error = "An error occurred while starting the application."
download_url = "https://example.com/java"
""", {1: b"%EXEDIR%\\jre", 2: b"1.6.0", 3: b"1.8.0_999", 18: b"1", 9: b"true", 14: b"lib\\app.jar",
      12: b"-Xss1m -Dx=1", 13: b"--mode fast", 8: b"work", 11: b"false", 25: b"32", 28: b"50",
      10: b"My App", 101: b"An error occurred while starting the application.",
      21: b"https://example.com/java"}),
    ("class path application", """
[application]
main_class = "com.example.Main"
class_path = ["lib/*.jar", "conf", ""]
environment = ["A=1", "PATH=%PATH%;%EXEDIR%\\\\bin"]
priority = "above-normal"
jar_is_executable = true
[runtime]
preference = 3
[single_instance]
mutex = "com.example.app"
window_title = "My App"
[messages]
startup_error = "x"
bundled_runtime_error = "b"
runtime_version_error = "v"
launcher_error = "l"
support_url = "https://example.com/help"
""", {15: b"com.example.Main", 16: b"lib\\*.jar;conf;", 19: b"A=1\tPATH=%PATH%;%EXEDIR%\\bin",
      20: b"32768", 17: b"true", 18: b"3", 23: b"com.example.app", 24: b"My App", 101: b"x", 102: b"b",
      103: b"v", 104: b"l", 22: b"https://example.com/help"}),
    ("code page 1251", """
[executable]
code_page = 1251
[application]
jar = "Привет.jar"
[messages]
title = "Привет €"
startup_error = "Ошибка"
""", {10: "Привет €".encode("cp1251"), 14: "Привет.jar".encode("cp1251"), 101: "Ошибка".encode("cp1251")}),
    ("utf-8", """
[executable]
code_page = "utf-8"
[application]
jar = "山田.jar"
[messages]
title = "Jürgen Ωμέγα Жуков 山田 😀"
startup_error = "Ошибка"
""", {10: "Jürgen Ωμέγα Жуков 山田 😀".encode(), 14: "山田.jar".encode(), 101: "Ошибка".encode(), 107: b"65001"}),
    ("code page 1252 accents", '[application]\njar = "Café.jar"\n[messages]\ntitle = "Café – “quoted” €"\nstartup_error = ""\n',
     {10: "Café – “quoted” €".encode("cp1252"), 14: "Café.jar".encode("cp1252"), 101: b""}),
    ("empty values", """
[application]
jar = "app.jar"
working_directory = ""
arguments = []
jvm_options = ""
[messages]
startup_error = "e"
""", {14: b"app.jar", 8: b"", 13: b"", 12: b"", 101: b"e"}),
    ("binary resources", """
[splash]
bitmap = "splash.bmp"
show = true
until_window = true
timeout = 1
timeout_fails = true
[executable]
icon = "app.ico"
manifest = "app.manifest"
[version]
file_version = "1.2.3.4"
product_version = "1.2"
product_name = "My App"
company = "Example Ltd"
description = "My application"
copyright = "(c) 2026 Example Ltd"
original_filename = "MyApp.exe"
[application]
jar = "app.jar"
[messages]
startup_error = "e"
""", {4: b"true", 5: b"true", 6: b"1", 7: b"true", 14: b"app.jar", 101: b"e"}),
]

MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Example.App" version="1.0.0.0"/>
</assembly>
"""


def run(*args, cwd=None):
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True, cwd=cwd)


def resources(path):
    """{(type, name, language): (data, code page)} as pefile reads them."""
    pe = pefile.PE(str(path))
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                entry = language.data.struct
                key = (kind.id if kind.id is not None else str(kind.name),
                       name.id if name.id is not None else str(name.name), language.id)
                found[key] = (pe.get_data(entry.OffsetToData, entry.Size), entry.CodePage)
    return found


def configuration_values(path):
    return {name: data[:-1] for (kind, name, language), (data, _) in resources(path).items()
            if kind == RT_RCDATA and name in CONFIG_IDS and language == 0x0400}


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="pravonix-cli-"))
        shutil.copy(EXAMPLE / "splash.bmp", self.dir)
        shutil.copy(EXAMPLE / "app.ico", self.dir)
        (self.dir / "app.manifest").write_bytes(MANIFEST)
        (self.dir / "build" / "libs").mkdir(parents=True)
        with zipfile.ZipFile(self.dir / "build" / "libs" / "app.jar", "w", zipfile.ZIP_DEFLATED) as jar:
            jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: com.example.Main\r\n\r\n")
            jar.writestr("com/example/Main.class", b"\xca\xfe\xba\xbe")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, text, name="app.toml"):
        path = self.dir / name
        path.write_text(text, encoding="utf-8")
        return path

    def wrap(self, config, *extra, launcher=STUB, expect=0):
        out = config.with_suffix(".exe")
        result = run("wrap", config, "--launcher", launcher, "-o", out, *extra)
        self.assertEqual(result.returncode, expect, result.stderr)
        return out, result

    def assert_sound_pe(self, path):
        """What an independent reader checks: parses cleanly, checksum, sizes, directories."""
        pe = pefile.PE(str(path))
        self.assertEqual(pe.get_warnings(), [])
        self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())
        alignment = pe.OPTIONAL_HEADER.SectionAlignment
        end = pe.sections[-1].VirtualAddress + max(pe.sections[-1].Misc_VirtualSize, pe.sections[-1].SizeOfRawData)
        self.assertEqual(pe.OPTIONAL_HEADER.SizeOfImage, (end + alignment - 1) // alignment * alignment)
        for previous, section in zip(pe.sections, pe.sections[1:]):
            span = max(previous.Misc_VirtualSize, previous.SizeOfRawData)
            self.assertEqual(section.VirtualAddress, previous.VirtualAddress + (span + alignment - 1) // alignment * alignment)
        directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2]
        holder = [s for s in pe.sections if s.VirtualAddress == directory.VirtualAddress]
        self.assertEqual(len(holder), 1)
        self.assertEqual(directory.Size, holder[0].Misc_VirtualSize)
        self.assertEqual(pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size, 0)
        return pe


class RoundTrips(ToolTest):
    def test_configuration_to_executable_and_back(self):
        stub_resources = resources(STUB)
        for name, text, expected in ROUND_TRIPS:
            with self.subTest(name):
                config = self.write(text)
                out, _ = self.wrap(config)
                self.assert_sound_pe(out)
                self.assertEqual(configuration_values(out), expected)
                written = resources(out)
                for (kind, ident, language), (data, page) in written.items():
                    if kind == RT_RCDATA and ident in CONFIG_IDS:
                        self.assertEqual(language, 0x0400)
                        self.assertTrue(data.endswith(b"\0"))
                # Resources the configuration does not name stay as they were.
                self.assertEqual(written[(RT_RCDATA, 500, 0x0409)], stub_resources[(RT_RCDATA, 500, 0x0409)])
                self.assertEqual(written[(RT_STRING, 1, 0x0409)], stub_resources[(RT_STRING, 1, 0x0409)])

                shown = run("show", out)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                again = self.write(shown.stdout, "again.toml")
                if "bitmap" not in text:
                    out2, _ = self.wrap(again)
                    self.assertEqual(out2.read_bytes(), out.read_bytes())
                else:
                    # Binary resources are not extracted: wrapped onto the executable itself, it
                    # keeps its icon, manifest and version record, and only the bitmap is gone.
                    out2, _ = self.wrap(again, launcher=out)
                    first = {k: v for k, v in written.items() if k[0] != RT_BITMAP}
                    self.assertEqual(resources(out2), first)
                    self.assertIn((RT_BITMAP, 1, 0x0409), written)

                as_json = run("show", out, "--format", "json")
                self.assertEqual(as_json.returncode, 0, as_json.stderr)
                parsed = json.loads(as_json.stdout)
                parsed.pop("resources")
                parsed.pop("notes")
                self.assertEqual(parsed, tomllib.loads(shown.stdout))

    def test_utf8_texts_ask_for_the_utf8_code_page_in_the_manifest(self):
        def settings(path):
            manifest = resources(path)[(RT_MANIFEST, 1, 0x0409)][0]
            root = ElementTree.fromstring(manifest)  # a real XML reader judges the merge
            found = root.findall(".//{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage")
            return root, [element.text for element in found]

        utf8 = self.write('[application]\njar = "app.jar"\n[executable]\ncode_page = "utf-8"\n[messages]\nstartup_error = "e"\n', "utf8.toml")
        out, _ = self.wrap(utf8)
        root, found = settings(out)
        self.assertEqual(found, ["UTF-8"])
        self.assertEqual(root.find("{urn:schemas-microsoft-com:asm.v1}description").text,
                         "Stand-in for the launcher in the tool's tests")  # the launcher's manifest, kept
        self.assertEqual(resources(out)[(RT_RCDATA, 107, 0x0400)][1], 65001)

        own = self.write('[application]\njar = "app.jar"\n[executable]\ncode_page = 65001\nmanifest = "app.manifest"\n[messages]\nstartup_error = "e"\n',
                         "own.toml")
        out_own, _ = self.wrap(own, launcher=out)
        root, found = settings(out_own)
        self.assertEqual(found, ["UTF-8"])
        self.assertEqual(root.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity").get("name"), "Example.App")

        # Wrapped again with 8-bit texts, the executable no longer asks for UTF-8.
        plain = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n', "plain.toml")
        out_plain, _ = self.wrap(plain, launcher=out)
        self.assertEqual(settings(out_plain)[1], [])
        self.assertNotIn((RT_RCDATA, 107, 0x0400), resources(out_plain))

    def test_the_bitmap_is_the_file_without_its_header(self):
        config = self.write('[application]\njar = "app.jar"\n[splash]\nbitmap = "splash.bmp"\nshow = true\n[messages]\nstartup_error = "e"\n')
        out, _ = self.wrap(config)
        bitmap = resources(out)[(RT_BITMAP, 1, 0x0409)][0]
        self.assertEqual(bitmap, (EXAMPLE / "splash.bmp").read_bytes()[14:])

    def test_the_icon_replaces_the_launchers_icon(self):
        config = self.write('[application]\njar = "app.jar"\n[executable]\nicon = "app.ico"\n[messages]\nstartup_error = "e"\n')
        out, _ = self.wrap(config)
        written = resources(out)
        icons = sorted(k for k in written if k[0] == 3)
        groups = sorted(k for k in written if k[0] == 14)
        self.assertEqual(icons, [(3, 1, 0x0409), (3, 2, 0x0409)])
        self.assertEqual(groups, [(14, 1, 0x0409)])
        ico = (EXAMPLE / "app.ico").read_bytes()
        for index in range(2):
            size, offset = struct.unpack_from("<II", ico, 6 + 16 * index + 8)
            self.assertEqual(written[(3, index + 1, 0x0409)][0], ico[offset:offset + size])
        group = written[(14, 1, 0x0409)][0]
        self.assertEqual(struct.unpack_from("<HHH", group), (0, 1, 2))
        self.assertEqual([struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(2)], [1, 2])

    def test_rewrapping_replaces_the_whole_old_configuration(self):
        first = self.write(ROUND_TRIPS[1][1] + '[splash]\nbitmap = "splash.bmp"\n', "first.toml")
        first_out, _ = self.wrap(first)
        second = self.write('[application]\njar = "other.jar"\n[messages]\nstartup_error = "again"\n', "second.toml")
        from_wrapped, _ = self.wrap(second, launcher=first_out)
        from_stub = self.dir / "direct.exe"
        self.assertEqual(run("wrap", second, "--launcher", STUB, "-o", from_stub).returncode, 0)
        self.assertEqual(from_wrapped.read_bytes(), from_stub.read_bytes())
        self.assertEqual(configuration_values(from_wrapped), {14: b"other.jar", 101: b"again"})
        self.assertNotIn((RT_BITMAP, 1, 0x0409), resources(from_wrapped))
        self.assert_sound_pe(from_wrapped)

    def test_console_makes_a_console_program_until_a_wrap_without_it(self):
        gui, console = 2, 3
        self.assertEqual(pefile.PE(str(STUB)).OPTIONAL_HEADER.Subsystem, gui)
        base = '[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n'
        config = self.write(base + '[executable]\nconsole = true\n', "console.toml")
        out, _ = self.wrap(config)
        self.assertEqual(self.assert_sound_pe(out).OPTIONAL_HEADER.Subsystem, console)
        self.assertEqual(configuration_values(out)[108], b"true")
        shown = run("show", out)
        self.assertEqual(tomllib.loads(shown.stdout)["executable"]["console"], True)
        # Wrapped again without the key (or with it off): a GUI program, as from the stub.
        for label, text in (("no key", base), ("off", base + '[executable]\nconsole = false\n')):
            with self.subTest(label):
                second = self.write(text, "second.toml")
                again, _ = self.wrap(second, launcher=out)
                self.assertEqual(self.assert_sound_pe(again).OPTIONAL_HEADER.Subsystem, gui)
                direct = self.dir / "direct.exe"
                self.assertEqual(run("wrap", second, "--launcher", STUB, "-o", direct).returncode, 0)
                self.assertEqual(again.read_bytes(), direct.read_bytes())

    def test_the_real_launcher_when_it_is_built(self):
        launcher = SOURCE / "build" / "pravonix-launcher.exe"
        self.assertTrue(launcher.exists(), f"{launcher} is missing; `make` builds it")
        config = self.write(ROUND_TRIPS[1][1])
        out, _ = self.wrap(config, launcher=launcher)
        self.assert_sound_pe(out)
        self.assertEqual(configuration_values(out), ROUND_TRIPS[1][2])


class Errors(ToolTest):
    def assert_nothing_written(self, before):
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), before)

    def test_invalid_configuration_writes_nothing(self):
        config = self.write('[runtime]\nbundle = "jre"\n[splash]\ntimeout = 0\n[messages]\nstartup_error = "e"\n')
        (self.dir / "app.exe").write_bytes(b"old output")
        before = sorted(p.name for p in self.dir.iterdir())
        result = run("wrap", config, "--launcher", STUB)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{config}:2: runtime.bundle: unknown key (did you mean runtime.bundled?)\n", result.stderr)
        self.assertIn(f"{config}:4: splash.timeout: 0 is out of range (1 to 900 seconds)\n", result.stderr)
        self.assertIn("nothing was written", result.stderr)
        self.assertEqual((self.dir / "app.exe").read_bytes(), b"old output")
        self.assert_nothing_written(before)

    def test_unchecked_writes_what_the_launcher_cannot_hold_with_a_warning(self):
        config = self.write(f'[messages]\ntitle = "{"t" * 200}"\nstartup_error = "e"\n[splash]\ntimeout = 901\n')
        self.wrap(config, expect=1)
        out, result = self.wrap(config, "--unchecked")
        self.assertIn("messages.title: warning: the value is 200 characters long", result.stderr)
        self.assertEqual(configuration_values(out)[10], b"t" * 200)
        self.assertEqual(configuration_values(out)[6], b"901")
        bad_type = self.write('[application]\njar = 1\n', "bad.toml")
        self.assertEqual(run("wrap", bad_type, "--launcher", STUB, "--unchecked").returncode, 1)

    def test_bad_launchers(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        text = self.dir / "text.exe"
        text.write_text("not a program")
        truncated = self.dir / "truncated.exe"
        truncated.write_bytes(STUB.read_bytes()[:3000])
        # The fixture marked as a DLL, and as a console program; pefile finds the fields.
        pe = pefile.PE(str(STUB))
        pe.FILE_HEADER.Characteristics |= 0x2000
        dll = self.dir / "library.dll"
        pe.write(str(dll))
        pe = pefile.PE(str(STUB))
        pe.OPTIONAL_HEADER.Subsystem = 3
        console = self.dir / "console.exe"
        pe.write(str(console))
        before = sorted(p.name for p in self.dir.iterdir())
        for launcher, message in [(text, "text.exe: not a Windows executable (no MZ header)"),
                                  (truncated, "extends past the end of the file (truncated?)"),
                                  (dll, "library.dll: a DLL, not a program; --launcher takes the Pravonix launcher"),
                                  (console, "console.exe: not a Windows GUI program (subsystem 3, a console program)"),
                                  (self.dir / "missing.exe", "cannot read the launcher"),
                                  (self.dir, "cannot read the launcher")]:
            with self.subTest(launcher.name):
                result = run("wrap", config, "--launcher", launcher)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assert_nothing_written(before)

    def test_an_existing_output_keeps_its_permission_bits(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        out = self.dir / "app.exe"
        for mode in (0o640, 0o700, 0o755):
            with self.subTest(oct(mode)):
                out.write_bytes(b"old")
                out.chmod(mode)
                self.wrap(config)
                self.assertEqual(mode, out.stat().st_mode & 0o7777)
                self.assertNotEqual(b"old", out.read_bytes())

    def test_an_interrupted_wrap_leaves_no_temporary_file(self):
        """SIGTERM or SIGINT while the output is still a temporary file: the tool ends by the
        signal, the temporary file is gone and an existing output is as it was."""
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        out = self.dir / "app.exe"
        for fault, signal in (("term", 15), ("int", 2)):
            with self.subTest(fault):
                out.write_bytes(b"old")
                before = sorted(p.name for p in self.dir.iterdir())
                result = subprocess.run([str(TOOL), "wrap", str(config), "--launcher", str(STUB), "-o", str(out)],
                                        capture_output=True, text=True,
                                        env=dict(os.environ, LD_PRELOAD=str(IO_FAULTS), PVX_FAULT=fault))
                self.assertEqual(-signal, result.returncode, result.stderr)
                self.assertEqual(before, sorted(p.name for p in self.dir.iterdir()))
                self.assertEqual(b"old", out.read_bytes())

    def test_an_unwritable_output_folder(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        result = run("wrap", config, "--launcher", STUB, "-o", self.dir / "no" / "such" / "out.exe")
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot create a temporary file in", result.stderr)

    def test_usage(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        for args in [[], ["wrap"], ["wrap", config, config], ["wrap", config, "--frobnicate"], ["wrap", config, "-o"],
                     ["show"], ["show", STUB, "--format", "xml"], ["show", STUB, "--format"], ["init", "a", "b"],
                     ["init", "--force"], ["frobnicate"]]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("usage: pravonix wrap CONFIG.toml [-o OUT.exe] [--launcher STUB.exe] [--set KEY=VALUE]... "
                              "[--default KEY=VALUE]...\n                [--unchecked]", result.stderr)
        helped = run("--help")
        self.assertEqual(helped.returncode, 0)
        self.assertIn("pravonix show APP.exe [--format toml|json]", helped.stdout)
        version = run("--version")
        self.assertEqual((version.returncode, version.stdout), (0, "pravonix 0.1.0\n"))

    def test_show_needs_a_configured_executable(self):
        text = self.dir / "notes.txt"
        text.write_text("hello")
        truncated = self.dir / "cut.exe"
        truncated.write_bytes(STUB.read_bytes()[:200])
        for path, message in [(text, "not a Windows executable"), (truncated, "truncated"),
                              (STUB, "carries no Pravonix configuration"), (self.dir / "none.exe", "cannot read")]:
            with self.subTest(path.name):
                result = run("show", path)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn(message, result.stderr)


class Launchers(ToolTest):
    def test_the_default_launcher_is_found_beside_the_tool(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "found"\n')
        for place in ["bin", ".", "share/pravonix"]:
            with self.subTest(place):
                root = self.dir / "install"
                shutil.rmtree(root, ignore_errors=True)
                (root / "bin").mkdir(parents=True)
                (root / place).mkdir(parents=True, exist_ok=True)
                shutil.copy(TOOL, root / "bin" / "pravonix")
                shutil.copy(STUB, root / place / "pravonix-launcher.exe")
                result = subprocess.run([str(root / "bin" / "pravonix"), "wrap", str(config)], capture_output=True,
                                        text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(configuration_values(self.dir / "app.exe"), {14: b"app.jar", 101: b"found"})
        shutil.rmtree(self.dir / "install")
        (self.dir / "lonely").mkdir()
        shutil.copy(TOOL, self.dir / "lonely" / "pravonix")
        result = subprocess.run([str(self.dir / "lonely" / "pravonix"), "wrap", str(config)], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no launcher found: looked for", result.stderr)

    def test_executable_architecture_picks_the_launcher_build(self):
        root = self.dir / "install"
        (root / "bin").mkdir(parents=True)
        (root / "share" / "pravonix").mkdir(parents=True)
        shutil.copy(TOOL, root / "bin" / "pravonix")
        shutil.copy(STUB, root / "share" / "pravonix" / "pravonix-launcher.exe")
        shutil.copy(STUB_X64, root / "share" / "pravonix" / "pravonix-launcher-x64.exe")
        base = '[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n'
        for label, table, machine, magic in [("the default", "", MACHINE_I386, 0x10B),
                                             ("x86", '[executable]\narchitecture = "x86"\n', MACHINE_I386, 0x10B),
                                             ("x64", '[executable]\narchitecture = "x64"\n', MACHINE_AMD64, 0x20B)]:
            with self.subTest(label):
                config = self.write(base + table)
                result = subprocess.run([str(root / "bin" / "pravonix"), "wrap", str(config)], capture_output=True,
                                        text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                pe = self.assert_sound_pe(self.dir / "app.exe")
                self.assertEqual((pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic), (machine, magic))
                self.assertEqual(configuration_values(self.dir / "app.exe"), {14: b"app.jar", 101: b"e"})
                shown = json.loads(run("show", self.dir / "app.exe", "--format", "json").stdout)
                self.assertEqual(shown["executable"]["architecture"], "x64" if machine == MACHINE_AMD64 else "x86")

    def test_launcher_takes_either_build_and_must_match_the_architecture(self):
        # Without the key --launcher decides; with it, the build must be the one it names.
        for label, table, launcher, expect, message in [
                ("x64 launcher, no key", "", STUB_X64, 0, None),
                ("x64 launcher, x64", 'architecture = "x64"\n', STUB_X64, 0, None),
                ("x86 launcher, x64", 'architecture = "x64"\n', STUB, 1,
                 'an x86 launcher, but executable.architecture is "x64"'),
                ("x64 launcher, x86", 'architecture = "x86"\n', STUB_X64, 1,
                 'an x64 launcher, but executable.architecture is "x86"'),
                ("unknown architecture", 'architecture = "arm64"\n', STUB, 1,
                 '"arm64" is not a launcher architecture'),
                ("not a string", 'architecture = 64\n', STUB, 1, "executable.architecture")]:
            with self.subTest(label):
                config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n[executable]\n' + table)
                out, result = self.wrap(config, launcher=launcher, expect=expect)
                if message:
                    self.assertIn(message, result.stderr)
                    self.assertIn("nothing was written", result.stderr)
                else:
                    pe = self.assert_sound_pe(out)
                    self.assertEqual(pe.FILE_HEADER.Machine, MACHINE_AMD64)
                    self.assertEqual(configuration_values(out), {14: b"app.jar", 101: b"e"})
                out.unlink(missing_ok=True)

    def test_input_files_are_relative_to_the_configuration(self):
        sub = self.dir / "conf"
        sub.mkdir()
        shutil.move(str(self.dir / "splash.bmp"), sub / "splash.bmp")
        config = self.write('[application]\njar = "app.jar"\n[splash]\nbitmap = "splash.bmp"\n[messages]\nstartup_error = "e"\n', "conf/app.toml")
        result = run("wrap", "conf/app.toml", "--launcher", STUB, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue((sub / "app.exe").exists())
        self.assertIn((RT_BITMAP, 1, 0x0409), resources(sub / "app.exe"))

    def test_a_signed_launcher_loses_its_signature_with_a_warning(self):
        data = bytearray(STUB.read_bytes())
        pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
        security = pe_offset + 24 + 96 + 8 * 4
        struct.pack_into("<II", data, security, len(data), 24)
        data += struct.pack("<IHH", 24, 0x200, 2) + b"\x30" * 16
        signed = self.dir / "signed.exe"
        signed.write_bytes(bytes(data))
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        out, result = self.wrap(config, launcher=signed)
        self.assertIn("pravonix: warning: ", result.stderr)
        self.assertIn("its code signature was removed", result.stderr)
        self.assert_sound_pe(out)
        self.assertFalse(out.read_bytes().endswith(b"\x30" * 16))

    def test_a_launcher_with_symbols_keeps_them(self):
        config = self.write('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n[splash]\nbitmap = "splash.bmp"\n')
        out, _ = self.wrap(config, launcher=FIXTURES / "stub-symbols.exe")
        self.assert_sound_pe(out)

        def symbols(path):
            listing = subprocess.run(["i686-w64-mingw32-objdump", "-t", str(path)], capture_output=True, text=True,
                                     check=True).stdout
            return [line for line in listing.splitlines() if line.startswith("[")]

        before = symbols(FIXTURES / "stub-symbols.exe")
        self.assertGreater(len(before), 20)
        self.assertEqual(symbols(out), before)


class Starter(ToolTest):
    def test_init_writes_a_starter_that_wraps_and_never_overwrites(self):
        printed = run("init")
        self.assertEqual(printed.returncode, 0)
        self.assertTrue(printed.stdout.startswith("# Pravonix configuration."))
        path = self.dir / "new.toml"
        self.assertEqual(run("init", path).returncode, 0)
        self.assertEqual(path.read_text(), printed.stdout)
        path.write_text("mine")
        refused = run("init", path)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("exists already", refused.stderr)
        self.assertEqual(path.read_text(), "mine")

        starter = self.write(printed.stdout, "starter.toml")
        out, result = self.wrap(starter)
        self.assertEqual(result.stderr, "")
        self.assertEqual(configuration_values(out),
                         {1: b"jre", 14: b"app.jar", 101: b"An error occurred while starting the application.",
                          102: b"The Java runtime is missing: the folder jre beside this program must hold "
                               b"bin\\javaw.exe.",
                          107: b"65001"})
        # Every sample value is valid too (the files it names are in the folder).
        lines = [line[2:] if line.startswith("# ") and " = " in line and not line.startswith("#  ") else line
                 for line in printed.stdout.splitlines()]
        full = self.write("\n".join(lines) + "\n", "full.toml")
        out, result = self.wrap(full)
        # The samples that do not combine: a private process name means nothing once the
        # runtime runs in the launcher's own process, and the executable that carries a jar
        # is the jar.
        self.assertRegex(result.stderr, r"^[^\n]*full.toml:\d+: runtime.private_process_name: warning: means nothing "
                                        r"when the runtime runs in the launcher's own process [^\n]*\n"
                                        r"[^\n]*full.toml:\d+: application.embed_jar: warning: application.jar is "
                                        r"not used: the executable itself is the jar\n$")
        parsed = tomllib.loads(full.read_text())
        self.assertEqual(sum(len(table) for table in parsed.values()), 55)

    def test_init_dash_writes_to_standard_output(self):
        printed = run("init", "-", cwd=self.dir)
        self.assertEqual((0, run("init").stdout, ""), (printed.returncode, printed.stdout, printed.stderr))
        self.assertFalse((self.dir / "-").exists())

    def test_init_works_where_the_file_system_has_no_hard_links(self):
        path = self.dir / "new.toml"
        env = dict(os.environ, LD_PRELOAD=str(IO_FAULTS), PVX_FAULT="nolink")
        made = subprocess.run([str(TOOL), "init", str(path)], capture_output=True, text=True, env=env)
        self.assertEqual(0, made.returncode, made.stderr)
        self.assertEqual(run("init").stdout, path.read_text())
        self.assertEqual(["new.toml"], sorted(p.name for p in self.dir.iterdir() if p.suffix == ".toml" or
                                              p.name.startswith(".")))
        path.write_text("mine")
        refused = subprocess.run([str(TOOL), "init", str(path)], capture_output=True, text=True, env=env)
        self.assertEqual(1, refused.returncode)
        self.assertIn("exists already", refused.stderr)
        self.assertEqual("mine", path.read_text())

    def test_starter_and_help_say_where_class_path_entries_are_relative_to(self):
        """What docs/configuration.md says: class-path entries are passed as written, so they are
        relative to the working directory, not to the executable's folder."""
        def words(text):
            return " ".join(text.replace("#", " ").split())
        phrase = "relative to the working directory"
        self.assertIn(phrase, words((SOURCE / "docs" / "configuration.md").read_text()))
        lines = run("init").stdout.splitlines()
        at = next(i for i, line in enumerate(lines) if line.startswith("# class_path = "))
        start = at
        while start > 0 and lines[start - 1].startswith("# ") and " = " not in lines[start - 1]:
            start -= 1
        comment = words("\n".join(lines[start:at]))
        self.assertIn("passed to the runtime as written, so " + phrase, comment)
        self.assertNotIn("relative to the executable's folder", comment)
        self.assertIn("passed as written, so they are " + phrase, words(run("--help").stdout))

    def test_the_documentation_covers_every_key(self):
        docs = (SOURCE / "docs" / "configuration.md").read_text()
        parsed = tomllib.loads("\n".join(line[2:] if line.startswith("# ") and " = " in line else line
                                         for line in run("init").stdout.splitlines()))
        for table, keys in parsed.items():
            self.assertIn(f"[{table}]", docs)
            for key in keys:
                with self.subTest(f"{table}.{key}"):
                    self.assertIn(f"`{key}`", docs)


class WhatStarts(ToolTest):
    """An executable that cannot start is not written without a word."""

    def jar(self):
        path = self.dir / "hello.jar"
        with zipfile.ZipFile(path, "w") as jar:
            jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMain-Class: demo.Hello\n")
            jar.writestr("demo/Hello.class", b"\xca\xfe\xba\xbe")
        return path

    def test_a_file_that_names_nothing_to_start(self):
        config = self.write('[runtime]\nbundled = "jre"\n[messages]\nstartup_error = "e"\n')
        out, result = self.wrap(config, expect=1)
        self.assertEqual(f"{config}: application: names no jar to start: neither application.jar, "
                         "application.main_class nor application.embed_jar is set (the launcher would start the "
                         "runtime with nothing to run)\npravonix: nothing was written\n", result.stderr)
        self.assertFalse(out.exists())
        out, result = self.wrap(config, "--unchecked")
        self.assertIn(f"{config}: application: warning: names no jar to start", result.stderr)
        # A launcher that carries a jar already keeps it, and the file needs to name none.
        self.jar()
        carrying, _ = self.wrap(self.write('[application]\nembed_jar = "hello.jar"\n[messages]\nstartup_error = "e"\n',
                                           "carrying.toml"))
        again, result = self.wrap(config, launcher=carrying)
        self.assertEqual("", result.stderr)
        # The executable named as its own jar is a start; what it lacks is a warning of its own.
        selfish = self.write('[application]\njar_is_executable = true\n[messages]\nstartup_error = "e"\n', "self.toml")
        _, result = self.wrap(selfish)
        self.assertEqual(f"{selfish}:2: application.jar_is_executable: warning: the executable is to be the jar, but "
                         "it carries none (name the jar with application.embed_jar)\n", result.stderr)

    def test_what_show_prints_of_a_carried_jar_warns_in_another_launcher(self):
        self.jar()
        exe, _ = self.wrap(self.write('[application]\nembed_jar = "hello.jar"\n[messages]\nstartup_error = "e"\n'))
        shown = run("show", exe).stdout
        comments = shown.replace("\n#   ", " ")
        self.assertIn("another launcher gets no jar from this file (set embed_jar to the jar; wrap warns without it)",
                      comments)
        printed = self.write(shown, "shown.toml")
        line = next(i for i, text in enumerate(shown.splitlines(), 1) if text.startswith("jar_is_executable"))
        _, fresh = self.wrap(printed)
        self.assertEqual(f"{printed}:{line}: application.jar_is_executable: warning: the executable is to be the jar, "
                         "but it carries none (name the jar with application.embed_jar)\n", fresh.stderr)
        _, same = self.wrap(printed, launcher=exe)
        self.assertEqual("", same.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
