#!/usr/bin/env python3
"""Wine prefixes for the build's users (the end-to-end suites, the platform smoke tests, the
wrap test under Wine, the demo and the bench): one template per architecture, created once
below BUILD/wine/ARCH, and for each user a prefix of its own whose program files are hard
links to the template's.

    tools/wine_prefix.py BUILD_DIR win32|win64 DEST    # a fresh prefix at DEST

A prefix is 0.6 GB (32-bit) or 1.3 GB (64-bit), almost all of it Wine's DLLs, which Wine
only maps and never writes; linked, they are stored once. Each user still has its own
registry, drive C: and wineserver (one prefix can have only one server, and users that
share a server end each other's programs when one of them ends it), so users run side by
side under ctest -j without seeing each other. Wine writes its registry files in place,
so those, and every other file that is not a program file, are copies."""

import fcntl
import os
import shutil
import subprocess
import sys
from pathlib import Path

# Files Wine loads and never writes: these are linked, everything else is copied.
LINKED_SUFFIXES = {".dll", ".exe", ".nls", ".drv", ".ocx", ".sys", ".acm", ".cpl", ".tlb", ".ds", ".vxd",
                   ".msstyles"}

# Wine must not try to install its .NET and HTML engines (there is no network for them),
# and must not write desktop menu entries.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


class PrefixFailed(Exception):
    pass


def wine_version():
    try:
        return subprocess.run(["wine", "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    except FileNotFoundError:
        raise PrefixFailed("'wine' is not on PATH (tools/setup.sh installs it)")


def creation_env(arch, prefix):
    return {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": os.environ.get("HOME", "/root"), "LANG": "C.UTF-8",
            "WINEPREFIX": str(prefix), "WINEARCH": arch, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": DLL_OVERRIDES}


def template(build_dir, arch):
    """BUILD/wine/ARCH/template, made by the first caller (others wait for it), and made
    again when the installed Wine is another version than the one that made it."""
    if arch not in ("win32", "win64"):
        raise ValueError(f"unknown architecture {arch!r}")
    root = Path(build_dir).resolve() / "wine" / arch
    root.mkdir(parents=True, exist_ok=True)
    made = root / "template"
    stamp = root / "wine-version"
    version = wine_version()
    with open(root / "lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if made.is_dir() and stamp.is_file() and stamp.read_text() == version:
            return made
        building = root / "template.new"
        for stale in (building, made):
            if stale.exists():
                shutil.rmtree(stale)
        log = root / "wineboot.log"
        env = creation_env(arch, building)
        with open(log, "wb") as out:
            booted = subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                    timeout=300)
            # The new prefix goes on setting itself up after wineboot returns; its server
            # ends when that is done and the registry is written.
            subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                           timeout=300)
        if booted.returncode != 0 or not (building / "system.reg").is_file():
            raise PrefixFailed(f"wineboot -i failed for the {arch} template (see {log})")
        building.rename(made)
        stamp.write_text(version)
        return made


def clone(build_dir, arch, dest):
    """A fresh prefix at DEST (whatever was there is removed): program files linked to the
    template's, the rest copied. Files that cannot be linked (another file system) are copied."""
    source = template(build_dir, arch)
    dest = Path(dest)
    if dest.exists() or dest.is_symlink():
        shutil.rmtree(dest)
    for folder, folders, files in os.walk(source):
        here = Path(folder)
        target = dest / here.relative_to(source)
        target.mkdir(parents=True, exist_ok=True)
        for name in folders:
            if (here / name).is_symlink():
                os.symlink(os.readlink(here / name), target / name)
        folders[:] = [name for name in folders if not (here / name).is_symlink()]
        for name in files:
            path = here / name
            if path.is_symlink():
                os.symlink(os.readlink(path), target / name)
            elif path.suffix.lower() in LINKED_SUFFIXES:
                try:
                    os.link(path, target / name)
                except OSError:
                    shutil.copy2(path, target / name)
            elif path.is_file():
                shutil.copy2(path, target / name)
    return dest


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[2] not in ("win32", "win64"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        clone(*sys.argv[1:])
    except PrefixFailed as failed:
        print(f"wine_prefix: {failed}", file=sys.stderr)
        sys.exit(1)
