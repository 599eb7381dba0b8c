#!/usr/bin/python3
"""The benchmarks behind `make bench`: what the launcher costs a user at every start, and
what the tool costs its user at every build. Prints one table; bench/README.md explains
each figure and keeps the last measured values.

    bench/run.py [--build build] [--runs 100] [--arch win32|win64] [--fresh-prefix]

It expects the launcher, the tool, the end-to-end helpers and the benchmarks' own programs
built (make bench builds them first). A figure that cannot be taken fails the run."""

import argparse
import os
import platform
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness.app import App  # noqa: E402
from harness.records import unescape  # noqa: E402

sys.path.insert(0, str(HERE))
import startup_cache  # noqa: E402
from harness.wine import PrerequisiteMissing, WineSession  # noqa: E402

import pefile  # noqa: E402  (Debian's python3-pefile, as the build checks use it)

GOAL_RATIO = 1.05
EXAMPLE_RUNS = 20
STAY_RUNS = 30          # stay-alive launches each of the launcher and the waiting spawner
STAY_HOLD_MS = 200      # how long the stand-in holds them in their wait
MEMORY_HOLD_MS = 400    # how long the stand-in holds a launch whose memory is read
# A runtime the in-process form accepts: its release file names Java 9 or later.
RUNTIME_RELEASE = 'IMPLEMENTOR="Pravonix bench"\nJAVA_VERSION="17.0.9"\n'
# Each launcher build: its build folder, which also holds its stand-ins, and its file.
LAUNCHER_BUILDS = {"x86": ("windows", "pravonix-launcher.exe"), "x64": ("windows64", "pravonix-launcher-x64.exe")}
GOAL_SIZE = 48 * 1024
# The system DLLs the launcher may use, as the build checks allow them.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "shell32.dll", "advapi32.dll"}
# The runtime's own libraries, which the file names too: the in-process form loads jli.dll
# by its full path in the runtime's bin folder, and looks for a java.dll of another runtime
# (it never loads that one). Neither comes from the system's search.
RUNTIME_LIBRARIES = {"jli.dll", "java.dll"}


class BenchFailed(Exception):
    """A figure could not be taken."""


def median_ms(values_us):
    return statistics.median(values_us) / 1000.0


def kib(size):
    return f"{size / 1024:.1f} KiB"


def mib(size):
    return f"{size / (1024 * 1024):.1f} MiB"


def signed_kib(difference):
    return f"{'+' if difference >= 0 else '-'}{abs(difference) / 1024:.0f} KiB"


def signed_mib(difference):
    return f"{'+' if difference >= 0 else '-'}{mib(abs(difference))}"


# --- The launcher file --------------------------------------------------------------------

def launcher_file(path):
    """Size, DLLs imported at load, delay-load imports, and the DLLs the platform layer
    loads on first use (the names it hands to LoadLibraryA, found as texts in the file)."""
    data = path.read_bytes()
    pe = pefile.PE(data=data, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    at_load = sorted({e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])})
    delayed = sorted({e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])})
    named = {m.group(0).decode().lower() for m in re.finditer(rb"[A-Za-z0-9_]+\.dll", data)}
    lazily = sorted(named - set(at_load) - set(delayed))
    return len(data), at_load, delayed, lazily


# --- The preparation pass under callgrind -------------------------------------------------

def callgrind_counts(program, out_file):
    """Instructions of the whole program, of assembleLaunch with what it calls, and of the
    listing of the wildcard class-path folder within it."""
    # The count depends a little on where the stack starts, which the environment and the
    # program's path move: both are fixed, so that make and a shell give the same figure.
    subprocess.run(["/usr/bin/valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                    "./" + program.name], cwd=program.parent, env={"LANG": "C"}, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", str(out_file)],
                            check=True, capture_output=True, text=True).stdout
    total = inclusive = listing = None
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(.*)$", line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        if match.group(2).startswith("PROGRAM TOTALS"):
            total = count
        elif ":assembleLaunch(" in match.group(2) and inclusive is None:
            inclusive = count
        elif ":appendWildcardEntry(" in match.group(2) and listing is None:
            listing = count
    if total is None or inclusive is None or listing is None:
        raise BenchFailed("callgrind_annotate named no total, assembleLaunch or appendWildcardEntry:\n" + report[:2000])
    return (total, inclusive, listing), report


