#!/usr/bin/python3
"""The Maven plugin and the Maven and Gradle examples, built offline from Debian's packages:
the executable each build writes is read back by `pravonix show`, started under Wine with the
recording runtime, and the arguments that runtime received are run with the host's Java; a
broken configuration fails each build with the tool's FILE:LINE message.

    build_tools_test.py --build BUILD_DIR

BUILD_DIR holds windows/ and host/ (the launcher, the tool, the helpers). Everything the run
makes goes below BUILD_DIR/integrations, which each run starts afresh."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import tomllib
import unittest
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))

from harness.app import App  # noqa: E402
from harness.wine import PrerequisiteMissing, WineSession  # noqa: E402

DEBIAN_REPOSITORY = Path("/usr/share/maven-repo")
VERSION = "1.4.2"
GREETING = "Hello from {title} 1.4.2, --from pravonix"
BROKEN = "\n[single_instance]\nmutex = 42\n"   # appended: its last line is wrong


class Context:
    build = None
    work = None
    session = None
    repository = None
    gradle_home = None

    @classmethod
    def tool(cls):
        return cls.build / "host" / "pravonix"

    @classmethod
    def launcher(cls):
        return cls.build / "windows" / "pravonix-launcher.exe"


# Builds are short runs of a JVM: its quick compiler alone takes a third of the CPU time.
QUICK_JVM = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC"


def run(command, cwd, timeout=300):
    env = dict(os.environ, MAVEN_OPTS=QUICK_JVM, GRADLE_OPTS=QUICK_JVM)
    return subprocess.run([str(part) for part in command], cwd=cwd, stdin=subprocess.DEVNULL, env=env,
                          capture_output=True, text=True, timeout=timeout)


def host_path(session, windows):
    """The host path of a Windows path in the prefix (C:\\...) or on the host (Z:\\...)."""
    if windows[:3].upper() == "C:\\":
        return str(session.drive_c.joinpath(*windows[3:].split("\\")))
    if windows[:3].upper() == "Z:\\":
        return "/" + windows[3:].replace("\\", "/")
    return windows


def host_arguments(session, argv):
    """The runtime's arguments (without its own name) as the host's java takes them: the
    class path's entries mapped back to host paths and joined with ":"."""
    args = list(argv[1:])
    for i, arg in enumerate(args[:-1]):
        if arg in ("-classpath", "-cp"):
            args[i + 1] = ":".join(host_path(session, entry) for entry in args[i + 1].split(";"))
    return args


def maven(project, *goals, **properties):
    defaults = {"maven.repo.local": Context.repository, "pravonix.tool": Context.tool(),
                "pravonix.launcher": Context.launcher()}
    defaults.update(properties)
    return run(["mvn", "-o", "-B", "--no-transfer-progress", "-Dstyle.color=never"] + [f"-D{k}={v}" for k, v in defaults.items()] +
               list(goals), cwd=project)


def gradle(project, *tasks):
    return run(["gradle", "--offline", "--no-daemon", "-g", Context.gradle_home, f"-Ppravonix={Context.tool()}",
                f"-PpravonixLauncher={Context.launcher()}"] + list(tasks), cwd=project)


