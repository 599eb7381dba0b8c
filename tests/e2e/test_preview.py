"""pravonix preview against the real launcher: each case sets up an application folder,
exports the registry keys it wrote from the prefix with reg.exe and records the environment
a launch starts with, runs `pravonix preview` on that folder, registry and environment, then
launches the real executable under Wine, and requires the same child command line and
arguments, the same debug log (the machine's free memory aside), the same message, page and
exit code. A difference is a fault of the simulation (or of a test that trusted it)."""

import json
import pathlib
import subprocess

from harness.case import LaunchCase

TITLE = "Preview Case"
STARTUP_ERROR = "The application could not be started."
BUNDLED_ERROR = "The shipped runtime is missing."
VERSION_ERROR = "This application needs a Java runtime"
DOWNLOAD_URL = "https://download.example/pvx/java?from=preview"
MESSAGES = {"title": TITLE, "startup_error": STARTUP_ERROR, "bundled_runtime_error": BUNDLED_ERROR,
            "runtime_version_error": VERSION_ERROR, "download_url": DOWNLOAD_URL}
JAVASOFT = r"SOFTWARE\JavaSoft\Java Runtime Environment"
SPLASH = (pathlib.Path(__file__).resolve().parents[2] / "examples" / "hello" / "splash.bmp").read_bytes()

# The descriptions Wine gives where Windows gives the simulator's: the one text that
# differs between the two systems by design.
WINE_TEXTS = {
    "File not found.": "The system cannot find the file specified.",
    "Path not found.": "The system cannot find the path specified.",
    "File name is too long.": "The filename or extension is too long.",
    "Insufficient buffer.": "The data area passed to a system call is too small.",
    "Invalid name.": "The filename, directory name, or volume label syntax is incorrect.",
}

# Every case: its configuration, the files it adds (relative path: bytes), the runtimes it
# installs, the registry entries (key, version, home, view), the variables of the start
# environment and the launch's tail.
CASES = {
    "shipped": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar": "app.jar", "jvm_options": ["-Dhome=%EXEDIR%", "-Xss1m"],
                                   "arguments": ["--mode", "fast"]},
                   "heap": {"initial_mb": 16, "max_mb": 64}},
        "tail": "--pvx-debug one two",
    },
    "registry": {
        "config": {"runtime": {"min_version": "1.6.0", "max_version": "1.8.0"},
                   "application": {"jar": "app.jar"}},
        "runtimes": ["rt32", "rt64"],
        "registry": [(JAVASOFT, "1.6.0_10", "rt32", "32"), (JAVASOFT, "1.7.0_5", "rt64", "64")],
        "tail": "--pvx-debug",
    },
    "private-copy": {
        "config": {"runtime": {"bundled": "jre", "private_process_name": True},
                   "application": {"jar": "app.jar"}},
        "files": {"jre/pravonix-tmp/Other.exe": b"old"},
        "tail": "--pvx-debug",
    },
    "environment": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar": "app.jar", "working_directory": "data",
                                   "environment": ["PVX_ONE=%PVX_GIVEN%-x", "PVX_TWO=%EXEDIR%\\two",
                                                   "PVX_CWD=%PWD%;%OLDPWD%"],
                                   "jvm_options": ["-Dgiven=%PVX_GIVEN%",
                                                   "-Dreg=%HKEY_CURRENT_USER\\Software\\PvxPreview\\Setting%"]}},
        "files": {"data/keep.txt": b""},
        "values": [(r"HKCU\Software\PvxPreview", "Setting", "from the registry")],
        "env": {"PVX_GIVEN": "from the machine"},
        "tail": "--pvx-debug",
    },
    "class-path": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar_is_executable": True, "main_class": "com.example.Main",
                                   "class_path": ["%EXEDIR%\\lib\\*.jar", "conf", "*.zip"]},
                   "heap": {"max_mb": 128}},
        "files": {"lib/a.jar": b"PK", "lib/b.jar": b"PK", "lib/notes.txt": b"", "extra.zip": b"PK"},
        "tail": "--pvx-debug",
    },
    "options-file": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar": "app.jar", "jvm_options": ["-Xss1m"]}},
        "files": {"{name}.pvx.ini": b"-Dfile.one=1 # note\r\n# a comment\r\n-Dfile.dir=%EXEDIR%\\x\r\n"},
        "tail": '--pvx-debug "two three" four',
    },
    "no-shipped-runtime": {
        "config": {"runtime": {"bundled": "missing"}, "application": {"jar": "app.jar"}},
        "tail": "--pvx-debug",
    },
    "run-mode": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar": "app.jar", "stay_alive": True},
                   "splash": {"bitmap": "splash.bmp", "show": True, "until_window": True, "timeout": 5},
                   "single_instance": {"mutex": "PvxPreviewCase"}},
        "config_files": {"splash.bmp": SPLASH},
        "tail": "--pvx-debug",
    },
    "argument-text-too-long": {
        "config": {"runtime": {"bundled": "jre"},
                   "application": {"jar": "app.jar", "arguments": "a" * 32760}},
        "tail": "--pvx-debug",
    },
    # A folder named in characters the system's code page (1252) lacks: the launcher's 8-bit
    # calls name it with "?", which no file name may hold, so the launch fails.
    "cyrillic-folder": {
        "config": {"runtime": {"bundled": "jre"}, "application": {"jar": "app.jar"}},
        "folder": "Программы Моё",
        "wide": True,
        "tail": "--pvx-debug",
    },
    "no-registered-runtime": {
        "config": {"runtime": {"min_version": "1.6.0", "max_version": "1.7.0"},
                   "application": {"jar": "app.jar"}},
        "runtimes": ["rt"],
        "registry": [(JAVASOFT, "1.8.0_1", "rt", None)],
        "tail": "--pvx-debug",
    },
}


