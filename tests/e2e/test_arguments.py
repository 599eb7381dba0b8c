"""The runtime's command line as the launcher assembles it: heap options from fixed sizes
and from a share of the free memory, JVM options with the options file beside the
executable, the class path with a wildcard folder of jars, configured and user arguments,
and the limit of the child's command line."""

from harness.case import LaunchCase

STARTUP_ERROR = "The application could not be started."


def heap_free_mb(log):
    """The free memory in MiB from the log's -Xmx line, which every case of this file writes."""
    line = log.value("Heap -Xmx")
    return int(line.split("Free: ")[1].split(" MB")[0])


class CommandLine(LaunchCase):

    def launch_logged(self, app, tail):
        """One launch with the debug log; the launcher's own option goes first in the tail."""
        outcome = app.launch(("--pvx-debug " + tail).strip())
        self.assertStarted(outcome, 0)
        return outcome

    def assertArguments(self, outcome, app, args):
        """The child got the quoted runtime launcher, a blank and ARGS, byte for byte, and
        the log's closing lines tell the same text and its length."""
        launcher = app.windows_path("jre/bin/javaw.exe")
        child = outcome.child()
        self.assertEqual(f'"{launcher}" {args}', child.cmdline, outcome)
        log = outcome.log
        self.assertEqual(launcher, log.value("Launcher"), outcome)
        self.assertEqual(args, log.value("Launcher args"), outcome)
        self.assertEqual(f"{len(args)}/32768 chars", log.value("Args length"), outcome)

    def test_jar_with_heap_options_file_and_arguments(self):
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"jar": "app.jar", "jvm_options": ["-Xss1m", "-Dhome=%EXEDIR%"],
                            "arguments": "--mode %EXEDIR%"},
            "heap": {"initial_mb": 32, "max_mb": 64, "max_percent": 50},
            "messages": {"startup_error": STARTUP_ERROR},
        })
        # Text mode turns each CR LF into one line end; a comment runs to its line's end.
        (app.dir / (app.name + ".pvx.ini")).write_bytes(
            b"-Dfile.one=1 # note\r\n# a comment line\r\n\r\n-Dfile.dir=%EXEDIR%\\x\r\n-Dlast=\tz")
        outcome = self.launch_logged(app, 'one --pvx-no-splash "two three"')
        # 50 per cent of the free bytes in MiB is half the whole MiB the log shows.
        share = heap_free_mb(outcome.log) // 2
        size = max(64, share)
        d = app.dir_windows
        self.assertArguments(
            outcome, app,
            f'-Xms32m -Xmx{size}m -Xss1m "-Dhome={d}" -Dfile.one=1 -Dfile.dir={d}\\x -Dlast=\tz '
            f'-jar "{d}\\app.jar" --mode %EXEDIR% one "two three"')
        self.assertEqual(
            [f"32 MB / 0%, Free: {heap_free_mb(outcome.log)} MB, Heap size: 32 MB",
             f"64 MB / 50%, Free: {heap_free_mb(outcome.log)} MB, Heap size: {size} MB"],
            outcome.log.values("Heap -Xms") + outcome.log.values("Heap -Xmx"), outcome)

    def test_free_memory_as_the_launcher_build_sees_it(self):
        """The 32-bit launcher, not large-address aware, is told of at most 2 GiB - 1 free
        bytes; the 64-bit launcher of all of them, so its heap share can pass 2 GiB."""
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"jar": "app.jar"},
            "heap": {"max_percent": 100},
            "messages": {"startup_error": STARTUP_ERROR},
        })
        outcome = self.launch_logged(app, "")
        free = heap_free_mb(outcome.log)
        self.assertIn(f"-Xmx{free}m ", outcome.child().cmdline, outcome)
        if self.session.launcher_build == "x86":
            self.assertLessEqual(free, 2047, outcome)
            return
        with open("/proc/meminfo") as meminfo:
            available = next(int(line.split()[1]) // 1024 for line in meminfo if line.startswith("MemAvailable:"))
        self.assertGreater(available, 3072, "this case needs a host with more than 3 GiB of free memory")
        self.assertGreater(free, 2047, outcome)

    def test_list_items_are_arguments_below_program_files(self):
        """Each list item of jvm_options and arguments reaches the runtime as one argument,
        as its own argument parser splits the command line, also when the application sits
        below a folder with blanks and a placeholder expands to that folder."""
        jvm_options = ["-Dapp.home=%EXEDIR%", "-Dtitle=My App", '-Dq=say "hi"', "-Dplain=1",
                       "-Dtab=a\tb", "-Djar=%EXEDIR%\\app.jar"]
        arguments = ["--title", "My App", 'a "quoted" word', "", "C:\\dir\\", "C:\\My Dir\\",
                     'back\\"slash', "50%", "%EXEDIR%"]
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"jar": "app.jar", "jvm_options": jvm_options, "arguments": arguments},
            "messages": {"startup_error": STARTUP_ERROR},
        }, folder="Program Files/My App")
        self.assertIn(" ", app.dir_windows)
        outcome = app.launch('user "two words"')
        self.assertStarted(outcome, 0)
        d = app.dir_windows
        expected = [f"-Dapp.home={d}", "-Dtitle=My App", '-Dq=say "hi"', "-Dplain=1", "-Dtab=a\tb",
                    f"-Djar={d}\\app.jar", "-jar", f"{d}\\app.jar",
                    "--title", "My App", 'a "quoted" word', "", "C:\\dir\\", "C:\\My Dir\\",
                    'back\\"slash', "50%", "%EXEDIR%", "user", "two words"]
        child = outcome.child()
        self.assertEqual(app.windows_path("jre/bin/javaw.exe"), child.argv[0], outcome)
        self.assertEqual(expected, child.argv[1:], outcome)

    def test_class_path_with_wildcard_folder(self):
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"jar_is_executable": True, "main_class": "com.example.Main",
                            "class_path": ["%EXEDIR%\\lib\\*.jar", "conf", "*.zip"]},
            "heap": {"max_mb": 128},
            "messages": {"startup_error": STARTUP_ERROR},
        })
        (app.dir / "lib").mkdir()
        for name in ("a.jar", "b.jar", "notes.txt"):
            (app.dir / "lib" / name).write_bytes(b"PK")
        (app.dir / "extra.zip").write_bytes(b"PK")  # beside the executable, the current directory
        outcome = self.launch_logged(app, "")
        log = outcome.log
        # The matches in the order the search gave them, as the log lines show it.
        matches = [value for name, value in log.entries if name == '      "      ']
        lib = app.windows_path("lib")
        self.assertEqual(sorted([f"{lib}\\a.jar", f"{lib}\\b.jar", "extra.zip"]), sorted(matches), outcome)
        self.assertEqual([f"{lib}\\*.jar", "conf", "*.zip"], log.values("Add classpath"), outcome)
        jars = [m for m in matches if m.endswith(".jar")]
        self.assertArguments(
            outcome, app,
            f'-Xmx128m -classpath "{app.exe_windows};{";".join(jars)};conf;extra.zip" com.example.Main')

    def test_main_class_without_class_path_fails(self):
        # The tool refuses this configuration; the launcher meets it in foreign executables.
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"main_class": "com.example.Main"},
            "messages": {"startup_error": STARTUP_ERROR},
        }, unchecked=True)
        self.assertFailureBox(app.launch(""), "Pravonix", STARTUP_ERROR)

    def test_command_line_limits(self):
        """The child's whole command line holds at most 32766 characters: one more fails the
        start, and an argument text beyond childArgs fails the assembly, both with the
        system's text for a name that is too long and without a child."""
        too_long = STARTUP_ERROR + "\n\nFile name is too long.\r\n"
        for label, extra, starts in (("at the limit", 0, True), ("one more", 1, False),
                                     ("beyond childArgs", None, False)):
            with self.subTest(label):
                app = self.make_app(runtime="jre")
                launcher = app.windows_path("jre/bin/javaw.exe")
                fixed = len(f'"{launcher}" -jar "{app.dir_windows}\\app.jar" ')
                length = 32760 if extra is None else 32766 - fixed + extra
                app.configure({
                    "runtime": {"bundled": "jre"},
                    "application": {"jar": "app.jar", "arguments": "a" * length},
                    "messages": {"startup_error": STARTUP_ERROR},
                })
                outcome = app.launch("")
                if starts:
                    self.assertStarted(outcome, 0)
                    self.assertEqual(32766, len(outcome.child().cmdline), outcome)
                else:
                    self.assertFailureBox(outcome, "Pravonix", too_long)

    def test_placeholder_values_ending_in_a_backslash_keep_the_next_arguments(self):
        """JAVA_HOME as installers set it, with a backslash at its end, and %OLDPWD% started
        from a drive root: each value arrives whole, and the options behind it stay apart."""
        app = self.make_app({
            "runtime": {"bundled": "jre"},
            "application": {"jar": "app.jar",
                            "jvm_options": ["-Dapp.jdk=%JAVA_HOME%", "-Dapp.old=%OLDPWD%", "-Xss2m"]},
            "messages": {"startup_error": STARTUP_ERROR},
        })
        home = "C:\\Program Files\\Java\\jdk-17\\"
        outcome = app.launch("user", cwd="C:\\", windows_env={"JAVA_HOME": home})
        self.assertStarted(outcome, 0)
        self.assertEqual([f"-Dapp.jdk={home}", "-Dapp.old=C:\\", "-Xss2m", "-jar", app.windows_path("app.jar"), "user"],
                         outcome.child().argv[1:], outcome)
