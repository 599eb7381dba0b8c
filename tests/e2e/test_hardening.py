"""What real machines do to a launch: priority values that are no priority class, a
placeholder that yields nothing in front of a path, and a backslash before a closing quote.
The recording runtime's own argument split is the judge of the quoting."""

from harness.case import LaunchCase, merged

STARTUP_ERROR = "The application could not be started."
RUNTIME_ERROR = "The application's Java runtime is missing."
UNSET = "%PVX_NEVER_SET%"  # a variable no environment of the cases holds

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR},
}


class PriorityValues(LaunchCase):

    def test_values_that_are_no_priority_class_start_at_the_default(self):
        # 2147483647 and the extended start-up record's flag made the system read a
        # start-up record the launcher never filled; the launcher died without a word.
        for value in (2147483647, 0x80000):
            with self.subTest(value):
                app = self.make_app(merged(BASE, {"application": {"priority": value}}), unchecked=True)
                outcome = app.launch("--pvx-debug", wine_debug="-all,warn+process")
                self.assertStarted(outcome, 0)
                self.assertEqual([f"{value} ignored"], outcome.log.values("Priority"), outcome)
                warnings = [line for line in outcome.stderr.splitlines() if "ignoring some flags" in line]
                self.assertEqual([], warnings, outcome)


class EmptyLeadingPlaceholder(LaunchCase):

    def root_runtime(self, app):
        """A runtime in a folder of the drive's root, where any local user could put one:
        C:\\pvx-root-NAME. Returns the folder's name."""
        name = "pvx-root-" + app.name
        app.add_runtime(app.session.drive_c / name)
        return name

    def test_shipped_runtime_below_the_root_is_no_runtime(self):
        app = self.make_app(runtime=None)
        folder = self.root_runtime(app)
        app.configure(merged(BASE, {"runtime": {"bundled": UNSET + "\\" + folder},
                                    "messages": {"bundled_runtime_error": RUNTIME_ERROR}}))
        outcome = app.launch("--pvx-debug")
        self.assertFailureBox(outcome, "Pravonix", RUNTIME_ERROR)
        self.assertEqual(["\\" + folder], outcome.log.values("Bundled JRE"), outcome)
        self.assertEqual([UNSET + "\\" + folder], outcome.log.values("Ignore path"), outcome)

    def test_class_path_entry_below_the_root_adds_nothing(self):
        app = self.make_app(runtime="jre")
        folder = self.root_runtime(app)
        (app.session.drive_c / folder / "planted.jar").write_bytes(b"PK")
        app.configure(merged(BASE, {"application": {
            "main_class": "com.example.Main", "class_path": [UNSET + "\\" + folder + "\\*.jar", "conf"]}}))
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome, 0)
        self.assertEqual(["-classpath", "app.jar;conf", "com.example.Main"], outcome.child().argv[1:], outcome)
        self.assertEqual([UNSET + "\\" + folder + "\\*.jar"], outcome.log.values("Ignore path"), outcome)


class ClosingQuote(LaunchCase):

    def test_backslash_before_the_closing_quote_stays_in_its_argument(self):
        # A last entry "conf\" used to put \" before the main class: the runtime read a
        # literal quote, and the main class and everything after it joined the class path.
        app = self.make_app(merged(BASE, {"application": {
            "main_class": "com.example.Main", "class_path": ["lib\\a.jar", "conf\\"]}}))
        outcome = app.launch("next")
        self.assertStarted(outcome, 0)
        self.assertEqual(["-classpath", "app.jar;lib\\a.jar;conf\\", "com.example.Main", "next"],
                         outcome.child().argv[1:], outcome)
