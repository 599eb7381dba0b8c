"""Runtimes that today's installers register (runtime.search with numeric version order):
with no shipped runtime the launcher starts the newest installed runtime in range, read from
the vendors' keys per user and per machine and from both registry views, passes over keys
whose folder is gone, and explains when nothing fits. Each row writes its keys with reg.exe
into the prefix and removes every vendor key again afterwards."""

from harness.case import LaunchCase, merged

TITLE = "Installed Case"
STARTUP_ERROR = "The application could not be started."
VERSION_ERROR = "This application needs Java"
DOWNLOAD_URL = "https://download.example/pvx/java?from=installed"

ORACLE8 = r"SOFTWARE\JavaSoft\Java Runtime Environment\1.8.0_381"
TEMURIN17 = r"SOFTWARE\Eclipse Adoptium\JDK\17.0.9.9\hotspot\MSI"
ZULU21 = r"SOFTWARE\Azul Systems\Zulu\zulu-21"
MICROSOFT21 = r"SOFTWARE\Microsoft\JDK\21.0.1.12\hotspot\MSI"
MICROSOFT11 = r"SOFTWARE\Microsoft\JDK\11.0.21.9\hotspot\MSI"
LIBERICA17 = r"SOFTWARE\BellSoft\Liberica\jdk-17"
SEMERU17 = r"SOFTWARE\Semeru\JDK\17.0.8.1\openj9\MSI"
# Whole vendor keys the cases write below, removed before and after each case. Microsoft's
# own key holds far more than runtimes: only its JDK key goes.
VENDOR_KEYS = (r"SOFTWARE\JavaSoft", r"SOFTWARE\Eclipse Adoptium", r"SOFTWARE\Azul Systems",
               r"SOFTWARE\Microsoft\JDK", r"SOFTWARE\BellSoft", r"SOFTWARE\Semeru")

BASE = {
    "runtime": {"min_version": "17",
                "search": ["adoptium", "microsoft", "javasoft-9", "zulu", "liberica", "semeru", "javasoft"],
                "version_order": "numeric"},
    "application": {"jar": "app.jar"},
    "messages": {"title": TITLE, "startup_error": STARTUP_ERROR, "runtime_version_error": VERSION_ERROR,
                 "download_url": DOWNLOAD_URL},
}


def entry(key, value, home, release=None, root="HKLM", view=None, runtime=True):
    """KEY below ROOT with VALUE naming HOME (relative to the application folder), in VIEW
    ("32", "64"; None: the 64-bit view of a 64-bit prefix, the only view of a 32-bit one).
    RUNTIME: HOME holds a test runtime, with a release file naming RELEASE when given."""
    return {"key": key, "value": value, "home": home, "release": release, "root": root, "view": view,
            "runtime": runtime}


