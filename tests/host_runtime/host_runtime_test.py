#!/usr/bin/env python3
"""The in-process call against real Java runtimes of this machine: Debian's OpenJDK 17, and a
Temurin 25 JDK in /usr/lib/jvm where there is one (skipped, and said so, where not).

  host_runtime_test.py PRAVONIX LAUNCHER JLI_CALL SOURCE_DIR

The example configuration is wrapped with the real tool; `pravonix preview` gives the
argument text the child would get, with the example's Windows folder mapped to a host one.
jli_call then hands that text to the launcher's own code, which splits it, loads the
runtime's libjli.so through the seam and calls JLI_Launch. The application must greet with
its arguments; the runtime must wait for a thread that is no daemon; System.exit's code must
become the process's. A missing OpenJDK 17 fails the test."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

OPENJDK = Path("/usr/lib/jvm/java-17-openjdk-amd64")
TEMURIN = Path("/usr/lib/jvm/temurin-25-jdk-amd64")
WINDOWS_HOME = "C:\\Program Files\\hello"

TOOLS = {}


def release_version(home):
    """JAVA_VERSION of the runtime's release file: the text the launcher reads there."""
    for line in (home / "release").read_text().splitlines():
        if line.startswith("JAVA_VERSION="):
            return line.split("=", 1)[1].strip('"')
    raise AssertionError(f"{home}/release names no JAVA_VERSION")


class HostRuntime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        work = Path(cls.work.name)
        app = work / "hello"
        (app / "jre" / "bin").mkdir(parents=True)
        (app / "jre" / "bin" / "javaw.exe").write_bytes(b"")  # the shipped runtime preview checks
        classes = work / "classes"
        javac = OPENJDK / "bin" / "javac"
        subprocess.run([str(javac), "-d", str(classes), str(Path(TOOLS["source"]) / "tests/host_runtime/Hello.java")],
                       check=True)
        subprocess.run([str(OPENJDK / "bin" / "jar"), "--create", "--file", str(app / "hello.jar"),
                        "--main-class", "Hello", "-C", str(classes), "."], check=True)
        cls.app = app
        cls.exe = app / "hello.exe"
        subprocess.run([TOOLS["pravonix"], "wrap", str(Path(TOOLS["source"]) / "examples/hello/hello.toml"),
                        "-o", str(cls.exe), "--launcher", TOOLS["launcher"]], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def preview(self, *arguments):
        shown = subprocess.run([TOOLS["pravonix"], "preview", str(self.exe), "--at", WINDOWS_HOME + "\\hello.exe",
                                "--format", "json", "--", *arguments], capture_output=True, text=True, check=True)
        return json.loads(shown.stdout)["child"]

    def host_path(self, text):
        return text.replace(WINDOWS_HOME + "\\", str(self.app) + "/").replace(WINDOWS_HOME, str(self.app))

    def run_in_process(self, home, form, *arguments):
        child = self.preview(*arguments)
        program = '"' + child["program"] + '" '
        self.assertTrue(child["command_line"].startswith(program), child["command_line"])
        text = self.host_path(child["command_line"][len(program):])
        work = Path(self.work.name)
        (work / "arguments.txt").write_text(text)
        vector_file = work / "vector.txt"
        done = subprocess.run([TOOLS["jli_call"], str(home / "lib" / "libjli.so"), str(self.exe),
                               str(work / "arguments.txt"), release_version(home), form, str(vector_file)],
                              capture_output=True, text=True, timeout=120)
        vector = vector_file.read_text().split("\n")[:-1]
        # The launcher's split of the text is the preview's reading of the command line.
        self.assertEqual(vector, [str(self.exe)] + [self.host_path(a) for a in child["arguments"]])
        return done

    def check_runtime(self, home):
        with self.subTest("waits for the thread that is no daemon", home=str(home)):
            done = self.run_in_process(home, "console", "--name", "demo")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("Hello from the host runtime: --from pravonix --name demo\n", done.stdout)
            self.assertIn("home: " + str(self.app) + "\n", done.stdout)
            self.assertLess(done.stdout.index("main done"), done.stdout.index("worker done"), done.stdout)
        with self.subTest("System.exit's code is the process's", home=str(home)):
            done = self.run_in_process(home, "gui", "--exit", "42")
            self.assertEqual(done.returncode, 42, done.stdout + done.stderr)
            self.assertIn("Hello from the host runtime: --from pravonix --exit 42\n", done.stdout)
            self.assertIn("worker done", done.stdout)

    def test_openjdk_17(self):
        self.assertTrue((OPENJDK / "lib" / "libjli.so").is_file(), f"{OPENJDK} is missing (tools/setup.sh installs it)")
        self.assertEqual(release_version(OPENJDK).split(".")[0], "17")
        self.check_runtime(OPENJDK)

    def test_temurin_25(self):
        if not (TEMURIN / "lib" / "libjli.so").is_file():
            print(f"skipped: no Temurin 25 JDK at {TEMURIN}")
            self.skipTest(f"no Temurin 25 JDK at {TEMURIN}")
        self.assertEqual(release_version(TEMURIN).split(".")[0], "25")
        self.check_runtime(TEMURIN)


if __name__ == "__main__":
    TOOLS.update(pravonix=sys.argv[1], launcher=sys.argv[2], jli_call=sys.argv[3], source=sys.argv[4])
    unittest.main(argv=[sys.argv[0], "-v"])
