#!/usr/bin/env python3
"""application.embed_jar end to end through the command line, judged by independent readers:
Python's zipfile and Info-ZIP's `unzip -t` read the output without a warning and with every
checksum matching, as wrapped, once signed with osslsigncode (which must verify it), and
after re-wraps that move the jar; pefile checks the PE checksum over the whole file.

    embedded_jar_test.py PRAVONIX FIXTURE_DIR SOURCE_DIR
"""
import io
import json
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import unittest
import warnings
import zipfile

import pefile

TOOL = pathlib.Path(sys.argv[1]).resolve()
FIXTURES = pathlib.Path(sys.argv[2]).resolve()
SOURCE = pathlib.Path(sys.argv[3]).resolve()
STUB = FIXTURES / "stub.exe"
RT_RCDATA = 10


def program(name):
    path = shutil.which(name)
    if not path:
        raise AssertionError(f"'{name}' is not on PATH (tools/setup.sh installs it)")
    return path


def run(*args):
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True)


def make_jar(path, manifest, entries=(), method=zipfile.ZIP_DEFLATED, manifest_method=None):
    """A jar with MANIFEST (text, or None for none) and ENTRIES (name or ZipInfo, bytes)."""
    with zipfile.ZipFile(path, "w", method) as jar:
        if manifest is not None:
            jar.writestr(zipfile.ZipInfo("META-INF/MANIFEST.MF", (2026, 1, 1, 0, 0, 0)), manifest,
                         compress_type=manifest_method if manifest_method is not None else method)
        for name, data in entries:
            jar.writestr(name, data)
    return path


def configuration_values(path):
    pe = pefile.PE(str(path))
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_RCDATA:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                if language.id == 0x0400:
                    entry = language.data.struct
                    found[name.id] = pe.get_data(entry.OffsetToData, entry.Size)[:-1]
    return found


def image_end(path):
    """Where the PE image's last section ends in the file: the jar begins there."""
    pe = pefile.PE(str(path), fast_load=True)
    return max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections)


def jvms():
    """OpenJDK 17 from Debian, and Temurin 25 where it is installed (a line says when it is not)."""
    found = [program("java")]
    temurin = pathlib.Path("/usr/lib/jvm/temurin-25-jdk-amd64/bin/java")
    if temurin.exists():
        found.append(str(temurin))
    else:
        print(f"skipped: {temurin} is not installed; only OpenJDK 17 judges", file=sys.stderr)
    return found


class EmbeddedJarTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = pathlib.Path(tempfile.mkdtemp(prefix="pravonix-keys-"))
        subprocess.run([program("openssl"), "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Pravonix test", "-keyout", str(cls.keys / "key.pem"),
                        "-out", str(cls.keys / "cert.pem")], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="pravonix-jar-"))
        shutil.copy(SOURCE / "examples" / "hello" / "splash.bmp", self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def java_jar(self):
        """A jar as Debian's jar tool writes it (deflated entries with data descriptors)."""
        classes = self.dir / "classes"
        for name, data in (("demo/Hello.class", b"\xca\xfe\xba\xbe" + bytes(range(256)) * 4), ("demo/notes.txt", b"x" * 5000)):
            (classes / name).parent.mkdir(parents=True, exist_ok=True)
            (classes / name).write_bytes(data)
        jar = self.dir / "app.jar"
        subprocess.run([program("jar"), "--create", "--file", str(jar), "--main-class", "demo.Hello", "-C", str(classes), "."],
                       check=True, capture_output=True)
        return jar

    def wrap(self, text, launcher=STUB, out="app.exe", expect=0):
        config = self.dir / "app.toml"
        config.write_text(text)
        result = run("wrap", config, "--launcher", launcher, "-o", self.dir / out)
        self.assertEqual(expect, result.returncode, result.stderr)
        return self.dir / out, result

    def sign(self, exe):
        signed = exe.with_name("signed-" + exe.name)
        signed.unlink(missing_ok=True)  # osslsigncode writes no file that exists
        osslsigncode = program("osslsigncode")
        subprocess.run([osslsigncode, "sign", "-certs", str(self.keys / "cert.pem"), "-key", str(self.keys / "key.pem"),
                        "-in", str(exe), "-out", str(signed)], check=True, capture_output=True)
        verified = subprocess.run([osslsigncode, "verify", "-CAfile", str(self.keys / "cert.pem"), "-in", str(signed)],
                                  capture_output=True, text=True)
        self.assertEqual(0, verified.returncode, verified.stdout + verified.stderr)
        return signed

    def assertReadsAsJar(self, exe, jar):
        """zipfile and unzip read EXE as JAR's entries, byte for byte, without complaint."""
        with zipfile.ZipFile(jar) as original:
            expected = {info.filename: original.read(info) for info in original.infolist()}
        with warnings.catch_warnings(), zipfile.ZipFile(exe) as archive:
            warnings.simplefilter("error")  # any warning of the reader fails the test
            self.assertIsNone(archive.testzip())
            self.assertEqual(expected, {info.filename: archive.read(info) for info in archive.infolist()})
            # Offsets count from the file's start: the first entry is where the image ends.
            self.assertEqual(image_end(exe), min(info.header_offset for info in archive.infolist()))
        tested = subprocess.run([program("unzip"), "-t", str(exe)], capture_output=True, text=True)
        self.assertEqual(0, tested.returncode, tested.stdout + tested.stderr)
        self.assertNotIn("warning", (tested.stdout + tested.stderr).lower())
        self.assertIn("No errors detected", tested.stdout)

    def test_the_output_reads_as_the_jar_wrapped_signed_and_rewrapped(self):
        jar = self.java_jar()
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertEqual("", result.stderr)
        pe = pefile.PE(str(exe))
        self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())
        self.assertReadsAsJar(exe, jar)
        self.assertEqual({17: b"true", 15: b"demo.Hello", 16: b"", 101: b"e"}, configuration_values(exe))

        signed = self.sign(exe)
        self.assertReadsAsJar(signed, jar)

        # A splash bitmap grows the resources: the jar moves back and reads again.
        moved, result = self.wrap('[splash]\nbitmap = "splash.bmp"\n[messages]\nstartup_error = "e"\n',
                                  launcher=signed, out="moved.exe")
        self.assertIn("its code signature was removed", result.stderr)
        self.assertGreater(image_end(moved), image_end(exe))
        pe = pefile.PE(str(moved))
        self.assertEqual(0, pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size)
        self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())
        self.assertReadsAsJar(moved, jar)
        self.assertEqual({17: b"true", 15: b"demo.Hello", 16: b"", 101: b"e"}, configuration_values(moved))
        self.assertReadsAsJar(self.sign(moved), jar)

        # Back to a smaller resource section: the jar moves forward.
        back, _ = self.wrap('[messages]\nstartup_error = "e"\n', launcher=moved, out="back.exe")
        self.assertEqual(image_end(exe), image_end(back))
        self.assertReadsAsJar(back, jar)
        # The same values and the same jar give the same file: nothing piles up on the way.
        self.assertEqual(exe.read_bytes(), back.read_bytes())

    def test_rewrapping_with_another_jar_replaces_it(self):
        first = make_jar(self.dir / "first.jar", "Main-Class: a.First\n", [("a/First.class", b"1" * 100)])
        second = make_jar(self.dir / "second.jar", "Main-Class: b.Second\n", [("b/Second.class", b"2" * 50)])
        exe, _ = self.wrap('[application]\nembed_jar = "first.jar"\n[messages]\nstartup_error = "e"\n')
        again, _ = self.wrap('[application]\nembed_jar = "second.jar"\n[messages]\nstartup_error = "e"\n',
                             launcher=exe, out="again.exe")
        self.assertReadsAsJar(again, second)
        self.assertEqual(b"b.Second", configuration_values(again)[15])
        # Nothing of the first jar stays: the output is the one the launcher itself gives.
        fresh, _ = self.wrap('[application]\nembed_jar = "second.jar"\n[messages]\nstartup_error = "e"\n',
                             out="fresh.exe")
        self.assertEqual(fresh.read_bytes(), again.read_bytes())
        self.assertNotEqual(first.read_bytes(), second.read_bytes())

        # A damaged jar is replaced as well, whatever is wrong with it.
        data = exe.read_bytes()
        directory = data.index(b"PK\x01\x02", image_end(exe))
        for name, damaged, warning in (
                ("a damaged record", data[:directory] + b"XX" + data[directory + 2:],
                 "its embedded jar: central directory record 1 of 2 is missing or damaged; second.jar replaces it"),
                ("cut short", data[:len(data) - 30], "")):
            with self.subTest(name):
                (self.dir / "damaged.exe").write_bytes(damaged)
                again, result = self.wrap('[application]\nembed_jar = "second.jar"\n[messages]\nstartup_error = "e"\n',
                                          launcher=self.dir / "damaged.exe", out="again.exe")
                self.assertIn(warning, result.stderr)
                self.assertEqual(fresh.read_bytes(), again.read_bytes())

    def test_a_jar_appended_by_hand_is_laid_out_again(self):
        jar = make_jar(self.dir / "app.jar", "Main-Class: demo.Hello\n", [("demo/Hello.class", b"h" * 300)])
        plain, _ = self.wrap('[application]\njar_is_executable = true\nmain_class = "demo.Hello"\nclass_path = []\n'
                             '[messages]\nstartup_error = "e"\n', out="plain.exe")
        glued = self.dir / "glued.exe"
        glued.write_bytes(plain.read_bytes() + jar.read_bytes())
        before = subprocess.run([program("unzip"), "-t", str(glued)], capture_output=True, text=True)
        self.assertIn("extra bytes at beginning", before.stdout + before.stderr)
        fixed, _ = self.wrap('[messages]\nstartup_error = "e"\n', launcher=glued, out="fixed.exe")
        self.assertReadsAsJar(fixed, jar)

    def test_a_launch_script_in_front_of_the_jar_is_left_out(self):
        jar = make_jar(self.dir / "plain.jar", "Main-Class: a.B\n", [("a/B.class", b"b" * 40)])
        with open(self.dir / "app.jar", "wb") as scripted:
            scripted.write(b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n")
            with zipfile.ZipFile(scripted, "w") as archive, zipfile.ZipFile(jar) as original:
                for info in original.infolist():
                    archive.writestr(info, original.read(info))
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertIn("app.toml:2: application.embed_jar: warning: 35 bytes in front of the jar's first entry (such as "
                      "a launch script) are not carried into the executable", result.stderr)
        self.assertReadsAsJar(exe, jar)
        self.assertNotIn(b"#!/bin/sh", exe.read_bytes())

    def test_the_main_class_and_class_path_the_jar_implies(self):
        stored, deflated, bzip2 = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2
        folded = "Manifest-Version: 1.0\r\nMain-Class: com.example.Ver\r\n yLongName\r\nClass-Path: lib/a.jar\r\n\r\n"
        # name, manifest, its method, the rest of the file, the values written or the error
        cases = [
            ("deflated manifest", "Main-Class: demo.Hello\n", deflated, "", {15: b"demo.Hello", 16: b"", 17: b"true"}),
            ("stored, folded line, CR LF", folded, stored, "", {15: b"com.example.VeryLongName"}),
            ("name in another case, blanks around", "main-class:   x.Y  \n", stored, "", {15: b"x.Y"}),
            ("configured main class wins", "Main-Class: demo.Hello\n", deflated, 'main_class = "other.Main"\n',
             {15: b"other.Main"}),
            ("configured class path kept", "Main-Class: a.B\n", deflated, 'class_path = ["lib/*.jar"]\n',
             {16: b"lib\\*.jar"}),
            ("jar_is_executable true is fine", "Main-Class: a.B\n", deflated, "jar_is_executable = true\n",
             {17: b"true"}),
            ("Main-Class only in an entry section", "Manifest-Version: 1.0\n\nName: a/B.class\nMain-Class: a.B\n",
             deflated, "", "names no Main-Class in META-INF/MANIFEST.MF (set application.main_class)"),
            ("no manifest", None, deflated, "", "names no Main-Class"),
            ("bzip2 manifest", "Main-Class: a.B\n", bzip2, "",
             "is compressed with method 12; this tool reads stored (0) and deflated (8) manifests"),
            ("a blank in the class", "Main-Class: a.B c\n", stored, "", 'Main-Class "a.B c" is not a class name'),
            ("a class too long", "Main-Class: " + "a" * 128 + "\n", stored, "",
             "Main-Class is 128 characters long (at most 127"),
            ("not in the code page", "Main-Class: a.Ж\n", stored, "", "which code page 1252 cannot carry"),
            ("not UTF-8", b"Main-Class: a.\xffB\n", stored, "", 'Main-Class "a.\ufffdB" is not UTF-8 text'),
            ("jar_is_executable false", "Main-Class: a.B\n", deflated, "jar_is_executable = false\n",
             "application.jar_is_executable is false, but the executable carries"),
            ("two Main-Class lines: the last counts", "Main-Class: a.First\nMain-Class: b.Second\n", stored, "",
             {15: b"b.Second"}),
            ("the options only -jar reads", "Main-Class: a.B\nAdd-Opens: java.base/java.lang  java.base/java.io\n"
             "Add-Exports: java.desktop/sun.awt\nEnable-Native-Access: ALL-UNNAMED\n", stored, "",
             {12: b"--add-opens java.base/java.lang=ALL-UNNAMED --add-opens java.base/java.io=ALL-UNNAMED "
                  b"--add-exports java.desktop/sun.awt=ALL-UNNAMED --enable-native-access=ALL-UNNAMED"}),
            ("in front of the configured options, once", "Main-Class: a.B\nAdd-Opens: java.base/java.lang\n", stored,
             'jvm_options = ["-Xss1m", "--add-opens", "java.base/java.lang=ALL-UNNAMED"]\n',
             {12: b"-Xss1m --add-opens java.base/java.lang=ALL-UNNAMED"}),
            ("no options asked for", "Main-Class: a.B\n", stored, "", {12: None}),
            ("not a module/package pair", "Main-Class: a.B\nAdd-Opens: java.base\n", stored, "",
             'the manifest\'s Add-Opens entry "java.base" is not a module/package pair'),
            ("native access for a module", "Main-Class: a.B\nEnable-Native-Access: my.mod\n", stored, "",
             "the manifest's Enable-Native-Access is \"my.mod\"; Java takes only ALL-UNNAMED there"),
        ]
        for name, manifest, method, rest, expected in cases:
            with self.subTest(name):
                make_jar(self.dir / "app.jar", manifest, [("a/B.class", b"b")], manifest_method=method)
                text = f'[application]\nembed_jar = "app.jar"\n{rest}[messages]\nstartup_error = "e"\n'
                if isinstance(expected, dict):
                    exe, result = self.wrap(text)
                    self.assertEqual("", result.stderr)
                    values = configuration_values(exe)
                    self.assertEqual(expected, {key: values.get(key) for key in expected})
                else:
                    (self.dir / "app.exe").unlink(missing_ok=True)
                    _, result = self.wrap(text, expect=1)
                    self.assertIn(expected, result.stderr)
                    self.assertIn("app.toml:2: application.embed_jar: ", result.stderr)
                    self.assertFalse((self.dir / "app.exe").exists())

    def test_manifest_attributes_that_only_java_jar_reads(self):
        # An application that opens java.lang by reflection, started as the launcher starts a
        # carried jar (the executable's JVM options, then -cp EXE MAIN.CLASS), runs as
        # `java -jar` runs the jar: the same class of two Main-Class lines, with java.lang open.
        source = self.dir / "src" / "a" / "First.java"
        source.parent.mkdir(parents=True)
        source.write_text('package a;\npublic class First { public static void main(String[] x) throws Exception {\n'
                          '  java.lang.reflect.Field f = String.class.getDeclaredField("value");\n'
                          '  f.setAccessible(true); System.out.println("opened"); } }\n')
        (self.dir / "src" / "b").mkdir()
        (self.dir / "src" / "b" / "Second.java").write_text(
            'package b;\npublic class Second { public static void main(String[] x) { System.out.println("second"); } }\n')
        classes = self.dir / "classes"
        subprocess.run([program("javac"), "-d", str(classes), str(source), str(self.dir / "src" / "b" / "Second.java")],
                       check=True, capture_output=True)
        entries = [(str(path.relative_to(classes)), path.read_bytes()) for path in classes.rglob("*.class")]
        jar = make_jar(self.dir / "app.jar", "Manifest-Version: 1.0\nMain-Class: b.Second\nMain-Class: a.First\n"
                       "Add-Opens: java.base/java.lang\nEnable-Native-Access: ALL-UNNAMED\n", entries)
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertEqual("", result.stderr)
        values = configuration_values(exe)
        for java in jvms():
            by_jar = subprocess.run([java, "-jar", str(jar)], capture_output=True, text=True, timeout=60)
            as_launched = subprocess.run([java, *values[12].decode().split(), "-cp", str(exe), values[15].decode()],
                                         capture_output=True, text=True, timeout=60)
            self.assertEqual(("opened\n", 0), (by_jar.stdout, by_jar.returncode), by_jar.stderr)
            self.assertEqual((by_jar.stdout, 0), (as_launched.stdout, as_launched.returncode), as_launched.stderr)
        # What has no option is warned of.
        make_jar(self.dir / "app.jar", "Main-Class: a.First\nLauncher-Agent-Class: a.Agent\nSplashScreen-Image: s.png\n",
                 entries)
        _, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertIn("app.toml:2: application.embed_jar: warning: app.jar: the manifest's Launcher-Agent-Class a.Agent "
                      "is not started: only `java -jar` starts it", result.stderr)
        self.assertIn("warning: app.jar: the manifest's SplashScreen-Image s.png is not shown: only `java -jar` shows it "
                      "(the launcher's own is splash.bitmap)", result.stderr)

    def test_archives_that_cannot_be_embedded(self):
        good = make_jar(self.dir / "good.jar", "Main-Class: a.B\n", [("a/B.class", b"b")]).read_bytes()
        end = good.rfind(b"PK\x05\x06")
        # A zip64 end record and locator in front of the end record, as zip64 writers put them.
        count, size, offset = struct.unpack("<HII", good[end + 10:end + 20])
        zip64 = (good[:end] + struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, size, offset)
                 + struct.pack("<IIQI", 0x07064B50, 0, end, 1) + good[end:end + 10]
                 + struct.pack("<HII", count, size, 0xFFFFFFFF) + good[end + 20:])
        empty = io.BytesIO()
        zipfile.ZipFile(empty, "w").close()
        split = bytearray(good)
        struct.pack_into("<H", split, end + 4, 1)
        cases = [
            ("zip64", zip64, "a zip64 archive"),
            ("split", bytes(split), "a split (multi-part) zip archive"),
            ("no entries", empty.getvalue(), "the zip archive has no entries"),
            ("not a zip", b"MZ" + b"\0" * 100, "not a jar (no zip end record at its end)"),
            ("cut short", good[:len(good) // 2] + good[end:], "the central directory"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                (self.dir / "app.jar").write_bytes(data)
                _, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n', expect=1)
                self.assertIn("app.toml:2: application.embed_jar: app.jar: " + message, result.stderr)

    def test_java_runs_a_large_jar_from_the_signed_executable(self):
        # The second directory has no size limit of its own: 3000 entries, about 300 KB of it.
        source = self.dir / "src" / "demo" / "Hello.java"
        source.parent.mkdir(parents=True)
        source.write_text('package demo;\npublic class Hello { public static void main(String[] a) {\n'
                          '  System.out.println("hello " + Hello.class.getResource("/res/pkg29/file-02999.txt") '
                          '.getPath().endsWith("02999.txt")); } }\n')
        classes = self.dir / "classes"
        subprocess.run([program("javac"), "-d", str(classes), str(source)], check=True, capture_output=True)
        for i in range(3000):
            resource = classes / "res" / f"pkg{i // 100}" / f"file-{i:05}.txt"
            resource.parent.mkdir(parents=True, exist_ok=True)
            resource.write_text(str(i))
        jar = self.dir / "app.jar"
        subprocess.run([program("jar"), "--create", "--file", str(jar), "--main-class", "demo.Hello", "-C", str(classes), "."],
                       check=True, capture_output=True)
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertEqual("", result.stderr)
        signed = self.sign(exe)
        self.assertReadsAsJar(signed, jar)
        for path in (exe, signed):
            ran = subprocess.run([program("java"), "-cp", str(path), "demo.Hello"], capture_output=True, text=True, timeout=60)
            self.assertEqual(("hello true\n", 0), (ran.stdout, ran.returncode), ran.stderr)

    def test_records_that_cannot_carry_the_second_directory_warn_and_still_read(self):
        # A comment that leaves no room for the copy's block that spans it.
        long_comment = zipfile.ZipInfo("a/First.class")
        long_comment.comment = b"c" * 65500
        jar = make_jar(self.dir / "app.jar", "Main-Class: a.B\n", [(long_comment, b"1"), ("a/B.class", b"b")])
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertIn("warning: app.jar: the comment of its record a/First.class is too long, so it cannot carry the "
                      "second directory", result.stderr)
        self.assertReadsAsJar(exe, jar)
        # A long archive comment leaves little of Java's search room for a signature.
        jar = make_jar(self.dir / "app.jar", "Main-Class: a.B\n", [("a/B.class", b"b")])
        with zipfile.ZipFile(jar, "a") as archive:
            archive.comment = b"z" * 40000
        exe, result = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        self.assertIn("warning: app.jar: its comments put 40022 bytes behind the second directory's end record, which "
                      "Java finds only within the last 65557 bytes of the file: once signed with a signature of more "
                      "than 25513 bytes", result.stderr)
        self.assertReadsAsJar(exe, jar)

    def hello_class(self, greeting):
        """The class file of a demo.Hello that prints GREETING."""
        source = self.dir / greeting / "demo" / "Hello.java"
        source.parent.mkdir(parents=True)
        source.write_text('package demo;\npublic class Hello { public static void main(String[] a) {\n'
                          f'  System.out.println("{greeting}"); }} }}\n')
        subprocess.run([program("javac"), "--release", "11", "-d", str(source.parents[1]), str(source)], check=True,
                       capture_output=True)
        return (source.parent / "Hello.class").read_bytes()

    def runs(self, path):
        """What demo.Hello prints when each runtime takes PATH as its class path."""
        printed = set()
        for java in jvms():
            ran = subprocess.run([java, "-cp", str(path), "demo.Hello"], capture_output=True, text=True, timeout=60)
            self.assertEqual(0, ran.returncode, ran.stderr)
            printed.add(ran.stdout.strip())
        self.assertEqual(1, len(printed), printed)
        return printed.pop()

    def test_a_directory_hidden_in_a_comment_never_becomes_what_java_runs(self):
        # A whole zip archive of another demo.Hello, whose offsets count from its own start:
        # Java accepts it wherever it is, once its end record is the first it meets that
        # points at a directory and a local header.
        hidden = io.BytesIO()
        with zipfile.ZipFile(hidden, "w") as archive:
            archive.writestr("demo/Hello.class", self.hello_class("hidden"))
        hidden = hidden.getvalue()
        real = self.hello_class("real")
        config = '[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n'

        def jar_with(comment_of_last=b"", comment_of_first=b"", archive_comment=b"", extra_of_last=b""):
            first = zipfile.ZipInfo("META-INF/MANIFEST.MF")
            first.comment = comment_of_first
            # Java decodes the comment of an entry it looks up as UTF-8, so the last one is
            # an entry no one looks up.
            last = zipfile.ZipInfo("z/last.txt")
            last.comment, last.extra = comment_of_last, extra_of_last
            make_jar(self.dir / "app.jar", None, [(first, "Main-Class: demo.Hello\n"), ("demo/Hello.class", real),
                                                  (last, b"z")])
            if archive_comment:
                with zipfile.ZipFile(self.dir / "app.jar", "a") as archive:
                    archive.comment = archive_comment
            return self.dir / "app.jar"

        # Comments: left out with a warning; Java then runs the class unzip lists, signed or not.
        for name, where in (("the last record's comment", "comment_of_last"),
                            ("the first record's comment", "comment_of_first"),
                            ("the archive's comment", "archive_comment")):
            with self.subTest(name):
                # The archive's comment goes on after the hidden end record: otherwise that is
                # the jar's end record for every reader, this tool's too.
                jar_with(**{where: hidden + (b"!" if where == "archive_comment" else b"")})
                exe, result = self.wrap(config)
                for path in (exe, self.sign(exe)):
                    self.assertEqual("real", self.runs(path))
                    self.assertNotIn("Java's zip reader", run("show", path).stdout)
                self.assertIn("holds a zip record signature", result.stderr)
                self.assertNotIn(hidden, exe.read_bytes())

        # An extra field before the second directory is harmless: Java meets that one first.
        with self.subTest("a well-formed extra field"):
            jar_with(extra_of_last=struct.pack("<HH", 0x7A7A, len(hidden)) + hidden)
            exe, result = self.wrap(config)
            self.assertEqual("", result.stderr)
            self.assertEqual("real", self.runs(self.sign(exe)))
        # A damaged extra field leaves no room for the second directory: signed, Java would
        # search on and find the hidden one, so the jar is refused.
        with self.subTest("a damaged extra field"):
            (self.dir / "app.exe").unlink(missing_ok=True)
            jar_with(extra_of_last=b"\x01" + hidden)
            _, result = self.wrap(config, expect=1)
            self.assertIn("once the executable is signed, Java's zip reader reads the zip directory of 1 entries whose "
                          "end record is at", result.stderr)
            self.assertIn("inside the carried jar (in a comment or an extra field) in place of the carried jar's 3 "
                          "entries", result.stderr)
            self.assertFalse((self.dir / "app.exe").exists())

        # An executable made elsewhere, the hidden directory in its last record's comment: show
        # says what Java reads, unsigned (once signed) and signed, at the offset it really uses.
        jar_with(comment_of_last=b"c" * len(hidden))
        clean, _ = self.wrap(config, out="clean.exe")
        data = clean.read_bytes()
        at = data.rindex(b"c" * len(hidden))
        crafted = self.dir / "crafted.exe"
        crafted.write_bytes(data[:at] + hidden + data[at + len(hidden):])
        self.assertReadsAsJar(crafted, self.dir / "app.jar")  # zipfile and unzip see the real entries
        signed = self.sign(crafted)
        self.assertEqual("hidden", self.runs(signed))
        hidden_end = f"0x{at + len(hidden) - 22:x}"
        shown = run("show", crafted).stdout.replace("\n#   ", " ")
        self.assertIn("# warning: once the executable is signed, Java's zip reader reads the zip directory of 1 "
                      f"entries whose end record is at {hidden_end}, inside the carried jar", shown)
        shown = run("show", signed).stdout.replace("\n#   ", " ")
        self.assertIn(f"# warning: Java's zip reader reads the zip directory of 1 entries whose end record is at "
                      f"{hidden_end}, inside the carried jar (in a comment or an extra field) in place of the carried "
                      "jar's 3 entries", shown)
        # Wrapped again, it is laid out anew without the comment: Java runs the real class.
        again, result = self.wrap('[messages]\nstartup_error = "e"\n', launcher=signed, out="again.exe")
        self.assertIn("in place of the carried jar's 3 entries", result.stderr)
        self.assertIn("holds a zip record signature", result.stderr)
        self.assertEqual("real", self.runs(self.sign(again)))

    def test_a_jar_appended_after_the_signature_is_reported(self):
        other = io.BytesIO()
        with zipfile.ZipFile(other, "w") as archive:
            archive.writestr("demo/Hello.class", self.hello_class("appended"))
        make_jar(self.dir / "app.jar", "Main-Class: demo.Hello\n", [("demo/Hello.class", self.hello_class("real"))])
        # name, the configuration, the warning's end
        cases = [
            ("a carried jar", '[application]\nembed_jar = "app.jar"\n', " in place of the carried jar's 2 entries"),
            ("none carried", '[application]\njar_is_executable = true\nmain_class = "demo.Hello"\nclass_path = []\n',
             ", while this tool sees no jar there: it lies outside the signed file, and wrap does not carry it"),
        ]
        for name, config, ending in cases:
            with self.subTest(name):
                exe, _ = self.wrap(config + '[messages]\nstartup_error = "e"\n')
                signed = self.sign(exe)
                glued = self.dir / "glued.exe"
                glued.write_bytes(signed.read_bytes() + other.getvalue())
                self.assertEqual("appended", self.runs(glued))
                expected = (f"Java's zip reader reads the zip directory of 1 entries whose end record is at "
                            f"0x{glued.stat().st_size - 22:x}, appended after the code signature{ending}")
                self.assertIn("# warning: " + expected, run("show", glued).stdout.replace("\n#   ", " "))
                # Named as a jar beside it: a launcher without a carried jar then still starts one.
                _, result = self.wrap('[application]\njar = "app.jar"\n[messages]\nstartup_error = "e"\n', launcher=glued,
                                      out="again.exe")
                self.assertIn(f"warning: {glued}: " + expected, result.stderr)

    def test_show_reports_the_jar(self):
        jar = make_jar(self.dir / "app.jar", "Main-Class: demo.Hello\nClass-Path: lib/a.jar lib/b.jar\n",
                       [("demo/Hello.class", b"h")])
        exe, _ = self.wrap('[application]\nembed_jar = "app.jar"\n[messages]\nstartup_error = "e"\n')
        embedded = exe.stat().st_size - image_end(exe)
        shown = run("show", exe)
        self.assertEqual(0, shown.returncode, shown.stderr)
        self.assertIn(f"# embed_jar: the executable carries a jar of {embedded} bytes with 2 entries; its manifest "
                      "names Main-Class demo.Hello and Class-Path lib/a.jar lib/b.jar.",
                      shown.stdout.replace("\n#   ", " "))
        self.assertGreater(embedded, jar.stat().st_size)  # the second directory
        shown = run("show", "--format", "json", exe)
        self.assertIn(f'"embedded_jar": {{"bytes": {embedded}, "entries": 2, "main_class": "demo.Hello", '
                      '"class_path": "lib/a.jar lib/b.jar"}', shown.stdout)
        # What show prints wraps the same values again, keeping the jar.
        (self.dir / "shown.toml").write_text(run("show", exe).stdout)
        again = run("wrap", self.dir / "shown.toml", "--launcher", exe, "-o", self.dir / "again.exe")
        self.assertEqual(0, again.returncode, again.stderr)
        self.assertEqual(configuration_values(exe), configuration_values(self.dir / "again.exe"))
        self.assertReadsAsJar(self.dir / "again.exe", jar)

        # Manifest values that are not UTF-8 still give TOML and JSON their readers take.
        make_jar(self.dir / "app.jar", b"Main-Class: demo.\xc3(Hello\nClass-Path: \xf4\x90lib\n", [("a/B.class", b"b")])
        exe, _ = self.wrap('[application]\nembed_jar = "app.jar"\nmain_class = "demo.Hello"\n'
                           '[messages]\nstartup_error = "e"\n')
        shown = run("show", exe)
        self.assertIn("Main-Class demo.\ufffd(Hello and Class-Path \ufffd\ufffdlib.", shown.stdout.replace("\n#   ", " "))
        tomllib.loads(shown.stdout)
        resources = json.loads(run("show", "--format", "json", exe).stdout)["resources"]
        self.assertEqual("demo.\ufffd(Hello", resources["embedded_jar"]["main_class"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
