"""Runtimes found in the registry: with no shipped runtime the launcher starts the newest
registered runtime within the configured range, from the keys and registry views the search
allows, and explains a failed search with its message and web page. Each row writes its own
keys with reg.exe into the prefix and removes every vendor key again afterwards."""

from harness.case import LaunchCase, merged

TITLE = "Registry Case"
STARTUP_ERROR = "The application could not be started."
VERSION_ERROR = "This application needs a Java runtime"
LAUNCHER_ERROR = "The registered Java runtime has no javaw.exe."
DOWNLOAD_URL = "https://download.example/pvx/java?from=registry"
SUPPORT_URL = "https://support.example/pvx/help?topic=registry"

JRE = r"SOFTWARE\JavaSoft\Java Runtime Environment"
JDK = r"SOFTWARE\JavaSoft\Java Development Kit"
IBM_JRE = r"SOFTWARE\IBM\Java2 Runtime Environment"
VENDOR_KEYS = (r"HKLM\SOFTWARE\JavaSoft", r"HKLM\SOFTWARE\IBM")

BASE = {
    "runtime": {"min_version": "1.6.0", "max_version": "1.7.0"},
    "application": {"jar": "app.jar"},
    "messages": {"title": TITLE, "startup_error": STARTUP_ERROR, "runtime_version_error": VERSION_ERROR,
                 "launcher_error": LAUNCHER_ERROR, "download_url": DOWNLOAD_URL,
                 "support_url": SUPPORT_URL},
}


def entry(key, version, home, view=None, runtime=True):
    """A registered version: KEY\\VERSION with "JavaHome" naming HOME (a folder relative to
    the application folder; None: no value), in VIEW ("32", "64"; None: the 64-bit view of a
    64-bit prefix, the only view of a 32-bit one).
    RUNTIME: HOME (or HOME\\jre below a JDK key) holds a test runtime."""
    return {"key": key, "version": version, "home": home, "view": view, "runtime": runtime}


