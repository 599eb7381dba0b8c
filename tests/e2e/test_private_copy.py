"""The private launcher copy under Wine: the application's process runs from
jre\\pravonix-tmp under the executable's own name with its manifest beside it, old copies
are cleared away, "--pvx-default-proc" keeps the runtime's own launcher, a copy that is
running is reused by the next launch only when it is the runtime's launcher byte for byte,
a private folder that is a file or a symbolic link is left alone, and the copy loads the
runtime's own launcher library even with another runtime's first on Path."""

import os
import shutil

from harness.case import LaunchCase

BASE = {
    "runtime": {"bundled": "jre", "private_process_name": True},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": "The application could not be started."},
}

MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Pravonix.E2E.Case" version="1.0.0.0" processorArchitecture="x86"/>
</assembly>
"""


class PrivateCopy(LaunchCase):

    def paths(self, app):
        folder = app.windows_path("jre\\pravonix-tmp")
        return folder, folder + "\\" + app.exe.name, app.windows_path("jre\\bin\\javaw.exe")

    def test_child_runs_from_a_copy_named_like_the_executable(self):
        app = self.make_app(BASE)
        manifest = app.dir / (app.exe.name + ".manifest")
        manifest.write_bytes(MANIFEST)
        private = app.dir / "jre" / "pravonix-tmp"
        private.mkdir()
        for name in ("Other.exe", "Other.exe.manifest", "notes.txt"):   # another application's
            (private / name).write_bytes(b"old")
        folder, copy, source = self.paths(app)

        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome)
        self.assertEqual(copy, outcome.child().module, outcome)
        self.assertEqual((app.dir / "jre" / "bin" / "javaw.exe").read_bytes(), (private / app.exe.name).read_bytes())
        self.assertEqual(MANIFEST, (private / (app.exe.name + ".manifest")).read_bytes())
        self.assertEqual(sorted(["notes.txt", app.exe.name, app.exe.name + ".manifest"]),
                         sorted(p.name for p in private.iterdir()))
        log = outcome.log
        self.assertEqual([folder + "\\Other.exe", folder + "\\Other.exe.manifest"], log.values("Unlink"))
        self.assertEqual([f"{app.exe_windows}.manifest -> {copy}.manifest", f"{source} -> {copy}"],
                         log.values("Copy"))
        self.assertEqual(copy, log.value("Launcher"))

    def test_default_proc_option_keeps_the_runtimes_launcher(self):
        app = self.make_app(BASE)
        _, _, source = self.paths(app)
        outcome = app.launch("--pvx-debug x--pvx-default-proc")
        self.assertStarted(outcome)
        self.assertEqual(source, outcome.child().module, outcome)
        self.assertFalse((app.dir / "jre" / "pravonix-tmp").exists())
        self.assertEqual([], outcome.log.values("Copy"))

    def test_running_copy_is_reused_by_the_next_launch(self):
        app = self.make_app(BASE)
        folder, copy, source = self.paths(app)
        first = app.launch(env=app.child_env(stay=True))
        self.assertStarted(first)
        self.assertEqual(copy, first.child().module, first)
        self.assertIsNone(first.child().exit_code, "the first application should still run")

        # The running copy can be neither deleted nor replaced; it has the source's size.
        second = app.launch("--pvx-debug", env=app.child_env(stay=True))
        self.assertStarted(second)
        self.assertEqual(copy, second.child().module, second)
        log = second.log
        self.assertEqual([copy, copy + ".manifest"], log.values("Unlink"))
        self.assertEqual([f"{source} -> {copy}"], log.values("Copy"))
        self.assertEqual(copy, log.value("Reusing"))
        self.assertEqual(copy, log.value("Launcher"))

    def test_stale_running_copy_of_the_same_size_is_not_reused(self):
        app = self.make_app(BASE)
        folder, copy, source = self.paths(app)
        first = app.launch(env=app.child_env(stay=True))
        self.assertStarted(first)
        self.assertEqual(copy, first.child().module, first)
        # The runtime is updated in place while the copy runs: the same size, other bytes
        # (one letter of the DOS stub's message, which no loader reads).
        launcher = app.dir / "jre" / "bin" / "javaw.exe"
        data = launcher.read_bytes()
        at = data.index(b"DOS mode")
        launcher.write_bytes(data[:at] + b"d" + data[at + 1:])

        second = app.launch("--pvx-debug", env=app.child_env(stay=True))
        self.assertStarted(second)
        self.assertEqual(source, second.child().module, second)
        log = second.log
        self.assertEqual([f"{source} -> {copy}"], log.values("Copy"))
        self.assertEqual([], log.values("Reusing"), second)
        self.assertEqual(source, log.value("Launcher"))

    def test_private_folder_that_is_a_file_falls_back_to_the_runtimes_launcher(self):
        app = self.make_app(BASE)
        (app.dir / "jre" / "pravonix-tmp").write_bytes(b"not a folder")
        folder, _, source = self.paths(app)
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome)
        self.assertEqual(source, outcome.child().module, outcome)
        self.assertEqual([folder], outcome.log.values("Not a plain folder"))
        self.assertEqual([], outcome.log.values("Copy"))
        self.assertEqual([], outcome.log.values("Reusing"))

    def test_private_folder_that_is_a_symbolic_link_is_neither_cleaned_nor_used(self):
        # Wine 8 shows a host symbolic link to a folder as a folder that is a reparse
        # point, as Windows shows a junction or a symbolic link. (Its mklink cannot make a
        # junction.) Through the link the clean-up would delete the *.exe files elsewhere.
        app = self.make_app(BASE)
        elsewhere = app.dir / "elsewhere"
        elsewhere.mkdir()
        (elsewhere / "Victim.exe").write_bytes(b"not ours to delete")
        os.symlink(elsewhere, app.dir / "jre" / "pravonix-tmp")
        folder, _, source = self.paths(app)
        outcome = app.launch("--pvx-debug")
        self.assertStarted(outcome)
        self.assertEqual(source, outcome.child().module, outcome)
        self.assertEqual(["Victim.exe"], sorted(p.name for p in elsewhere.iterdir()))
        log = outcome.log
        self.assertEqual([folder], log.values("Not a plain folder"))
        self.assertEqual([], log.values("Unlink"))
        self.assertEqual([], log.values("Copy"))

    def test_copy_loads_the_runtimes_own_launcher_library(self):
        # Another runtime's bin folder first on the user's Path: the copy, which does not
        # sit beside the runtime's jli.dll, must still find the runtime's own.
        app = self.make_app(BASE)
        other = app.dir / "otherjdk" / "bin"
        other.mkdir(parents=True)
        shutil.copyfile(self.session.build_dir / "windows" / "jli.dll", other / "jli.dll")
        _, copy, _ = self.paths(app)
        outcome = app.launch(windows_env={"Path": app.windows_path("otherjdk\\bin") + ";C:\\windows\\system32;C:\\windows"})
        self.assertStarted(outcome)
        child = outcome.child()
        self.assertEqual(copy, child.module, outcome)
        self.assertEqual(app.windows_path("jre\\bin\\jli.dll").lower(), child.jli.lower(), outcome)
