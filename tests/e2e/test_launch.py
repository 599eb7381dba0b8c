"""The launch itself: the shipped runtime and the child's command line, the failures before
the start and their messages, a second instance, the child's priority, the debug log and
the exit code passed on by a launcher that stays alive."""

import re
import time

from harness.app import wait_until
from harness.case import LaunchCase, merged

STARTUP_ERROR = "The application could not be started."
RUNTIME_ERROR = "The application's Java runtime is missing."
SUPPORT_URL = "https://support.example/pvx/help?topic=start"
TITLE = "Case App"

# A launcher with a shipped runtime in jre\ and a jar beside the executable.
BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR},
}


def fill(value, app):
    """Puts the case's own paths into a text (or into the texts of a list or a table):
    {dir} the application folder, {exe} the executable, {abs} C:\\runtimes\\NAME."""
    if isinstance(value, dict):
        return {key: fill(item, app) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return type(value)(fill(item, app) for item in value)
    if not isinstance(value, str):
        return value
    for key, text in (("{dir}", app.dir_windows), ("{exe}", app.exe_windows),
                      ("{abs}", "C:\\runtimes\\" + app.name)):
        value = value.replace(key, text)
    return value


def runtime_home(app, home):
    """The host folder for a runtime home of a row: relative to the app, or {abs}."""
    return app.session.drive_c / "runtimes" / app.name if home == "{abs}" else home


class ShippedRuntime(LaunchCase):

    # label, configuration changes, runtime home to create, command-line tail, expected
    # launcher, expected text after the quoted launcher and its blank, expected argv after
    # argv[0], expected entry at the front of the child's Path
    ROWS = [
        ("jar beside the executable", {}, "jre", "",
         r"{dir}\jre\bin\javaw.exe", r'-jar "{dir}\app.jar"', ["-jar", r"{dir}\app.jar"], r"{dir}\jre\bin"),
        ("home with a trailing backslash", {"runtime": {"bundled": "jre\\"}}, "jre", "",
         r"{dir}\jre\bin\javaw.exe", r'-jar "{dir}\app.jar"', ["-jar", r"{dir}\app.jar"], r"{dir}\jre\\bin"),
        ("nested home written with slashes", {"runtime": {"bundled": "runtime/x86"}}, "runtime/x86", "",
         r"{dir}\runtime\x86\bin\javaw.exe", r'-jar "{dir}\app.jar"', ["-jar", r"{dir}\app.jar"],
         r"{dir}\runtime\x86\bin"),
        ("absolute home", {"runtime": {"bundled": "{abs}"}}, "{abs}", "",
         r"{abs}\bin\javaw.exe", r'-jar "{dir}\app.jar"', ["-jar", r"{dir}\app.jar"], r"{abs}\bin"),
        ("empty home: bin below the executable's folder", {"runtime": {"bundled": ""}}, "", "",
         r"{dir}\bin\javaw.exe", r'-jar "{dir}\app.jar"', ["-jar", r"{dir}\app.jar"], r"{dir}\\bin"),
        ("user arguments follow, a trailing launcher option is cut off", {}, "jre",
         'one "two three" --pvx-no-splash',
         r"{dir}\jre\bin\javaw.exe", r'-jar "{dir}\app.jar" one "two three" ',
         ["-jar", r"{dir}\app.jar", "one", "two three"], r"{dir}\jre\bin"),
        ("a launcher option goes with the blank after it", {}, "jre", "--pvx-dont-wait report.txt",
         r"{dir}\jre\bin\javaw.exe", r'-jar "{dir}\app.jar" report.txt', ["-jar", r"{dir}\app.jar", "report.txt"],
         r"{dir}\jre\bin"),
        ("heap, JVM options and application arguments",
         {"heap": {"initial_mb": 32, "max_mb": 128},
          "application": {"jvm_options": ["-Xss1m", "-Dpvx.case=1"], "arguments": "--mode fast"}}, "jre", "last",
         r"{dir}\jre\bin\javaw.exe", r'-Xms32m -Xmx128m -Xss1m -Dpvx.case=1 -jar "{dir}\app.jar" --mode fast last',
         ["-Xms32m", "-Xmx128m", "-Xss1m", "-Dpvx.case=1", "-jar", r"{dir}\app.jar", "--mode", "fast", "last"],
         r"{dir}\jre\bin"),
        ("main class, the jar first on the class path",
         {"application": {"main_class": "com.example.Main", "class_path": ["lib/a.jar", "conf"]}}, "jre", "",
         r"{dir}\jre\bin\javaw.exe", r'-classpath "app.jar;lib\a.jar;conf" com.example.Main',
         ["-classpath", r"app.jar;lib\a.jar;conf", "com.example.Main"], r"{dir}\jre\bin"),
        ("the executable is the jar", {"application": {"jar": None, "jar_is_executable": True}}, "jre", "",
         r"{dir}\jre\bin\javaw.exe", r'-jar "{exe}"', ["-jar", r"{exe}"], r"{dir}\jre\bin"),
    ]

    def test_shipped_runtime_command_line(self):
        for label, changes, home, tail, launcher, args, argv, path_entry in self.ROWS:
            with self.subTest(label):
                app = self.make_app(runtime=None)
                app.add_runtime(runtime_home(app, home))
                app.configure(fill(merged(BASE, changes), app))
                outcome = app.launch(tail)
                row = f"row {label!r}\n{outcome}"
                self.assertStarted(outcome, 0)
                child = outcome.child()
                launcher = fill(launcher, app)
                self.assertEqual(f'"{launcher}" {fill(args, app)}', child.cmdline, row)
                self.assertEqual([launcher] + fill(argv, app), child.argv, row)
                self.assertEqual(launcher, child.module, row)
                self.assertEqual(app.dir_windows, child.cwd, row)
                path = child.getenv("PATH") or ""
                self.assertTrue(path.startswith(fill(path_entry, app) + ";"), f"Path {path!r}\n{row}")

    def test_child_outlives_the_launcher(self):
        # Without splash or stay-alive the launcher ends at once with 0 and leaves the
        # child running; the child's own exit code does not reach the launcher.
        app = self.make_app(BASE)
        outcome = app.launch(env=app.child_env(stay=True, exit_code=7))
        self.assertStarted(outcome, 0)
        self.assertIsNone(outcome.child().exit_code, f"the child should still run\n{outcome}")
        self.assertEqual([], app.finish())
        self.assertEqual(7, app.all_children()[0].exit_code)


class FailuresBeforeTheStart(LaunchCase):

    # label, configuration changes, runtime home to create (None: none), expected caption,
    # expected text, expected web page (None: none), expected log lines after WOW64
    ROWS = [
        ("no start-up error text: empty message under the default title",
         {"messages": {"startup_error": None}}, "jre", "Pravonix", "", None, []),
        ("no start-up error text: the configured title is read first",
         {"messages": {"startup_error": None, "title": TITLE}}, "jre", TITLE, "", None, []),
        ("no start-up error text, then the support page",
         {"messages": {"startup_error": None, "support_url": SUPPORT_URL}}, "jre", "Pravonix", "", SUPPORT_URL,
         [("Open URL", SUPPORT_URL)]),
        ("shipped runtime missing",
         {"messages": {"bundled_runtime_error": RUNTIME_ERROR, "title": TITLE}}, None, TITLE, RUNTIME_ERROR, None,
         [("Bundled JRE", "jre"), ("Check launcher", r"{dir}\jre\bin\javaw.exe (n/a)")]),
        ("shipped runtime folder without its launcher",
         {"messages": {"bundled_runtime_error": RUNTIME_ERROR}}, "jre-without-launcher", "Pravonix", RUNTIME_ERROR,
         None, [("Bundled JRE", "jre"), ("Check launcher", r"{dir}\jre\bin\javaw.exe (n/a)")]),
        ("no runtime configured at all",
         {"runtime": {"bundled": None}, "messages": {"bundled_runtime_error": RUNTIME_ERROR}}, "jre", "Pravonix",
         RUNTIME_ERROR, None, [("Check launcher", " (n/a)")]),
        ("runtime missing and no text for it: the start-up error text",
         {}, None, "Pravonix", STARTUP_ERROR, None,
         [("Bundled JRE", "jre"), ("Check launcher", r"{dir}\jre\bin\javaw.exe (n/a)")]),
        ("runtime missing, then the support page",
         {"messages": {"bundled_runtime_error": RUNTIME_ERROR, "support_url": SUPPORT_URL}}, None, "Pravonix",
         RUNTIME_ERROR, SUPPORT_URL,
         [("Bundled JRE", "jre"), ("Check launcher", r"{dir}\jre\bin\javaw.exe (n/a)"), ("Open URL", SUPPORT_URL)]),
    ]

    def test_failure_message_and_page(self):
        for label, changes, home, caption, text, url, log_lines in self.ROWS:
            with self.subTest(label):
                app = self.make_app(runtime=None)
                if home == "jre-without-launcher":
                    (app.dir / "jre" / "bin").mkdir(parents=True)
                elif home:
                    app.add_runtime(home)
                app.configure(merged(BASE, changes))
                outcome = app.launch("--pvx-debug", children=0)
                row = f"row {label!r}\n{outcome}"
                self.assertFailureBox(outcome, caption, text)
                self.assertEqual([url] if url else [], outcome.wait_urls(1 if url else 0), row)
                log = outcome.log
                self.assertIsNotNone(log, row)
                # The readers clear the last-error code for absent values, so no system
                # text is added and no "Error:" line is written.
                self.assertEqual(fill(log_lines, app), [e for e in log.entries if e[0] not in ("CmdLine", "WOW64")],
                                 row)


class SingleInstance(LaunchCase):

    def config(self, app, window_title=None):
        return merged(BASE, {"single_instance": {"mutex": "PvxE2E-" + app.name, "window_title": window_title}})

    def test_second_instance_while_the_application_runs(self):
        # The first launcher has ended by the time the second starts: the mutex lives on
        # in the child, which inherited it.
        app = self.make_app()
        app.configure(self.config(app))
        first = app.launch(env=app.child_env(stay=True))
        self.assertStarted(first, 0)
        second = app.launch("--pvx-debug", children=0)
        self.assertStarted(second, 2)
        self.assertEqual([], second.children, second)
        self.assertTrue(second.log.text.endswith("WOW64:\t\t%s\r\nInstance already exists." %
                                                 ("yes" if self.session.wow64 else "no")), second)
        self.assertEqual([], app.finish())
        third = app.launch()
        self.assertStarted(third, 0)
        self.assertEqual(1, len(third.children), "the mutex should have gone with the first application")

    # label, configured window title, title of the running application's window, shown
    WINDOW_ROWS = [
        ("title contained in the window's title", "Case Window", "The Case Window of pvx", True),
        ("no configured title", None, "The Case Window of pvx", False),
        ("no window title matches", "case window", "The Case Window of pvx", False),
    ]

    def test_running_instance_window_is_shown(self):
        for label, configured, title, shown in self.WINDOW_ROWS:
            with self.subTest(label):
                app = self.make_app()
                app.configure(self.config(app, configured))
                title = f"{title} {app.name}"
                first = app.launch(env=app.child_env(stay=True, window_after_ms=0, window_title=title,
                                                     window_hidden=True))
                self.assertStarted(first, 0)
                self.assertTrue(wait_until(lambda: app.all_children()[0].windows, 5), f"no window\n{first}")
                second = app.launch(children=0)
                self.assertStarted(second, 2)
                # The launcher shows the window before it ends; the child notices within
                # its next few message-loop rounds.
                if shown:
                    wait_until(lambda: app.all_children()[0].visible, 5)
                else:
                    time.sleep(0.3)
                self.assertEqual([title] if shown else [], app.all_children()[0].visible, f"row {label!r}\n{second}")

    def test_running_instance_window_comes_to_the_front(self):
        """A window that is shown already but lies behind another one is brought forward."""
        app = self.make_app()
        app.configure(self.config(app, "Case Window"))
        title = f"The Case Window of pvx {app.name}"
        env = dict(app.child_env(stay=True, window_after_ms=0, window_title=title), PVX_WINDOW_BEHIND="1")
        first = app.launch(env=env)
        self.assertStarted(first, 0)
        self.assertTrue(wait_until(lambda: app.all_children()[0].windows, 5), f"no window\n{first}")
        time.sleep(0.2)
        self.assertEqual([], app.all_children()[0].foreground, "the window behind came to the front by itself")
        second = app.launch(children=0)
        self.assertStarted(second, 2)
        wait_until(lambda: app.all_children()[0].foreground, 5)
        self.assertEqual([title], app.all_children()[0].foreground, second)

    def test_no_mutex_name_allows_side_by_side(self):
        for label, mutex in (("absent", None), ("empty", "")):
            with self.subTest(label):
                app = self.make_app(merged(BASE, {"single_instance": {"mutex": mutex}}))
                first = app.launch(env=app.child_env(stay=True))
                second = app.launch(env=app.child_env(stay=True))
                self.assertStarted(first, 0)
                self.assertStarted(second, 0)
                running = [c for c in app.all_children() if c.exit_code is None]
                self.assertEqual(2, len(running), f"{first}\n{second}")


class Priority(LaunchCase):
    # Wine accepts the creation flags but the child's GetPriorityClass stays NORMAL, so the
    # flags are seen only through Wine's warning for the classes it ignores.
    ROWS = [
        ("absent", None, None),
        ("normal", "normal", None),
        ("below normal", "below-normal", None),
        ("above normal", "above-normal", None),
        ("idle", "idle", "40"),
        ("high", "high", "80"),
        ("realtime", "realtime", "100"),
        ("high as a number", 128, "80"),
    ]

    def test_priority_class_reaches_the_child_creation(self):
        for label, priority, ignored in self.ROWS:
            with self.subTest(label):
                app = self.make_app(merged(BASE, {"application": {"priority": priority}}))
                outcome = app.launch(wine_debug="-all,warn+process")
                self.assertStarted(outcome, 0)
                warnings = [line for line in outcome.stderr.splitlines() if "ignoring some flags" in line]
                expected = 1 if ignored else 0
                self.assertEqual(expected, len(warnings), f"row {label!r}\n{outcome}")
                if ignored:
                    self.assertTrue(warnings[0].endswith("ignoring some flags in " + ignored),
                                    f"row {label!r}: {warnings[0]!r}")
                    self.assertIn("javaw.exe", warnings[0])


class DebugLog(LaunchCase):

    def test_log_traces_a_launch(self):
        app = self.make_app(BASE)
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome, 0)
        log = outcome.log
        self.assertIsNotNone(log, outcome)
        launcher = app.dir_windows + r"\jre\bin\javaw.exe"
        args = f'-jar "{app.dir_windows}\\app.jar"'
        self.assertEqual([
            ("CmdLine", f"{app.exe_windows} --pvx-debug"),
            ("WOW64", "yes" if self.session.wow64 else "no"),
            ("Bundled JRE", "jre"),
            ("Check launcher", launcher + " (OK)"),
            ("Launcher", launcher),
            ("Launcher args", args),
            ("Args length", f"{len(args)}/32768 chars"),
            ("Exit code", "0"),
        ], log.entries, outcome)
        self.assertTrue(log.data.startswith(b"\r\n\r\nCmdLine:\t"), log.data[:40])
        self.assertNotIn(b"\n", log.data.replace(b"\r\n", b""), "every line ends in CR LF")

    def test_option_anywhere_and_runs_appended(self):
        app = self.make_app(BASE)
        self.assertStarted(app.launch("--pvx-debug"))
        outcome = app.launch("x--pvx-debugy")
        self.assertStarted(outcome)
        log = outcome.log
        self.assertEqual([f"{app.exe_windows} --pvx-debug", f"{app.exe_windows} x--pvx-debugy"],
                         log.values("CmdLine"), outcome)
        self.assertEqual(["0", "0"], log.values("Exit code"), outcome)
        # The option is cut out of the user's argument, which keeps what stood before it.
        self.assertEqual(f'"{app.dir_windows}\\jre\\bin\\javaw.exe" -jar "{app.dir_windows}\\app.jar" x',
                         outcome.child().cmdline)

    def test_application_does_not_hold_the_log_open(self):
        # The launcher closes the log right after the start; from then on no process may
        # hold it, so the application can open it with no sharing at all.
        app = self.make_app(BASE)
        outcome = app.launch("--pvx-debug", env={"PVX_OPEN_ALONE": app.windows_path("pravonix.log")})
        self.assertStarted(outcome, 0)
        wait_until(lambda: app.all_children()[0].alone is not None, 10)
        self.assertEqual(0, app.all_children()[0].alone,
                         f"the application could not open pravonix.log alone (error code)\n{outcome}")

    def test_no_option_no_log(self):
        app = self.make_app(BASE)
        outcome = app.launch("--pvx-debu -pvx-debug")
        self.assertStarted(outcome)
        self.assertFalse((app.dir / "pravonix.log").exists(), outcome)

    def test_log_that_cannot_be_created_fails_first(self):
        # A folder in the log's place, and a TEMP that names no folder, make both opens fail
        # before any configuration is read: the default title, the path tried beside the
        # executable and the one in TEMP, and the system's description.
        app = self.make_app(merged(BASE, {"messages": {"title": TITLE}}))
        (app.dir / "pravonix.log").mkdir()
        outcome = app.launch("--pvx-debug", children=0, windows_env={"TEMP": "C:\\no-such-folder"})
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        box = outcome.boxes[0]
        self.assertEqual("Pravonix", box.caption, outcome)
        named = (f"The debug log could not be created:\n{app.windows_path('pravonix.log')}\n"
                 f"C:\\no-such-folder\\{app.name}.log\n\n")
        self.assertTrue(box.text.startswith(named) and len(box.text[len(named):].strip()) > 0,
                        f"expected the paths tried and the system's description: {box.text!r}")
        self.assertEqual([], outcome.children, outcome)


