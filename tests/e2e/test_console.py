"""The console form (executable.console): the launcher, a console program, starts the
runtime's bin\\java.exe (the recording runtime built as a console program), which shares its
standard handles; it waits and passes the exit code on, and writes failures to standard
error instead of showing a box. The starter gives the launcher files as its standard
handles and reads its full exit code."""

from harness.app import wait_until
from harness.case import LaunchCase, merged
from test_splash import SplashProbe, bitmap_file

STARTUP_ERROR = "The tool could not be started."

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR},
    "executable": {"console": True},
}


class ConsoleForm(LaunchCase):

    def test_standard_handles_reach_the_application_and_its_exit_code_the_caller(self):
        app = self.make_app(BASE)
        env = {"PVX_READ_STDIN": "1", "PVX_STDOUT": "out of the application\r\n",
               "PVX_STDERR": "error of the application\r\n", "PVX_EXIT_CODE": "70000"}
        outcome = app.launch("--pvx-debug", env=env, stdin=b"line one\r\nline two\r\n")
        self.assertStarted(outcome, 70000)
        child = outcome.child()
        self.assertEqual(app.dir_windows + r"\jre\bin\java.exe", child.module, outcome)
        self.assertTrue(wait_until(lambda: app.all_children()[0].stdin is not None, 10), outcome)
        self.assertEqual("line one\r\nline two\r\n", app.all_children()[0].stdin)
        self.assertEqual(b"out of the application\r\n", outcome.console_out)
        self.assertEqual(b"error of the application\r\n", outcome.console_err)
        self.assertEqual("70000", outcome.log.value("Exit code"), outcome)
        self.assertEqual(70000, child.exit_code)

    def test_private_copy_is_made_of_java_exe(self):
        app = self.make_app(merged(BASE, {"runtime": {"private_process_name": True}}))
        outcome = app.launch("", stdin=b"")
        self.assertStarted(outcome, 0)
        copy = app.dir / "jre" / "pravonix-tmp" / app.exe.name
        self.assertEqual(app.windows_path(f"jre\\pravonix-tmp\\{app.exe.name}"), outcome.child().module, outcome)
        self.assertEqual((app.dir / "jre" / "bin" / "java.exe").read_bytes(), copy.read_bytes())

    def test_ctrl_c_is_left_to_the_application(self):
        # The application sends Ctrl+C to its console, takes it itself and ends with its own
        # code: the launcher in the same console lives on to pass that code.
        app = self.make_app(BASE)
        outcome = app.launch("", env={"PVX_CTRL_C": "1", "PVX_EXIT_CODE": "42"}, stdin=b"")
        self.assertStarted(outcome, 42)
        self.assertEqual(1, outcome.child().ctrl, outcome)

    def test_failure_message_on_standard_error_with_exit_code_1(self):
        app = self.make_app(BASE, runtime=None)
        outcome = app.launch("", stdin=b"", children=0)
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual([], outcome.boxes, outcome)
        self.assertEqual((STARTUP_ERROR + "\r\n").encode(), outcome.console_err, outcome)
        self.assertEqual(b"", outcome.console_out)
        self.assertEqual([], outcome.children)

    def test_a_splash_behaves_as_in_the_gui_form(self):
        # Shown, hidden at its time-out while the application runs on, and the launcher
        # still waits for the application's end and its code.
        app = self.make_app()
        app.configure(merged(BASE, {"splash": {"bitmap": "splash.bmp", "show": True, "timeout": 1}}),
                      files={"splash.bmp": bitmap_file()})
        probe = SplashProbe(self, app)
        outcome = app.launch("", env={"PVX_EXIT_CODE": "9", "PVX_STAY_MS": "3500"}, stdin=b"")
        probe.finish()
        self.assertStarted(outcome, 9)
        self.assertEqual(app.dir_windows + r"\jre\bin\java.exe", outcome.child().module, outcome)
        self.assertEqual([True, False, "gone"], probe.visibility(), probe.lines_of(None))