class RegistryRuntime(LaunchCase):

    def setUp(self):
        super().setUp()
        # Whatever a case leaves in the vendor keys would compete in the next search.
        self.addCleanup(self.run_reg_lines, self.clear_lines())

    def clear_lines(self):
        return [f'reg delete "{key}" /f' + (f" /reg:{view}" if view else "") + " >nul 2>nul"
                for key in VENDOR_KEYS for view in self.registry_views()]

    def register(self, app, entries):
        lines = self.clear_lines()
        for e in entries:
            # reg.exe started here is a 32-bit program: in the 64-bit prefix a row without
            # a view of its own goes to the 64-bit view, named explicitly.
            view = e["view"] or ("64" if self.session.arch == "win64" else None)
            flag = f" /reg:{view}" if view else ""
            path = f"HKLM\\{e['key']}\\{e['version']}"
            if e["home"] is None:
                lines.append(f'reg add "{path}" /f{flag} >nul')
            else:
                lines.append(f'reg add "{path}" /v JavaHome /d "{app.windows_path(e["home"])}" /f{flag} >nul')
            lines.append("if errorlevel 1 exit /b 1")
            if e["runtime"] and e["home"] is not None:
                app.add_runtime(e["home"] + ("/jre" if e["key"] == JDK else ""))
        self.run_reg_lines(lines)

    def launch_with(self, label, changes, entries):
        app = self.make_app(runtime=None)
        app.configure(merged(BASE, changes))
        self.register(app, entries)
        return app, app.launch("--pvx-debug")

    # label, configuration changes, registered versions, 64-bit prefix only,
    # the started runtime's home, the versions logged as the last match and as ignored,
    # the count of "Using 64-bit runtime." lines in the 32-bit and the 64-bit prefix
    STARTS = [
        ("the newest version in range", {},
         [entry(JRE, "1.5.0_22", "rt/a"), entry(JRE, "1.6.0_20", "rt/b"), entry(JRE, "1.7.0_80", "rt/c"),
          entry(JRE, "1.6.0_45", "rt/d"), entry(JRE, "1.10.0", "rt/e")],
         False, "rt/d", JRE + r"\1.6.0_45", [r"\1.5.0_22", r"\1.7.0_80", r"\1.10.0"], (0, 1)),
        ("a development kit first, with its jre folder", {"runtime": {"preference": "jdk-first"}},
         [entry(JRE, "1.6.0_45", "rt/jre"), entry(JDK, "1.6.0_45", "jdk")],
         False, "jdk/jre", JDK + r"\1.6.0_45", [r"\1.6.0_45"], (0, 2)),
        ("the IBM keys when JavaSoft has nothing in range", {},
         [entry(JRE, "1.5.0_22", "rt/old"), entry(IBM_JRE, "1.6.0_10", "rt/ibm")],
         False, "rt/ibm", IBM_JRE + r"\1.6.0_10", [r"\1.5.0_22"], (0, 1)),
        ("the 64-bit view alone when it holds the match", {},
         [entry(JRE, "1.6.0_66", "rt/r64", "64"), entry(JRE, "1.6.0_71", "rt/r32", "32")],
         True, "rt/r64", JRE + r"\1.6.0_66", [], (None, 1)),
        ("a JDK only in the 32-bit view replaces a lesser 64-bit JRE", {"runtime": {"preference": "jre-first"}},
         [entry(JRE, "1.6.0_66", "rt/r64", "64"), entry(JDK, "1.6.0_71", "jdk32", "32")],
         True, "jdk32/jre", JDK + r"\1.6.0_71", [], (None, 1)),
        ("the 32-bit view when the 64-bit view lacks the key", {},
         [entry(JRE, "1.6.0_20", "rt/r32", "32")],
         True, "rt/r32", JRE + r"\1.6.0_20", [], (None, 0)),
    ]

    def test_registered_runtime_started(self):
        for label, changes, entries, only64, home, match, ignored, using64 in self.STARTS:
            if only64 and self.session.arch != "win64":
                continue
            with self.subTest(label):
                app, outcome = self.launch_with(label, changes, entries)
                row = f"row {label!r}\n{outcome}"
                self.assertStarted(outcome, 0)
                launcher = app.windows_path(home + "/bin/javaw.exe")
                self.assertEqual(launcher, outcome.child().module, row)
                self.assertEqual(f'"{launcher}" ', outcome.child().cmdline[:len(launcher) + 3], row)
                log = outcome.log
                self.assertEqual(match, log.values("Match")[-1], row)
                for version in ignored:
                    self.assertTrue(any(v.endswith(version) for v in log.values("Ignore")), row)
                self.assertEqual(using64[self.session.arch == "win64"],
                                 log.lines.count("Using 64-bit runtime."), row)
                self.assertEqual([" (n/a)", launcher + " (OK)"], log.values("Check launcher"), row)

    def test_search_lines(self):
        # A JRE and no JDK: in the 64-bit prefix the JRE is found in the 64-bit view, and the
        # JDK, missing there, is still looked for in the 32-bit view.
        app, outcome = self.launch_with("search lines", {"runtime": {"preference": "jre-first"}},
                                        [entry(JRE, "1.6.0_20", "rt/b")])
        self.assertStarted(outcome, 0)
        expected = {
            "win32": [f"64-bit search:\t{JRE}...", f"32-bit search:\t{JRE}...", f"Match:\t\t{JRE}\\1.6.0_20",
                      f"64-bit search:\t{JDK}...", f"32-bit search:\t{JDK}..."],
            "win64": [f"64-bit search:\t{JRE}...", f"Match:\t\t{JRE}\\1.6.0_20", "Using 64-bit runtime.",
                      f"64-bit search:\t{JDK}...", f"32-bit search:\t{JDK}..."],
        }[self.session.arch]
        lines = outcome.log.lines
        first = lines.index(expected[0]) if expected[0] in lines else 0
        self.assertEqual(expected, lines[first:first + len(expected)], outcome)
        self.assertTrue(lines[first + len(expected)].startswith("Check launcher:"), outcome)

    # label, registered versions, message, web page
    FAILURES = [
        ("no version in range",
         [entry(JRE, "1.5.0_22", "rt/old"), entry(JRE, "1.7.1", "rt/new")],
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", DOWNLOAD_URL),
        ("the best version has no JavaHome, a lesser one is not taken",
         [entry(JRE, "1.6.0_45", None), entry(JRE, "1.6.0_20", "rt/b")],
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", DOWNLOAD_URL),
        ("the registered home has no javaw.exe",
         [entry(JRE, "1.6.0_20", "rt/empty", runtime=False)],
         LAUNCHER_ERROR, SUPPORT_URL),
    ]

    def test_failed_search_explained(self):
        for label, entries, message, url in self.FAILURES:
            with self.subTest(label):
                app, outcome = self.launch_with(label, {}, entries)
                row = f"row {label!r}\n{outcome}"
                self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), row)
                self.assertEqual(1, len(outcome.boxes), row)
                box = outcome.boxes[0]
                if message == LAUNCHER_ERROR:
                    # The failed check of the launcher's file leaves its error code: the
                    # report adds the system's description, as the log shows it.
                    message += "\n\n" + outcome.log.value("Error").rstrip("\r") + "\r\n"
                self.assertEqual((TITLE, message), (box.caption, box.text), row)
                self.assertEqual([], outcome.children, row)
                self.assertEqual([url], outcome.wait_urls(1), row)
