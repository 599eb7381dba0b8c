#!/usr/bin/env python3
"""Prints what the recording runtime wrote down about its start (command line, arguments,
folder, own path) as a user reads it: the record file escapes "\\", tabs, line ends and
other bytes (\\\\, \\t, \\r, \\n, \\xHH); here they are shown as they are.

    print_record.py RECORD_FILE"""
import re
import sys

KEYS = ("cmdline", "arg", "cwd", "module")
_ESCAPE = re.compile(rb"\\(x[0-9A-Fa-f]{2}|.)")
_SIMPLE = {b"\\": b"\\", b"t": b"\t", b"r": b"\r", b"n": b"\n"}


def unescape(value):
    def one(match):
        code = match.group(1)
        if code[:1] in (b"x", b"X") and len(code) == 3:
            return bytes([int(code[1:], 16)])
        return _SIMPLE.get(code, b"\\" + code)
    return _ESCAPE.sub(one, value).decode("cp1252", errors="replace")


def lines(record):
    """The lines to print for the first process in RECORD (bytes)."""
    out = []
    for line in record.split(b"\n"):
        key, _, value = line.partition(b"\t")
        name = key.decode("ascii", errors="replace")
        if name == "end":
            break
        if name in KEYS:
            out.append(f"{name + ':':9}{unescape(value)}")
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    with open(sys.argv[1], "rb") as record:
        found = lines(record.read())
    if not found:
        print("the runtime left no record", file=sys.stderr)
        sys.exit(1)
    print("\n".join(found))
