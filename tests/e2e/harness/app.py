"""One application folder of one case: a launcher copied in under the case's name and
configured by the real tool, test runtimes made of the recording runtime, and launches of
it through the starter, with the message boxes, children, web pages and log they leave."""

import shutil
import subprocess
import time
from pathlib import Path

from .config import toml
from .records import DebugLog, parse_boxes, parse_child_records, parse_start_pid, parse_start_result

LOG_NAME = "pravonix.log"


def wait_until(condition, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(step)


def _read(path):
    try:
        return Path(path).read_bytes()
    except FileNotFoundError:
        return b""


class Outcome:
    """What one launch left behind."""

    def __init__(self, app, number, status, code, boxes, watch_end, children, stderr, console=(None, None)):
        self.app = app
        self.number = number
        self.status = status        # "exit", "timeout" or "error" (the starter's view)
        self.exit_code = code if status == "exit" else None
        self.pid = None             # the started launcher's process id (set by App)
        self.boxes = boxes
        self.watch_end = watch_end  # how the box watcher ended: "stop" when all went well
        self.children = children
        self.stderr = stderr        # Wine's own messages, when the launch asked for them
        # What the launcher's standard output and error received, when the launch gave it
        # files for them (bytes), else None.
        self.console_out, self.console_err = console

    @property
    def log(self):
        """The debug log beside the executable as it is now, or None when there is none."""
        path = self.app.dir / LOG_NAME
        return DebugLog(path.read_bytes()) if path.is_file() else None

    def wait_urls(self, count, timeout=10):
        """The web pages opened so far, after waiting for `count` of them (the browser runs
        only after the launcher has handed the page over)."""
        wait_until(lambda: len(self.app.session_urls()) >= count, timeout)
        return self.app.session_urls()

    def child(self):
        """The one child this launch started."""
        if len(self.children) != 1:
            raise AssertionError(f"expected one child, got {len(self.children)}\n{self}")
        return self.children[0]

    def __str__(self):
        lines = [f"launch {self.number} of {self.app.exe_windows}: {self.status} {self.exit_code}",
                 f"boxes: {self.boxes!r} (watch ended: {self.watch_end})"]
        for child in self.children:
            lines.append(f"child {child.pid}: cmdline {child.cmdline!r} cwd {child.cwd!r} exit {child.exit_code}")
        log = self.log
        if log:
            lines.append("log:\n" + log.text)
        if self.stderr:
            lines.append("wine messages:\n" + self.stderr[-4000:])
        return "\n".join(lines)


class App:
    """A fresh application folder C:\\cases\\NAME holding NAME.exe, or one below another
    folder of drive C: (such as "Program Files/My App")."""

    def __init__(self, session, name, folder="cases"):
        # NAME may hold any character: the folder and the executable are named with it.
        self.session = session
        self.name = name
        self.dir = session.drive_c / folder / name
        # The harness's files, outside the app folder, in a folder named in ASCII: the
        # helpers name their files through the 8-bit calls.
        self.state = session.root / "cases" / "".join(c if " " <= c < "\x7f" else "_" for c in name)
        for folder in (self.dir, self.state):
            if folder.exists():
                shutil.rmtree(folder)
            folder.mkdir(parents=True)
        self.exe = self.dir / (name + ".exe")
        self.launches = 0
        self.release_files = []

    @property
    def exe_windows(self):
        return self.session.windows_path(self.exe)

    @property
    def dir_windows(self):
        return self.session.windows_path(self.dir)

    def windows_path(self, relative):
        return self.dir_windows + "\\" + relative.replace("/", "\\")

    # Set-up ------------------------------------------------------------------------

    def configure(self, config, unchecked=False, files=None):
        """Writes the configuration (TOML text, or a table for toml()) and any input files it
        names (name: bytes) beside each other, and wraps the launcher into NAME.exe with the
        real tool."""
        text = config if isinstance(config, str) else toml(config)
        config_dir = self.state / "config"
        config_dir.mkdir(exist_ok=True)
        config = config_dir / "app.toml"
        config.write_text(text)
        for name, data in (files or {}).items():
            (config_dir / name).write_bytes(data)
        command = [str(self.session.tool), "wrap", str(config), "-o", str(self.exe),
                   "--launcher", str(self.session.launcher)]
        if unchecked:
            command.append("--unchecked")
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or not self.exe.is_file():
            raise AssertionError(f"pravonix wrap failed ({result.returncode}):\n{result.stderr}\n{text}")

    def add_runtime(self, home="jre"):
        """A test runtime: HOME\\bin\\javaw.exe is the recording runtime, with the launcher
        library it imports, jli.dll, beside it; HOME\\bin\\java.exe is the same built as a
        console program. HOME is relative to the app folder, or a host path. Returns the
        Windows path of its javaw.exe."""
        home = Path(home) if Path(home).is_absolute() else self.dir / home
        (home / "bin").mkdir(parents=True, exist_ok=True)
        shutil.copyfile(self.session.build_dir / "windows" / "recorder.exe", home / "bin" / "javaw.exe")
        shutil.copyfile(self.session.build_dir / "windows" / "recorder-console.exe", home / "bin" / "java.exe")
        shutil.copyfile(self.session.build_dir / "windows" / "jli.dll", home / "bin" / "jli.dll")
        return self.session.windows_path(home / "bin" / "javaw.exe")

    def child_env(self, exit_code=None, stay=False, window_after_ms=None, window_title=None,
                  window_hidden=False):
        """Environment for the recording runtime: its exit code, staying alive until
        release_children(), a window after a delay."""
        env = {}
        if exit_code is not None:
            env["PVX_EXIT_CODE"] = str(exit_code)
        if stay:
            release = self.state / f"release{len(self.release_files) + 1}"
            self.release_files.append(release)
            env["PVX_STAY_UNTIL"] = self.session.windows_path(release)
        if window_after_ms is not None:
            env["PVX_SHOW_WINDOW_MS"] = str(window_after_ms)
        if window_title is not None:
            env["PVX_WINDOW_TITLE"] = window_title
        if window_hidden:
            env["PVX_WINDOW_HIDDEN"] = "1"
        return env

    def release_children(self):
        """Ends the stay of every child started with stay=True so far."""
        for release in self.release_files:
            release.write_bytes(b"")

    # Launching ---------------------------------------------------------------------

    def launch(self, tail="", cmdline=None, env=None, cwd=None, children=1, timeout=20,
               wine_debug=None, windows_env=None, wide=False, stdin=None):
        """Starts NAME.exe with the command-line tail (or a whole command line) through
        the starter, with a box watcher beside it, and waits for the launcher to end and
        for `children` complete records of the recording runtime. WINDOWS_ENV holds
        variables the starter sets in its own environment before the start (Path among
        them, which Wine does not take from the Unix environment). WIDE: the starter takes
        the command line, folder and variables as Unicode text (any character), through the
        wide calls; otherwise as the 8-bit texts of code page 1252, one byte a character.
        STDIN (bytes) gives the launcher standard handles: a file holding STDIN, and files
        for its standard output and error, which the outcome then carries."""
        number = self.launches = self.launches + 1
        files = self._write_job(number, self._cmdline(tail, cmdline), cwd, timeout, windows_env, wide, stdin)
        stop = self.state / f"stop{number}"
        extra = {"PVX_RECORD": self.session.windows_path(files["children"])}
        extra.update(env or {})
        if wine_debug:
            extra["WINEDEBUG"] = wine_debug
        watcher = self._start_watcher(files["boxes"], stop, timeout)
        try:
            self.session.run_windows([self.session.helper("starter.exe"), self.session.windows_path(files["job"])],
                                     extra_env=extra, stderr_path=files["stderr"] if wine_debug else None,
                                     timeout=timeout + 15)
        finally:
            self._stop_watcher(watcher, stop)
        boxes, watch_end = parse_boxes(_read(files["boxes"]))
        if not boxes:   # a launch that reported a failure started nothing to wait for
            wait_until(lambda: self._complete_records([number]) >= children, 10)
        stderr = _read(files["stderr"]).decode("latin-1") if wine_debug else ""
        console = (_read(files["stdout"]), _read(files["stderr-std"])) if stdin is not None else (None, None)
        return self._outcome(number, boxes, watch_end, stderr, console)

    def launch_together(self, count, tail="", env=None, children=1, timeout=20):
        """Starts COUNT launches of NAME.exe at the same moment, each through a starter of
        its own, with one box watcher for all of them; waits for every launcher to end and
        for `children` complete records among all of them. Each outcome carries the boxes
        of the whole batch."""
        numbers = []
        for _ in range(count):
            number = self.launches = self.launches + 1
            numbers.append(number)
            self._write_job(number, self._cmdline(tail, None), None, timeout, None)
        boxes_file = self.state / f"boxes{numbers[0]}.txt"
        stop = self.state / f"stop{numbers[0]}"
        watcher = self._start_watcher(boxes_file, stop, timeout)
        starters = []
        try:
            for number in numbers:
                extra = {"PVX_RECORD": self.session.windows_path(self.state / f"children{number}.txt")}
                extra.update(env or {})
                starters.append(self.session.start_windows(
                    [self.session.helper("starter.exe"), self.session.windows_path(self.state / f"job{number}.txt")],
                    extra_env=extra))
            for starter in starters:
                starter.wait(timeout=timeout + 15)
        finally:
            for starter in starters:
                if starter.poll() is None:
                    starter.kill()
            self._stop_watcher(watcher, stop)
        boxes, watch_end = parse_boxes(_read(boxes_file))
        if not boxes:
            wait_until(lambda: self._complete_records(numbers) >= children, 10)
        return [self._outcome(number, boxes, watch_end, "") for number in numbers]

    def launch_from_host(self, exe, tail="", children=1, timeout=20):
        """Starts EXE (a host path) as `wine EXE TAIL`, without the starter, with a box
        watcher beside it. For executables whose Windows path CreateProcess refuses (Wine
        answers 260 characters and more with "invalid name"), while Wine's loader still
        starts them from the host. The exit code then has 8 bits only."""
        number = self.launches = self.launches + 1
        files = self._write_job(number, self._cmdline(tail, None), None, timeout, None)
        stop = self.state / f"stop{number}"
        extra = {"PVX_RECORD": self.session.windows_path(files["children"])}
        watcher = self._start_watcher(files["boxes"], stop, timeout)
        try:
            code = self.session.run_windows([str(exe)] + (tail.split(" ") if tail else []), extra_env=extra,
                                            timeout=timeout + 15)
        finally:
            self._stop_watcher(watcher, stop)
        files["result"].write_bytes(f"exit\t{code}\n".encode())
        boxes, watch_end = parse_boxes(_read(files["boxes"]))
        if not boxes:
            wait_until(lambda: self._complete_records([number]) >= children, 10)
        return self._outcome(number, boxes, watch_end, "")

    def _cmdline(self, tail, cmdline):
        if cmdline is None:
            cmdline = f'"{self.exe_windows}" {tail}' if tail else f'"{self.exe_windows}"'
        if "\n" in cmdline or "\r" in cmdline:
            raise ValueError("a command line cannot hold line ends here")
        return cmdline

    def _write_job(self, number, cmdline, cwd, timeout, windows_env, wide=False, stdin=None):
        files = {key: self.state / f"{key}{number}.txt"
                 for key in ("job", "result", "boxes", "children", "stderr", "stdin", "stdout", "stderr-std")}
        job = [f"cmdline\t{cmdline}", f"result\t{self.session.windows_path(files['result'])}",
               f"timeout\t{int(timeout * 1000)}"]
        job.append(f"cwd\t{cwd if cwd is not None else self.dir_windows}")
        for name, value in (windows_env or {}).items():
            job.append(f"env\t{name}={value}")
        if stdin is not None:
            files["stdin"].write_bytes(stdin)
            for key, name in (("stdin", "stdin"), ("stdout", "stdout"), ("stderr", "stderr-std")):
                job.append(f"{key}\t{self.session.windows_path(files[name])}")
        if wide:
            job.insert(0, "utf8\t1")
        files["job"].write_bytes(("\n".join(job) + "\n").encode("utf-8" if wide else "latin-1"))
        self.session.url_file.unlink(missing_ok=True)
        return files

    def _start_watcher(self, boxes_file, stop, timeout):
        return self.session.start_windows(
            [self.session.helper("boxwatch.exe"), self.session.windows_path(boxes_file),
             self.session.windows_path(stop), str(int((timeout + 10) * 1000))])

    def _stop_watcher(self, watcher, stop):
        stop.write_bytes(b"")
        try:
            watcher.wait(timeout=15)
        except subprocess.TimeoutExpired:
            watcher.kill()

    def _complete_records(self, numbers):
        return sum(len([r for r in parse_child_records(_read(self.state / f"children{number}.txt")) if r.complete])
                   for number in numbers)

    def _outcome(self, number, boxes, watch_end, stderr, console=(None, None)):
        status, code = parse_start_result(_read(self.state / f"result{number}.txt"))
        if status is None:
            job = _read(self.state / f"job{number}.txt")[:200]
            raise AssertionError(f"the starter left no result for the job {job!r}")
        records = parse_child_records(_read(self.state / f"children{number}.txt"))
        outcome = Outcome(self, number, status, code, boxes, watch_end, records, stderr, console)
        outcome.pid = parse_start_pid(_read(self.state / f"result{number}.txt"))
        return outcome

    def session_urls(self):
        return [line for line in _read(self.session.url_file).decode("latin-1").split("\n") if line]

    def all_children(self):
        records = []
        for number in range(1, self.launches + 1):
            records += parse_child_records(_read(self.state / f"children{number}.txt"))
        return records

    def finish(self, timeout=10):
        """Lets every child go and waits for all of them to end, so that no process of this
        case outlives it. Returns the children still running (none when all went well)."""
        self.release_children()
        wait_until(lambda: all(r.exit_code is not None for r in self.all_children()), timeout)
        return [r for r in self.all_children() if r.exit_code is None]