class Preview(LaunchCase):

    def wine_reg(self, *arguments):
        return subprocess.run(["wine", "reg"] + list(arguments), env=self.session.env(), cwd=self.session.root,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=60).returncode

    def clear_registry(self):
        views = ("/reg:32", "/reg:64") if self.session.arch == "win64" else (None,)
        for view in views:
            self.wine_reg("delete", r"HKLM\SOFTWARE\JavaSoft", "/f", *([view] if view else []))

    def register(self, app, rows):
        """Writes the rows, then exports what the prefix holds: the 64-bit view's key and, in
        a 64-bit prefix, the 32-bit view's below Wow6432Node, as an export of the machine
        shows them."""
        self.clear_registry()
        self.addCleanup(self.clear_registry)
        for key, version, home, view in rows:
            flag = [f"/reg:{view}"] if view and self.session.arch == "win64" else []
            code = self.wine_reg("add", f"HKLM\\{key}\\{version}", "/v", "JavaHome", "/d",
                                 app.windows_path(home), "/f", *flag)
            self.assertEqual(0, code, f"reg add {key}\\{version}")
        exports = []
        keys = [r"HKLM\SOFTWARE\JavaSoft"]
        if self.session.arch == "win64":
            keys.append(r"HKLM\SOFTWARE\Wow6432Node\JavaSoft")
        # "wine reg" is the 32-bit reg.exe: the 64-bit view is named explicitly. A key that is
        # not there is not exported (reg answers 1).
        view = ["/reg:64"] if self.session.arch == "win64" else []
        for number, key in enumerate(keys):
            path = app.state / f"export{number}.reg"
            if self.wine_reg("export", key, self.session.windows_path(path), "/y", *view) == 0:
                exports.append(path)
        self.assertTrue(exports, "reg export wrote nothing")
        return exports

    def write_value(self, app, key, name, data):
        """A value of a key that both views share, exported as it is."""
        self.addCleanup(self.wine_reg, "delete", key, "/f")
        self.assertEqual(0, self.wine_reg("add", key, "/v", name, "/d", data, "/f"), key)
        path = app.state / "values.reg"
        self.assertEqual(0, self.wine_reg("export", key, self.session.windows_path(path), "/y"), key)
        return path

    def start_environment(self, app, variables, wide=False):
        """The variables a launch starts with, as the recording runtime sees them when the
        starter starts it in the launcher's place."""
        runtime = app.windows_path("jre/bin/javaw.exe") if (app.dir / "jre").is_dir() else None
        if runtime is None:
            runtime = app.add_runtime("probe")
        outcome = app.launch(cmdline=f'"{runtime}"', windows_env=variables, wide=wide)
        record = outcome.child()
        path = app.state / "start-environment.txt"
        path.write_bytes("".join(f"{name}={value}\n" for name, value in record.env.items()).encode("latin-1"))
        return path, record.env

    def preview(self, app, tail, env_file, exports):
        command = [str(self.session.tool), "preview", str(app.exe), "--at", app.exe_windows,
                   "--cwd", app.dir_windows, "--env-file", str(env_file), "--format", "json",
                   "--wow64" if self.session.arch == "win64" else "--no-wow64"]
        for export in exports:
            command += ["--registry", str(export)]
        command += ["--"] + split_tail(tail)
        result = subprocess.run(command, capture_output=True, timeout=60)
        self.assertEqual(b"", result.stderr, command)
        return result.returncode, json.loads(result.stdout.decode("utf-8"))

    def run_case(self, label):
        case = CASES[label]
        config = dict(case["config"])
        config["messages"] = MESSAGES
        app = self.make_app(runtime=None if "runtimes" in case or label.startswith("no-") else "jre",
                            folder=case.get("folder", "cases"))
        app.configure(config, files=case.get("config_files"))
        for relative, data in case.get("files", {}).items():
            path = app.dir / relative.replace("{name}", app.name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        for home in case.get("runtimes", []):
            app.add_runtime(home)
        exports = self.register(app, case["registry"]) if "registry" in case else []
        for key, name, data in case.get("values", []):
            exports.append(self.write_value(app, key, name, data))
        env_file, start_env = self.start_environment(app, case.get("env", {}), case.get("wide", False))
        # The preview first: it must meet the folder as the real launch does.
        code, shown = self.preview(app, case["tail"], env_file, exports)
        outcome = app.launch(case["tail"], windows_env=case.get("env", {}), wide=case.get("wide", False))
        report = f"{label}\npreview: {json.dumps(shown, indent=1)}\nwine: {outcome}"

        self.assertEqual(outcome.exit_code, code, report)
        wine_children = [c for c in outcome.children]
        if shown["child"] is None:
            self.assertEqual([], wine_children, report)
        else:
            child = outcome.child()
            self.assertEqual(child.cmdline, shown["child"]["command_line"], report)
            self.assertEqual(child.argv[1:], shown["child"]["arguments"], report)
            self.assertEqual(child.cwd, shown["child"]["working_directory"], report)
            # The variables the launcher set or changed, against the ones it started with
            # (PVX_RECORD, the harness's, names each launch's own record file).
            start = {name.upper(): value for name, value in start_env.items() if name.upper() != "PVX_RECORD"}
            changed = {name.upper(): value for name, value in child.env.items()
                       if name.upper() != "PVX_RECORD" and start.get(name.upper()) != value}
            changed.update({name: None for name in start if child.getenv(name) is None})
            self.assertEqual(changed, {c["name"].upper(): (c["value"] or None) for c in shown["child"]["variables_changed"]},
                             report)
        self.assertEqual([(b.caption, wine_text(b.text)) for b in outcome.boxes],
                         [(b["caption"], b["text"]) for b in shown["message_boxes"]], report)
        if shown["opened_pages"]:
            self.assertEqual(shown["opened_pages"], outcome.wait_urls(len(shown["opened_pages"])), report)
        self.assertEqual(comparable(outcome.log.lines if outcome.log else []), comparable(shown["debug_log"]), report)
        return shown

    def test_shipped_runtime(self):
        self.run_case("shipped")

    def test_registry_search_in_both_views(self):
        shown = self.run_case("registry")
        # The newer version wins: in a 64-bit prefix the 64-bit view's, found first; in a
        # 32-bit prefix both rows share the one view.
        self.assertTrue(shown["child"]["program"].endswith("\\rt64\\bin\\javaw.exe"), shown)

    def test_private_copy(self):
        self.run_case("private-copy")

    def test_environment_and_placeholders(self):
        shown = self.run_case("environment")
        # Each list item is one argument: quoted, its expansion stays one whatever blanks it holds.
        self.assertEqual(["-Dgiven=from the machine", "-Dreg=from the registry"], shown["child"]["arguments"][:2], shown)

    def test_class_path_with_wildcards(self):
        self.run_case("class-path")

    def test_options_file(self):
        self.run_case("options-file")

    def test_missing_shipped_runtime(self):
        shown = self.run_case("no-shipped-runtime")
        self.assertEqual(1, len(shown["message_boxes"]), shown)

    def test_run_mode(self):
        shown = self.run_case("run-mode")
        mode = shown["child"]["run_mode"]
        self.assertEqual((True, 5, True, True), (mode["splash"], mode["splash_seconds"], mode["splash_until_window"],
                                                 mode["stay_alive"]), shown)

    def test_argument_text_too_long(self):
        shown = self.run_case("argument-text-too-long")
        self.assertEqual(STARTUP_ERROR + "\n\nThe filename or extension is too long.\r\n",
                         shown["message_boxes"][0]["text"], shown)

    def test_a_folder_outside_the_code_page(self):
        shown = self.run_case("cyrillic-folder")
        self.assertIsNone(shown["child"], shown)
        # The debug log cannot be made in a folder whose name came as "?" (Windows refuses
        # the name): it goes to TEMP, and the launcher does not find its shipped runtime there.
        self.assertEqual(BUNDLED_ERROR, shown["message_boxes"][0]["text"], shown)
        self.assertTrue(shown["warnings"][0].startswith("the executable's path holds characters"), shown)

    def test_no_registered_runtime_in_range(self):
        shown = self.run_case("no-registered-runtime")
        self.assertEqual([DOWNLOAD_URL], shown["opened_pages"], shown)


def split_tail(tail):
    """The tail as the arguments the preview takes; the cases quote only whole arguments."""
    parts, current, quoted = [], "", False
    for c in tail:
        if c == '"':
            quoted = not quoted
        elif c == " " and not quoted:
            if current:
                parts.append(current)
            current = ""
        else:
            current += c
    if current:
        parts.append(current)
    return parts


def wine_text(text):
    for wine, windows in WINE_TEXTS.items():
        text = text.replace(wine, windows)
    return text


def comparable(lines):
    """The log lines without what depends on the machine: the heap lines carry its free
    memory. System texts are those of Windows."""
    out = []
    for line in lines:
        line = wine_text(line) if line.startswith("Error:") else line
        if line.startswith("Heap -X"):
            line = line.split(", Free:")[0]
        out.append(line)
    while out and out[-1] == "":
        out.pop()
    return out
