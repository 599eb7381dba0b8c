#!/usr/bin/env python3
"""The README's commands, run as written in a fresh clone whose build is done: the first
block, "Using it", the preview example (whose output must be the README's), "Trying it
under Wine", and the Maven and Gradle sections' offline commands. The clone is a copy of
the tracked files below BUILD/readme/clone, its build/ folder holding links to this build's
programs and Wine template; the lines that build (`make`, `make test`, `make demo`) are
what this build has done and are not run again.

    readme_test.py SOURCE_DIR BUILD_DIR"""
import os
import re
import resource
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
BUILD = Path(sys.argv[2]).resolve()
README = (SOURCE / "README.md").read_text()
CLONE = BUILD / "readme" / "clone"
# The most address space one of the tool's runs may take: a preview that maps without
# bound ends with an allocation failure instead of filling the machine.
ADDRESS_SPACE = 1 << 30
BUILDING = re.compile(r"^make( (test|demo))?(\s+#.*)?$")


def section(title):
    """The text of the README's section with that heading, up to the next heading of its level or above."""
    match = re.search(rf"(?m)^(#+) {re.escape(title)}\n", README)
    assert match, f"the README has no section {title!r}"
    level = len(match.group(1))
    end = re.compile(rf"(?m)^#{{1,{level}}} ")
    rest = README[match.end():]
    found = end.search(rest)
    return rest[:found.start()] if found else rest


def blocks(text, language="sh"):
    """The fenced blocks of that language, those indented in a list item dedented."""
    found = re.findall(rf"(?ms)^( *)```{language}\n(.*?)^\1```\n", text)
    return [re.sub(rf"(?m)^{indent}", "", body) for indent, body in found]


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def shell(script, bounded=False):
    """Runs the lines with bash -e from the clone's root; output goes through a file, since
    Wine's helper processes can keep a pipe open after the program ends."""
    script = "\n".join(line for line in script.split("\n") if not BUILDING.match(line.strip()))
    log = CLONE.parent / "output.txt"
    with open(log, "w") as out:
        result = subprocess.run(["bash", "-e", "-c", script], cwd=CLONE, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=600,
                                preexec_fn=limited if bounded else None)
    return result.returncode, log.read_text(errors="replace")


def tracked_files():
    listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z"], capture_output=True)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode().split("\0") if name]
    return [str(path.relative_to(SOURCE)) for path in SOURCE.rglob("*")
            if path.is_file() and not path.relative_to(SOURCE).parts[0] in ("build", ".git")]


def make_clone():
    if CLONE.parent.exists():
        shutil.rmtree(CLONE.parent)
    for name in tracked_files():
        source = SOURCE / name
        if source.is_file() and not source.is_symlink():
            (CLONE / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, CLONE / name)
    build = CLONE / "build"
    build.mkdir()
    for name, target in (("pravonix", BUILD / "host" / "pravonix"),
                         ("pravonix-launcher.exe", BUILD / "windows" / "pravonix-launcher.exe"),
                         ("host", BUILD / "host"), ("windows", BUILD / "windows"), ("wine", BUILD / "wine")):
        (build / name).symlink_to(target)


