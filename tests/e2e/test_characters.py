"""Characters beyond the ANSI code page: an application wrapped with code_page "utf-8" in a
folder, under a name and with a runtime folder that hold Latin, Greek, Cyrillic and CJK
characters gets its exact paths (also through a wildcard class path and a registered
runtime's JavaHome), arguments, variables and registry values to a runtime that reads them
as wide characters, and shows its messages in them, cut between characters at their limits. Wrapped with the default code
page, the same application fails as the README says."""

from harness.app import App, wait_until
from harness.case import LaunchCase, merged

NAMES = "Jürgen Ωμέγα Жуков 山田"  # Latin, Greek, Cyrillic, CJK
RUNTIME = f"jre {NAMES}"
REG_KEY = "Software\\PravonixCharacters"
REG_VALUE = f"Reg-{NAMES.replace(' ', '-')}"
REGISTRY_PLACEHOLDER = f"%HKEY_CURRENT_USER\\{REG_KEY}\\Greeting%"
STARTUP_ERROR = "The application could not be started."

BASE = {
    "runtime": {"bundled": RUNTIME},
    "application": {
        "jar": f"{NAMES}.jar",
        # Configured arguments are joined with blanks: one word a script.
        "arguments": ["--latin=Jürgen", "--greek=Ωμέγα", "--cyrillic=Жуков", "--cjk=山田"],
        "environment": [f"PVX_GREETING={NAMES}", f"PVX_FROM_REGISTRY={REGISTRY_PLACEHOLDER}",
                        "PVX_COPIED=%PVX_INHERITED%"],
    },
    "messages": {"startup_error": STARTUP_ERROR},
    "executable": {"code_page": "utf-8"},
}


