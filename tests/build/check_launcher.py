#!/usr/bin/env python3
"""Checks the built launcher with an independent PE reader (pefile).

  check_launcher.py imports EXE x86|x64
                                    a GUI program for that machine (i386 or AMD64); every
                                    imported DLL is a system DLL the launcher may use, and at
                                    load time only kernel32 (the rest is loaded on first use;
                                    no C run-time library)
  check_launcher.py size EXE LIMIT  the file is at most LIMIT bytes
  check_launcher.py pseudo-relocations CXX SCRIPT
                                    the launcher's link rule (no start-up code, with the
                                    linker script SCRIPT) fails a program whose object
                                    needs the run-time pseudo-relocator, and links one
                                    that does not (CXX names the 32-bit or the 64-bit
                                    compiler)

A missing or unreadable file is a failure."""
import os
import subprocess
import sys
import tempfile

import pefile

ALLOWED = {"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll"}
AT_LOAD = {"kernel32.dll"}
MACHINES = {"x86": (0x14C, "i386"), "x64": (0x8664, "AMD64")}
SUBSYSTEM_WINDOWS_GUI = 2


def dll_names(entries):
    return sorted({entry.dll.decode("ascii", "replace").lower() for entry in entries})


def check_imports(path, arch):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
    ])
    at_load = dll_names(getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    delayed = dll_names(getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
    print("imported at load:", " ".join(at_load) or "(none)")
    print("delay-loaded:", " ".join(delayed) or "(none)")
    problems = []
    machine, machine_name = MACHINES[arch]
    if pe.FILE_HEADER.Machine != machine:
        problems.append("machine 0x%x, not %s" % (pe.FILE_HEADER.Machine, machine_name))
    if pe.OPTIONAL_HEADER.Subsystem != SUBSYSTEM_WINDOWS_GUI:
        problems.append("subsystem %d, not the Windows GUI" % pe.OPTIONAL_HEADER.Subsystem)
    for dll in at_load + delayed:
        if dll not in ALLOWED:
            problems.append("imports %s, which is not among %s" % (dll, ", ".join(sorted(ALLOWED))))
    for dll in at_load:
        if dll in ALLOWED and dll not in AT_LOAD:
            problems.append("imports %s at load time; it must be loaded on first use" % dll)
    return problems


def check_size(path, limit):
    size = os.path.getsize(path)
    print("size: %d bytes (%.1f KiB), limit %d bytes" % (size, size / 1024.0, limit))
    # Where the bytes are, so that a failure points at its cause (a static object with a
    # non-zero initializer, for instance, is stored whole in .data).
    pe = pefile.PE(path, fast_load=True)
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        print("  %-8s %6d bytes in the file" % (name, section.SizeOfRawData))
    return [] if size <= limit else ["%d bytes, %d over the limit" % (size, size - limit)]


# The launcher's own link options (cmake/windows.cmake), with a test entry point.
# The 32-bit symbol names carry a "_" prefix, the 64-bit ones none.
def link_options(cxx):
    entry = "entry" if os.path.basename(cxx).startswith("x86_64") else "_entry"
    return ["-mwindows", "-nostartfiles", "-Wl,-e," + entry, "-static-libgcc",
            "-static-libstdc++", "-s", "-Wl,--gc-sections"]
ENTRY = """
void __stdcall ExitProcess(unsigned code);
int value(void);
void entry(void) { ExitProcess(value()); }
"""
# msvcrt's _iob read without dllimport: the linker can reach it only through a pseudo
# relocation, at offset 0 as at any other.
NEEDS_RELOCATOR = {
    "offset 0": "extern char _iob[];\nint value(void) { return _iob[0]; }\n",
    "offset 40": "extern char _iob[];\nint value(void) { return _iob[40]; }\n",
}
PLAIN = "int value(void) { return 0; }\n"
REFUSAL = "pseudo-relocator"


def link(cxx, script, folder, name, source):
    with open(os.path.join(folder, name + ".c"), "w") as out:
        out.write(ENTRY + source)
    command = [cxx, "-x", "c", "-Os", os.path.join(folder, name + ".c"), "-x", "none"] + \
        link_options(cxx) + [script, "-o", os.path.join(folder, name + ".exe")]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout


def check_pseudo_relocations(cxx, script):
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        code, output = link(cxx, script, folder, "plain", PLAIN)
        print("plain object: link exit %d" % code)
        if code != 0:
            problems.append("a program without DLL data references does not link:\n" + output)
        for label, source in NEEDS_RELOCATOR.items():
            code, output = link(cxx, script, folder, "data", source)
            print("DLL data at %s: link exit %d: %s" % (label, code, output.strip().splitlines()[:1]))
            if code == 0:
                problems.append("DLL data at %s linked; it needs the pseudo-relocator" % label)
            elif REFUSAL not in output:
                problems.append("DLL data at %s failed for another reason:\n%s" % (label, output))
    return problems


def main(argv):
    if len(argv) == 4 and argv[1] == "pseudo-relocations":
        if not os.path.isfile(argv[3]):
            print("FAIL: the linker script %s does not exist" % argv[3])
            return 1
        problems = check_pseudo_relocations(argv[2], argv[3])
        for problem in problems:
            print("FAIL: %s" % problem)
        return 1 if problems else 0
    if len(argv) != 4 or argv[1] not in ("imports", "size") or (argv[1] == "imports" and argv[3] not in MACHINES):
        print(__doc__, file=sys.stderr)
        return 2
    path = argv[2]
    if not os.path.isfile(path):
        print("FAIL: %s does not exist (build it with `make`)" % path)
        return 1
    try:
        problems = check_imports(path, argv[3]) if argv[1] == "imports" else check_size(path, int(argv[3]))
    except pefile.PEFormatError as error:
        problems = ["not a readable PE file: %s" % error]
    for problem in problems:
        print("FAIL: %s: %s" % (path, problem))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
