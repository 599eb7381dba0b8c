"""The base of every end-to-end case: fresh application folders, configuration text from
tables, and the checks most cases share."""

import re
import unittest

from .app import App
from .config import merged, toml  # noqa: F401  (the cases take them from here)


class LaunchCase(unittest.TestCase):
    session = None   # the WineSession of this run, set by the runner
    _apps = 0

    def registry_views(self):
        """The registry views reg.exe must write or clear: both in a 64-bit prefix, the
        only one else."""
        return ("32", "64") if self.session.arch == "win64" else (None,)

    def run_reg_lines(self, lines, shown=None):
        """Runs reg.exe lines in one cmd of the prefix; additions must succeed. SHOWN: the
        lines a failure quotes, when not all of them."""
        script = self.session.root / f"{type(self).__name__}-registry.bat"
        script.write_bytes(("\r\n".join(["@echo off"] + lines + ["exit /b 0"]) + "\r\n").encode("latin-1"))
        code = self.session.run_windows(["cmd", "/c", self.session.windows_path(script)])
        self.assertEqual(0, code, "reg.exe failed:\n" + "\n".join(lines if shown is None else shown)[:2000])

    def make_app(self, config=None, runtime="jre", unchecked=False, folder="cases"):
        """A fresh application folder named after the case below FOLDER of drive C:, with a
        test runtime in RUNTIME (None: none) and the launcher configured from CONFIG (a dict
        or TOML text)."""
        LaunchCase._apps += 1
        method = re.sub(r"^test_", "", self._testMethodName)[:20]
        app = App(self.session, f"{method}-{LaunchCase._apps}", folder)
        self.addCleanup(self._finish, app)
        if runtime is not None:
            app.add_runtime(runtime)
        if config is not None:
            app.configure(config, unchecked=unchecked)
        return app

    def _finish(self, app):
        running = app.finish()
        if running:
            self.fail(f"{app.name}: children still running when the case ended: {[r.pid for r in running]}")

    # Shared checks ----------------------------------------------------------------

    def assertStarted(self, outcome, exit_code=0):
        """The launcher ended with EXIT_CODE without showing any message."""
        self.assertEqual(("exit", exit_code), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual([], outcome.boxes, outcome)
        self.assertEqual("stop", outcome.watch_end, outcome)

    def assertFailureBox(self, outcome, caption, text):
        """The launcher showed exactly one plain OK box with CAPTION and TEXT, ended with
        exit code 1 and started no child."""
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        box = outcome.boxes[0]
        self.assertEqual((caption, text), (box.caption, box.text), outcome)
        self.assertEqual(((1,), False), (box.buttons, box.icon), f"not a plain OK box\n{outcome}")
        self.assertEqual([], outcome.children, outcome)