class Readme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for need in (BUILD / "host" / "pravonix", BUILD / "windows" / "pravonix-launcher.exe",
                     BUILD / "windows" / "recorder.exe"):
            if not need.is_file():
                raise AssertionError(f"{need} is missing: run make first")
        make_clone()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(CLONE.parent, ignore_errors=True)

    def test_1_the_first_block_and_using_it(self):
        first = blocks(README.split("\n## ", 1)[0])[0]
        code, output = shell(first, bounded=True)
        self.assertEqual(0, code, output)
        self.assertTrue((CLONE / "MyApp.exe").is_file())
        using = blocks(section("Using it"))[0]
        code, output = shell(using, bounded=True)
        # The starter's runtime and jar are not there yet: the preview ends as the launcher
        # would, with exit code 1, after every command before it has run.
        self.assertEqual(1, code, output)
        self.assertTrue((CLONE / "starter" / "App.exe").is_file(), output)
        self.assertIn('file_version = "1.4.2.0"', output)
        self.assertIn(r'"C:\Program Files\App\App.exe" a b', output)
        self.assertRegex(output, r"(?m)^exit code: +1$")

    def test_2_the_preview_example_shows_what_the_readme_shows(self):
        text = section("Before any Windows machine: `pravonix preview`")
        example = next(block for block in blocks(text, "") if block.startswith("$ "))
        command, _, shown = example.partition("\n")
        # The example's folder as make demo leaves it.
        subprocess.run(["bash", str(CLONE / "examples" / "hello" / "demo.sh"), "build", "--folder-only"], cwd=CLONE,
                       check=True, stdout=subprocess.DEVNULL)
        code, output = shell(command[2:], bounded=True)
        self.assertEqual(0, code, output)
        self.assertEqual(shown, output)

    def test_3_trying_it_under_wine(self):
        (CLONE / "starter").mkdir(exist_ok=True)
        if not (CLONE / "starter" / "App.exe").is_file():
            self.assertEqual(0, shell("build/pravonix init starter/app.toml && "
                                      "build/pravonix wrap starter/app.toml -o starter/App.exe")[0])
        code, output = shell(blocks(section("Trying it under Wine"))[0])
        self.assertEqual(0, code, output)
        record = CLONE / "starter" / "jre" / "bin" / "pvx-record.txt"
        self.assertTrue(record.is_file(), output)
        self.assertRegex(output, r'(?m)^cmdline: ".*\\starter\\jre\\bin\\javaw\.exe" .*-jar ".*\\starter\\app\.jar" a b$')
        self.assertIn("\ncwd:     Z:" + str(CLONE).replace("/", "\\") + "\n", output)

    def test_4_the_first_blocks_executable_previewed_from_the_clones_root(self):
        # The clone's root holds the build's links and, after the Wine section, a Wine prefix
        # whose drive links lead to the host's root.
        if not (CLONE / "MyApp.exe").is_file():
            self.assertEqual(0, shell(blocks(README.split("\n## ", 1)[0])[0], bounded=True)[0])
        code, output = shell("build/pravonix preview MyApp.exe -- a b", bounded=True)
        self.assertEqual(1, code, output)
        self.assertIn("  | MyApp could not be started.", output)

    def test_5_maven_and_gradle_offline(self):
        maven, gradle = blocks(section("Maven")), blocks(section("Gradle"))
        code, output = shell(maven[0])
        self.assertEqual(0, code, output)
        self.assertTrue((CLONE / "examples" / "maven" / "target" / "hello-1.4.2.exe").is_file(), output)
        code, output = shell(gradle[0])
        self.assertEqual(0, code, output)
        self.assertTrue((CLONE / "examples" / "gradle" / "build" / "hello-1.4.2.exe").is_file(), output)

    def test_6_a_runtime_linked_with_jlink(self):
        # No Windows JDK can be had here: the Linux JDK's own jmods stand in for the Windows
        # JDK's, which proves the commands and their options as written.
        jdk = Path("/usr/lib/jvm/java-17-openjdk-amd64")
        self.assertTrue((jdk / "jmods" / "java.base.jmod").is_file(), "Debian's openjdk-17-jmods is missing")
        linked = blocks(section("A Windows runtime to ship"))[1]
        self.assertIn("jdk-21.0.5+11/jmods", linked)
        app = CLONE / "jlink-app"
        (app / "classes").mkdir(parents=True)
        subprocess.run(["javac", "-d", str(app / "classes"), str(SOURCE / "examples" / "maven" / "src" / "main" / "java" /
                                                                 "demo" / "Hello.java")], check=True)
        subprocess.run(["jar", "cf", str(CLONE / "myapp.jar"), "-C", str(app / "classes"), "."], check=True)
        code, output = shell(linked.replace("jdk-21.0.5+11/jmods", str(jdk / "jmods")))
        self.assertEqual(0, code, output)
        self.assertIn("java.base", output.split("\n")[0])  # what jdeps found
        modules = subprocess.run([str(CLONE / "MyApp" / "jre" / "bin" / "java"), "--list-modules"],
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("java.desktop@17", modules)
        self.assertNotIn("java.sql", modules)
        # Another feature release's jlink refuses these modules.
        other = Path("/usr/lib/jvm/temurin-25-jdk-amd64/bin/jlink")
        if not other.is_file():
            print(f"skipped: {other} is missing, so the check of another release's jlink did not run")
            return
        refused = subprocess.run([str(other), "--module-path", str(jdk / "jmods"), "--add-modules", "java.base",
                                  "--output", str(app / "other")], capture_output=True, text=True)
        self.assertNotEqual(0, refused.returncode, refused.stdout)
        self.assertIn("does not match target java.base version", refused.stdout + refused.stderr)
        self.assertFalse((app / "other" / "bin").exists())

    def test_the_examples_comment_names_its_outputs(self):
        comment = (SOURCE / "examples" / "hello" / "hello.toml").read_text().split("\n\n", 1)[0]
        self.assertIn("`make demo` writes build/demo/hello/hello.exe", comment)
        self.assertIn("`build/pravonix wrap examples/hello/hello.toml` alone writes\n# examples/hello/hello.exe", comment)
        subprocess.run(["bash", str(CLONE / "examples" / "hello" / "demo.sh"), "build", "--folder-only"], cwd=CLONE,
                       check=True, stdout=subprocess.DEVNULL)
        self.assertTrue((CLONE / "build" / "demo" / "hello" / "hello.exe").is_file())
        code, output = shell("build/pravonix wrap examples/hello/hello.toml", bounded=True)
        self.assertEqual(0, code, output)
        self.assertTrue((CLONE / "examples" / "hello" / "hello.exe").is_file())

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
