"""One Wine prefix for one test run: its own Xvfb display, a persistent wineserver, the
web-page capture and the helper programs, and the way Windows programs are started in it."""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import wine_prefix  # noqa: E402  (tools/wine_prefix.py: prefixes cloned from one template per architecture)

DLL_OVERRIDES = wine_prefix.DLL_OVERRIDES

HELPERS = ("starter.exe", "boxwatch.exe", "recorder.exe", "jli.dll", "splashprobe.exe", "planted.dll")


class PrerequisiteMissing(Exception):
    """Something the run needs is not there; the run fails (it never skips)."""


def find_program(name):
    path = shutil.which(name)
    if not path:
        raise PrerequisiteMissing(f"'{name}' is not on PATH (tools/setup.sh installs it)")
    return path


LAUNCHERS = {"x86": ("windows", "pravonix-launcher.exe"), "x64": ("windows64", "pravonix-launcher-x64.exe")}


class WineSession:
    """A prefix of one architecture (win32 or win64) below WORK/ARCH, alive from start()
    to stop(), for one launcher build (x86, or x64 in a win64 prefix: then below
    WORK/ARCH-x64). Case folders live in its drive C: so that their paths are short C:\\
    paths."""

    def __init__(self, arch, build_dir, work_dir, reuse_prefix=False, launcher_build="x86"):
        if arch not in ("win32", "win64"):
            raise ValueError(f"unknown architecture {arch!r}")
        if launcher_build not in LAUNCHERS or (launcher_build == "x64" and arch != "win64"):
            raise ValueError(f"no {launcher_build!r} launcher in a {arch} prefix")
        self.arch = arch
        self.launcher_build = launcher_build
        self.build_dir = Path(build_dir).resolve()
        self.root = Path(work_dir).resolve() / (arch if launcher_build == "x86" else f"{arch}-{launcher_build}")
        self.prefix = self.root / "prefix"
        self.drive_c = self.prefix / "drive_c"
        self.url_file = self.root / "opened-urls.txt"
        self.reuse_prefix = reuse_prefix
        self.xvfb = None
        self.display = None
        self.server_started = False
        self.setup_seconds = 0.0

    # Paths -------------------------------------------------------------------------

    @property
    def launcher(self):
        folder, name = LAUNCHERS[self.launcher_build]
        return self.build_dir / folder / name

    @property
    def launcher_build_dir(self):
        """The build folder of the launcher under test: windows/ or windows64/, which holds
        the libraries of its own machine (a 64-bit process loads no 32-bit library)."""
        return self.build_dir / LAUNCHERS[self.launcher_build][0]

    @property
    def wow64(self):
        """The launcher runs under WOW64: the 32-bit one in a 64-bit prefix."""
        return self.arch == "win64" and self.launcher_build == "x86"

    @property
    def launcher_system_folder(self):
        """The host path of the launcher's own system folder (syswow64 for a 32-bit process
        in a 64-bit prefix)."""
        windows = self.drive_c / "windows"
        return windows / ("syswow64" if self.wow64 else "system32")

    @property
    def tool(self):
        linked = self.build_dir / "pravonix"
        return linked if linked.is_file() else self.build_dir / "host" / "pravonix"

    def helper(self, name):
        """The Windows path of a helper program copied into the prefix."""
        return "C:\\e2e\\" + name

    def windows_path(self, path):
        """The Windows form of a host path: C:\\... inside drive C, else Z:\\..."""
        path = Path(path).resolve()
        try:
            rest = path.relative_to(self.drive_c)
            return "C:\\" + "\\".join(rest.parts)
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    # Life cycle --------------------------------------------------------------------

    def check_prerequisites(self):
        for name in ("wine", "wineserver", "wineboot", "Xvfb"):
            find_program(name)
        missing = [str(p) for p in [self.launcher, self.tool, self.launcher_build_dir / "planted.dll"] +
                   [self.build_dir / "windows" / h for h in HELPERS]
                   if not p.is_file()]
        if missing:
            raise PrerequisiteMissing("not built: " + ", ".join(missing) + " (run make)")

    def start(self):
        began = time.monotonic()
        self.check_prerequisites()
        self.root.mkdir(parents=True, exist_ok=True)
        self._start_xvfb()
        fresh = not (self.reuse_prefix and (self.prefix / "system.reg").is_file())
        if self.prefix.exists():
            # A run that was killed may have left its server behind.
            subprocess.run(["wineserver", "-k"], env=self.env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if fresh:
            # A prefix of its own, its program files shared with the architecture's template.
            try:
                wine_prefix.clone(self.build_dir, self.arch, self.prefix)
            except wine_prefix.PrefixFailed as failed:
                raise PrerequisiteMissing(str(failed))
        self._run_host(["wineserver", "-p"], "wineserver")
        self.server_started = True
        self._configure()
        self._install_helpers()
        self._warm_up()
        self.setup_seconds = time.monotonic() - began

    def stop(self):
        if self.server_started:
            subprocess.run(["wineserver", "-k"], env=self.env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            # wineserver -k returns at once; wait until the server is gone so that the
            # registry is written and the prefix can be removed or reused.
            subprocess.run(["wineserver", "-w"], env=self.env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            self.server_started = False
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
            self.xvfb = None

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        log = open(self.root / "xvfb.log", "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        log.close()
        if not number:
            raise PrerequisiteMissing("Xvfb did not start (see " + str(self.root / "xvfb.log") + ")")
        self.display = ":" + number

    def _configure(self):
        # Without a window manager Wine waits about 2 s whenever a box closes unless the
        # X11 driver leaves the windows unmanaged.
        self.reg_add(r"HKCU\Software\Wine\X11 Driver", "Managed", "N")
        # ShellExecute hands web pages to winebrowser, which runs this script with the URL.
        script = self.root / "capture-url"
        script.write_text("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + str(self.url_file) + "'\n")
        script.chmod(0o755)
        self.reg_add(r"HKCU\Software\Wine\WineBrowser", "Browsers", str(script))

    def _install_helpers(self):
        target = self.drive_c / "e2e"
        target.mkdir(parents=True, exist_ok=True)
        for name in HELPERS:
            shutil.copyfile(self.build_dir / "windows" / name, target / name)

    def _warm_up(self):
        # The first program that touches the desktop makes Wine start its desktop process,
        # which takes seconds; pay for that here and not in the first case.
        out = self.root / "warm-up.txt"
        self.run_windows([self.helper("boxwatch.exe"), self.windows_path(out), "C:\\none", "0"], timeout=60)

    # Running -----------------------------------------------------------------------

    def env(self, extra=None):
        """A small, fixed environment, so that what the programs see does not depend on the
        caller's shell."""
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": os.environ.get("HOME", "/root"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",  # Unix arguments and variables reach Wine through the locale
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": self.arch,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": DLL_OVERRIDES,
        }
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra or {})
        return env

    def _run_host(self, command, what, timeout=60):
        log_path = self.root / (what + ".log")
        with open(log_path, "wb") as log:
            result = subprocess.run(command, env=self.env(), cwd=self.root, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, timeout=timeout)
        if result.returncode != 0:
            raise PrerequisiteMissing(f"{' '.join(command)} failed with {result.returncode} (see {log_path})")

    def reg_add(self, key, name, value, kind="REG_SZ", view=None):
        command = ["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"]
        if view:
            command.append("/reg:" + str(view))
        self._run_host(command, "reg")

    def reg_delete(self, key, view=None):
        command = ["wine", "reg", "delete", key, "/f"]
        if view:
            command.append("/reg:" + str(view))
        self._run_host(command, "reg")

    def run_windows(self, command, extra_env=None, stderr_path=None, timeout=30):
        """Runs a Windows program through wine and waits for it; output goes to files, never
        pipes (Wine's helper processes can keep a pipe open after the program ends)."""
        stderr = open(stderr_path, "wb") if stderr_path else subprocess.DEVNULL
        try:
            return subprocess.run(["wine"] + command, env=self.env(extra_env), cwd=self.root,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                  timeout=timeout).returncode
        finally:
            if stderr_path:
                stderr.close()

    def start_windows(self, command, extra_env=None):
        """Starts a Windows program through wine without waiting for it."""
        return subprocess.Popen(["wine"] + command, env=self.env(extra_env), cwd=self.root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