class BuildCase(unittest.TestCase):
    """One example: its build, what the executable carries, and how it runs."""
    example = None      # the folder below examples/
    title = None        # the application's Implementation-Title
    exe = None          # the executable the build writes, relative to the project
    jar = None          # the jar it embeds, relative to the project

    def project(self, name):
        folder = Context.work / name
        if folder.exists():
            shutil.rmtree(folder)
        shutil.copytree(SOURCE / "examples" / self.example, folder)
        return folder

    def build(self, project):
        raise NotImplementedError

    def check_built(self, project, result):
        """The executable carries the project's version and its jar, runs under Wine in the
        class-path form, and its arguments run the application on the host."""
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        exe, jar = project / self.exe, project / self.jar
        self.assertTrue(exe.is_file(), result.stdout)

        shown = run([Context.tool(), "show", exe], cwd=project)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        parsed = tomllib.loads(shown.stdout)
        self.assertEqual(parsed["version"]["file_version"], VERSION + ".0")
        self.assertEqual(parsed["version"]["product_version"], VERSION)
        self.assertEqual(parsed["application"]["main_class"], "demo.Hello")
        # The executable is the jar: a zip archive holding the jar's entries, which show reports.
        with zipfile.ZipFile(exe) as inside, zipfile.ZipFile(jar) as original:
            self.assertIsNone(inside.testzip())
            self.assertEqual(sorted(inside.namelist()), sorted(original.namelist()))
            entries = len(original.namelist())
        comments = re.sub(r"\n#\s+", " ", shown.stdout)
        self.assertRegex(comments, rf"embed_jar: the executable carries a jar of \d+ bytes with {entries} entries; "
                                   r"its manifest names Main-Class demo\.Hello\.")

        app = App(Context.session, self.example + "-hello")
        self.addCleanup(app.finish)
        shutil.copyfile(exe, app.exe)
        app.add_runtime("jre")
        outcome = app.launch()
        self.assertEqual(("exit", 0, []), (outcome.status, outcome.exit_code, outcome.boxes), outcome)
        argv = outcome.child().argv
        classpath = argv.index("-classpath")
        self.assertEqual(argv[classpath + 1].split(";")[0], app.exe_windows, argv)
        self.assertEqual(argv[classpath + 2:], ["demo.Hello", "--from", "pravonix"], argv)

        ran = run(["java"] + host_arguments(Context.session, argv), cwd=project, timeout=60)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(ran.stdout.strip(), GREETING.format(title=self.title))

    def check_the_files_own_keys_stand(self, build):
        """A key the file sets, quoted or not, stands against the project's version, and a file
        that names its jar gets no artifact embedded: the tool decides by its TOML reader."""
        project = self.project(self.example + "-own-keys")
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        config.write_text(config.read_text().replace("[application]\n", '[application]\n"jar" = "lib/app.jar"\n')
                          .replace("[version]\n", '[version]\n"file_version" = "3.0"\n'))
        result = build(project)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        exe = project / self.exe
        shown = run([Context.tool(), "show", exe], cwd=project)
        parsed = tomllib.loads(shown.stdout)
        self.assertEqual(parsed["version"]["file_version"], "3.0")
        self.assertEqual(parsed["version"]["product_version"], VERSION)
        self.assertEqual(parsed["application"]["jar"], "lib\\app.jar")
        self.assertNotIn("jar_is_executable", parsed["application"])
        self.assertNotIn("embed_jar:", shown.stdout)
        with self.assertRaises(zipfile.BadZipFile):
            zipfile.ZipFile(exe)

    def check_broken(self, project, result):
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        line = len(config.read_text().splitlines())   # the appended mutex
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"{config}:{line}: single_instance.mutex: wrong type: expected a string, found an integer", result.stdout + result.stderr)
        self.assertFalse((project / self.exe).exists())


class MavenExample(BuildCase):
    example = "maven"
    title = "hello-maven"
    exe = f"target/hello-{VERSION}.exe"
    jar = f"target/hello-{VERSION}.jar"

    def test_install_builds_runs_and_carries_the_executable(self):
        project = self.project("maven-good")
        result = maven(project, "install")
        self.check_built(project, result)
        installed = Context.repository / "org" / "pravonix" / "examples" / "hello" / VERSION
        self.assertEqual((installed / f"hello-{VERSION}-windows.exe").read_bytes(), (project / self.exe).read_bytes())

    def test_a_broken_configuration_fails_the_build_with_the_tools_message(self):
        project = self.project("maven-broken")
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        config.write_text(config.read_text() + BROKEN)
        result = maven(project, "package")
        self.check_broken(project, result)
        self.assertIn("[ERROR] Failed to execute goal org.pravonix:pravonix-maven-plugin", result.stdout)

    def test_overrides_and_a_version_in_the_file(self):
        project = self.project("maven-overrides")
        pom = project / "pom.xml"
        pom.write_text(pom.read_text().replace(
            "<artifactId>pravonix-maven-plugin</artifactId>",
            "<artifactId>pravonix-maven-plugin</artifactId><configuration><overrides>"
            "<single_instance.mutex>${project.groupId}.${project.artifactId}</single_instance.mutex>"
            "<messages.title>Hello ${project.version}</messages.title>"
            "</overrides></configuration>", 1))
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        # Without the embedded jar the file names its own: a file that names none is refused.
        config.write_text(config.read_text().replace("[version]\n", '[version]\nfile_version = "2.0"\n')
                          .replace("[application]\n", '[application]\njar = "hello.jar"\n'))
        result = maven(project, "package", **{"pravonix.embed": "false"})
        self.assertEqual(result.returncode, 0, result.stdout)
        shown = run([Context.tool(), "show", project / self.exe], cwd=project)
        parsed = tomllib.loads(shown.stdout)
        self.assertEqual(parsed["single_instance"]["mutex"], "org.pravonix.examples.hello")
        self.assertEqual(parsed["messages"]["title"], f"Hello {VERSION}")
        self.assertEqual(parsed["version"]["file_version"], "2.0")   # the file's, not the project's
        self.assertEqual(parsed["version"]["product_version"], VERSION)
        self.assertNotIn("main_class", parsed.get("application", {}))

    def test_the_files_own_keys_stand(self):
        self.check_the_files_own_keys_stand(lambda project: maven(project, "package"))

    def test_skip_and_a_missing_tool(self):
        project = self.project("maven-options")
        skipped = maven(project, "package", **{"pravonix.skip": "true"})
        self.assertEqual(skipped.returncode, 0, skipped.stdout)
        self.assertIn("pravonix:wrap skipped", skipped.stdout)
        self.assertFalse((project / self.exe).exists())
        missing = maven(project, "package", **{"pravonix.tool": project / "no-such-tool"})
        self.assertNotEqual(missing.returncode, 0)
        self.assertIn("cannot run " + str(project / "no-such-tool"), missing.stdout)

    def test_the_file_version_from_a_snapshot_version(self):
        project = self.project("maven-snapshot")
        pom = project / "pom.xml"
        pom.write_text(pom.read_text().replace(f"<version>{VERSION}</version>", "<version>2.5-SNAPSHOT</version>", 1))
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        config.write_text(config.read_text().replace("[application]\n", '[application]\njar = "hello.jar"\n'))
        result = maven(project, "package", **{"pravonix.embed": "false"})
        self.assertEqual(result.returncode, 0, result.stdout)
        shown = run([Context.tool(), "show", project / "target" / "hello-2.5-SNAPSHOT.exe"], cwd=project)
        version = tomllib.loads(shown.stdout)["version"]
        self.assertEqual((version["file_version"], version["product_version"]), ("2.5.0.0", "2.5-SNAPSHOT"))


