#!/usr/bin/env python3
"""Runs the platform smoke test (build/windows/platform-smoke.exe, or the 64-bit build's
from build/windows64) in a Wine prefix of one architecture and fails unless every check in
it passed.

  run_smoke.py win32|win64 BUILD_DIR WORK_DIR [windows|windows64]

The prefix lives below WORK_DIR and is kept for the next run. A missing program or tool
is a failure."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.wine import PrerequisiteMissing, WineSession  # noqa: E402

SMOKE = "platform-smoke.exe"


def run(arch, build_dir, work_dir, windows="windows"):
    session = WineSession(arch, build_dir, work_dir, reuse_prefix=True)
    program = session.build_dir / windows / SMOKE
    # A 64-bit program is never under WOW64; it reads both registry views as a 32-bit one does.
    wow64 = arch == "win64" and windows == "windows"
    if not program.is_file():
        print(f"FAIL: {program} is not built (run make)")
        return 1
    try:
        session.start()
        # The same value name in both registry views; a 32-bit prefix has only one.
        session.reg_add(r"HKLM\Software\PravonixSmoke", "Where", "32", view=32 if arch == "win64" else None)
        if arch == "win64":
            session.reg_add(r"HKLM\Software\PravonixSmoke", "Where", "64", view=64)
        folder = session.drive_c / "platform-smoke"
        folder.mkdir(exist_ok=True)
        (folder / SMOKE).write_bytes(program.read_bytes())
        # A library beside the program under a name no system folder holds, which the
        # program must not find (its library search is narrowed to the system folder),
        # and a symbolic link, which the seam must not take for a plain folder.
        (folder / "pvx-smoke-planted.dll").write_bytes((session.build_dir / windows / "planted.dll").read_bytes())
        # The recording launcher library of the program's own machine, which the in-process
        # seam loads by its full path.
        (folder / "jli.dll").write_bytes((session.build_dir / windows / "jli.dll").read_bytes())
        link = folder / "link"
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(folder)
        results = folder / "results.txt"
        results.unlink(missing_ok=True)
        expect = {"PVX_EXPECT_WOW64": "1" if wow64 else "0",
                  "PVX_EXPECT_VIEW64": "64" if arch == "win64" else "32"}
        code = session.run_windows([session.windows_path(folder / SMOKE), session.windows_path(results)],
                                   extra_env=expect, timeout=60)
    except PrerequisiteMissing as missing:
        print(f"FAIL: {missing}")
        return 1
    finally:
        session.stop()
    text = results.read_text(errors="replace") if results.is_file() else ""
    print(text, end="")
    if code != 0 or "failures: 0" not in text:
        print(f"FAIL: {windows}/{SMOKE} under {arch} ended with {code}" +
              ("" if text else ", and wrote no results"))
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("win32", "win64") or \
            sys.argv[4:] not in ([], ["windows"], ["windows64"]):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(run(*sys.argv[1:]))
