"""Failure reports as the user meets them: a child that cannot be started shows the
start-up text, an empty line and the system's description, then opens the support page;
the debug log keeps the trace of it."""

from harness.case import LaunchCase, merged

STARTUP_ERROR = "The application could not be started."
SUPPORT_URL = "https://support.example/pvx/start-failed"

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR, "title": "Diag App"},
}


class FailedChildStart(LaunchCase):

    def broken_runtime(self, app):
        # The launcher exists, so the check passes, but it is no program: the start fails.
        (app.dir / "jre" / "bin").mkdir(parents=True)
        (app.dir / "jre" / "bin" / "javaw.exe").write_bytes(b"not a program\r\n")

    def test_start_failure_shows_the_system_text_and_opens_the_support_page(self):
        app = self.make_app(merged(BASE, {"messages": {"support_url": SUPPORT_URL}}), runtime=None)
        self.broken_runtime(app)
        outcome = app.launch("--pvx-debug", children=0)
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        box = outcome.boxes[0]
        self.assertEqual("Diag App", box.caption, outcome)
        description = box.text[len(STARTUP_ERROR) + 2:]
        self.assertTrue(box.text.startswith(STARTUP_ERROR + "\n\n") and description.strip(),
                        f"expected the text, an empty line and the system's description: {box.text!r}")
        self.assertEqual([SUPPORT_URL], outcome.wait_urls(1), outcome)
        log = outcome.log
        names = log.names()
        self.assertIn("Error", names, outcome)
        self.assertLess(names.index("Error"), names.index("Open URL"), outcome)
        self.assertEqual(description.rstrip("\r\n"), log.value("Error").rstrip("\r\n"), outcome)
        self.assertEqual(SUPPORT_URL, log.value("Open URL"), outcome)
        self.assertNotIn("Exit code", names, "no exit-code line after a reported failure")
        self.assertTrue(log.data.endswith(b"Open URL:\t" + SUPPORT_URL.encode() + b"\r\n"), log.data[-80:])

    def test_no_support_page_opens_nothing(self):
        app = self.make_app(BASE, runtime=None)
        self.broken_runtime(app)
        outcome = app.launch("--pvx-debug", children=0)
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        self.assertEqual([], outcome.wait_urls(0), outcome)
        self.assertNotIn("Open URL", outcome.log.names(), outcome)


class FailureIcon(LaunchCase):

    def test_the_configured_icon_shows_and_the_box_comes_to_the_front(self):
        for icon in ("error", "warning", "information", None):
            with self.subTest(icon=icon):
                messages = {"icon": icon} if icon else {}
                app = self.make_app(merged(BASE, {"messages": messages}), runtime=None)
                outcome = app.launch("", children=0)
                self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
                self.assertEqual(1, len(outcome.boxes), outcome)
                # Which icon the style names is the unit tests' (diag_test.cpp): the watcher in
                # another process cannot read the box's own copy of the icon under Wine.
                box = outcome.boxes[0]
                self.assertEqual(icon is not None, box.icon, outcome)
                if icon:
                    self.assertTrue(box.foreground, outcome)


class DebugLogPlace(LaunchCase):
    """--pvx-debug where the executable's folder takes no new file (a folder stands in the
    log's place, as C:\\Program Files refuses a standard user): the log goes to TEMP."""

    def test_the_log_goes_to_temp_and_the_launch_goes_on(self):
        app = self.make_app(BASE)
        (app.dir / "pravonix.log").mkdir()
        (app.dir / "temp").mkdir()
        outcome = app.launch("--pvx-debug one", windows_env={"TEMP": app.windows_path("temp")})
        self.assertStarted(outcome, 0)
        log = (app.dir / "temp" / (app.name + ".log")).read_bytes().decode("latin-1")
        self.assertIn(f"CmdLine:\t{app.exe_windows} --pvx-debug one\r\n", log)
        self.assertTrue(log.endswith("Exit code:\t0\r\n"), log[-200:])

    def test_where_neither_place_takes_it_the_message_names_both(self):
        app = self.make_app(BASE)
        (app.dir / "pravonix.log").mkdir()
        (app.dir / "temp" / (app.name + ".log")).mkdir(parents=True)
        outcome = app.launch("--pvx-debug", children=0, windows_env={"TEMP": app.windows_path("temp")})
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        box = outcome.boxes[0]
        self.assertEqual("Pravonix", box.caption, outcome)
        named = (f"The debug log could not be created:\n{app.windows_path('pravonix.log')}\n"
                 f"{app.windows_path('temp')}\\{app.name}.log\n\n")
        self.assertTrue(box.text.startswith(named) and box.text[len(named):].strip(), repr(box.text))
        self.assertEqual([], outcome.children, outcome)
