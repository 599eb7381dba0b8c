#!/usr/bin/python3
"""Runs the end-to-end cases (tests/e2e/test_*.py) against the real launcher under Wine, in
one prefix of the given architecture, created for this run:

    tests/e2e/run.py --arch win32            # every case
    tests/e2e/run.py --arch win64 -k instance -v --reuse-prefix
    tests/e2e/run.py --arch win64 --launcher x64   # the 64-bit launcher

A missing prerequisite (Wine, Xvfb, the launcher, the tool, the helpers) fails the run."""

import argparse
import signal
import sys
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from harness.case import LaunchCase  # noqa: E402
from harness.wine import PrerequisiteMissing, WineSession  # noqa: E402


class TimedResult(unittest.TextTestResult):
    """Remembers how long each case took, to show the slow ones."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.durations = []

    def startTest(self, test):
        self._began = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        self.durations.append((time.monotonic() - self._began, test.id()))
        super().stopTest(test)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", required=True, choices=("win32", "win64"))
    parser.add_argument("--launcher", default="x86", choices=("x86", "x64"),
                        help="the launcher build under test (x64 needs --arch win64; default: x86)")
    parser.add_argument("--build", default=str(HERE.parent.parent / "build"),
                        help="the build folder holding windows/ and the tool (default: build/)")
    parser.add_argument("--work", help="where prefixes and case folders go (default: BUILD/e2e)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only cases whose name contains this text (repeatable)")
    parser.add_argument("--reuse-prefix", action="store_true",
                        help="keep an existing prefix instead of creating a new one (for runs by hand)")
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()

    # A test driver's time-out ends the run with SIGTERM: still end the session.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    build = Path(args.build).resolve()
    if args.launcher == "x64" and args.arch != "win64":
        parser.error("the x64 launcher runs in a win64 prefix only")
    session = WineSession(args.arch, build, Path(args.work) if args.work else build / "e2e",
                          reuse_prefix=args.reuse_prefix, launcher_build=args.launcher)
    name = f"e2e-{args.arch}" + ("" if args.launcher == "x86" else f"-{args.launcher}")
    began = time.monotonic()
    try:
        try:
            session.start()
        except PrerequisiteMissing as missing:
            print(f"{name}: FAILED: {missing}", file=sys.stderr)
            return 1
        print(f"{name}: prefix ready in {session.setup_seconds:.1f} s (display {session.display})")
        LaunchCase.session = session
        loader = unittest.TestLoader()
        if args.patterns:
            loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
        suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
        runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2 if args.verbose else 1,
                                         resultclass=TimedResult)
        result = runner.run(suite)
    finally:
        session.stop()
    slow = sorted(result.durations, reverse=True)[:5]
    print(f"{name}: {result.testsRun} cases in {time.monotonic() - began:.1f} s; slowest: " +
          ", ".join(f"{name.rsplit('.', 1)[-1]} {seconds:.1f} s" for seconds, name in slow))
    # A skipped case would hide a missing piece: it counts as a failure.
    if result.skipped:
        print(f"{name}: FAILED: {len(result.skipped)} cases were skipped", file=sys.stderr)
        return 1
    if result.testsRun == 0:
        print(f"{name}: FAILED: no case ran", file=sys.stderr)
        return 1
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