def preparation_pass(build, work):
    program = build / "host" / "bench" / "prepare-bench"
    checked = subprocess.run([str(program)], capture_output=True, text=True)
    if checked.returncode != 0:
        raise BenchFailed("prepare-bench: " + checked.stderr)
    sizes = dict(line.split() for line in checked.stdout.split("\n") if line)
    first, report = callgrind_counts(program, work / "callgrind.1")
    second, _ = callgrind_counts(program, work / "callgrind.2")
    (work / "callgrind-report.txt").write_text(report)
    return sizes, first, second


# --- pravonix wrap --------------------------------------------------------------------------

def wrap_runs(tool, launcher, config, work, runs):
    """The median wall time of the runs, and the largest resident set of three more runs
    under GNU time (started from this interpreter, a child's own count would begin with
    the interpreter's pages, which it shares until it starts the tool)."""
    out = work / "wrapped.exe"
    command = [str(tool), "wrap", str(config), "-o", str(out), "--launcher", str(launcher)]
    times = []
    for _ in range(runs):
        out.unlink(missing_ok=True)
        began = time.perf_counter()
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - began)
        if result.returncode != 0 or not out.is_file():
            raise BenchFailed(f"pravonix wrap {config} failed ({result.returncode}): {result.stderr.decode()}")
    peak = 0
    report = work / "time.txt"
    for _ in range(3):
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(report)] + command, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        peak = max(peak, int(report.read_text().split()[-1]) * 1024)
    return statistics.median(times) * 1000.0, peak


