#!/usr/bin/env python3
"""Checks that everything one launch writes lives in the launch state: the launcher's logic
(every folder of launcher/ but platform/) keeps no writable storage of its own beside the
state record, which resetLaunchState resets as a whole (its scratch part holds the pass's
scratch text and the text helpers' encoding switch). A buffer kept in a file-level or
function-level static would outlive the launch.

  check_state.py --folders=F,G,... OBJECT...
      F,G,...   the logic folders below launcher/ (the build's one list, cmake/logic.cmake)
      OBJECT    the host build's object files; those outside the logic folders are passed over

It reads each object's symbol table with objdump. No logic object among the arguments is
a failure."""
import subprocess
import sys

ALLOWED = {"state"}
WRITABLE = (".bss", ".data")
READ_ONLY_AFTER_RELOCATION = ".data.rel.ro"   # constant tables that hold addresses


def is_logic(path, folders):
    parts = path.replace("\\", "/").split("/")
    return any(parts[i] == "launcher" and parts[i + 1] in folders for i in range(len(parts) - 1))


def writable_objects(path):
    """(section, name) of every data object the file defines in writable storage. Lines of
    `objdump -t` read "ADDRESS FLAGS SECTION<tab>SIZE NAME"; data objects carry flag O."""
    out = subprocess.run(["objdump", "-t", "-C", path], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        head, tab, tail = line.partition("\t")
        head_fields, tail_fields = head.split(), tail.split(None, 1)
        if not tab or len(head_fields) < 3 or "O" not in head_fields[1:-1] or len(tail_fields) < 2:
            continue
        section = head_fields[-1]
        if section.startswith(READ_ONLY_AFTER_RELOCATION):
            continue
        if any(section == kind or section.startswith(kind + ".") for kind in WRITABLE):
            found.append((section, tail_fields[1].strip()))
    return found


def main(arguments):
    if not arguments or not arguments[0].startswith("--folders="):
        print("usage: check_state.py --folders=F,G,... OBJECT...")
        return 2
    folders = {folder for folder in arguments[0][len("--folders="):].split(",") if folder}
    arguments = arguments[1:]
    # CTest hands a generator's list over as one argument, its items joined with ";".
    paths = [item for argument in arguments for item in argument.split(";") if item]
    logic = [p for p in paths if is_logic(p, folders)]
    if not logic:
        print("FAIL: no object of the launcher's logic among the arguments")
        return 1
    problems = []
    for path in logic:
        for section, name in writable_objects(path):
            if name not in ALLOWED:
                problems.append(f"{path}: {name} ({section})")
    print(f"{len(logic)} logic objects examined")
    for problem in problems:
        print("FAIL: storage outside the launch state:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
