"""The child's surroundings: the working directory it starts in, the runtime's folder at the
front of its Path, and the configured variables, with placeholders from the executable, the
directories, earlier variables and registry values written into the prefix."""

from harness.case import LaunchCase, merged

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": "The application could not be started."},
}

REG_KEY = "Software\\PravonixE2E"


class Surroundings(LaunchCase):

    # label, working_directory (None: not configured), folder to create, the launch's own
    # current directory (None: the application folder), expected child directory and
    # "Working dir" line ({dir}: the application folder; None: no line at all)
    WORKING_DIRECTORIES = [
        ("relative folder", "work\\sub", "work/sub", None, "{dir}\\work\\sub", "{dir}\\work\\sub"),
        ("empty: the executable's folder", "", None, "C:\\", "{dir}", "{dir}\\"),
        ("parent folder", "..", None, None, "C:\\cases", "{dir}\\.."),
        ("absolute value is still joined", "C:\\windows", None, "C:\\", "C:\\", "{dir}\\C:\\windows"),
        ("missing folder", "nowhere", None, "C:\\windows", "C:\\windows", "{dir}\\nowhere"),
        ("not configured", None, None, "C:\\windows", "C:\\windows", None),
    ]

    def test_working_directory(self):
        for label, configured, folder, start_in, child_dir, line in self.WORKING_DIRECTORIES:
            with self.subTest(label):
                app = self.make_app()
                if folder:
                    (app.dir / folder).mkdir(parents=True)
                # The tool refuses an absolute folder; the launcher must still cope with one.
                app.configure(merged(BASE, {"application": {"working_directory": configured}}),
                              unchecked=True)
                outcome = app.launch("--pvx-debug", cwd=start_in)
                row = f"row {label!r}\n{outcome}"
                self.assertStarted(outcome)
                child_dir, line = (None if text is None else text.replace("{dir}", app.dir_windows)
                                   for text in (child_dir, line))
                self.assertEqual(child_dir.lower(), outcome.child().cwd.lower(), row)
                self.assertEqual([line] if line is not None else [], outcome.log.values("Working dir"), row)

    def test_path_and_assigned_variables(self):
        app = self.make_app()
        (app.dir / "work").mkdir()
        key = f"{REG_KEY}\\{app.name}"
        self.session.reg_add(f"HKCU\\{key}", "Home", "C:\\data\\home")
        app.configure(merged(BASE, {"application": {
            "working_directory": "work",
            "environment": [
                "PVX_A=1",
                "PVX_B=%PVX_A%2",
                f"PVX_REG=%HKEY_CURRENT_USER\\{key}\\Home%\\lib",
                "PVX_JP=%Path%",
                "PVX_EQ=a=b",
                "PVX_DIRS=%PWD%|%OLDPWD%|%EXEDIR%|%EXEFILE%",
                "PVX_GONE=[%PVX_NOT_SET%]",
                "PVX_CUT=kept%PVX_A%-dropped%",
                "PVX_EMPTY=",
            ]}}))
        outcome = app.launch("--pvx-debug", cwd="C:\\")
        self.assertStarted(outcome)
        child = outcome.child()
        row = str(outcome)
        path = child.getenv("PATH")
        self.assertTrue(path.startswith(f"{app.dir_windows}\\jre\\bin;"), f"Path {path!r}\n{row}")
        self.assertNotIn(f";{app.dir_windows}\\jre\\bin", path, row)
        expected = {
            "PVX_A": "1",
            "PVX_B": "12",
            "PVX_REG": "C:\\data\\home\\lib",
            "PVX_JP": path,
            "PVX_EQ": "a=b",
            "PVX_DIRS": f"{app.dir_windows}\\work|C:\\|{app.dir_windows}|{app.exe_windows}",
            "PVX_GONE": "[]",
            "PVX_CUT": "kept1",
            "PVX_EMPTY": "",
        }
        self.assertEqual(expected, {name: child.getenv(name) for name in expected}, row)
        log = outcome.log
        self.assertEqual([f"{name} = {value}" for name, value in expected.items()], log.values("Set var"), row)
        substitutes = log.values("Substitute")
        for line in ("PVX_A = 1", f"HKEY_CURRENT_USER\\{key}\\Home = C:\\data\\home",
                     "PVX_NOT_SET = ", f"PWD = {app.dir_windows}\\work"):
            self.assertIn(line, substitutes, row)
        # Each value's substitutions come right before its own "Set var" line.
        names = log.names()
        at = names.index("Working dir")
        self.assertLess(at, names.index("Substitute"), row)
        self.assertEqual("Set var", names[names.index("Substitute") + 1], row)

    # key, views to write (view: value), expected in the win32 and in the win64 prefix
    VIEWS = [
        ("Both", {64: "sixty-four", 32: "thirty-two"}, "thirty-two", "sixty-four"),
        ("Only32", {32: "thirty-two"}, "thirty-two", "thirty-two"),
        ("Only64", {64: "sixty-four"}, "sixty-four", "sixty-four"),
    ]

    def test_registry_views(self):
        app = self.make_app()
        win64 = self.session.arch == "win64"
        entries = []
        for name, values, _, _ in self.VIEWS:
            for view, value in values.items():
                # A 32-bit prefix has a single view: write it there without a view flag.
                self.session.reg_add(f"HKLM\\{REG_KEY}\\{app.name}\\{name}", "V", value,
                                     view=view if win64 else None)
            entries.append(f"PVX_{name.upper()}=%HKEY_LOCAL_MACHINE\\{REG_KEY}\\{app.name}\\{name}\\V%")
        app.configure(merged(BASE, {"application": {"environment": entries}}))
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome)
        # The 64-bit launcher is not under WOW64, and reads the same views all the same.
        self.assertEqual("yes" if self.session.wow64 else "no", outcome.log.value("WOW64").strip(), outcome)
        child = outcome.child()
        for name, values, on32, on64 in self.VIEWS:
            expected = on64 if win64 else on32
            self.assertEqual(expected, child.getenv(f"PVX_{name.upper()}"), f"key {name}\n{outcome}")
