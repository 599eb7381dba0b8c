"""The in-process form (runtime.in_process): the launcher loads the test runtime's recording
jli.dll, built for its own machine, and calls its JLI_Launch. What the library records shows
that the application runs in the launcher's own process, with the argument vector a child
would get; the fall-backs start the recording runtime as a child, as without the key."""

import shutil
import threading
import time

from harness.app import wait_until
from harness.case import LaunchCase, merged
from harness.records import split_command_line

RELEASE = 'IMPLEMENTOR="Example"\nJAVA_VERSION="17.0.9"\n'
BASE = {"runtime": {"bundled": "jre", "in_process": True}, "application": {"jar": "app.jar"},
        "messages": {"startup_error": "The application could not be started."}}


class InProcess(LaunchCase):

    def library(self, own_machine=True):
        """The recording jli.dll of the launcher's machine, or of the 32-bit helpers."""
        folder = self.session.launcher_build_dir if own_machine else self.session.build_dir / "windows"
        return folder / "jli.dll"

    def app(self, config=None, release=RELEASE, own_machine=True):
        app = self.make_app()
        app.configure(merged(BASE, config or {}))
        if release is not None:
            (app.dir / "jre" / "release").write_text(release)
        shutil.copyfile(self.library(own_machine), app.dir / "jre" / "bin" / "jli.dll")
        # The recording runtime (32-bit) imports jli.dll: a copy of its own machine on Path
        # lets it start as the fall-back child whatever sits in bin.
        (app.dir / "recorder-jli").mkdir()
        shutil.copyfile(self.library(False), app.dir / "recorder-jli" / "jli.dll")
        return app

    def path_env(self, app, *folders):
        return {"Path": ";".join(list(folders) + [app.windows_path("recorder-jli"), r"C:\windows\system32",
                                                   r"C:\windows"])}

    def launch(self, app, tail="", env=None, folders=(), **kwargs):
        return app.launch(tail, env=env, windows_env=self.path_env(app, *folders), **kwargs)

    def assertInProcess(self, outcome, exit_code=0):
        self.assertEqual(("exit", exit_code), (outcome.status, outcome.exit_code), outcome)
        record = outcome.child()
        self.assertEqual("jli-launch", record.kind, outcome)
        self.assertEqual(outcome.pid, record.pid, "the runtime ran in another process")
        self.assertEqual(outcome.app.exe_windows.lower(), record.image.lower(), outcome)
        self.assertEqual(outcome.app.windows_path("jre\\bin\\jli.dll").lower(), record.jli.lower(), outcome)
        # JLI_CmdToArgs came first, once, with the text the vector splits from.
        self.assertEqual("1", record.call.get("cmdtoargs"), outcome)
        self.assertEqual(record.argv, split_command_line(record.call["cmdtoargsline"]), outcome)
        return record

    def assertChild(self, outcome):
        record = outcome.child()
        self.assertEqual("", record.kind, f"the runtime ran in-process\n{outcome}")
        self.assertNotEqual(outcome.pid, record.pid, outcome)
        return record

    def test_the_application_runs_in_the_launchers_own_process(self):
        app = self.app({"executable": {"app_id": "Pravonix.E2E.InProcess"}})
        outcome = self.launch(app, "--pvx-debug")
        record = self.assertInProcess(outcome)
        self.assertEqual(("1", "javaw", "java", "1", "0"),
                         tuple(record.call.get(k) for k in ("javaw", "pname", "lname", "cpwildcard", "ergo")))
        log = outcome.log
        self.assertEqual("yes, %s (runtime 17.0.9)" % app.windows_path("jre\\bin\\jli.dll"),
                         log.values("In process")[0], log.text)
        self.assertEqual(["Pravonix.E2E.InProcess"], log.values("App id"), log.text)
        self.assertEqual("calling JLI_Launch", log.values("In process")[-1], log.text)

    # One table of configurations, each run as a child and in-process: the vector JLI_Launch
    # gets is the child's command line as the runtime splits it, behind the executable's path.
    ARGUMENT_ROWS = [
        ("jar only", {}, ""),
        ("options, arguments and the command-line tail",
         {"application": {"jvm_options": ["-Xmx64m", "-Dname=with blank", '-Dq=say "hi"', "-Dhome=%EXEDIR%"],
                          "arguments": ["--title", "My App", ""]}},
         'one "two words" "back\\\\slash\\" three'),
        ("main class and class path", {"application": {"jar_is_executable": True, "main_class": "com.example.Main",
                                                        "class_path": ["conf", "lib\\b c.jar"]}}, "x"),
    ]

    def test_argument_vector_equals_the_childs_command_line(self):
        for label, config, tail in self.ARGUMENT_ROWS:
            with self.subTest(label):
                app = self.app(config)
                in_process = self.assertInProcess(self.launch(app, tail))
                app.configure(merged(merged(BASE, config), {"runtime": {"in_process": False}}))
                child = self.assertChild(self.launch(app, tail))
                self.assertEqual(child.argv[1:], in_process.argv[1:], f"row {label!r}")
                self.assertEqual(app.exe_windows, in_process.argv[0])
                # The library's saved arguments come from the child's own argument text.
                line = in_process.call["cmdtoargsline"]
                self.assertEqual('"%s"' % app.exe_windows, line[:len(app.exe_windows) + 2])
                self.assertEqual(child.cmdline[child.cmdline.index('"', 1) + 1:].lstrip(" "),
                                 line[len(app.exe_windows) + 2:].lstrip(" "), f"row {label!r}")

    def test_exit_codes_come_back_from_the_return_and_from_exit_process(self):
        for label, extra in (("returned", {}), ("ExitProcess", {"PVX_EXIT_PROCESS": "1"})):
            with self.subTest(label):
                app = self.app()
                outcome = self.launch(app, env=dict(PVX_EXIT_CODE="0x12345678", **extra))
                self.assertInProcess(outcome, 0x12345678)

    def test_every_naming_of_the_entries_is_found(self):
        """A 32-bit runtime's library built by the Microsoft compiler exports its stdcall
        entries as _JLI_Launch@56 and _JLI_CmdToArgs@4 alone; the 32-bit recording library
        exports the plain names beside the MinGW ones, a 64-bit library the plain names."""
        libraries = [self.library()]
        if self.session.launcher_build == "x86":
            libraries.append(self.session.build_dir / "windows" / "jli-decorated.dll")
        for library in libraries:
            with self.subTest(library.name):
                app = self.app()
                shutil.copyfile(library, app.dir / "jre" / "bin" / "jli.dll")
                self.assertInProcess(self.launch(app, env={"PVX_EXIT_CODE": "7"}), 7)

    def test_console_form_passes_java_s_flag(self):
        app = self.app({"executable": {"console": True}})
        record = self.assertInProcess(self.launch(app, env={"PVX_EXIT_CODE": "3"}, stdin=b""), 3)
        self.assertEqual(("0", "java"), (record.call.get("javaw"), record.call.get("pname")))

    def test_each_fall_back_starts_the_child_with_its_log_line(self):
        other_machine = "x64" if self.session.launcher_build == "x86" else "x86"
        own_machine = self.session.launcher_build
        rows = [
            ("no library", lambda app: (app.dir / "jre" / "bin" / "jli.dll").unlink(),
             lambda app: "no, %s does not exist" % app.windows_path("jre\\bin\\jli.dll")),
            ("another machine", lambda app: shutil.copyfile(
                self.session.build_dir / ("windows64" if own_machine == "x86" else "windows") / "jli.dll",
                app.dir / "jre" / "bin" / "jli.dll"),
             lambda app: "no, %s is built for %s, the launcher for %s" % (
                 app.windows_path("jre\\bin\\jli.dll"), other_machine, own_machine)),
            ("no version", lambda app: (app.dir / "jre" / "release").write_text('IMPLEMENTOR="x"\n'),
             lambda app: "no, the runtime's release file gives no JAVA_VERSION"),
            ("an old runtime", lambda app: (app.dir / "jre" / "release").write_text('JAVA_VERSION="1.8.0_392"\n'),
             lambda app: "no, the runtime's version 1.8.0_392 is older than 9"),
            ("another runtime above the executable", self.plant_runtime_above,
             lambda app: "no, the library would run the runtime of %s" % self.session.windows_path(
                 app.dir.parent / "bin" / "java.dll")),
        ]
        for label, change, line in rows:
            with self.subTest(label):
                app = self.app() if label != "another runtime above the executable" else self.app_below()
                change(app)
                # A 64-bit jli.dll beside the 32-bit recording runtime keeps it from starting:
                # the child's creation then shows in the log alone.
                foreign_library = label == "another machine" and own_machine == "x86"
                outcome = self.launch(app, "--pvx-debug", children=0 if foreign_library else 1)
                self.assertEqual(("exit", 0), (outcome.status, outcome.exit_code), outcome)
                if foreign_library:
                    self.assertEqual([], [r for r in outcome.children if r.kind], outcome)
                else:
                    self.assertChild(outcome)
                self.assertEqual([line(app)], outcome.log.values("In process"), outcome)
                self.assertEqual(["0"], outcome.log.values("Exit code"), outcome)

    def app_below(self):
        """An application one folder below a folder of its own, so that a runtime planted
        above its folder concerns this case alone."""
        LaunchCase._apps += 1
        from harness.app import App
        app = App(self.session, f"inproc-{LaunchCase._apps}", folder=f"above-{LaunchCase._apps}")
        self.addCleanup(self._finish, app)
        app.add_runtime("jre")
        app.configure(BASE)
        (app.dir / "jre" / "release").write_text(RELEASE)
        shutil.copyfile(self.library(), app.dir / "jre" / "bin" / "jli.dll")
        (app.dir / "recorder-jli").mkdir()
        shutil.copyfile(self.library(False), app.dir / "recorder-jli" / "jli.dll")
        return app

    def plant_runtime_above(self, app):
        (app.dir.parent / "bin").mkdir(exist_ok=True)
        (app.dir.parent / "bin" / "java.dll").write_bytes(b"MZ")

    def test_planted_library_never_loads_and_a_path_folders_dependency_does(self):
        app = self.app({"application": {"working_directory": "work"}})
        build = self.session.launcher_build_dir
        (app.dir / "lib").mkdir()
        (app.dir / "deps").mkdir()
        (app.dir / "work").mkdir()
        shutil.copyfile(build / "nativelib.dll", app.dir / "lib" / "nativelib.dll")
        shutil.copyfile(build / "nativedep.dll", app.dir / "deps" / "nativedep.dll")
        markers = []
        for folder in (app.dir, app.dir / "work"):
            shutil.copyfile(build / "planted.dll", folder / "pvxplanted.dll")
            markers.append(folder / "pvxplanted.dll.loaded")
        native = self.launch(app, "--pvx-debug", env={"PVX_LOAD_LIBRARY": app.windows_path("lib\\nativelib.dll")},
                             folders=[app.windows_path("deps"), app.dir_windows, app.windows_path("work")])
        self.assertEqual(0, self.assertInProcess(native).loaded, native)
        self.assertIn(app.windows_path("deps"), native.log.values("DLL folder"), native.log.text)
        for unwanted in (app.dir_windows, app.windows_path("work")):
            self.assertNotIn(unwanted, native.log.values("DLL folder"), native.log.text)
        planted = self.launch(app, env={"PVX_LOAD_LIBRARY": "pvxplanted.dll"},
                              folders=[app.windows_path("deps"), app.dir_windows, app.windows_path("work")])
        self.assertEqual(126, self.assertInProcess(planted).loaded, planted)  # ERROR_MOD_NOT_FOUND
        for marker in markers:
            self.assertFalse(marker.exists(), f"the planted library was loaded: {marker}")

    def test_splash_ends_at_the_applications_window(self):
        from test_splash import SplashProbe, bitmap_file
        app = self.app()
        app.configure(merged(BASE, {"splash": {"show": True, "bitmap": "splash.bmp", "until_window": True,
                                               "timeout": 60}}), files={"splash.bmp": bitmap_file()})
        probe = SplashProbe(self, app)
        env = dict(PVX_SHOW_WINDOW_MS="2500", PVX_STAY_MS="5000", PVX_EXIT_CODE="5")
        outcome = self.launch(app, env=env, timeout=30)
        probe.finish()
        self.assertInProcess(outcome, 5)
        states = probe.splash_states()
        shown = [s for s in states if s[1]]
        self.assertTrue(shown, f"no visible splash seen: {states}")
        app_ms = probe.first_ms("app")
        self.assertIsNotNone(app_ms, probe.lines_of(None))
        # Hidden, or gone with the splash's thread, which ends in the same tick.
        ended = [s[0] for s in states if not s[1] and s[0] > shown[0][0]] + [probe.first_ms("gone")]
        ended = min(ms for ms in ended if ms is not None)
        self.assertLess(shown[0][0], app_ms, probe.lines_of(None))
        self.assertLessEqual(app_ms, ended + 20, probe.lines_of(None))
        # Within a tick of the window, long before the process ended (PVX_STAY_MS).
        self.assertLess(ended, app_ms + 1500, probe.lines_of(None))

    def test_single_instance_activates_the_running_applications_window(self):
        app = self.app({"single_instance": {"mutex": "PvxE2E-" + app_name(self), "window_title": "InProc Window"}})
        env = dict(PVX_SHOW_WINDOW_MS="0", PVX_STAY_MS="8000", PVX_WINDOW_TITLE="The InProc Window",
                   PVX_WINDOW_BEHIND="1")
        results = {}
        first = threading.Thread(target=lambda: results.update(first=self.launch(app, env=env, timeout=30)))
        first.start()
        try:
            self.assertTrue(wait_until(lambda: any(r.windows for r in app.all_children()), 15), "no window")
            time.sleep(0.2)
            self.assertEqual([], app.all_children()[0].foreground, "the window behind came to the front by itself")
            second = self.launch(app, children=0)
            self.assertEqual(("exit", 2), (second.status, second.exit_code), second)
            self.assertTrue(wait_until(lambda: app.all_children()[0].foreground, 5),
                            f"the running application's window did not come to the front\n{second}")
        finally:
            first.join(60)
        self.assertInProcess(results["first"])


def app_name(case):
    return case._testMethodName[:24]
