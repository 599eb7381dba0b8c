"""Limits and failures of the whole launcher under Wine: every configured text longer than
its buffer, an executable path near 260 characters, a Path near 32767 characters, the
command line at the system's limit, a huge options file, a class-path folder with
thousands of jars, registry values beyond 1024 bytes, ten launches at once under one
single-instance name, and two applications sharing one runtime's private copy folder.
Each case ends in the launcher's own outcome: a cut text, or a failure with its message.
A launcher that wrote out of bounds would end otherwise (Wine then reports a page fault
and the exit code is an exception code such as 0xC0000005), which the exact exit codes
and message texts below catch."""

import shutil
import time
from pathlib import Path

from harness.app import wait_until
from harness.case import LaunchCase, merged
from harness.records import DebugLog

STARTUP_ERROR = "The application could not be started."
RUNTIME_ERROR = "The application's Java runtime is missing."
VERSION_ERROR = "This application needs a Java runtime"
LAUNCHER_ERROR = "The registered Java runtime has no javaw.exe."
DOWNLOAD_URL = "https://download.example/pvx/java?from=limits"
# Wine's descriptions of the two codes the launcher sets for texts that do not fit:
# ERROR_FILENAME_EXCED_RANGE (a path or the command line) and ERROR_INSUFFICIENT_BUFFER
# (a configured text too long for its buffer).
TOO_LONG = "File name is too long.\r\n"
TOO_SMALL = "Insufficient buffer.\r\n"

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR},
}


def text_of(length, head="", fill="x"):
    """HEAD followed by FILL up to LENGTH characters."""
    return (head + fill * length)[:length]


def folder_of_length(app, length):
    """A new folder below the application folder whose Windows path has exactly LENGTH
    characters (levels of at most 100 characters, as every file system takes them)."""
    need = length - len(app.dir_windows)
    if need < 2:
        raise ValueError(f"no folder of {length} characters below {app.dir_windows}")
    parts = []
    while need > 0:
        step = min(need, 101)       # a backslash and up to 100 characters
        if need - step == 1:        # never leave a lone backslash for the last level
            step -= 1
        parts.append("d" * (step - 1))
        need -= step
    folder = app.dir.joinpath(*parts)
    folder.mkdir(parents=True)
    if len(app.session.windows_path(folder)) != length:
        raise AssertionError(f"folder of {len(app.session.windows_path(folder))} characters, not {length}")
    return folder


def runs_from(executable):
    """Whether a Wine process runs EXECUTABLE (a Windows path): Wine gives each of its
    processes the Windows command line, so the host sees the path as the first word."""
    wanted = executable.lower().encode("latin-1")
    for entry in Path("/proc").iterdir():
        try:
            first = (entry / "cmdline").read_bytes().split(b"\0")[0]
        except OSError:
            continue
        if first.lower() == wanted:
            return True
    return False