class GradleExample(BuildCase):
    example = "gradle"
    title = "hello"
    exe = f"build/hello-{VERSION}.exe"
    jar = f"build/libs/hello-{VERSION}.jar"

    def test_build_runs(self):
        project = self.project("gradle-good")
        self.check_built(project, gradle(project, "build"))
        # Its inputs and outputs are declared: nothing changed, nothing to do; a new
        # configuration, a new executable.
        again = gradle(project, "assemble")
        self.assertIn(":wrapExe UP-TO-DATE", again.stdout)
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        config.write_text(config.read_text().replace('title = "Hello"', 'title = "Hello again"'))
        changed = gradle(project, "assemble")
        self.assertRegex(changed.stdout, r"(?m)^:wrapExe$")
        shown = run([Context.tool(), "show", project / self.exe], cwd=project)
        self.assertEqual(tomllib.loads(shown.stdout)["messages"]["title"], "Hello again")

    def test_the_files_own_keys_stand(self):
        self.check_the_files_own_keys_stand(lambda project: gradle(project, "assemble"))

    def test_without_the_tool_the_build_says_what_to_do(self):
        project = self.project("gradle-no-tool")
        result = run(["gradle", "--offline", "--no-daemon", "-g", Context.gradle_home,
                      f"-Ppravonix={project / 'no-such-tool'}", "assemble"], cwd=project)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(f"The pravonix tool {project / 'no-such-tool'} was not found. Run `make install`",
                      result.stdout + result.stderr)
        self.assertIn("gradle -Ppravonix=/path/to/pravonix", result.stdout + result.stderr)

    def test_a_broken_configuration_fails_the_build_with_the_tools_message(self):
        project = self.project("gradle-broken")
        config = project / "src" / "main" / "pravonix" / "pravonix.toml"
        config.write_text(config.read_text() + BROKEN)
        self.check_broken(project, gradle(project, "assemble"))


def prepare(build):
    """The repository and the plugin, then the Wine session."""
    for program in ("mvn", "gradle", "java", "javac"):
        if not shutil.which(program):
            raise PrerequisiteMissing(f"{program} is not installed (tools/setup.sh installs it)")
    if not DEBIAN_REPOSITORY.is_dir():
        raise PrerequisiteMissing(f"{DEBIAN_REPOSITORY} is missing (Debian's maven-repo-helper packages)")
    Context.build = build
    Context.work = build / "integrations"
    if Context.work.exists():
        shutil.rmtree(Context.work)
    Context.work.mkdir(parents=True)
    # A symlink copy: Debian's repository links its files relatively, which a plain copy breaks.
    Context.repository = Context.work / "repository"
    subprocess.run(["cp", "-rsf", str(DEBIAN_REPOSITORY), str(Context.repository)], check=True)
    Context.gradle_home = Context.work / "gradle-home"
    # The prefix is made while the plugin builds.
    Context.session = WineSession("win32", build, Context.work / "e2e")
    failures = []

    def start_session():
        try:
            Context.session.start()
        except Exception as error:  # noqa: BLE001  (reported below, in this thread)
            failures.append(error)

    starting = threading.Thread(target=start_session)
    starting.start()
    plugin = Context.work / "plugin"
    shutil.copytree(SOURCE / "integrations" / "maven", plugin)
    installed = run(["mvn", "-o", "-B", "-q", f"-Dmaven.repo.local={Context.repository}", "install"], cwd=plugin)
    starting.join()
    if failures:
        raise failures[0]
    if installed.returncode != 0:
        raise PrerequisiteMissing("the Maven plugin does not build:\n" + installed.stdout + installed.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build"))
    parser.add_argument("-k", dest="patterns", action="append", default=[])
    args = parser.parse_args()
    try:
        try:
            prepare(Path(args.build).resolve())
        except PrerequisiteMissing as missing:
            print(f"build-tools: FAILED: {missing}", file=sys.stderr)
            return 1
        loader = unittest.TestLoader()
        if args.patterns:
            loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
        result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(
            loader.loadTestsFromModule(sys.modules[__name__]))
    finally:
        if Context.session:
            Context.session.stop()
    return 0 if result.wasSuccessful() and not result.skipped else 1


if __name__ == "__main__":
    sys.exit(main())