def embedded_jar_size(tool, launcher, work):
    """The JDK's own jrt-fs.jar embedded with application.embed_jar: the output's size, and
    the bytes the embedded jar takes beyond the jar file (its second directory), against the
    same configuration written with the jar's values and no jar."""
    javac = shutil.which("javac")
    if not javac:
        raise BenchFailed("javac is not on PATH (tools/setup.sh installs openjdk-17-jdk-headless)")
    jar = Path(javac).resolve().parent.parent / "lib" / "jrt-fs.jar"
    if not jar.is_file():
        raise BenchFailed(f"{jar} is missing")
    values = '[messages]\nstartup_error = "e"\n[application]\nmain_class = "bench.Main"\n'
    sizes = {}
    for name, extra in (("with", f"embed_jar = {str(jar)!r}\n"), ("without", 'jar_is_executable = true\nclass_path = ""\n')):
        config = work / f"jar-{name}.toml"
        config.write_text(values + extra)
        out = work / f"jar-{name}.exe"
        result = subprocess.run([str(tool), "wrap", str(config), "-o", str(out), "--launcher", str(launcher)],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            raise BenchFailed(f"pravonix wrap {config} failed ({result.returncode}): {result.stderr}")
        sizes[name] = out.stat().st_size
    with zipfile.ZipFile(jar) as archive:
        entries = len(archive.infolist())
    return jar.name, entries, jar.stat().st_size, sizes["with"], sizes["with"] - sizes["without"] - jar.stat().st_size


# --- pravonix preview -----------------------------------------------------------------------

def registry_value_file(path, size):
    """A registry export with one binary value of size bytes, written as regedit writes
    it: 25 bytes a line, continued with a backslash."""
    pieces = [f"{(i * 7919 >> 3) & 0xFF:02x}" + ("," if i + 1 < size else "") + ("\\\r\n  " if i % 25 == 24 and i + 1 < size else "")
              for i in range(size)]
    path.write_text("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bench]\r\n\"Blob\"=hex:" + "".join(pieces) + "\r\n")
    return path


def preview_registry_ms(tool, launcher, work, sizes, runs=5):
    """The median wall time of `pravonix preview` given a registry export with one binary
    value of each size, for a plain executable."""
    app = work / "preview-app"
    app.mkdir()
    exe = app / "App.exe"
    subprocess.run([str(tool), "wrap", str(HERE / "plain.toml"), "-o", str(exe), "--launcher", str(launcher)],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    medians = []
    for size in sizes:
        reg = registry_value_file(work / f"value-{size}.reg", size)
        times = []
        for _ in range(runs):
            began = time.perf_counter()
            result = subprocess.run([str(tool), "preview", str(exe), "--registry", str(reg)], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            times.append(time.perf_counter() - began)
            if result.returncode not in (0, 1):
                raise BenchFailed(f"pravonix preview --registry {reg} failed ({result.returncode}): {result.stderr.decode()}")
        medians.append(statistics.median(times) * 1000.0)
    return medians


# --- Under Wine -----------------------------------------------------------------------------

class WineBench:
    """The bench application folders in one prefix, and runs of the two drivers."""

    def __init__(self, session, build, work):
        self.session = session
        self.build = build
        self.programs = build / "windows" / "bench"
        self.work = work
        self.jobs = 0
        tools = session.drive_c / "bench-tools"
        tools.mkdir(parents=True, exist_ok=True)
        for name in ("launchtime", "memprobe"):
            shutil.copyfile(self.programs / f"bench-{name}.exe", tools / f"{name}.exe")
        self.driver = {name: session.windows_path(tools / f"{name}.exe") for name in ("launchtime", "memprobe")}
        self.stamp = work / "stamp.txt"
        self.settle = 30

    def app(self, name, config_text, files=None):
        """NAME.exe wrapped by the real tool, its runtime's launcher the stand-in, and the
        spawner and the waiting spawner beside it."""
        app = App(self.session, name)
        app.configure(config_text, files=files)
        (app.dir / "jre" / "bin").mkdir(parents=True)
        shutil.copyfile(self.programs / "bench-stamp.exe", app.dir / "jre" / "bin" / "javaw.exe")
        shutil.copyfile(self.programs / "bench-spawner.exe", app.dir / "spawner.exe")
        shutil.copyfile(self.programs / "bench-waiter.exe", app.dir / "waiter.exe")
        return app

    def in_process_app(self, name, build_kind):
        """NAME's folder for the in-process figures of the BUILD_KIND launcher (x86 or
        x64): a runtime holding both stand-ins of its machine, the program (bin\\javaw.exe)
        and the launcher library (bin\\jli.dll), with a release file, and three executables
        wrapped from bench/plain.toml: child.exe as it is, inproc.exe with
        runtime.in_process = true, stay.exe with application.stay_alive = true; the waiting
        spawner of its machine beside them."""
        folder, launcher = LAUNCHER_BUILDS[build_kind]
        programs = self.build / folder / "bench"
        app = App(self.session, name)
        runtime = app.dir / "jre"
        (runtime / "bin").mkdir(parents=True)
        shutil.copyfile(programs / "bench-stamp.exe", runtime / "bin" / "javaw.exe")
        shutil.copyfile(programs / "bench-jli.dll", runtime / "bin" / "jli.dll")
        (runtime / "release").write_text(RUNTIME_RELEASE)
        shutil.copyfile(programs / "bench-waiter.exe", app.dir / "waiter.exe")
        plain = (HERE / "plain.toml").read_text()
        forms = {"child": plain,
                 "inproc": plain.replace('bundled = "jre"\n', 'bundled = "jre"\nin_process = true\n', 1),
                 "stay": plain.replace("[heap]", "stay_alive = true\n\n[heap]", 1)}
        for form, text in forms.items():
            if form != "child" and text == plain:
                raise BenchFailed(f"bench/plain.toml no longer has the place for the {form} form's key")
            config = app.state / f"{form}.toml"
            config.write_text(text)
            result = subprocess.run([str(self.session.tool), "wrap", str(config), "-o", str(app.dir / f"{form}.exe"),
                                     "--launcher", str(self.build / folder / launcher)],
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True)
            if result.returncode != 0:
                raise BenchFailed(f"pravonix wrap {config} failed ({result.returncode}): {result.stderr}")
        return app

    def _job(self, driver, lines, env=None, wine_debug=None, timeout=600):
        self.jobs += 1
        job = self.work / f"job{self.jobs}.txt"
        result = self.work / f"result{self.jobs}.txt"
        result.unlink(missing_ok=True)
        job.write_bytes(("\n".join([f"result\t{self.session.windows_path(result)}"] + lines) + "\n").encode("latin-1"))
        extra = {"PVX_BENCH_STAMP": self.session.windows_path(self.stamp)}
        extra.update(env or {})
        stderr_path = None
        if wine_debug:
            extra["WINEDEBUG"] = wine_debug
            stderr_path = self.work / f"wine{self.jobs}.txt"
        code = self.session.run_windows([self.driver[driver], self.session.windows_path(job)], extra_env=extra,
                                        stderr_path=stderr_path, timeout=timeout)
        lines = [line.split("\t") for line in result.read_text("latin-1").split("\n") if line] if result.is_file() else []
        errors = [line for line in lines if line[0] == "error"]
        if code != 0 or errors or not lines:
            raise BenchFailed(f"{driver} ended with {code}: {errors or 'no result'}")
        return lines, stderr_path

    def launch_times(self, app, commands, runs, warmup, env=None, ends=None):
        """{label: [microseconds]} and {label: the stand-in's command line}; ENDS, a dict,
        receives {label: [microseconds from the stand-in's end to the program's end]}."""
        lines = [f"stamp\t{self.session.windows_path(self.stamp)}", f"cwd\t{app.dir_windows}",
                 f"runs\t{runs}", f"warmup\t{warmup}", f"settle\t{self.settle}"]
        lines += [f"cmd\t{label}\t{cmdline}" for label, cmdline in commands]
        result, _ = self._job("launchtime", lines, env=env)
        times, children = {}, {}
        for line in result:
            if line[0] == "run":
                if line[3] != "0":
                    raise BenchFailed(f"{line[1]} ended with exit code {line[3]}")
                times.setdefault(line[1], []).append(int(line[2]))
                if ends is not None:
                    ends.setdefault(line[1], []).append(int(line[4]))
            elif line[0] == "child":
                children[line[1]] = unescape(line[2].encode("latin-1"))
        return times, children

    def memory(self, app, cmdline, env=None, wine_debug=None, tree=False):
        """The probe's result lines as {name: number}; with TREE it also counts the
        processes the started one starts."""
        lines = [f"cmdline\t{cmdline}", f"cwd\t{app.dir_windows}", "interval\t1"] + (["tree\t1"] if tree else [])
        result, stderr = self._job("memprobe", lines, env=env, wine_debug=wine_debug)
        values = {line[0]: int(line[1]) for line in result}
        if values.get("exit") != 0 or not values.get("samples"):
            raise BenchFailed(f"memory probe of {cmdline}: {values}")
        return values, stderr


def loaded_dlls(trace_file, pid):
    """The DLLs Wine reports loading in the process (WINEDEBUG=+pid,+loaddll), in order."""
    names = []
    prefix = f"{pid:04x}:"
    for line in trace_file.read_text("latin-1").splitlines():
        if line.startswith(prefix) and "loaddll" in line and "Loaded" in line:
            match = re.search(r'Loaded L"([^"]+)"', line)
            if match:
                name = match.group(1).replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()
                if name not in names:
                    names.append(name)
    return names


def paired_ratio_interval(launcher, spawner, rounds=2000):
    """A 95 % interval of the ratio of medians, by resampling the alternated pairs (fixed
    seed, so that the same runs give the same interval)."""
    generator = random.Random(11)
    pairs = list(zip(launcher, spawner))
    ratios = []
    for _ in range(rounds):
        sample = [generator.choice(pairs) for _ in pairs]
        ratios.append(statistics.median(a for a, _ in sample) / statistics.median(b for _, b in sample))
    ratios.sort()
    return ratios[int(rounds * 0.025)], ratios[int(rounds * 0.975) - 1]


def in_process_figures(bench, build_kind, runs):
    """The BUILD_KIND launcher (x86 or x64) in its two forms, on one runtime folder that
    holds both stand-ins: start to the runtime's entry, the child form (javaw.exe's entry)
    against the in-process form (JLI_Launch's entry), alternated as the launcher and the
    spawner are; and the working set of the stay-alive launch (the launcher and its child,
    summed) against the in-process launch (one process) while the stand-in holds each,
    with the floors of either shape."""
    app = bench.in_process_app(f"inproc-{build_kind}", build_kind)
    child_cmd, inproc_cmd, stay_cmd = (f'"{app.windows_path(exe)}"' for exe in ("child.exe", "inproc.exe", "stay.exe"))
    times, children = bench.launch_times(app, [("child", child_cmd), ("in-process", inproc_cmd)], runs, 3)
    # The in-process stand-in stamps the launcher's own command line: JLI_Launch ran in the
    # launcher's process, not in a child the launcher fell back to.
    javaw = f'"{app.windows_path("jre/bin/javaw.exe")}"'
    if children.get("in-process") != inproc_cmd:
        raise BenchFailed(f"{build_kind}: the in-process form's stand-in ran as {children.get('in-process')!r}, "
                          f"not in the launcher {inproc_cmd}")
    if not children.get("child", "").startswith(javaw):
        raise BenchFailed(f"{build_kind}: the child form's stand-in ran as {children.get('child')!r}")

    hold = {"PVX_BENCH_HOLD_MS": str(MEMORY_HOLD_MS)}
    _, children = bench.launch_times(app, [("stay", stay_cmd)], 1, 1)
    stand_in_cmd = children["stay"]
    # Two processes each: the stay-alive launcher and the waiting spawner with the stand-in
    # they wait for. One each: the in-process launcher and the stand-in alone.
    shapes = (("stay", stay_cmd, 2), ("waiter", f'"{app.windows_path("waiter.exe")}" {stand_in_cmd}', 2),
              ("in-process", inproc_cmd, 1), ("stand-in", stand_in_cmd, 1))
    memory = {}
    for label, cmdline, processes in shapes:
        results = [bench.memory(app, cmdline, env=hold, tree=True)[0] for _ in range(3)]
        counted = {r["processes"] for r in results}
        if counted != {processes}:
            raise BenchFailed(f"{build_kind}: the memory probe of {label} counted {sorted(counted)} processes, "
                              f"not {processes}")
        memory[label] = (max(r["sum_working_set"] for r in results), max(r["sum_peak_working_set"] for r in results))
    return {"times": times, "memory": memory}


def wine_figures(build, work, runs, arch, fresh):
    # The prefix is kept between runs below build/bench/wine: creating one takes longer
    # than all the measurements.
    session = WineSession(arch, build, work.parent / "wine", reuse_prefix=not fresh)
    figures = {}
    try:
        session.start()
        bench = WineBench(session, build, work)
        plain = bench.app("plain", (HERE / "plain.toml").read_text())
        launcher_cmd = f'"{plain.exe_windows}"'
        # The stand-in's command line as the launcher builds it; the spawner is given the same.
        _, children = bench.launch_times(plain, [("launcher", launcher_cmd)], 1, 1)
        child_cmd = children["launcher"]
        spawner_cmd = f'"{plain.windows_path("spawner.exe")}" {child_cmd}'
        # The spawner twice, as two programs: the A/A control, whose ratio shows the noise
        # that the launcher's ratio stands in.
        times, children = bench.launch_times(
            plain, [("launcher", launcher_cmd), ("spawner", spawner_cmd), ("spawner-again", spawner_cmd)], runs, 3)
        for label in ("spawner", "spawner-again"):
            if children.get(label) != child_cmd:
                raise BenchFailed(f"the {label}'s child got {children.get(label)!r}, not {child_cmd!r}")
        figures["times"] = times
        figures["child_cmd"] = child_cmd

        # The example application: its splash and its wait are part of what it asks for.
        example = ROOT / "examples" / "hello"
        if (example / "hello.toml").is_file():
            files = {p.name: p.read_bytes() for p in example.iterdir() if p.suffix in (".bmp", ".ico")}
            hello = bench.app("hello", (example / "hello.toml").read_text(), files=files)
            hello_cmd = f'"{hello.exe_windows}"'
            _, children = bench.launch_times(hello, [("launcher", hello_cmd)], 1, 1)
            hello_spawner = f'"{hello.windows_path("spawner.exe")}" {children["launcher"]}'
            figures["example_times"], _ = bench.launch_times(
                hello, [("launcher", hello_cmd), ("spawner", hello_spawner)], EXAMPLE_RUNS, 1)
            # The same with splash.runtime_first, against the plain launch: the runtime's start
            # no longer waits for the splash's window and bitmap.
            first = bench.app("hello-first", (example / "hello.toml").read_text().replace(
                "[splash]\n", "[splash]\nruntime_first = true\n", 1), files=files)
            figures["runtime_first_times"], _ = bench.launch_times(
                first, [("splash_first", hello_cmd), ("runtime_first", f'"{first.exe_windows}"'),
                        ("plain", launcher_cmd)], EXAMPLE_RUNS, 1)

        memory = {}
        for label, cmdline in (("launcher", launcher_cmd), ("spawner", spawner_cmd)):
            memory[label] = max(bench.memory(plain, cmdline)[0]["peak_working_set"] for _ in range(3))
        values, trace = bench.memory(plain, launcher_cmd, wine_debug="+pid,+loaddll")
        figures["plain_dlls"] = [name for name in loaded_dlls(trace, values["pid"]) if name != "plain.exe"]
        stay = bench.app("stay", (HERE / "plain.toml").read_text().replace("[heap]", "stay_alive = true\n\n[heap]"))
        stay_cmd = f'"{stay.exe_windows}"'
        _, children = bench.launch_times(stay, [("launcher", stay_cmd)], 1, 1)
        waiter_cmd = f'"{stay.windows_path("waiter.exe")}" {children["launcher"]}'
        # The stand-in holds the launcher in its wait for 0.4 s, long enough to be read.
        for label, cmdline in (("stay", stay_cmd), ("waiter", waiter_cmd)):
            memory[label] = max(bench.memory(stay, cmdline, env={"PVX_BENCH_HOLD_MS": "400"})[0]["peak_working_set"]
                                for _ in range(3))
        figures["memory"] = memory
        values, trace = bench.memory(stay, stay_cmd, wine_debug="+pid,+loaddll", env={"PVX_BENCH_HOLD_MS": "400"})
        figures["stay_dlls"] = [name for name in loaded_dlls(trace, values["pid"]) if name != "stay.exe"]
        # From the application's end to the launcher's end: the launcher that stays alive
        # against the spawner that waits for its child.
        ends = {}
        bench.launch_times(stay, [("launcher", stay_cmd), ("waiter", waiter_cmd)], STAY_RUNS, 2,
                           env={"PVX_BENCH_HOLD_MS": str(STAY_HOLD_MS)}, ends=ends)
        figures["stay_ends"] = ends
        # The in-process form against the child: the x86 launcher in this prefix, and in a
        # 64-bit prefix the x64 launcher too, each with a runtime of its own machine.
        # Half the runs: the forms differ by a process start, far beyond the noise.
        figures["in_process"] = {kind: in_process_figures(bench, kind, runs // 2)
                                 for kind in (("x86", "x64") if arch == "win64" else ("x86",))}
        figures["wine"] = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                                         env=session.env()).stdout.strip()
    finally:
        session.stop()
    return figures


# --- The table ------------------------------------------------------------------------------

def verdict(ok):
    return "met" if ok else "MISSED"


def machine():
    model = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=100, help="measured launches of each program (at least 20)")
    parser.add_argument("--arch", default="win32", choices=("win32", "win64"))
    parser.add_argument("--fresh-prefix", action="store_true", help="create the Wine prefix anew")
    args = parser.parse_args()
    if args.runs < 20:
        parser.error("--runs must be at least 20")
    # A time-out of whoever started the run ends it with SIGTERM: still end the session.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    build = Path(args.build).resolve()
    work = build / "bench" / "work"
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    began = time.monotonic()

    launcher = build / "windows" / "pravonix-launcher.exe"
    size, at_load, delayed, lazily = launcher_file(launcher)
    sizes, counts, counts_again = preparation_pass(build, work)
    total, inclusive, listing = counts
    tool = build / "host" / "pravonix"
    wrap_config = ROOT / "examples" / "hello" / "hello.toml"
    if not wrap_config.is_file():
        wrap_config = HERE / "plain.toml"
    wrap_ms, wrap_peak = wrap_runs(tool, launcher, wrap_config, work, 20)
    jar_name, jar_entries, jar_size, one_file, second_directory = embedded_jar_size(tool, launcher, work)
    half_mb, one_mb = preview_registry_ms(tool, launcher, work, (512 * 1024, 1024 * 1024))
    wine = wine_figures(build, work, args.runs, args.arch, args.fresh_prefix)

    rows = []

    def row(name, measured, goal="", ok=None):
        rows.append((name, measured, goal, "" if ok is None else verdict(ok)))

    times = wine["times"]
    launch, spawn = median_ms(times["launcher"]), median_ms(times["spawner"])
    ratio = launch / spawn
    low, high = paired_ratio_interval(times["launcher"], times["spawner"])
    pairs = [a - b for a, b in zip(times["launcher"], times["spawner"])]
    row(f"start to runtime entry, launcher (median of {len(times['launcher'])})", f"{launch:.1f} ms")
    row(f"start to runtime entry, spawner (median of {len(times['spawner'])})", f"{spawn:.1f} ms")
    row("  ratio of the medians (95 % interval)", f"{ratio:.3f} ({low:.3f} to {high:.3f})",
        f"<= {GOAL_RATIO:.2f}", ratio <= GOAL_RATIO)
    row("  median of the paired differences", f"{statistics.median(pairs) / 1000:+.1f} ms")
    again = median_ms(times["spawner-again"])
    aa_low, aa_high = paired_ratio_interval(times["spawner-again"], times["spawner"])
    row(f"  A/A control: the spawner again / the spawner (median {again:.1f} ms)",
        f"{again / spawn:.3f} ({aa_low:.3f} to {aa_high:.3f})")
    if "example_times" in wine:
        example = wine["example_times"]
        row(f"  example configuration (splash first), launcher / spawner (median of {len(example['launcher'])})",
            f"{median_ms(example['launcher']):.1f} / {median_ms(example['spawner']):.1f} ms")
    if "runtime_first_times" in wine:
        first = wine["runtime_first_times"]
        row(f"  example with splash.runtime_first / splash first / plain launch (median of {len(first['plain'])})",
            f"{median_ms(first['runtime_first']):.1f} / {median_ms(first['splash_first']):.1f} / "
            f"{median_ms(first['plain']):.1f} ms")
    runtime_libraries = [name for name in lazily if name in RUNTIME_LIBRARIES]
    lazily = [name for name in lazily if name not in RUNTIME_LIBRARIES]
    system_only = all(name in SYSTEM_DLLS for name in at_load + delayed + lazily)
    row("launcher file size", f"{size} bytes ({kib(size)})", "<= 48 KiB", size <= GOAL_SIZE)
    row("  DLLs imported at load", " ".join(at_load), "system DLLs only", system_only)
    row("  DLLs loaded on first use", " ".join(delayed + lazily) or "none")
    row("  the runtime's libraries it names (by their path in a runtime)", " ".join(runtime_libraries) or "none")
    row("  DLLs a plain launch loads (Wine's loaddll trace)", " ".join(wine["plain_dlls"]),
        "kernel32 alone", set(wine["plain_dlls"]) <= {"kernel32.dll", "kernelbase.dll"})
    row("  DLLs a stay-alive launch loads", " ".join(wine["stay_dlls"]), "no UI library",
        not set(wine["stay_dlls"]) & {"user32.dll", "gdi32.dll", "shell32.dll"})
    ends = wine["stay_ends"]
    row(f"stay-alive: application's end to launcher's end, launcher / waiting spawner (median of {len(ends['launcher'])})",
        f"{median_ms(ends['launcher']):.1f} / {median_ms(ends['waiter']):.1f} ms", "within a few ms",
        median_ms(ends["launcher"]) - median_ms(ends["waiter"]) <= 5.0)
    memory = wine["memory"]
    row("peak working set under Wine, plain launch",
        f"{mib(memory['launcher'])} (spawner {mib(memory['spawner'])}, +{kib(memory['launcher'] - memory['spawner'])})")
    row("  stay-alive, while it waits", f"{mib(memory['stay'])} (waiting spawner {mib(memory['waiter'])}, "
        f"{'+' if memory['stay'] >= memory['waiter'] else '-'}{kib(abs(memory['stay'] - memory['waiter']))})")
    for build_kind, measured in wine["in_process"].items():
        forms = measured["times"]
        inside, child = median_ms(forms["in-process"]), median_ms(forms["child"])
        low, high = paired_ratio_interval(forms["in-process"], forms["child"])
        pairs = [a - b for a, b in zip(forms["in-process"], forms["child"])]
        row(f"{build_kind} launcher, start to runtime entry: in-process (JLI_Launch) / child (javaw.exe) "
            f"(median of {len(forms['child'])})", f"{inside:.1f} / {child:.1f} ms")
        row("  ratio in-process / child (95 % interval)", f"{inside / child:.3f} ({low:.3f} to {high:.3f})")
        row("  median of the paired differences", f"{statistics.median(pairs) / 1000:+.1f} ms")
        held = measured["memory"]
        row("  working set while the application runs, stay-alive: launcher + child, summed in one reading",
            f"{mib(held['stay'][0])} (waiting spawner + stand-in {mib(held['waiter'][0])}, "
            f"{signed_kib(held['stay'][0] - held['waiter'][0])})")
        row("    in-process: the one process",
            f"{mib(held['in-process'][0])} (the stand-in alone {mib(held['stand-in'][0])}, "
            f"{signed_kib(held['in-process'][0] - held['stand-in'][0])}); "
            f"{signed_mib(held['in-process'][0] - held['stay'][0])} against stay-alive")
        row("    each process's peak, summed: stay-alive / in-process (their floors)",
            f"{mib(held['stay'][1])} / {mib(held['in-process'][1])} "
            f"({mib(held['waiter'][1])} / {mib(held['stand-in'][1])})")
    row(f"preparation pass, {sizes['jars']} jars, {sizes['assignments']} variables, "
        f"{int(sizes['options_file']) // 1024} KiB options file", "")
    row("  instructions in assembleLaunch (inclusive)", f"{inclusive:,}", "repeats",
        inclusive == counts_again[1])
    row("    of which listing the wildcard folder", f"{listing:,}", "repeats", listing == counts_again[2])
    row("  instructions in the whole program (with the fake's set-up)", f"{total:,}", "repeats",
        total == counts_again[0])
    row(f"pravonix wrap {wrap_config.relative_to(ROOT)} (median of 20)", f"{wrap_ms:.1f} ms")
    row("  peak memory (largest resident set)", mib(wrap_peak))
    row(f"wrapped with an embedded jar ({jar_name}, {jar_entries} entries, {jar_size} bytes)",
        f"{one_file} bytes; launcher + jar {size + jar_size}, {one_file - size - jar_size:+} bytes")
    row("  of which the jar's second directory (for a signed executable)", f"{second_directory} bytes")
    row("pravonix preview with a registry export of one 0.5 MiB binary value (median of 5)", f"{half_mb:.0f} ms")
    row("  the same with 1 MiB, against 0.5 MiB", f"{one_mb:.0f} ms, {one_mb / half_mb:.2f} times",
        "linear: at most 2.5 times", one_mb / half_mb <= 2.5)

    # The start-up cache on the host's JDKs (bench/startup_cache.py), 20 starts of each kind.
    for figure in startup_cache.measure(build, 20):
        row(*figure)

    print(f"Pravonix benchmarks: {wine['wine']}, {args.arch} prefix; {machine()}")
    widths = [max(len(r[i]) for r in rows + [("figure", "measured", "goal", "")]) for i in range(3)]
    header = ("figure", "measured", "goal", "")
    for r in [header] + rows:
        print(f"{r[0]:<{widths[0]}}  {r[1]:<{widths[1]}}  {r[2]:<{widths[2]}}  {r[3]}".rstrip())
    print(f"(runtime's command line: {wine['child_cmd']}; {time.monotonic() - began:.0f} s in all)")
    # A missed goal is a finding to report, not a failed run: the run fails only when a
    # figure could not be taken.
    missed = [r[0].strip() for r in rows if r[3] == "MISSED"]
    if missed:
        print("bench: goals missed: " + "; ".join(missed), file=sys.stderr)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchFailed, PrerequisiteMissing, startup_cache.Failed, subprocess.CalledProcessError) as failure:
        print(f"bench: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