class OverlongTexts(LaunchCase):
    """Every configured text longer than the buffer the launcher reads it into; the tool
    writes them only with --unchecked."""

    # label, configuration changes, expected caption, expected text, log lines that must
    # be among the debug log's entries
    FAILURES = [
        ("main class of 200 characters", {"application": {"main_class": text_of(200, "com.M"), "class_path": "lib"}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("main class of 128 characters", {"application": {"main_class": text_of(128, "com.M"), "class_path": "lib"}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("jar path of 300 characters", {"application": {"jar": text_of(300, "lib\\")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG, []),
        ("jar path of 260 characters", {"application": {"jar": text_of(260, "lib\\")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG, []),
        ("JVM options of 32000 characters", {"application": {"jvm_options": text_of(32000, "-Dbig=")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("JVM options of 31744 characters: no room for their blank",
         {"application": {"jvm_options": text_of(31744, "-Dbig=")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("JVM options whose expansion overflows the argument text",
         {"application": {"jvm_options": "%EXEDIR%" * 1500}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG, []),
        ("application arguments of 40000 characters", {"application": {"arguments": text_of(40000, "--big=")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("application arguments of 32767 characters, perhaps cut by the reader",
         {"application": {"arguments": text_of(32767, "--big=")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("class path of 40000 characters",
         {"application": {"main_class": "com.M", "class_path": text_of(40000, "lib\\", "c")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_SMALL, []),
        ("class path of 32760 characters: beyond the argument text",
         {"application": {"main_class": "com.M", "class_path": text_of(32760, "lib\\", "c")}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG, []),
        ("class path whose expansion overflows its text",
         {"application": {"main_class": "com.M", "class_path": "%EXEDIR%;" * 1500}},
         "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG, []),
        ("start-up text of 2000 characters: cut to 1023",
         {"runtime": {"bundled": "nowhere"}, "messages": {"startup_error": text_of(2000, "Cannot start. ")}},
         "Pravonix", text_of(1023, "Cannot start. "), []),
        ("start-up text of 2000 characters leaves no room for the system's text",
         {"application": {"jar": text_of(300)}, "messages": {"startup_error": text_of(2000, "Cannot start. ")}},
         "Pravonix", text_of(1023, "Cannot start. "), []),
        ("start-up text of 1020 characters: the system's text is cut",
         {"application": {"jar": text_of(300)}, "messages": {"startup_error": text_of(1020, "Cannot start. ")}},
         "Pravonix", text_of(1020, "Cannot start. ") + "\n\nF", []),
        ("title of 200 characters: cut to 127",
         {"runtime": {"bundled": "nowhere"}, "messages": {"title": text_of(200, "Case App ")}},
         text_of(127, "Case App "), STARTUP_ERROR, []),
        ("runtime text of 2000 characters: cut to 1023",
         {"runtime": {"bundled": "nowhere"}, "messages": {"bundled_runtime_error": text_of(2000, "No runtime. ")}},
         "Pravonix", text_of(1023, "No runtime. "), []),
        ("runtime path of 300 characters: no shipped runtime",
         {"runtime": {"bundled": text_of(300, "jre\\")}, "messages": {"bundled_runtime_error": RUNTIME_ERROR}},
         "Pravonix", RUNTIME_ERROR, [("Bundled JRE", text_of(259, "jre\\")), ("Check launcher", " (n/a)")]),
        ("runtime path whose expansion does not fit the runtime home",
         {"runtime": {"bundled": "%EXEDIR%\\" * 25}, "messages": {"bundled_runtime_error": RUNTIME_ERROR}},
         "Pravonix", RUNTIME_ERROR, [("Check launcher", " (n/a)")]),
        ("absolute runtime path of 300 characters: no room for javaw.exe",
         {"runtime": {"bundled": text_of(300, "C:\\rt\\")}, "messages": {"bundled_runtime_error": RUNTIME_ERROR}},
         "Pravonix", RUNTIME_ERROR, [("Check launcher", text_of(259, "C:\\rt\\") + " (n/a)")]),
    ]

    def test_texts_that_fail_the_launch(self):
        for label, changes, caption, text, log_lines in self.FAILURES:
            with self.subTest(label):
                app = self.make_app(merged(BASE, changes), unchecked=True)
                outcome = app.launch("--pvx-debug", children=0)
                row = f"row {label!r}\n{outcome}"
                self.assertFailureBox(outcome, caption, text)
                for line in log_lines:
                    self.assertIn(line, outcome.log.entries, row)

    def test_support_page_of_300_characters_is_opened_cut(self):
        url = text_of(300, "https://support.example/pvx/", "p")
        app = self.make_app(merged(BASE, {"runtime": {"bundled": "nowhere"}, "messages": {"support_url": url}}),
                            unchecked=True)
        outcome = app.launch(children=0)
        self.assertFailureBox(outcome, "Pravonix", STARTUP_ERROR)
        self.assertEqual([url[:255]], outcome.wait_urls(1), outcome)

    # label, configuration changes, expected text after the quoted launcher and its blank
    # ({dir}: the application folder; None: not checked), expected variables of the child
    # (None: not set), log lines that must be among the debug log's entries
    STARTS = [
        ("main class of 127 characters",
         {"application": {"main_class": text_of(127, "com.M"), "class_path": "lib"}},
         '-classpath "app.jar;lib" ' + text_of(127, "com.M"), {}, []),
        ("jar path of 259 characters", {"application": {"jar": text_of(259, "lib\\")}},
         '-jar "{dir}\\' + text_of(259, "lib\\") + '"', {}, []),
        ("JVM options of 31743 characters with their blank at the limit",
         {"application": {"jvm_options": text_of(31743, "-Dbig=")}},
         text_of(31743, "-Dbig=") + ' -jar "{dir}\\app.jar"', {}, []),
        ("heap size beyond 32 bits: held at the range's end",
         {"heap": {"max_mb": 9223372036854775807}},
         '-Xmx2147483647m -jar "{dir}\\app.jar"', {}, []),
        ("working directory of 300 characters: the directory is left as it is",
         {"application": {"working_directory": text_of(300, "work\\")}},
         '-jar "{dir}\\app.jar"', {}, [("Working dir", "")]),
        ("environment beyond 32767 characters: the last entry is cut",
         {"application": {"environment": ["PVX_FILL=" + "f" * 32745, "PVX_LATE=123456"]}},
         None, {"PVX_FILL": "f" * 32745, "PVX_LATE": "123"}, []),
        ("environment beyond 32767 characters: a last entry without its = is passed over",
         {"application": {"environment": ["PVX_FILL=" + "f" * 32750, "PVX_LATE=1"]}},
         None, {"PVX_FILL": "f" * 32750, "PVX_LATE": None, "PVX_LAT": None}, []),
        ("a value of 32766 characters, the longest the system holds",
         {"application": {"environment": ["PVX_A=" + "a" * 16000, "PVX_B=%PVX_A%%PVX_A%",
                                          "PVX_FULL=%PVX_B%" + "z" * 766]}},
         None, {"PVX_FULL": "a" * 32000 + "z" * 766}, []),
        # The system refuses the value, and the launcher passes over what the system
        # refuses; Wine's SetEnvironmentVariableA answers success and sets some other text.
        ("a value of 32767 characters, which no system holds, is not set",
         {"application": {"environment": ["PVX_A=" + "a" * 16000, "PVX_B=%PVX_A%%PVX_A%",
                                          "PVX_FULL=%PVX_B%" + "z" * 767, "PVX_AFTER=1"]}},
         None, {"PVX_FULL": None, "PVX_AFTER": "1"}, []),
        ("a value whose expansion does not fit keeps what came before",
         {"application": {"environment": ["PVX_BIG=" + "b" * 20000, "PVX_TWICE=<%PVX_BIG%%PVX_BIG%>",
                                          "PVX_AFTER=1"]}},
         None, {"PVX_BIG": "b" * 20000, "PVX_TWICE": "<" + "b" * 20000, "PVX_AFTER": "1"}, []),
    ]

    def test_texts_that_are_cut_or_fit(self):
        for label, changes, args, variables, log_lines in self.STARTS:
            with self.subTest(label):
                app = self.make_app(merged(BASE, changes), unchecked=True)
                outcome = app.launch("--pvx-debug", cwd="C:\\")
                row = f"row {label!r}\n" + str(outcome)[:1500]
                self.assertEqual(("exit", 0, []), (outcome.status, outcome.exit_code, outcome.boxes), row)
                child = outcome.child()
                if args is not None:
                    launcher = app.windows_path("jre\\bin\\javaw.exe")
                    self.assertEqual(f'"{launcher}" ' + args.replace("{dir}", app.dir_windows), child.cmdline, row)
                self.assertEqual("C:\\", child.cwd, row)
                for name, value in variables.items():
                    self.assertEqual(value, child.getenv(name), f"variable {name}\n{row}")
                for line in log_lines:
                    self.assertIn(line, outcome.log.entries, row)

    def test_mutex_name_and_window_title_of_200_characters(self):
        """Both are cut to 127 characters: a mutex name that differs only behind them is the
        same mutex, one that differs before them another. A window title of 127 characters
        or more is never found, as window titles are read up to 126 characters; one of
        126 is."""
        mutex = text_of(127, "PvxLimits-Mutex-")
        title = text_of(200, "Pvx Limits Window ")
        for label, configured_title, shown in (("title of 200 characters", title, False),
                                               ("title of 126 characters", title[:126], True)):
            with self.subTest(label):
                mutex = mutex[:-1] + ("A" if shown else "B")   # each row its own mutex
                first = self.make_app(merged(BASE, {"single_instance": {"mutex": mutex + "-first" * 12,
                                                                        "window_title": configured_title}}),
                                      unchecked=True)
                outcome = first.launch(env=first.child_env(stay=True, window_after_ms=0, window_title=title,
                                                           window_hidden=True))
                self.assertStarted(outcome)
                self.assertTrue(wait_until(lambda: first.all_children()[0].windows, 5), f"no window\n{outcome}")
                again = first.launch("--pvx-debug", children=0)
                self.assertStarted(again, 2)
                self.assertEqual([], again.children, again)
                # The launcher shows the window before it ends; the child notices within
                # its next few message-loop rounds.
                if shown:
                    wait_until(lambda: first.all_children()[0].visible, 5)
                else:
                    time.sleep(0.3)
                self.assertEqual([title] if shown else [], first.all_children()[0].visible, f"row {label!r}\n{again}")
                # Another application whose name differs behind the 127th character.
                other = self.make_app(merged(BASE, {"single_instance": {"mutex": mutex + "-other"}}), unchecked=True)
                self.assertStarted(other.launch(children=0), 2)
                # One that differs within them starts beside it.
                third = self.make_app(merged(BASE, {"single_instance": {"mutex": "Q" + mutex[1:]}}), unchecked=True)
                self.assertStarted(third.launch(), 0)


class ExecutablePath(LaunchCase):
    """Executables whose own path nears the 260 characters that the launcher's path buffers
    hold, and the files it names beside them: the debug log (the folder, "\\pravonix.log"),
    the options file (the path with "pvx.ini" for "exe"), a shipped jre\\bin\\javaw.exe and
    the private copy's manifest (the path with ".manifest")."""

    # label, length of the executable's Windows path, runtime ("abs": C:\runtimes\NAME;
    # "jre": beside the executable), configuration changes, command-line tail, expected
    # outcome: ("start", launcher, text after the quoted launcher and its blank) with
    # {dir} the executable's folder and {abs} the absolute runtime, or ("box", caption, text)
    ROWS = [
        ("250: the log and the options file beside it", 250, "abs", {}, "--pvx-debug",
         ("start", r"{abs}\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("254: the log's path has 259 characters", 254, "abs", {}, "--pvx-debug",
         ("start", r"{abs}\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("255: no room for the log's name beside it: the log goes to TEMP", 255, "abs", {}, "--pvx-debug",
         ("start", r"{abs}\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("255: the options file's path has 259 characters", 255, "abs", {}, "",
         ("start", r"{abs}\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("256: no room for the options file's name, which is not read", 256, "abs", {}, "",
         ("start", r"{abs}\bin\javaw.exe", r'-jar "{dir}\app.jar"')),
        ("259: the longest path the launcher takes", 259, "abs", {}, "x",
         ("start", r"{abs}\bin\javaw.exe", r'-jar "{dir}\app.jar" x')),
        ("260 is refused", 260, "abs", {}, "",
         ("box", "Pravonix", "\n\n" + TOO_LONG)),
        ("300 is refused", 300, "abs", {}, "--pvx-debug",
         ("box", "Pravonix", "\n\n" + TOO_LONG)),
        ("249 with a shipped jre: javaw.exe's path has 259 characters", 249, "jre", {}, "",
         ("start", r"{dir}\jre\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("250 with a shipped jre: no room for javaw.exe", 250, "jre",
         {"messages": {"bundled_runtime_error": RUNTIME_ERROR}}, "",
         ("box", "Pravonix", RUNTIME_ERROR)),
        ("250 with a private copy: the manifest's path has 259 characters", 250, "abs",
         {"runtime": {"private_process_name": True}}, "",
         ("start", r"{abs}\pravonix-tmp\app.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
        ("251 with a private copy: no room for the manifest's name, the runtime's own launcher", 251, "abs",
         {"runtime": {"private_process_name": True}}, "",
         ("start", r"{abs}\bin\javaw.exe", r'-Dfrom.file=1 -jar "{dir}\app.jar"')),
    ]

    def test_executable_path_near_260_characters(self):
        for label, length, runtime, changes, tail, expected in self.ROWS:
            with self.subTest(label):
                app = self.make_app(runtime=None)
                absolute = self.session.drive_c / "runtimes" / app.name
                home = self.session.windows_path(absolute)
                app.configure(merged(BASE, merged({"runtime": {"bundled": home if runtime == "abs" else "jre"}},
                                                  changes)))
                folder = folder_of_length(app, length - len("\\app.exe"))
                exe = folder / "app.exe"
                shutil.copyfile(app.exe, exe)
                (folder / "app.pvx.ini").write_bytes(b"-Dfrom.file=1\r\n")
                app.add_runtime(absolute if runtime == "abs" else folder / "jre")
                exe_windows = self.session.windows_path(exe)
                self.assertEqual(length, len(exe_windows))
                if length >= 260 and self.session.launcher_build == "x64":
                    # Wine 8 starts no 64-bit program at such a path, from the host either
                    # ("Application could not be started"): the launcher never runs, and its
                    # refusal (the same code as the 32-bit one's) is shown by that build.
                    outcome = app.launch_from_host(exe, tail, children=0)
                    self.assertNotEqual(0, outcome.exit_code, outcome)
                    self.assertEqual(([], None), (outcome.boxes, outcome.log), outcome)
                    self.assertFalse((folder / "pravonix.log").exists(), outcome)
                    continue
                if length >= 260:
                    # CreateProcess refuses such a path under Wine ("invalid name"); Wine's
                    # loader starts it from the host.
                    outcome = app.launch_from_host(exe, tail, children=0)
                else:
                    (app.dir / "temp").mkdir(exist_ok=True)
                    outcome = app.launch(cmdline=f'"{exe_windows}" {tail}'.rstrip(),
                                         children=1 if expected[0] == "start" else 0,
                                         windows_env={"TEMP": app.windows_path("temp")})
                log_file = folder / "pravonix.log"
                if not log_file.is_file():  # no room for its name beside the executable
                    log_file = app.dir / "temp" / "app.log"
                log = DebugLog(log_file.read_bytes()) if log_file.is_file() else None
                row = f"row {label!r}\n{outcome}\nlog:\n{log.text if log else None}"
                if expected[0] == "box":
                    self.assertFailureBox(outcome, expected[1], expected[2])
                    continue
                self.assertEqual(("exit", 0, []), (outcome.status, outcome.exit_code, outcome.boxes), row)
                launcher, args = (text.replace("{dir}", self.session.windows_path(folder)).replace("{abs}", home)
                                  for text in expected[1:])
                child = outcome.child()
                self.assertEqual(launcher, child.module, row)
                self.assertEqual(f'"{launcher}" {args}', child.cmdline, row)
                if "--pvx-debug" in tail:
                    self.assertIsNotNone(log, row)
                    self.assertEqual(f"{exe_windows} {tail}", log.value("CmdLine"), row)
                    self.assertEqual(args, log.value("Launcher args"), row)


class EnvironmentPath(LaunchCase):
    """Path near the 32767 characters an environment variable holds: the runtime's bin
    folder goes in front with ";" only when the whole still fits; otherwise the start-up error
    with the system's text for a name too long. Wine carries a Path of at most 32766
    characters into the launcher: its SetEnvironmentVariableA takes no longer value."""

    def test_path_near_32767_characters(self):
        app = self.make_app(BASE)
        directory = app.windows_path("jre\\bin")
        # label, length of the launcher's Path, the child starts
        rows = [
            ("Path and the runtime's folder make 32766 characters", 32766 - 1 - len(directory), True),
            ("Path and the runtime's folder would make 32767 characters", 32767 - 1 - len(directory), False),
            ("Path of 32766 characters, the largest Wine carries", 32766, False),
        ]
        for label, length, starts in rows:
            with self.subTest(label):
                path = text_of(length, "", "C:\\pvx;")
                outcome = app.launch(windows_env={"Path": path})
                if not starts:
                    seen = [(c.getenv("PATH") or "")[-40:] for c in outcome.children]
                    self.assertEqual([], seen, f"row {label!r}: a child started, with these ends of its Path")
                    self.assertFailureBox(outcome, "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG)
                    continue
                self.assertStarted(outcome)
                self.assertEqual(directory + ";" + path, outcome.child().getenv("PATH"), f"row {label!r}")


class CommandLineLimit(LaunchCase):
    """The user's tail makes the child's command line: 32766 characters start, one more is
    refused with the system's text for a name too long. The launcher's own command line
    ends at 32766 characters as well (Wine refuses a longer one), and then the child's,
    longer by the runtime's path and the jar, no longer fits."""

    def test_tail_at_the_command_line_limit(self):
        app = self.make_app(BASE)
        launcher = app.windows_path("jre\\bin\\javaw.exe")
        fixed = len(f'"{launcher}" -jar "{app.dir_windows}\\app.jar" ')
        own = len(f'"{app.exe_windows}" ')
        # label, length of the tail, the child starts
        rows = [
            ("the child's command line has 32766 characters", 32766 - fixed + len("--pvx-debug "), True),
            ("the child's command line would have 32767 characters", 32767 - fixed + len("--pvx-debug "), False),
            ("the launcher's own command line has 32766 characters", 32766 - own, False),
        ]
        for label, length, starts in rows:
            with self.subTest(label):
                tail = text_of(length, "--pvx-debug u", "u")
                outcome = app.launch(tail, children=1 if starts else 0)
                row = f"row {label!r}: {outcome.status} {outcome.exit_code} {outcome.boxes!r}"
                if not starts:
                    self.assertFailureBox(outcome, "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG)
                    self.assertEqual(f"{app.exe_windows} {tail}", outcome.log.values("CmdLine")[-1], row)
                    continue
                self.assertStarted(outcome)
                child = outcome.child()
                # "--pvx-debug" and its blank are taken out of the user's arguments.
                self.assertEqual(f'"{launcher}" -jar "{app.dir_windows}\\app.jar" {tail[12:]}', child.cmdline, row)
                self.assertEqual(32766, len(child.cmdline), row)


class LargeInputs(LaunchCase):

    def options_file(self, size):
        """SIZE bytes of 14-byte lines "-Dp.NNNNNN=1" and CR LF. The cases' reads end
        inside a line, never between its CR and LF."""
        lines = b"".join(b"-Dp.%06d=1\r\n" % n for n in range(size // 14 + 1))
        return lines[:size]

    def test_huge_options_file(self):
        """Only the first bytes are read, in one read up to the options text's 31744
        bytes, behind JvmOptions and its blank; text mode makes each CR LF one line end,
        which becomes a blank."""
        data = self.options_file(1 << 20)
        # label, JvmOptions (None: none)
        for label, jvm_options in (("alone", None), ("behind 31000 characters of JVM options",
                                                     text_of(31000, "-Dbig=", "j"))):
            with self.subTest(label):
                app = self.make_app(merged(BASE, {"application": {"jvm_options": jvm_options}}))
                (app.dir / (app.name + ".pvx.ini")).write_bytes(data)
                outcome = app.launch()
                self.assertStarted(outcome)
                start = len(jvm_options) + 1 if jvm_options else 0
                raw = data[:31744 - start].decode()
                self.assertFalse(raw.endswith("\r"), "the read must not end inside a line end")
                words = [w for w in raw.replace("\r\n", "\n").split("\n") if w]
                options = (jvm_options + " " if jvm_options else "") + " ".join(words) + " "
                launcher = app.windows_path("jre\\bin\\javaw.exe")
                self.assertEqual(f'"{launcher}" {options}-jar "{app.dir_windows}\\app.jar"',
                                 outcome.child().cmdline, f"row {label!r}: {outcome.child().cmdline[-200:]!r}")

    def test_class_path_folder_with_thousands_of_jars(self):
        """Every jar of a wildcard entry goes on the class path: 1000 of them fit, 3000
        overflow the argument text and fail the launch, never a class path that silently
        lacks some of them."""
        for count, starts in ((1000, True), (3000, False)):
            with self.subTest(jars=count):
                app = self.make_app(merged(BASE, {"application": {
                    "jar": None, "main_class": "com.example.Main", "class_path": ["l\\*.jar"],
                    "working_directory": ""}}))
                (app.dir / "l").mkdir()
                names = [f"{n:04d}.jar" for n in range(count)]
                for name in names:
                    (app.dir / "l" / name).write_bytes(b"")
                outcome = app.launch(children=1 if starts else 0)
                if not starts:
                    self.assertFailureBox(outcome, "Pravonix", STARTUP_ERROR + "\n\n" + TOO_LONG)
                    continue
                self.assertStarted(outcome)
                argv = outcome.child().argv
                self.assertEqual(["-classpath", "com.example.Main"], [argv[1], argv[3]], argv[:2])
                self.assertEqual(sorted("l\\" + name for name in names), sorted(argv[2].split(";")))


class RegistryLimits(LaunchCase):
    """Registry data beyond the launcher's 1024-byte value buffer, or beyond the 260
    characters of a runtime home, count as missing; names beyond the 128 characters of a
    version are passed over. Each case writes its keys with reg.exe and removes the vendor
    keys again."""

    VENDOR_KEYS = (r"HKLM\SOFTWARE\JavaSoft", r"HKLM\SOFTWARE\IBM")
    JRE = r"HKLM\SOFTWARE\JavaSoft\Java Runtime Environment"
    REG_KEY = r"HKCU\Software\PravonixE2E\Limits"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.reg_script, [])

    def reg_script(self, lines):
        """Removes the vendor keys and runs reg.exe lines in one cmd of the prefix; the
        additions must succeed."""
        clear = [f'reg delete "{key}" /f' + (f" /reg:{view}" if view else "") + " >nul 2>nul"
                 for key in self.VENDOR_KEYS + (self.REG_KEY,) for view in self.registry_views()]
        self.run_reg_lines(clear + lines, shown=lines)

    def add_line(self, key, name, value):
        # The launcher searches the 64-bit view first in the 64-bit prefix.
        view = " /reg:64" if self.session.arch == "win64" and key.startswith("HKLM") else ""
        return [f'reg add "{key}" /v {name} /d "{value}" /f{view} >nul', "if errorlevel 1 exit /b 1"]

    # label, registered versions (name, JavaHome: a folder relative to the application
    # folder, "{runtime}" for one with the test runtime, or a text), configuration changes,
    # expected text, expected web page, log lines that must be among the entries
    ROWS = [
        ("JavaHome of 2000 characters", [("1.6.0_45", text_of(2000, "C:\\rt\\"))], {},
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", DOWNLOAD_URL, [("Match", JRE[5:] + "\\1.6.0_45")]),
        ("JavaHome of 300 characters: no room in the runtime home", [("1.6.0_45", text_of(300, "C:\\rt\\"))], {},
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", DOWNLOAD_URL, [("Match", JRE[5:] + "\\1.6.0_45")]),
        ("version name of 200 characters is passed over",
         [(text_of(200, "1.6.0_", "9"), "{runtime}")], {},
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", DOWNLOAD_URL, [("Ignore", JRE[5:] + "\\" + text_of(200, "1.6.0_", "9"))]),
        ("version text of 1020 characters: the range is cut", [],
         {"messages": {"runtime_version_error": text_of(1020, VERSION_ERROR)}},
         (text_of(1020, VERSION_ERROR) + " 1.6.0 - 1.7.0")[:1023], DOWNLOAD_URL, []),
        ("versions of 200 characters: cut to 127", [],
         {"runtime": {"min_version": text_of(200, "1.6.0_", "0"), "max_version": text_of(200, "1.7.0_", "9")}},
         f"{VERSION_ERROR} " + text_of(127, "1.6.0_", "0") + " - " + text_of(127, "1.7.0_", "9"), DOWNLOAD_URL, []),
        ("download page of 300 characters: cut to 255", [],
         {"messages": {"download_url": text_of(300, DOWNLOAD_URL + "&", "d")}},
         f"{VERSION_ERROR} 1.6.0 - 1.7.0", text_of(255, DOWNLOAD_URL + "&", "d"), []),
        ("launcher text of 2000 characters: cut to 1023", [("1.6.0_45", "{empty}")],
         {"messages": {"launcher_error": text_of(2000, LAUNCHER_ERROR)}},
         text_of(1023, LAUNCHER_ERROR), None, []),
    ]

    def test_registered_runtime_beyond_the_buffers(self):
        for label, versions, changes, text, url, log_lines in self.ROWS:
            with self.subTest(label):
                app = self.make_app(merged({
                    "runtime": {"min_version": "1.6.0", "max_version": "1.7.0"},
                    "application": {"jar": "app.jar"},
                    "messages": {"startup_error": STARTUP_ERROR, "runtime_version_error": VERSION_ERROR,
                                 "download_url": DOWNLOAD_URL},
                }, changes), runtime=None, unchecked=True)
                lines = []
                for version, home in versions:
                    if home == "{runtime}":
                        app.add_runtime("rt")
                        home = app.windows_path("rt")
                    elif home == "{empty}":
                        (app.dir / "empty").mkdir()
                        home = app.windows_path("empty")
                    lines += self.add_line(f"{self.JRE}\\{version}", "JavaHome", home)
                self.reg_script(lines)
                outcome = app.launch("--pvx-debug", children=0)
                row = f"row {label!r}\n{outcome}"
                self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), row)
                self.assertEqual([("Pravonix", text)], [(b.caption, b.text) for b in outcome.boxes], row)
                self.assertEqual([], outcome.children, row)
                self.assertEqual([url] if url else [], outcome.wait_urls(1 if url else 0), row)
                for line in log_lines:
                    self.assertIn(line, outcome.log.entries, row)

    def test_placeholder_registry_value_beyond_1024_bytes(self):
        """A value of 1023 characters fills the 1024 bytes with its terminator and is put
        in; a longer one yields nothing, as a missing one does."""
        lengths = (1023, 1024, 2000)
        lines = []
        for length in lengths:
            lines += self.add_line(self.REG_KEY, f"V{length}", text_of(length, f"v{length}-"))
        self.reg_script(lines)
        placeholder = "%HKEY_CURRENT_USER" + self.REG_KEY[4:] + "\\V{}%"
        app = self.make_app(merged(BASE, {"application": {
            "environment": [f"PVX_V{length}=[{placeholder.format(length)}]" for length in lengths]}}))
        outcome = app.launch()
        self.assertStarted(outcome)
        child = outcome.child()
        self.assertEqual({"PVX_V1023": "[" + text_of(1023, "v1023-") + "]", "PVX_V1024": "[]", "PVX_V2000": "[]"},
                         {f"PVX_V{length}": child.getenv(f"PVX_V{length}") for length in lengths})


class Concurrency(LaunchCase):

    def test_ten_simultaneous_launches_with_a_single_instance_name(self):
        app = self.make_app()
        app.configure(merged(BASE, {"single_instance": {"mutex": "PvxLimits-" + app.name}}))
        outcomes = app.launch_together(10, env=app.child_env(stay=True))
        summary = "\n".join(str(o) for o in outcomes)
        self.assertEqual([0] + [2] * 9, sorted(o.exit_code for o in outcomes), summary)
        self.assertEqual([], outcomes[0].boxes, summary)
        self.assertEqual([1] + [0] * 9, sorted((len(o.children) for o in outcomes), reverse=True), summary)
        started = [o for o in outcomes if o.exit_code == 0][0]
        self.assertEqual(1, len(started.children), summary)
        self.assertIsNone(started.child().exit_code, "the application should still run")

    def test_two_applications_share_one_runtimes_private_copy_folder(self):
        """Each copies the runtime's launcher under its own name into the shared
        pravonix-tmp and clears the other copies there; a copy in use cannot be deleted and
        stays, and is cleared by the first launch after its application has ended."""
        home = self.session.drive_c / "runtimes" / "shared-copy"
        if home.exists():
            shutil.rmtree(home)
        config = merged(BASE, {"runtime": {"bundled": self.session.windows_path(home),
                                           "private_process_name": True}})
        first = self.make_app(config, runtime=None)
        second = self.make_app(config, runtime=None)
        first.add_runtime(home)
        folder = home / "pravonix-tmp"
        windows_folder = self.session.windows_path(folder)

        one = first.launch(env=first.child_env(stay=True))
        self.assertStarted(one)
        self.assertEqual(f"{windows_folder}\\{first.exe.name}", one.child().module, one)

        two = second.launch(env=second.child_env(stay=True))
        self.assertStarted(two)
        self.assertEqual(f"{windows_folder}\\{second.exe.name}", two.child().module, two)
        self.assertEqual(sorted([first.exe.name, second.exe.name]), sorted(p.name for p in folder.iterdir()),
                         "the first application's copy is in use and stays")
        self.assertIsNone(first.all_children()[0].exit_code, "the first application should still run")

        # The first application ends; the second's copy is in use and is reused.
        self.assertEqual([], first.finish())
        self.assertTrue(runs_from(f"{windows_folder}\\{second.exe.name}"), "the second application should run")
        self.assertTrue(wait_until(lambda: not runs_from(f"{windows_folder}\\{first.exe.name}"), 10),
                        "the first application's process did not end")
        three = second.launch("--pvx-debug")
        self.assertStarted(three)
        copy = f"{windows_folder}\\{second.exe.name}"
        self.assertEqual(copy, three.child().module, three)
        self.assertEqual(copy, three.log.value("Reusing"), three)
        self.assertIn(f"{windows_folder}\\{first.exe.name}", three.log.values("Unlink"), three)
        self.assertEqual([second.exe.name], [p.name for p in folder.iterdir()],
                         "the first application's copy, no longer in use, is gone")
