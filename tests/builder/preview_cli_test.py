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
