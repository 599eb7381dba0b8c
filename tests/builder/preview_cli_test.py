#!/usr/bin/env python3
"""pravonix preview from the command line: the machine it is given (the executable's
folder at --at, --map, --env, --registry, --free-memory, --no-wow64), the exit code that is
the launcher's, the host folders it never writes, and its own errors. How closely the
simulation follows the real launcher is tested under Wine (tests/e2e/test_preview.py).

    preview_cli_test.py PRAVONIX FIXTURE_DIR
"""
import fnmatch
import json
import os
import pathlib
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(sys.argv[1]).resolve()
STUB = pathlib.Path(sys.argv[2]).resolve() / "stub.exe"


def run(*args, env=None):
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True, env=env)


# The most address space a preview may take: a machine that grows without bound ends with
# an allocation failure instead of filling the host's memory.
ADDRESS_SPACE = 1 << 30


def bounded(*args, env=None):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True, env=env,
                          preexec_fn=limit)


class Preview(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="pravonix-preview-"))
        self.app = self.dir / "app"
        self.app.mkdir()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def wrap(self, config, runtime=True):
        (self.dir / "app.toml").write_text(config, encoding="utf-8")
        exe = self.app / "MyApp.exe"
        result = run("wrap", self.dir / "app.toml", "--launcher", STUB, "-o", exe)
        self.assertEqual(0, result.returncode, result.stderr)
        if runtime:
            (self.app / "jre" / "bin").mkdir(parents=True)
            (self.app / "jre" / "bin" / "javaw.exe").write_bytes(b"MZ" + bytes(100))
        return exe

    def preview(self, exe, *args, expect=0):
        result = run("preview", exe, "--format", "json", *args)
        self.assertEqual(expect, result.returncode, result.stderr + result.stdout)
        self.assertEqual("", result.stderr)
        return json.loads(result.stdout)

    def test_the_machine_it_is_given(self):
        tools = self.dir / "tools"
        tools.mkdir()
        (tools / "extra.jar").write_bytes(b"PK")
        reg = self.dir / "machine.reg"
        reg.write_bytes("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Example]\r\n"
                        "\"Mode\"=\"caf\u20ac\"\r\n".encode("utf-16"))
        exe = self.wrap('[runtime]\nbundled = "jre"\n'
                        '[application]\nmain_class = "a.Main"\nclass_path = ["D:\\\\Tools\\\\*.jar"]\n'
                        'jvm_options = ["-Dmode=%HKEY_CURRENT_USER\\\\Software\\\\Example\\\\Mode%", "-Dwho=%WHO%"]\n'
                        '[heap]\nmax_percent = 50\n'
                        '[messages]\nstartup_error = "Failed."\n')
        shown = self.preview(exe, "--at", r"E:\Apps\My App\MyApp.exe", "--map", f"D:\\Tools={tools}",
                             "--registry", reg, "--env", "WHO=somebody", "--free-memory", "1000",
                             "--no-wow64", "--", "one", "two words")
        child = shown["child"]
        self.assertEqual(r"E:\Apps\My App\jre\bin\javaw.exe", child["program"])
        self.assertEqual(["-Xmx500m", "-Dmode=caf\u20ac", "-Dwho=somebody", "-classpath",
                          r"D:\Tools\extra.jar", "a.Main", "one", "two words"],
                         child["arguments"])
        self.assertEqual(r"E:\Apps\My App", child["working_directory"])
        self.assertIn("WOW64:\t\tno", shown["debug_log"])
        self.assertTrue(shown["log_with_added_debug_option"])
        # The log of the launch with the option added tells the arguments of the launch as given.
        program = '"' + child["program"] + '" '
        self.assertTrue(child["command_line"].startswith(program))
        self.assertIn("Launcher args:\t" + child["command_line"][len(program):], shown["debug_log"])

    def test_exit_code_and_message_are_the_launchers(self):
        exe = self.wrap('[runtime]\nbundled = "missing"\n[application]\njar = "app.jar"\n'
                        '[messages]\ntitle = "My App"\nstartup_error = "Failed."\n'
                        'bundled_runtime_error = "No runtime."\nsupport_url = "https://help.example/x"\n')
        shown = self.preview(exe, expect=1)
        self.assertIsNone(shown["child"])
        self.assertEqual([{"caption": "My App", "text": "No runtime."}], shown["message_boxes"])
        self.assertEqual(["https://help.example/x"], shown["opened_pages"])
        text = run("preview", exe)
        self.assertEqual(1, text.returncode)
        self.assertIn("message box:  My App\n  | No runtime.\n", text.stdout)

    def test_the_in_process_decision(self):
        """The library the launcher would call with the vector and command line it would
        pass, or the reason for the child, in both outputs."""
        exe = self.wrap('[runtime]\nbundled = "jre"\nin_process = true\n[application]\njar = "app.jar"\n'
                        '[messages]\nstartup_error = "Failed."\n')
        pe = bytearray(0x200)
        pe[0:2], pe[0x3c], pe[0x80:0x84], pe[0x84:0x86] = b"MZ", 0x80, b"PE\0\0", (0x14c).to_bytes(2, "little")
        (self.app / "jre" / "bin" / "jli.dll").write_bytes(bytes(pe))
        release = self.app / "jre" / "release"
        release.write_text('JAVA_VERSION="17.0.9"\n')
        at = r"C:\Apps\MyApp\MyApp.exe"
        library = r"C:\Apps\MyApp\jre\bin\jli.dll"
        shown = self.preview(exe, "--at", at, "--", "one", "two words")
        self.assertIsNone(shown["child"], shown)
        call = shown["in_process"]
        self.assertEqual((True, None, library, True), (call["runs"], call["reason"], call["library"], call["javaw"]))
        self.assertEqual([at, "-jar", r"C:\Apps\MyApp\app.jar", "one", "two words"], call["arguments"])
        self.assertEqual('"%s" -jar "C:\\Apps\\MyApp\\app.jar" one "two words"' % at, call["cmd_to_args"])
        self.assertEqual(r"C:\Apps\MyApp", call["working_directory"])
        self.assertIn("In process:\tyes, %s (runtime 17.0.9)" % library, shown["debug_log"])
        text = run("preview", exe, "--at", at)
        self.assertIn("in process:   yes, JLI_Launch of %s in the launcher's own process (javaw form)\n" % library,
                      text.stdout)
        self.assertIn("  [0] %s\n  [1] -jar\n" % at, text.stdout)

        release.write_text('JAVA_VERSION="1.8.0_392"\n')
        shown = self.preview(exe, "--at", at)
        reason = "the runtime's version 1.8.0_392 is older than 9"
        self.assertEqual({"runs": False, "reason": reason, "library": None}, shown["in_process"])
        self.assertEqual(r"C:\Apps\MyApp\jre\bin\javaw.exe", shown["child"]["program"])
        self.assertIn("in process:   no, %s\n" % reason, run("preview", exe, "--at", at).stdout)

        # Without the key the report has no in-process part.
        plain = self.wrap('[runtime]\nbundled = "jre"\n[application]\njar = "app.jar"\n'
                          '[messages]\nstartup_error = "Failed."\n', runtime=False)
        self.assertIsNone(self.preview(plain, "--at", at)["in_process"])
        self.assertNotIn("in process:", run("preview", plain, "--at", at).stdout)

        # A launch that ends before the decision (here: no runtime at all) has no reason.
        exe = self.wrap('[runtime]\nbundled = "jre"\nin_process = true\n[application]\njar = "app.jar"\n'
                        '[messages]\nstartup_error = "Failed."\n', runtime=False)
        for name in ("javaw.exe", "jli.dll"):
            (self.app / "jre" / "bin" / name).unlink()
        shown = self.preview(exe, "--at", at, expect=1)
        self.assertEqual({"runs": False, "reason": None, "library": None}, shown["in_process"])
        self.assertIn("in process:   not decided: the launch ended before it\n", run("preview", exe, "--at", at).stdout)

    def test_host_folders_are_never_written(self):
        exe = self.wrap('[runtime]\nbundled = "jre"\nprivate_process_name = true\n'
                        '[application]\njar = "app.jar"\n[messages]\nstartup_error = "Failed."\n')
        before = sorted(p.relative_to(self.app) for p in self.app.rglob("*"))
        shown = self.preview(exe, "--", "--pvx-debug")
        self.assertEqual(r"C:\Program Files\MyApp\jre\pravonix-tmp\MyApp.exe", shown["child"]["program"])
        self.assertFalse(shown["log_with_added_debug_option"])
        self.assertEqual(before, sorted(p.relative_to(self.app) for p in self.app.rglob("*")))

    def test_links_in_the_executables_folder(self):
        # An options file linked to the tool's own environment, two links to ".", a link
        # to a folder beside them that the class path goes through, and a link out.
        exe = self.wrap('[runtime]\nbundled = "jre"\n[application]\nmain_class = "a.Main"\n'
                        'class_path = ["%EXEDIR%\\\\current\\\\*.jar"]\n[messages]\nstartup_error = "Failed."\n')
        (self.app / "lib").mkdir()
        (self.app / "lib" / "one.jar").write_bytes(b"PK")
        (self.app / "MyApp.pvx.ini").symlink_to("/proc/self/environ")
        (self.app / "self").symlink_to(".")
        (self.app / "again").symlink_to(".")
        (self.app / "current").symlink_to("lib")
        (self.app / "usr").symlink_to("/usr")
        secret = "pvx-secret-0123456789"
        result = bounded("preview", exe, "--format", "json", env=dict(os.environ, PVX_CI_TOKEN=secret))
        self.assertEqual(0, result.returncode, result.stderr[-2000:])
        self.assertNotIn(secret, result.stdout)
        shown = json.loads(result.stdout)
        self.assertEqual(["-classpath", r"C:\Program Files\MyApp\current\one.jar", "a.Main"],
                         shown["child"]["arguments"])
        for name in ("MyApp.pvx.ini", "usr"):
            self.assertIn(f"pravonix: warning: {self.app / name}: a link out of the mapped folder", result.stderr)

    def test_a_big_tree_is_mapped_as_it_is_used(self):
        # /usr holds a link to "." (bin/X11) and links out of it; the class path looks into
        # one folder of it.
        exe = self.wrap('[runtime]\nbundled = "jre"\n[application]\nmain_class = "a.Main"\n'
                        'class_path = ["D:\\\\X\\\\share\\\\java\\\\ant-*.jar"]\n'
                        '[messages]\nstartup_error = "Failed."\n')
        java = pathlib.Path("/usr/share/java")
        expected = sorted((item.name for item in java.iterdir()
                           if fnmatch.fnmatch(item.name.upper(), "ANT-*.JAR") and item.resolve().is_file()
                           and item.resolve().is_relative_to("/usr")), key=str.upper)
        self.assertTrue(expected, "Debian's ant package is missing")
        result = bounded("preview", exe, "--format", "json", "--map", "D:\\X=/usr")
        self.assertEqual(0, result.returncode, result.stderr[-2000:])
        arguments = json.loads(result.stdout)["child"]["arguments"]
        self.assertEqual(";".join("D:\\X\\share\\java\\" + name for name in expected), arguments[1])

    def test_code_pages_of_the_executable_and_the_system(self):
        texts = ('[runtime]\nbundled = "jre"\n[application]\njar = "app.jar"\njvm_options = ["-Dwho=%PVX_WHO%"]\n'
                 '[messages]\ntitle = "Café"\nstartup_error = "Échec"\nbundled_runtime_error = "{error}"\n')
        (self.app / "app.jar").write_bytes(b"PK")
        # UTF-8 texts read as UTF-8, and the manifest's UTF-8 honoured: no "system speaks" line.
        utf8 = self.wrap('[executable]\ncode_page = "utf-8"\n' + texts.format(error="Нет среды Java"))
        shown = self.preview(utf8, "--at", r"C:\Программы\Моё\MyApp.exe", "--env", "PVX_WHO=Жуков", "--", "Ωμέγα")
        self.assertEqual(r"C:\Программы\Моё\jre\bin\javaw.exe", shown["child"]["program"])
        self.assertEqual(["-Dwho=Жуков", "-jar", r"C:\Программы\Моё\app.jar", "Ωμέγα"], shown["child"]["arguments"])
        self.assertFalse(any(line.startswith("Code page:") for line in shown["debug_log"]), shown["debug_log"])
        self.assertEqual([], shown["warnings"])
        # On a system that ignores the manifest the launcher says so, and texts stay UTF-8.
        older = self.preview(utf8, "--system-code-page", "1252", "--at", r"C:\Apps\Café\MyApp.exe")
        self.assertIn("Code page:\t65001 configured, but the system speaks 1252", older["debug_log"])
        shutil.rmtree(self.app / "jre")

        # 1252 texts in a folder whose name 1252 lacks: the launcher sees "?" and does not
        # find its runtime, as under Wine; a value and an argument lose those characters too.
        plain = self.wrap(texts.format(error="No Java runtime in jre"))
        cyrillic = r"C:\Программы\Моё\MyApp.exe"
        shown = self.preview(plain, "--at", cyrillic, expect=1)
        self.assertIsNone(shown["child"])
        self.assertEqual([{"caption": "Café", "text": "No Java runtime in jre"}], shown["message_boxes"])
        self.assertEqual(["the executable's path holds characters that code page 1252 lacks: the launcher sees it "
                          r"as C:\?????????\???\MyApp.exe"], shown["warnings"])
        shown = self.preview(plain, "--at", r"C:\Apps\Café\MyApp.exe", "--env", "PVX_WHO=Jürgen Жуков", "--", "Ωμέγα")
        self.assertEqual(["-Dwho=Jürgen ?????", "-jar", r"C:\Apps\Café\app.jar", "?????"], shown["child"]["arguments"])
        # A Cyrillic system speaks the folder's name.
        shown = self.preview(plain, "--at", cyrillic, "--system-code-page", "1251")
        self.assertEqual(r"C:\Программы\Моё\jre\bin\javaw.exe".encode("cp1251").decode("cp1252"),
                         shown["child"]["program"])
        self.assertEqual([], shown["warnings"])
        bad = run("preview", plain, "--system-code-page", "932")
        self.assertEqual((2, ""), (bad.returncode, bad.stdout))
        self.assertIn("--system-code-page takes one of 437, 850", bad.stderr)

    def test_files_the_runtime_would_not_find(self):
        (self.app / "lib").mkdir()
        (self.app / "lib" / "a.jar").write_bytes(b"PK")
        cases = [
            ('[application]\njar = "app.jar"\n',
             [r"the jar C:\Program Files\MyApp\app.jar does not exist: the runtime would fail "
              '("Unable to access jarfile")']),
            ('[application]\nmain_class = "a.Main"\nclass_path = ["%EXEDIR%\\\\lib\\\\*.jar", "%EXEDIR%\\\\conf", "lib"]\n',
             [r"the class-path entry C:\Program Files\MyApp\conf does not exist: the runtime passes it over, and a "
              "class it should hold is not found"]),
            ('[application]\nmain_class = "a.Main"\nclass_path = ["%EXEDIR%\\\\lib\\\\*.zip"]\n',
             ['the class path expands to nothing: the runtime would find no main class ("Could not find or load '
              'main class")']),
            ('[application]\njar = "lib/a.jar"\n', []),
        ]
        for config, warnings in cases:
            with self.subTest(config=config):
                exe = self.wrap('[runtime]\nbundled = "jre"\n' + config + '[messages]\nstartup_error = "Failed."\n',
                                runtime=not (self.app / "jre").exists())
                self.assertEqual(warnings, self.preview(exe)["warnings"])
                text = run("preview", exe).stdout
                for warning in warnings:
                    self.assertIn("\nwarning:      " + warning + "\n", text)

    def test_its_own_errors(self):
        exe = self.wrap('[application]\njar = "app.jar"\n[messages]\nstartup_error = "Failed."\n', runtime=False)
        bad = self.dir / "bad.reg"
        bad.write_text("REGEDIT4\n\n[HKEY_CURRENT_USER\\x]\n\"v\"=dword:xyz\n")
        for args, code, message in [
                ([], 2, "preview takes one executable"),
                ([exe, exe], 2, "preview takes one executable"),
                ([exe, "--format", "xml"], 2, "--format takes text or json"),
                ([exe, "--free-memory", "lots"], 2, "--free-memory takes a number"),
                ([exe, "--frobnicate"], 2, "unknown option --frobnicate"),
                ([STUB], 1, "carries no Pravonix configuration"),
                ([exe, "--registry", bad], 1, f"{bad}:4: 'xyz' is not a dword"),
                ([exe, "--map", f"D:\\x={self.dir / 'none'}"], 1, "not a folder"),
                ([exe, "--env-file", self.dir], 1, f"{self.dir}: a folder, not a file of NAME=VALUE lines"),
                ([exe, "--at", "relative\\MyApp.exe"], 1, "is not a full Windows path"),
                ([self.dir / "none.exe", "--", "--help"], 1, "cannot read")]:
            with self.subTest(args=args):
                result = run("preview", *args)
                self.assertEqual(code, result.returncode, result.stderr)
                self.assertEqual("", result.stdout)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
