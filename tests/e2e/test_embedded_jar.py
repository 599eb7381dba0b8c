"""A one-file application: a jar built with Debian's javac and jar, embedded by wrap, started
by the launcher under Wine. The recording runtime takes the arguments the launcher passes;
the host's java runs them (Wine's paths mapped back to host paths) and must print the
application's greeting: as wrapped, once signed with osslsigncode, and after a re-wrap of
the signed executable that grows its resources and so moves the jar."""

import shutil
import subprocess
import tempfile
from pathlib import Path, PureWindowsPath

from harness.case import LaunchCase
from harness.wine import find_program

STARTUP_ERROR = "The application could not be started."

HELLO = """package demo;
public class Hello {
    public static void main(String[] args) {
        System.out.println("Hello from the embedded jar; " + lib.Greeting.text() + "; args " + String.join(",", args));
    }
}
"""
GREETING = """package lib;
public class Greeting { public static String text() { return "the Class-Path jar answers"; } }
"""


def build_jars(work):
    """app.jar (Main-Class demo.Hello, Class-Path lib/greeting.jar) and lib/greeting.jar."""
    javac, jar = find_program("javac"), find_program("jar")
    (work / "src" / "demo").mkdir(parents=True)
    (work / "src" / "lib").mkdir(parents=True)
    (work / "src" / "demo" / "Hello.java").write_text(HELLO)
    (work / "src" / "lib" / "Greeting.java").write_text(GREETING)
    subprocess.run([javac, "-d", str(work / "classes"), "-sourcepath", str(work / "src"),
                    str(work / "src" / "demo" / "Hello.java")], check=True, capture_output=True)
    (work / "manifest.txt").write_text("Class-Path: lib/greeting.jar\n")
    subprocess.run([jar, "--create", "--file", str(work / "app.jar"), "--main-class", "demo.Hello",
                    "--manifest", str(work / "manifest.txt"), "-C", str(work / "classes"), "demo"],
                   check=True, capture_output=True)
    (work / "lib").mkdir()
    subprocess.run([jar, "--create", "--file", str(work / "lib" / "greeting.jar"), "-C", str(work / "classes"), "lib"],
                   check=True, capture_output=True)


def make_signing_key(work):
    """A self-signed certificate and its key, for osslsigncode."""
    subprocess.run([find_program("openssl"), "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=Pravonix test", "-keyout", str(work / "key.pem"), "-out", str(work / "cert.pem")],
                   check=True, capture_output=True)


