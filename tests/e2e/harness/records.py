"""Readers for what the helpers and the launcher leave behind: the recording runtime's
records, the message boxes seen, the starter's result and the launcher's debug log."""

import re
from dataclasses import dataclass, field

_ESCAPE = re.compile(rb"\\(x[0-9A-F]{2}|.)")
_SIMPLE = {b"\\": b"\\", b"t": b"\t", b"r": b"\r", b"n": b"\n"}


def unescape(value):
    """Undoes the helpers' escaping; bytes come back as one character each (latin-1), so
    the launcher's 8-bit texts compare byte for byte."""
    def one(match):
        code = match.group(1)
        if code.startswith(b"x") and len(code) == 3:
            return bytes([int(code[1:], 16)])
        if code in _SIMPLE:
            return _SIMPLE[code]
        raise ValueError(f"bad escape {code!r}")
    return _ESCAPE.sub(one, value).decode("latin-1")


def unescape_utf8(value):
    """Undoes the escaping of a field the helpers wrote as UTF-8 (the wide calls' texts)."""
    return unescape(value).encode("latin-1").decode("utf-8", errors="replace")


def _lines(data):
    for line in data.split(b"\n"):
        if line:
            yield line.split(b"\t")


def split_command_line(line):
    """A command line split into arguments as a Windows program's C run-time and the
    runtime's launcher library split it. The program name runs to the closing quote when it
    starts with one, else to the first blank or tab, with no backslash rule. In each later
    argument 2n backslashes before a quote give n and the quote opens or closes a quoted
    part, but two quotes inside a quoted part give one; 2n + 1 give n and a literal quote;
    other backslashes stay. Blanks and tabs outside
    a quoted part separate arguments."""
    at, argv = 0, []
    if line.startswith('"'):
        end = line.find('"', 1)
        end = len(line) if end < 0 else end
        argv.append(line[1:end])
        at = end + 1
    else:
        while at < len(line) and line[at] not in " \t":
            at += 1
        argv.append(line[:at])
    while True:
        while at < len(line) and line[at] in " \t":
            at += 1
        if at >= len(line):
            return argv
        argument, quoted = "", False
        while at < len(line) and (quoted or line[at] not in " \t"):
            backslashes = 0
            while at < len(line) and line[at] == "\\":
                backslashes += 1
                at += 1
            if at < len(line) and line[at] == '"':
                argument += "\\" * (backslashes // 2)
                if backslashes % 2:
                    argument += '"'
                elif quoted and line[at + 1:at + 2] == '"':
                    argument += '"'
                    at += 1
                else:
                    quoted = not quoted
                at += 1
            else:
                argument += "\\" * backslashes
                if at < len(line) and (quoted or line[at] not in " \t"):
                    argument += line[at]
                    at += 1
        argv.append(argument)


@dataclass
class ChildRecord:
    """How one process of the recording runtime was started, and what it did after."""
    pid: int
    cmdline: str = ""
    argv: list = field(default_factory=list)
    cwd: str = ""
    module: str = ""
    jli: str = ""                               # where its launcher library was loaded from
    priority: int = 0
    acp: int = 0
    env: dict = field(default_factory=dict)     # names as written, values
    complete: bool = False                      # the whole record arrived
    windows: list = field(default_factory=list)  # titles of windows created
    visible: list = field(default_factory=list)  # titles of windows seen visible
    foreground: list = field(default_factory=list)  # titles of visible windows seen in the foreground
    exit_code: int = None                       # set once the process is about to end
    # What the wide calls answer (GetCommandLineW and its split, GetCurrentDirectoryW,
    # GetModuleFileNameW, GetEnvironmentStringsW), as Unicode text.
    wide_cmdline: str = ""
    wide_argv: list = field(default_factory=list)
    wide_cwd: str = ""
    wide_module: str = ""
    wide_env: dict = field(default_factory=dict)
    alone: int = None                           # PVX_OPEN_ALONE: last-error code of the last try, 0 opened
    stdin: str = None                           # PVX_READ_STDIN: what standard input held
    ctrl: int = None                            # PVX_CTRL_C: the Ctrl+C events this process took
    # The recording jli.dll's call (kind "jli-launch"): the process's image, and the other
    # arguments of JLI_Launch by their names (javaw, pname, ...), as texts.
    kind: str = ""
    image: str = ""
    call: dict = field(default_factory=dict)
    loaded: int = None                          # PVX_LOAD_LIBRARY: last-error code of the load, 0 loaded

    def getenv(self, name, wide=False):
        """An environment variable, found regardless of case as Windows does; WIDE: as the
        wide calls answer it."""
        for key, value in (self.wide_env if wide else self.env).items():
            if key.upper() == name.upper():
                return value
        return None


def parse_child_records(data):
    """All records of a record file, in the order the processes began."""
    records, by_pid, current = [], {}, None
    for parts in _lines(data):
        key = parts[0].decode()
        if key == "begin":
            current = ChildRecord(pid=int(parts[1]))
            records.append(current)
            by_pid[current.pid] = current
        elif key == "end":
            if current is not None:
                current.complete = True
            current = None
        elif key in ("window", "visible", "foreground", "exit", "alone", "stdin", "ctrl", "loaded"):
            record = by_pid.get(int(parts[1]))
            if record is None:
                raise ValueError(f"record file: {key} line for unknown process {parts[1]!r}")
            value = unescape(parts[2])
            if key == "window":
                record.windows.append(value)
            elif key == "visible":
                record.visible.append(value)
            elif key == "foreground":
                record.foreground.append(value)
            elif key == "alone":
                record.alone = int(value)
            elif key == "stdin":
                record.stdin = value
            elif key == "ctrl":
                record.ctrl = int(value)
            elif key == "loaded":
                record.loaded = int(value)
            else:
                record.exit_code = int(value)
        elif current is not None and key.startswith("w"):
            value = unescape_utf8(b"\t".join(parts[1:]))
            if key == "wcmdline":
                current.wide_cmdline = value
            elif key == "warg":
                current.wide_argv.append(value)
            elif key == "wcwd":
                current.wide_cwd = value
            elif key == "wmodule":
                current.wide_module = value
            elif key == "wenv":
                split_at = value.find("=", 1)
                if split_at < 0:
                    current.wide_env[value] = ""
                else:
                    current.wide_env[value[:split_at]] = value[split_at + 1:]
        elif current is not None:
            value = unescape(b"\t".join(parts[1:]))
            if key == "cmdline":
                current.cmdline = value
            elif key == "arg":
                current.argv.append(value)
            elif key == "cwd":
                current.cwd = value
            elif key == "module":
                current.module = value
            elif key == "jli":
                current.jli = value
            elif key == "kind":
                current.kind = value
            elif key == "image":
                current.image = value
            elif key == "priority":
                current.priority = int(value)
            elif key == "acp":
                current.acp = int(value)
            elif key == "env":
                # Names such as "=C:" begin with the sign that ends other names.
                split_at = value.find("=", 1)
                if split_at < 0:
                    current.env[value] = ""
                else:
                    current.env[value[:split_at]] = value[split_at + 1:]
            else:
                current.call[key] = value
    return records


@dataclass
class MessageBox:
    caption: str
    text: str
    buttons: tuple   # control ids of the push buttons, (1,) for a lone OK
    icon: bool
    pid: int
    wide_caption: str = ""  # caption and text as the wide calls read them
    wide_text: str = ""
    foreground: bool = False  # the box was the foreground window when the watcher saw it


def parse_boxes(data):
    """The boxes a watcher handled, and whether it finished its watch."""
    boxes, done = [], None
    for parts in _lines(data):
        if parts[0] == b"box":
            buttons = tuple(int(b) for b in parts[3].split(b",") if b)
            boxes.append(MessageBox(unescape(parts[1]), unescape(parts[2]), buttons,
                                    parts[4] == b"1", int(parts[5]), unescape_utf8(parts[6]),
                                    unescape_utf8(parts[7]), parts[8] == b"1"))
        elif parts[0] == b"done":
            done = parts[2].decode()
    return boxes, done


def parse_start_pid(data):
    """The process id of the program the starter started, or None."""
    for parts in _lines(data):
        if parts[0] == b"pid":
            return int(parts[1])
    return None


def parse_start_result(data):
    """The starter's result: ("exit", code), ("timeout", 1) or ("error", last-error code)."""
    for parts in _lines(data):
        return parts[0].decode(), int(parts[1])
    return None, None


class DebugLog:
    """The launcher's debug log: raw bytes, and its lines as (name, value) pairs for lines of
    the form "Name:<tabs>value"; other lines have the name None and the text as value."""

    def __init__(self, data):
        self.data = data
        self.text = data.decode("latin-1")
        self.lines = self.text.split("\r\n")
        self.entries = []
        for line in self.lines:
            match = re.match(r"([^\t]*?):\t+(.*)\Z", line, re.S)
            if match:
                self.entries.append((match.group(1), match.group(2)))
            elif line:
                self.entries.append((None, line))

    def names(self):
        return [name for name, _ in self.entries]

    def values(self, name):
        return [value for entry_name, value in self.entries if entry_name == name]

    def value(self, name):
        """The value of a line that must occur exactly once."""
        values = self.values(name)
        if len(values) != 1:
            raise AssertionError(f"log line {name!r} occurs {len(values)} times in:\n{self.text}")
        return values[0]