class AnyCharacter(LaunchCase):

    def make_named_app(self, config, runtime=True, unchecked=False):
        """An application folder and executable named with NAMES, its runtime in RUNTIME."""
        LaunchCase._apps += 1
        app = App(self.session, f"{NAMES} {LaunchCase._apps}")
        self.addCleanup(self._finish, app)
        if runtime:
            app.add_runtime(RUNTIME)
        app.configure(config, unchecked=unchecked)
        return app

    def setUp(self):
        super().setUp()
        self.session.reg_add("HKCU\\" + REG_KEY, "Greeting", REG_VALUE)

    def test_paths_arguments_variables_and_registry_values_arrive_exactly(self):
        app = self.make_named_app(BASE)
        document = app.windows_path(f"Dokument {NAMES}.txt")   # as a shell passes a dropped file
        (app.dir / f"Dokument {NAMES}.txt").write_text("x")
        outcome = app.launch(f'--pvx-debug "--user={NAMES}" "{document}"', wide=True,
                             windows_env={"PVX_INHERITED": f"inherited {NAMES}"})
        self.assertStarted(outcome)
        child = outcome.child()
        runtime_bin = app.windows_path(f"{RUNTIME}/bin")
        self.assertEqual(runtime_bin + "\\javaw.exe", child.wide_module, outcome)
        self.assertEqual(["-jar", app.windows_path(f"{NAMES}.jar"), "--latin=Jürgen", "--greek=Ωμέγα",
                          "--cyrillic=Жуков", "--cjk=山田", f"--user={NAMES}", document], child.wide_argv[1:], outcome)
        self.assertEqual(app.dir_windows, child.wide_cwd, outcome)
        self.assertEqual(NAMES, child.getenv("PVX_GREETING", wide=True), outcome)
        self.assertEqual(REG_VALUE, child.getenv("PVX_FROM_REGISTRY", wide=True), outcome)
        self.assertEqual(f"inherited {NAMES}", child.getenv("PVX_COPIED", wide=True), outcome)
        self.assertTrue(child.getenv("Path", wide=True).startswith(runtime_bin + ";"), outcome)
        # The manifest's request was honoured, so the log has no word about the code page,
        # and its lines are UTF-8.
        log = outcome.log.data.decode("utf-8")
        self.assertNotIn("Code page", log)
        self.assertIn(f"CmdLine:\t{app.exe_windows} --pvx-debug", log)
        self.assertIn(f"Set var:\tPVX_FROM_REGISTRY = {REG_VALUE}", log)

    def test_wildcard_class_path_lists_names_in_any_character(self):
        app = self.make_named_app(merged(BASE, {"application": {
            "jar": None, "main_class": "com.example.Main",
            "class_path": [f"%EXEDIR%\\lib {NAMES}\\*.jar"]}}))
        lib = app.dir / f"lib {NAMES}"
        lib.mkdir()
        names = sorted(f"{word}.jar" for word in NAMES.split())
        for name in names:
            (lib / name).write_bytes(b"PK")
        outcome = app.launch(wide=True)
        self.assertStarted(outcome)
        argv = outcome.child().wide_argv
        self.assertEqual("-classpath", argv[1], outcome)
        listed = sorted(argv[2].split(";"))
        self.assertEqual(sorted(app.windows_path(f"lib {NAMES}/{name}") for name in names), listed, outcome)
        self.assertEqual("com.example.Main", argv[3], outcome)

    def test_registered_runtime_in_a_folder_named_in_any_character(self):
        view = "64" if self.session.arch == "win64" else None  # where the search looks first
        key = "HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_20"
        app = self.make_named_app(merged(BASE, {"runtime": {"bundled": None, "min_version": "1.6.0"}}))
        self.addCleanup(self.session.reg_delete, "HKLM\\SOFTWARE\\JavaSoft", view)
        self.session.reg_add(key, "JavaHome", app.windows_path(RUNTIME), view=view)
        outcome = app.launch(wide=True)
        self.assertStarted(outcome)
        self.assertEqual(app.windows_path(f"{RUNTIME}/bin/javaw.exe"), outcome.child().wide_module, outcome)

    def test_running_instance_found_by_a_window_title_in_any_character(self):
        app = self.make_named_app(merged(BASE, {"single_instance": {
            "mutex": f"PvxE2E-{LaunchCase._apps + 1}", "window_title": f"Fenster {NAMES}"}}))
        title = f"Das Fenster {NAMES} hier"
        first = app.launch(wide=True, env=app.child_env(stay=True, window_after_ms=0, window_title=title,
                                                        window_hidden=True))
        self.assertStarted(first, 0)
        self.assertTrue(wait_until(lambda: app.all_children()[0].windows, 5), f"no window\n{first}")
        second = app.launch(wide=True, children=0)
        self.assertStarted(second, 2)
        wait_until(lambda: app.all_children()[0].visible, 5)
        visible = [t.encode("latin-1").decode("utf-8") for t in app.all_children()[0].visible]
        self.assertEqual([title], visible, second)

    def test_failure_message_and_title_in_any_character(self):
        title = f"Titel {NAMES}"
        message = f"Die Laufzeit fehlt: {NAMES}"
        app = self.make_named_app(merged(BASE, {"messages": {"title": title, "bundled_runtime_error": message}}),
                                  runtime=False)
        outcome = app.launch(wide=True, children=0)
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        self.assertEqual((title, message), (outcome.boxes[0].wide_caption, outcome.boxes[0].wide_text), outcome)
        self.assertEqual([], outcome.children, outcome)

    def test_a_value_cut_at_its_limit_is_cut_between_characters(self):
        # The title's buffer holds 127 bytes: 126 "t" and the first byte of "山" would fit
        # (the tool refuses such a value; another tool might write it).
        title = "t" * 126 + "山田"
        message = "Ж" * 600  # 1200 bytes into 1024: 511 whole characters
        app = self.make_named_app(merged(BASE, {"messages": {"title": title, "bundled_runtime_error": message}}),
                                  runtime=False, unchecked=True)
        outcome = app.launch(wide=True, children=0)
        self.assertEqual(1, len(outcome.boxes), outcome)
        self.assertEqual(("t" * 126, "Ж" * 511), (outcome.boxes[0].wide_caption, outcome.boxes[0].wide_text),
                         outcome)

    def test_the_system_ignoring_the_setting_is_logged_and_the_launch_goes_on(self):
        # A manifest that keeps the legacy code page stands in for a system older than
        # Windows 10 1903, which ignores the setting: GetACP answers 1252.
        legacy = ('<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
                  '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
                  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">Legacy'
                  '</activeCodePage></windowsSettings></application></assembly>')
        LaunchCase._apps += 1
        app = App(self.session, f"legacy-{LaunchCase._apps}")
        self.addCleanup(self._finish, app)
        app.add_runtime("jre")
        title = f"Titel {NAMES}"
        message = f"Die Laufzeit fehlt: {NAMES}"
        config = merged(BASE, {"runtime": {"bundled": "jre"}, "application": {"jar": "app.jar"},
                               "messages": {"title": title, "bundled_runtime_error": message},
                               "executable": {"manifest": "legacy.manifest"}})
        app.configure(config, unchecked=True, files={"legacy.manifest": legacy.encode()})
        outcome = app.launch("--pvx-debug", wide=True, windows_env={"PVX_INHERITED": "plain"})
        self.assertStarted(outcome)
        entries = outcome.log.entries
        self.assertEqual(["CmdLine", "WOW64", "Code page"], [name for name, _ in entries[:3]], outcome)
        self.assertEqual("65001 configured, but the system speaks 1252", entries[2][1], outcome)
        # Messages still read right there: the launcher shows them through the wide call.
        (app.dir / "jre" / "bin" / "javaw.exe").unlink()
        failed = app.launch(wide=True, children=0)
        self.assertEqual(1, len(failed.boxes), failed)
        self.assertEqual((title, message), (failed.boxes[0].wide_caption, failed.boxes[0].wide_text), failed)

    def test_default_code_page_cannot_find_a_folder_outside_it(self):
        # The ANSI code page (1252 here) has no Greek, Cyrillic or CJK: the 8-bit calls name
        # the launcher's own folder with "?" in their place, so the shipped runtime is not
        # found, and the launch fails with its message.
        message = "The bundled runtime is missing."
        config = merged(BASE, {"application": {"arguments": None, "environment": None, "jar": "app.jar"},
                               "messages": {"bundled_runtime_error": message},
                               "executable": {"code_page": None}})
        config["runtime"]["bundled"] = "jre"
        LaunchCase._apps += 1
        app = App(self.session, f"{NAMES} {LaunchCase._apps}")
        self.addCleanup(self._finish, app)
        app.add_runtime("jre")
        app.configure(config)
        outcome = app.launch(wide=True, children=0)
        self.assertFailureBox(outcome, "Pravonix", message)