class InstalledRuntimes(LaunchCase):

    def setUp(self):
        super().setUp()
        self.addCleanup(self.run_reg_lines, self.clear_lines())

    def clear_lines(self):
        return [f'reg delete "{root}\\{key}" /f' + (f" /reg:{view}" if view else "") + " >nul 2>nul"
                for root in ("HKCU", "HKLM") for key in VENDOR_KEYS for view in self.registry_views()]

    def register(self, app, entries):
        lines = self.clear_lines()
        for e in entries:
            view = e["view"] or ("64" if self.session.arch == "win64" else None)
            flag = f" /reg:{view}" if view else ""
            lines.append(f'reg add "{e["root"]}\\{e["key"]}" /v {e["value"]} /d "{app.windows_path(e["home"])}"'
                         f" /f{flag} >nul")
            lines.append("if errorlevel 1 exit /b 1")
            if e["runtime"]:
                app.add_runtime(e["home"])
                if e["release"]:
                    (app.dir / e["home"] / "release").write_bytes(
                        f'IMPLEMENTOR="Test"\r\nJAVA_VERSION="{e["release"]}"\r\nOS_NAME="Windows"\r\n'.encode())
        self.run_reg_lines(lines)

    def launch_with(self, changes, entries, windows_env=None):
        app = self.make_app(runtime=None)
        app.configure(merged(BASE, changes))
        self.register(app, entries)
        return app, app.launch("--pvx-debug", windows_env=windows_env)

    ORACLE_TEMURIN_ZULU = [entry(ORACLE8, "JavaHome", "rt/oracle8", "1.8.0_381"),
                           entry(TEMURIN17, "Path", "rt/temurin17", "17.0.9"),
                           entry(ZULU21, "InstallationPath", "rt/zulu21", "21.0.1")]

    # label, configuration changes, installed runtimes, 64-bit prefix only, JAVA_HOME,
    # the started runtime's home, and a candidate line the log must hold
    STARTS = [
        ("Oracle 8, Temurin 17 and Zulu 21: the newest", {"runtime": {"min_version": "1.8"}},
         ORACLE_TEMURIN_ZULU, False, None, "rt/zulu21", "21.0.1 {app}\\rt\\zulu21 (best so far)"),
        ("Oracle 8, Temurin 17 and Zulu 21: up to 17", {"runtime": {"max_version": "17.999"}},
         ORACLE_TEMURIN_ZULU, False, None, "rt/temurin17", "21.0.1 {app}\\rt\\zulu21 (out of range)"),
        ("a per-user Temurin", {},
         [entry(TEMURIN17, "Path", "rt/user17", "17.0.9", root="HKCU")], False, None, "rt/user17",
         "17.0.9 {app}\\rt\\user17 (best so far)"),
        ("a stale Microsoft key beside Temurin", {},
         [entry(MICROSOFT21, "Path", "rt/gone21", runtime=False), entry(TEMURIN17, "Path", "rt/temurin17", "17.0.9")],
         False, None, "rt/temurin17", "21.0.1.12 {app}\\rt\\gone21 (no bin\\javaw.exe)"),
        ("a 32-bit Liberica beside a 64-bit Microsoft 11", {"runtime": {"min_version": "11"}},
         [entry(MICROSOFT11, "Path", "rt/ms11", "11.0.21", view="64"),
          entry(LIBERICA17, "InstallationPath", "rt/liberica17", "17.0.9", view="32")],
         True, None, "rt/liberica17", "11.0.21 {app}\\rt\\ms11 (best so far)"),
        ("a release file older than its key's name", {},
         [entry(ZULU21, "InstallationPath", "rt/zulu11", "11.0.21"),
          entry(SEMERU17, "Path", "rt/semeru17", "17.0.8")],
         False, None, "rt/semeru17", "11.0.21 {app}\\rt\\zulu11 (out of range)"),
        ("JAVA_HOME pointing at nothing", {"runtime": {"search": ["java_home", "semeru"]}},
         [entry(SEMERU17, "Path", "rt/semeru17", "17.0.8")], False, "C:\\nothing\\here", "rt/semeru17",
         " C:\\nothing\\here (no bin\\javaw.exe)"),
    ]

    def test_newest_installed_runtime_started(self):
        for label, changes, entries, only64, java_home, home, candidate in self.STARTS:
            if only64 and self.session.arch != "win64":
                continue
            with self.subTest(label):
                app, outcome = self.launch_with(changes, entries,
                                                {"JAVA_HOME": java_home} if java_home else None)
                row = f"row {label!r}\n{outcome}"
                self.assertStarted(outcome, 0)
                launcher = app.windows_path(home + "/bin/javaw.exe")
                self.assertEqual(launcher, outcome.child().module, row)
                log = outcome.log
                self.assertIn(candidate.format(app=app.dir_windows), log.values("Candidate"), row)
                winner = log.values("Winner")
                self.assertEqual(1, len(winner), row)
                self.assertIn(" " + app.windows_path(home) + " (", winner[0], row)
                self.assertEqual([" (n/a)", launcher + " (OK)"], log.values("Check launcher"), row)

    def test_none_in_range_explained(self):
        app, outcome = self.launch_with({"runtime": {"max_version": "17.999"}},
                                        [entry(TEMURIN17, "Path", "rt/gone17", runtime=False),
                                         entry(ZULU21, "InstallationPath", "rt/zulu21", "21.0.1")])
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        # No system description: the stale key's failed file check is no error of the launch.
        self.assertEqual((TITLE, f"{VERSION_ERROR} 17 - 17.999"), (outcome.boxes[0].caption, outcome.boxes[0].text),
                         outcome)
        self.assertEqual([], outcome.children, outcome)
        self.assertEqual([DOWNLOAD_URL], outcome.wait_urls(1), outcome)
        self.assertEqual(["(none)"], outcome.log.values("Winner"), outcome)

    def test_limits_of_names_homes_and_release_files(self):
        """One search over installations that each meet a limit: the only one within all
        of them wins, and would not if any limit were handled otherwise."""
        long_name = "jdk-20" + "x" * 122                     # 128 characters: passed over
        app = self.make_app(runtime=None)
        app.configure(merged(BASE, {"runtime": {"max_version": "20.999"}}))
        long_home = "c/" + "z" * (253 - len(app.dir_windows) - 1 - 2)   # a home of 253 characters
        self.assertEqual(253, len(app.windows_path(long_home)))
        entries = [
            # JAVA_VERSION behind the first 4096 bytes: the key's name 17.0.1 is the version.
            entry(r"SOFTWARE\Microsoft\JDK\17.0.1\hotspot\MSI", "Path", "rt/a"),
            entry(r"SOFTWARE\BellSoft\Liberica" + "\\" + long_name, "InstallationPath", "rt/b", "20.0.2"),
            # The home fits, its launcher's path of 267 characters does not.
            entry(r"SOFTWARE\Azul Systems\Zulu\zulu-19", "InstallationPath", long_home, runtime=False),
            # A JAVA_VERSION of 128 characters counts as absent: 17.0.0.1 loses to 17.0.1.
            entry(r"SOFTWARE\Eclipse Adoptium\JDK\17.0.0.1\hotspot\MSI", "Path", "rt/e", "19" + ".0" * 63),
        ]
        self.register(app, entries)
        (app.dir / "rt/a/release").write_bytes(b"MODULES=\"" + b"m" * 5000 + b"\"\r\nJAVA_VERSION=\"21.0.1\"\r\n")
        # A home of 2000 characters: no path can hold it.
        path = r"HKLM\SOFTWARE\Semeru\JDK\19.0.2\openj9\MSI"
        view = " /reg:64" if self.session.arch == "win64" else ""
        self.run_reg_lines([f'reg add "{path}" /v Path /d "C:\\{"s" * 2000}" /f{view} >nul', "if errorlevel 1 exit /b 1"])
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome, 0)
        self.assertEqual(app.windows_path("rt/a/bin/javaw.exe"), outcome.child().module, outcome)
        log = outcome.log
        self.assertEqual([f"17.0.1 {app.windows_path('rt/a')} (microsoft)"], log.values("Winner"), outcome)
        passed = log.values("Passed over")
        self.assertIn(r"HKEY_LOCAL_MACHINE\SOFTWARE\BellSoft\Liberica" + "\\" + long_name + " (too long)", passed, outcome)
        self.assertIn(r"HKEY_LOCAL_MACHINE\SOFTWARE\Semeru\JDK\19.0.2\openj9\MSI (too long)", passed, outcome)
        candidates = log.values("Candidate")
        self.assertIn(f"zulu-19 {app.windows_path(long_home)} (too long)", candidates, outcome)
        # Found first (adoptium is listed first) under its key's name, then beaten.
        self.assertIn(f"17.0.0.1 {app.windows_path('rt/e')} (best so far)", candidates, outcome)
