"""Libraries are loaded from the system folder only: a library planted in the application's
folder or in its working directory, under the name of one that the failure report (the
message box, the support page opened through ShellExecute) loads, is never loaded.

Wine prefers its builtin libraries; a DLL override "NAME=n,b" makes it look for NAME.dll
as Windows does, which is what a planted library counts on. The default search takes the
system folder before the current directory, and Wine's system folder holds every library
the report loads, so a library planted in the working directory is reached only when the
system lacks it, as the classic planting attacks use. The working-directory case therefore
hides the system folder's own file for its duration; the message box loads that library
on demand and goes on without it."""

from harness.case import LaunchCase, merged
from harness.wine import DLL_OVERRIDES

SUPPORT_URL = "https://support.example/pvx/planted"
# Wine's loader trace (WINEDEBUG=+module) shows the message box loading it by its bare name.
PLANTED = "uxtheme"

BASE = {
    "runtime": {"bundled": "jre"},   # missing: the launch fails with a report
    "application": {"jar": "app.jar", "working_directory": "work"},
    "messages": {"startup_error": "The application could not be started.", "support_url": SUPPORT_URL},
}


class PlantedLibrary(LaunchCase):

    def plant(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        # A library of the launcher's own machine: one of the other could never load.
        (folder / f"{PLANTED}.dll").write_bytes((self.session.launcher_build_dir / "planted.dll").read_bytes())
        return folder / f"{PLANTED}.dll.loaded"

    def hide_system_copy(self):
        # A 32-bit process's system folder is syswow64 in a 64-bit prefix.
        folder = self.session.launcher_system_folder
        original = folder / f"{PLANTED}.dll"
        hidden = folder / f"{PLANTED}.dll.pvx-hidden"
        original.rename(hidden)
        self.addCleanup(hidden.rename, original)

    def launch_failing(self, app):
        # With Wine's loader trace: a failure shows which process loaded what, and from where.
        outcome = app.launch("--pvx-debug", children=0, wine_debug="+loaddll",
                             env={"WINEDLLOVERRIDES": f"{DLL_OVERRIDES};{PLANTED}=n,b"})
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        self.assertEqual([SUPPORT_URL], outcome.wait_urls(1), outcome)
        return outcome

    def assertNotLoaded(self, marker, outcome):
        loaded_by = marker.read_text(errors="replace") if marker.exists() else ""
        self.assertEqual("", loaded_by, f"the planted library was loaded\n{outcome.stderr[-3000:]}")

    def test_library_planted_beside_the_executable_is_not_loaded(self):
        app = self.make_app(BASE, runtime=None)
        (app.dir / "work").mkdir()
        marker = self.plant(app.dir)
        outcome = self.launch_failing(app)
        self.assertNotLoaded(marker, outcome)

    def test_library_planted_in_the_working_directory_is_not_loaded(self):
        app = self.make_app(BASE, runtime=None)
        marker = self.plant(app.dir / "work")
        self.hide_system_copy()
        outcome = self.launch_failing(app)
        self.assertNotLoaded(marker, outcome)
