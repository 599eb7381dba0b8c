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