class EmbeddedJar(LaunchCase):

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="pravonix-jar-"))
        build_jars(cls.work)
        make_signing_key(cls.work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def host_path(self, windows):
        """The host path of a path in the prefix (C:\\ is drive_c, Z:\\ the root)."""
        path = PureWindowsPath(windows)
        drive = path.drive.upper()
        if drive == "C:":
            return str(self.session.drive_c.joinpath(*path.parts[1:]))
        if drive == "Z:":
            return "/" + "/".join(path.parts[1:])
        raise AssertionError(f"no host path for {windows!r}")

    def run_on_host(self, app, outcome):
        """Runs what the recording runtime was given with the host's java; returns its output."""
        argv = outcome.child().argv
        self.assertEqual(["-classpath", app.exe_windows, "demo.Hello", "one"], argv[1:], outcome)
        args = list(argv[1:])
        args[1] = ":".join(self.host_path(entry) for entry in args[1].split(";"))
        result = subprocess.run([find_program("java"), *args], cwd=app.dir, capture_output=True, text=True, timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        return result.stdout

    def sign(self, exe):
        signed = exe.with_name("signed.exe")
        osslsigncode = find_program("osslsigncode")
        subprocess.run([osslsigncode, "sign", "-certs", str(self.work / "cert.pem"), "-key", str(self.work / "key.pem"),
                        "-in", str(exe), "-out", str(signed)], check=True, capture_output=True)
        verified = subprocess.run([osslsigncode, "verify", "-CAfile", str(self.work / "cert.pem"), "-in", str(signed)],
                                  capture_output=True, text=True)
        self.assertEqual(0, verified.returncode, verified.stdout + verified.stderr)
        signed.replace(exe)

    def test_the_runtime_reads_the_executable_as_the_jar(self):
        app = self.make_app()
        app.configure({"runtime": {"bundled": "jre"}, "application": {"embed_jar": "app.jar"},
                       "messages": {"startup_error": STARTUP_ERROR}},
                      files={"app.jar": (self.work / "app.jar").read_bytes()})
        shutil.copytree(self.work / "lib", app.dir / "lib")
        greeting = "Hello from the embedded jar; the Class-Path jar answers; args one\n"

        outcome = app.launch("one")
        self.assertStarted(outcome)
        self.assertEqual(greeting, self.run_on_host(app, outcome))

        self.sign(app.exe)
        outcome = app.launch("one")
        self.assertStarted(outcome)
        self.assertEqual(greeting, self.run_on_host(app, outcome))

        # Wrapping the signed executable again, with a splash bitmap: the jar moves back.
        before = app.exe.stat().st_size
        source = app.state / "signed-input.exe"
        shutil.copyfile(app.exe, source)
        config = app.state / "config" / "rewrap.toml"
        shutil.copyfile(Path(__file__).resolve().parents[2] / "examples" / "hello" / "splash.bmp",
                        config.parent / "splash.bmp")
        config.write_text(f'[runtime]\nbundled = "jre"\n[splash]\nbitmap = "splash.bmp"\n'
                          f'[messages]\nstartup_error = "{STARTUP_ERROR}"\n')
        wrapped = subprocess.run([str(self.session.tool), "wrap", str(config), "--launcher", str(source),
                                  "-o", str(app.exe)], capture_output=True, text=True, timeout=60)
        self.assertEqual(0, wrapped.returncode, wrapped.stderr)
        self.assertIn("its code signature was removed", wrapped.stderr)
        self.assertGreater(app.exe.stat().st_size, before + 10000)
        outcome = app.launch("one")
        self.assertStarted(outcome)
        self.assertEqual(greeting, self.run_on_host(app, outcome))

    def test_a_folder_with_a_semicolon_goes_in_as_its_short_form(self):
        """Java splits a class path at ";": the executable's path, below a folder with one,
        goes in as its 8.3 form, which Wine's own path lookup maps back to the file, and the
        host's java runs the application from it."""
        # The runtime lies elsewhere: Wine's loader does not find the recording runtime's
        # jli.dll in a folder whose path holds a ";" (it ends with 0xC0000135).
        app = self.make_app(folder="apps;one", runtime=None)
        runtime = self.session.drive_c / "runtimes" / app.name
        app.add_runtime(runtime)
        app.configure({"runtime": {"bundled": self.session.windows_path(runtime)}, "application": {"embed_jar": "app.jar"},
                       "messages": {"startup_error": STARTUP_ERROR}},
                      files={"app.jar": (self.work / "app.jar").read_bytes()})
        shutil.copytree(self.work / "lib", app.dir / "lib")
        self.assertIn(";", app.exe_windows)
        outcome = app.launch("--pvx-debug one")
        self.assertStarted(outcome)
        argv = outcome.child().argv
        self.assertEqual(["-classpath", outcome.log.value("Short path"), "demo.Hello", "one"], argv[1:], outcome)
        entry = argv[2]
        self.assertNotIn(";", entry)
        mapped = app.state / "winepath.txt"
        with open(mapped, "wb") as out:
            subprocess.run(["winepath", "-u", entry], env=self.session.env(), stdout=out, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=60, check=True)
        host = mapped.read_text().strip()
        self.assertEqual(app.exe.resolve(), Path(host).resolve())
        # The host's java turns class-path entries into URLs, where ";" is no plain character:
        # it runs the same file through a link to its folder.
        link = app.state / "app-folder"
        link.symlink_to(app.dir, target_is_directory=True)
        result = subprocess.run([find_program("java"), "-classpath", str(link / app.exe.name), "demo.Hello", "one"],
                                cwd=app.dir,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual("Hello from the embedded jar; the Class-Path jar answers; args one\n", result.stdout)
