"""The start-up cache and the user's options file with the real launcher: the options for
each runtime version at the first start and the later ones, the folder the launcher creates,
the plain start a folder that takes no file gives, and where the user's options go. The
recording runtime keeps a miniature class-data store (helpers/recorder.c), so the making
start's file is created, checked and published by the launcher as with a real runtime."""

import os
import re
import subprocess

from harness.case import LaunchCase

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar", "jvm_options": ["-Dpvx.case=1"], "startup_cache": True},
    "heap": {"max_mb": 64},
    "messages": {"startup_error": "The application could not be started."},
}

STORE_SIZE = len("PVX-STORE")
KEY = r"[0-9a-f]{16}"


def with_folder(folder):
    config = {key: dict(value) for key, value in BASE.items()}
    config["application"]["startup_cache_folder"] = folder
    return config


def make_read_only(path):
    """A folder no process may create a file in: without write permission, and immutable
    where the tests run as root (who writes whatever the permission bits say)."""
    path.mkdir()
    path.chmod(0o555)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", str(path)], check=True)


def make_writable(path):
    if path.is_dir() and not path.is_symlink():
        if os.geteuid() == 0:
            subprocess.run(["chattr", "-i", str(path)], check=True)
        path.chmod(0o755)


class StartupCache(LaunchCase):

    def host_path(self, windows):
        """The host path of a Windows path on drive C: of the prefix."""
        self.assertTrue(windows[:3].upper() == "C:\\", windows)
        return self.session.drive_c.joinpath(*windows[3:].split("\\"))

    def app_with_release(self, version, config=BASE):
        app = self.make_app(config)
        (app.dir / "jre" / "release").write_text(f'IMPLEMENTOR="Test"\nJAVA_VERSION="{version}"\n')
        return app

    def launch(self, app, *args, **kwargs):
        """A launch whose debug log holds its own lines only."""
        (app.dir / "pravonix.log").unlink(missing_ok=True)
        return app.launch(*args, **kwargs)

    def cache_line(self, outcome):
        return outcome.log.value("Startup cache")

    # label, release text, the making start's options (WORK: its .tmp file, CFG: its
    # recording), the records of its runs after the application, the published suffix, and
    # the later starts' options (FILE: the published cache)
    ROWS = [
        ("Java 17: the dynamic archive", "17.0.15",
         ['-XX:ArchiveClassesAtExit={WORK}', "-Xshare:auto", "-Xlog:cds=off,cds+dynamic=off"], 1, ".jsa",
         ["-XX:SharedArchiveFile={FILE}", "-Xshare:auto", "-Xlog:cds=off,cds+dynamic=off"]),
        ("Java 21: the dynamic archive too", "21.0.2",
         ['-XX:ArchiveClassesAtExit={WORK}', "-Xshare:auto", "-Xlog:cds=off,cds+dynamic=off"], 1, ".jsa",
         ["-XX:SharedArchiveFile={FILE}", "-Xshare:auto", "-Xlog:cds=off,cds+dynamic=off"]),
        ("Java 25: the AOT cache, recorded and then created", "25",
         ["-XX:AOTMode=record", "-XX:AOTConfiguration={CFG}", "-XX:+UnlockDiagnosticVMOptions",
          "-XX:-DisplayVMOutput", "-Xlog:aot=off,cds=off"], 2, ".aot",
         ["-XX:AOTCache={FILE}", "-Xlog:aot=off,cds=off"]),
    ]

    def test_options_for_each_version_first_start_and_later_ones(self):
        for label, version, making, runs, suffix, using in self.ROWS:
            with self.subTest(label):
                app = self.app_with_release(version)
                first = self.launch(app, "--pvx-debug", children=1 + runs)
                self.assertStarted(first)
                line = self.cache_line(first)
                match = re.fullmatch(r"make (.*\\)(" + KEY + r")-(\d+)\.tmp", line)
                self.assertIsNotNone(match, first)
                folder, key, pid = match.groups()
                work = f"{folder}{key}-{pid}.tmp"
                cfg = f"{folder}{key}-{pid}.cfg"
                application = first.children[0]
                expected = [option.replace("{WORK}", work).replace("{CFG}", cfg) for option in making]
                # Behind the heap options, before the configured JVM options.
                self.assertEqual(["-Xmx64m"] + expected + ["-Dpvx.case=1", "-jar", app.windows_path("app.jar")],
                                 application.argv[1:], first)
                # The launcher waited for the application, then checked the file hidden.
                check = first.children[-1]
                self.assertIn("-version", check.argv, first)
                self.assertEqual(0, check.exit_code, first)
                published = f"{folder}{key}_{STORE_SIZE}{suffix}"
                self.assertEqual(f"{published} (published)", first.log.value("Cache made"), first)
                self.assertEqual([f"{key}_{STORE_SIZE}{suffix}"], sorted(os.listdir(self.host_path(folder))))

                later = self.launch(app, "--pvx-debug")
                self.assertStarted(later)
                self.assertEqual(f"use {published}", self.cache_line(later), later)
                self.assertEqual(["-Xmx64m"] + [o.replace("{FILE}", published) for o in using] +
                                 ["-Dpvx.case=1", "-jar", app.windows_path("app.jar")],
                                 later.child().argv[1:], later)
                self.assertNotIn("Cache made", later.log.names(), later)

    def test_an_old_or_unknown_version_and_no_key_start_plainly(self):
        plain = ["-Xmx64m", "-Dpvx.case=1"]
        for label, version, config, why in [
                ("Java 11", "11.0.22", BASE, "off, no cache for runtime version 11.0.22"),
                ("no key", "17.0.15", {k: {n: v for n, v in t.items() if n != "startup_cache"}
                                       for k, t in BASE.items()}, None)]:
            with self.subTest(label):
                app = self.app_with_release(version, config)
                outcome = self.launch(app, "--pvx-debug")
                self.assertStarted(outcome)
                self.assertEqual(plain + ["-jar", app.windows_path("app.jar")], outcome.child().argv[1:], outcome)
                if why is None:
                    self.assertNotIn("Startup cache", outcome.log.names(), outcome)
                else:
                    self.assertEqual(why, self.cache_line(outcome), outcome)

    def test_the_default_folder_is_created_below_local_app_data(self):
        app = self.app_with_release("17")
        outcome = self.launch(app, "--pvx-debug", children=2)
        self.assertStarted(outcome)
        local = outcome.children[0].getenv("LOCALAPPDATA")
        folder = f"{local}\\{app.name}\\startup"
        self.assertTrue(self.cache_line(outcome).startswith(f"make {folder}\\"), outcome)
        self.assertTrue(self.host_path(folder).is_dir(), folder)

    def test_a_folder_that_takes_no_file_gives_a_plain_start(self):
        plain = ["-Xmx64m", "-Dpvx.case=1"]
        for label, prepare, why in [
                ("read-only folder", make_read_only,
                 "off, the folder takes no new file or is full: "),
                ("a file, not a folder", lambda path: path.write_bytes(b"x"), "off, not a plain folder: "),
                ("a link to a folder", lambda path: path.symlink_to(path.parent / "jre"), "off, not a plain folder: "),
                ("missing beyond the two levels created", None, "off, not a plain folder: ")]:
            with self.subTest(label):
                app = self.app_with_release("17", with_folder("%EXEDIR%\\store" + ("\\a\\b" if prepare is None else "")))
                folder = app.windows_path("store" + ("\\a\\b" if prepare is None else ""))
                if prepare:
                    prepare(app.dir / "store")
                    self.addCleanup(make_writable, app.dir / "store")
                outcome = self.launch(app, "--pvx-debug")
                self.assertStarted(outcome)
                self.assertEqual(why + folder, self.cache_line(outcome), outcome)
                self.assertEqual(plain + ["-jar", app.windows_path("app.jar")], outcome.child().argv[1:], outcome)

    def test_the_user_options_come_after_the_shipped_ones(self):
        config = {key: dict(value) for key, value in BASE.items()}
        del config["application"]["startup_cache"]
        config["application"]["user_options_file"] = "%EXEDIR%\\user\\my.vmoptions"
        app = self.make_app(config)
        (app.dir / f"{app.name}.pvx.ini").write_bytes(b"-Xmx256m\r\n-Dfrom=shipped\r\n")
        missing = self.launch(app, "--pvx-debug")
        self.assertStarted(missing)
        self.assertEqual(f"{app.windows_path('user')}\\my.vmoptions (missing)", missing.log.value("User options"))
        self.assertEqual(["-Xmx64m", "-Dpvx.case=1", "-Xmx256m", "-Dfrom=shipped", "-jar"],
                         missing.child().argv[1:6], missing)
        (app.dir / "user").mkdir()
        (app.dir / "user" / "my.vmoptions").write_bytes(b"-Xmx512m\r\n-Dfrom=user\r\n")
        outcome = self.launch(app, "--pvx-debug")
        self.assertStarted(outcome)
        # The user's -Xmx comes last, so the runtime takes it.
        self.assertEqual(["-Xmx64m", "-Dpvx.case=1", "-Xmx256m", "-Dfrom=shipped", "-Xmx512m", "-Dfrom=user",
                          "-jar"], outcome.child().argv[1:8], outcome)

    def test_a_file_the_runtime_refuses_is_not_published(self):
        app = self.app_with_release("17")
        outcome = self.launch(app, "--pvx-debug", children=2, env={"PVX_STORE_REFUSED": "1"})
        self.assertStarted(outcome)
        folder = self.cache_line(outcome)[len("make "):].rsplit("\\", 1)[0]
        self.assertRegex(outcome.log.value("Cache made"), r"-\d+\.tmp \(refused by the runtime\)\Z", outcome)
        self.assertEqual([], os.listdir(self.host_path(folder)), "nothing of the making start stays")
        again = self.launch(app, "--pvx-debug", children=2)
        self.assertTrue(self.cache_line(again).startswith("make "), again)