class StayAlive(LaunchCase):

    def test_child_exit_code_passed_on(self):
        # Codes beyond 8 bits show that the whole 32-bit code is passed on.
        for code in (3, 70000, 0xC0000005):
            with self.subTest(code=code):
                app = self.make_app(merged(BASE, {"application": {"stay_alive": True}}))
                outcome = app.launch("--pvx-debug", env=app.child_env(exit_code=code))
                self.assertStarted(outcome, code)
                self.assertEqual(code, outcome.child().exit_code, outcome)
                signed = code - (1 << 32) if code >= 1 << 31 else code
                self.assertEqual(str(signed), outcome.log.values("Exit code")[-1], outcome)

    def test_launcher_loads_kernel32_alone(self):
        # Wine's loader trace names every library each process loads: the launcher's own
        # process (the one that loads its executable) loads the system's kernel libraries
        # and nothing else, neither the run-time library nor, while it waits on the
        # application, the UI library.
        for label, config in (("plain launch", BASE),
                              ("stay-alive", merged(BASE, {"application": {"stay_alive": True}}))):
            with self.subTest(label):
                app = self.make_app(config)
                outcome = app.launch("", wine_debug="-all,+pid,+loaddll")
                self.assertStarted(outcome, 0)
                loaded = {}
                for line in outcome.stderr.splitlines():
                    found = re.match(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"(.*)" at ', line)
                    if found:
                        loaded.setdefault(found.group(1), []).append(found.group(2).replace("\\\\", "\\"))
                own = [dlls for dlls in loaded.values() if dlls[0].lower() == app.exe_windows.lower()]
                self.assertEqual(1, len(own), f"the launcher's process in the trace\n{outcome.stderr[-3000:]}")
                names = sorted(path.rsplit("\\", 1)[-1].lower() for path in own[0][1:])
                self.assertEqual(["kernel32.dll", "kernelbase.dll"], names, f"row {label!r}")

    def test_dont_wait_option(self):
        app = self.make_app(merged(BASE, {"application": {"stay_alive": True}}))
        outcome = app.launch("--pvx-dont-wait", env=app.child_env(stay=True, exit_code=5))
        self.assertStarted(outcome, 0)
        self.assertIsNone(outcome.child().exit_code, outcome)
