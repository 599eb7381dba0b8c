"""The splash and the wait loop on a real screen: the splash bitmap centred at its own size
and kept out of the taskbar, hidden when the application shows its window, the time-out
and its failure, and the exit codes a launcher that stays alive passes on."""

import re
import struct
import subprocess
import threading
from pathlib import Path

from harness.app import wait_until
from harness.case import LaunchCase, merged
from harness.wine import find_program

STARTUP_ERROR = "The application could not be started."
SUPPORT_URL = "https://support.example/pvx/splash"
APP_TITLE = "Pravonix test window"

BASE = {
    "runtime": {"bundled": "jre"},
    "application": {"jar": "app.jar"},
    "messages": {"startup_error": STARTUP_ERROR},
}

WS_VISIBLE = 0x10000000
WS_POPUP = 0x80000000
SS_BITMAP = 0x0E
WS_EX_TOOLWINDOW = 0x80
WS_EX_APPWINDOW = 0x40000

# The splash picture: odd sizes (so that centring must round), a frame, a marker block
# in the top-left corner (so that a picture upside down shows), and a plain inside.
BITMAP_SIZE = (173, 91)
FRAME = (0x3C, 0xA5, 0x11)
MARKER = (0xE0, 0x20, 0x90)
INSIDE = (0x20, 0x40, 0xF0)


def picture_colour(x, y):
    width, height = BITMAP_SIZE
    if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
        return FRAME
    if x < 15 and y < 15:
        return MARKER
    return INSIDE


def bitmap_file():
    """A 24-bit BMP of the picture: rows bottom-up, each padded to four bytes."""
    width, height = BITMAP_SIZE
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = picture_colour(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


class Screenshot:
    """The root window of the X display as xwd writes it (ZPixmap, 24 or 32 bits per
    pixel)."""

    def __init__(self, path):
        data = Path(path).read_bytes()
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, _depth, self.width, self.height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, self.stride, _visual, *masks) = fields[:17]
        ncolors = fields[19]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise AssertionError(f"unexpected screenshot format {pixmap_format}/{bits_per_pixel}")
        self.pixel_size = bits_per_pixel // 8
        self.order = "little" if byte_order == 0 else "big"
        self.masks = masks
        self.data = data[header_size + 12 * ncolors:]

    def colour(self, x, y):
        at = y * self.stride + self.pixel_size * x
        value = int.from_bytes(self.data[at:at + self.pixel_size], self.order)
        out = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            out.append((value & mask) >> shift)
        return tuple(out)

    def bounds_of(self, colour):
        """The smallest rectangle (left, top, right, bottom) around every pixel of colour."""
        found = None
        for y in range(self.height):
            xs = [x for x in range(self.width) if self.colour(x, y) == colour] if self._row_has(y, colour) else []
            if xs:
                left, top, right, bottom = found or (xs[0], y, xs[-1] + 1, y + 1)
                found = (min(left, xs[0]), top, max(right, xs[-1] + 1), y + 1)
        return found

    def _row_has(self, y, colour):
        # A quick test on the row's bytes before the pixel-by-pixel look.
        r, g, b = colour
        probe = bytes((b, g, r)) if self.order == "little" else bytes((r, g, b))
        return probe in self.data[y * self.stride:(y + 1) * self.stride]


class SplashProbe:
    """The probe helper watching the top-level windows beside one launch, and a
    screenshot taken while the splash is visible."""

    def __init__(self, case, app, limit_seconds=40):
        session = app.session
        self.app = app
        self.out = app.state / "probe.txt"
        self.stop = app.state / "probe-stop"
        self.shot_path = app.state / "screen.xwd"
        self.shot = None
        self.shot_error = None
        self.xwd = find_program("xwd")
        self.process = session.start_windows(
            [session.helper("splashprobe.exe"), session.windows_path(self.out), session.windows_path(self.stop),
             str(limit_seconds * 1000), APP_TITLE])
        case.addCleanup(self.finish)
        if not wait_until(lambda: ["ready"] in self.lines_of(None), 30):
            raise AssertionError("the splash probe did not start")
        self.thread = None

    def lines_of(self, key):
        try:
            text = self.out.read_text()
        except FileNotFoundError:
            return []
        lines = [line.split("\t") for line in text.splitlines()]
        return [parts for parts in lines if key is None or parts[0] == key]

    def take_screenshot_when_shown(self, expected_colour):
        """Takes the screenshot in the background as soon as the splash is visible and
        the picture has reached the screen."""
        def run():
            if not wait_until(lambda: any(p[3] == "1" for p in self.lines_of("splash")), 30):
                self.shot_error = "the splash never became visible"
                return
            def painted():
                subprocess.run([self.xwd, "-root", "-silent", "-display", self.app.session.display,
                                "-out", str(self.shot_path)], check=True, timeout=30)
                shot = Screenshot(self.shot_path)
                if shot.bounds_of(expected_colour):
                    self.shot = shot
                    return True
                return False
            if not wait_until(painted, 5, step=0.2):
                self.shot_error = "the picture never reached the screen"

        def guarded():
            try:
                run()
            except Exception as problem:  # reported by the case, not lost with the thread
                self.shot_error = f"screenshot failed: {problem!r}"
        self.thread = threading.Thread(target=guarded, daemon=True)
        self.thread.start()

    def finish(self):
        if self.thread:
            self.thread.join(timeout=40)
            self.thread = None
        if self.process:
            self.stop.write_bytes(b"")
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
            self.process = None

    def splash_states(self):
        """(ms, visible, (left, top, right, bottom), style, exstyle) for each change."""
        states = []
        for parts in self.lines_of("splash"):
            rect = tuple(int(v) for v in parts[4].split(","))
            states.append((int(parts[1]), parts[3] == "1", rect, int(parts[5]), int(parts[6])))
        return states

    def visibility(self):
        """The splash's course: True when it became visible, False when it was hidden,
        "gone" when its window no longer existed (the launcher had ended). The window is
        created hidden; that first state is left out."""
        course = []
        for parts in self.lines_of(None):
            if parts[0] == "splash":
                visible = parts[3] == "1"
                if (course or visible) and (not course or course[-1] != visible):
                    course.append(visible)
            elif parts[0] == "gone" and course:
                course.append("gone")
        return course

    def first_ms(self, key):
        lines = self.lines_of(key)
        return int(lines[0][1]) if lines else None

    def screen(self):
        parts = self.lines_of("screen")[0]
        return int(parts[1]), int(parts[2])


class Splash(LaunchCase):

    def splash_app(self, splash=None, application=None, messages=None, picture=True):
        config = merged(BASE, {"splash": dict({"show": True}, **(splash or {})),
                               "application": application or {}, "messages": messages or {}})
        if picture:
            config["splash"]["bitmap"] = "splash.bmp"
        app = self.make_app()
        app.configure(config, files={"splash.bmp": bitmap_file()} if picture else None)
        return app

    def test_splash_is_centred_at_its_size_and_ends_with_the_application_window(self):
        app = self.splash_app({"until_window": True, "timeout": 60})
        probe = SplashProbe(self, app)
        probe.take_screenshot_when_shown(FRAME)
        outcome = app.launch(env=app.child_env(stay=True, window_after_ms=4000), timeout=30)
        probe.finish()
        # The splash alone: the launcher ends with 259 once the window has been found,
        # long before the time-out, and the application runs on.
        self.assertEqual(("exit", 259), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual([], outcome.boxes, outcome)
        self.assertIsNone(outcome.child().exit_code, f"the application should still run\n{outcome}")

        width, height = BITMAP_SIZE
        screen_w, screen_h = probe.screen()
        left, top = (screen_w - width) // 2, (screen_h - height) // 2
        expected = (left, top, left + width, top + height)
        states = probe.splash_states()
        shown = [s for s in states if s[1]]
        self.assertTrue(shown, f"no visible splash seen: {states}")
        _, _, rect, style, exstyle = shown[0]
        self.assertEqual(expected, rect, states)
        self.assertEqual(WS_POPUP | SS_BITMAP, style & (WS_POPUP | 0x1F), hex(style))
        self.assertTrue(exstyle & WS_EX_TOOLWINDOW, f"not a tool window, so in the taskbar: {exstyle:#x}")
        self.assertFalse(exstyle & WS_EX_APPWINDOW, f"{exstyle:#x}")

        self.assertIsNone(probe.shot_error)
        shot = probe.shot
        self.assertEqual(expected, shot.bounds_of(FRAME))
        self.assertEqual(MARKER, shot.colour(left + 8, top + 8))
        self.assertEqual(INSIDE, shot.colour(left + width // 2, top + height // 2))
        self.assertEqual(INSIDE, shot.colour(left + width - 8, top + height - 8))

        # Shown before the application's window, and ended (hidden, or gone with the
        # launcher, which ends in the same tick) only once that window was visible.
        self.assertIn(probe.visibility(), ([True, False, "gone"], [True, "gone"]), probe.lines_of(None))
        app_ms = probe.first_ms("app")
        self.assertIsNotNone(app_ms, probe.lines_of(None))
        ended_ms = min([s[0] for s in states if not s[1] and s[0] > shown[0][0]] + [probe.first_ms("gone")])
        self.assertLess(shown[0][0], app_ms, probe.lines_of(None))
        self.assertLessEqual(app_ms, ended_ms + 20, probe.lines_of(None))

    def test_splash_with_stay_alive_waits_for_the_application(self):
        app = self.splash_app({"until_window": True, "timeout": 60}, {"stay_alive": True})
        probe = SplashProbe(self, app)
        env = dict(app.child_env(exit_code=7, window_after_ms=1500), PVX_STAY_MS="4000")
        outcome = app.launch("--pvx-debug", env=env, timeout=30)
        probe.finish()
        self.assertStarted(outcome, 7)
        self.assertEqual(7, outcome.child().exit_code)
        # Hidden when the window showed, and the launcher stayed on until the child ended.
        self.assertEqual([True, False, "gone"], probe.visibility(), probe.lines_of(None))
        hidden_ms = [s[0] for s in probe.splash_states() if not s[1]][-1]
        self.assertLessEqual(probe.first_ms("app"), hidden_ms + 20, probe.lines_of(None))
        self.assertEqual("7", outcome.log.value("Exit code"))

    def test_stay_alive_passes_on_the_full_exit_code(self):
        # Without a splash the launcher waits on the child's process: no window, no timer.
        # It ends with the child's code, also 259 itself and codes beyond 31 bits.
        for code in (3, 0xC0000135, 259):
            with self.subTest(code=code):
                app = self.make_app(merged(BASE, {"application": {"stay_alive": True}}))
                probe = SplashProbe(self, app)
                outcome = app.launch("--pvx-debug", env=app.child_env(exit_code=code), timeout=20)
                probe.finish()
                self.assertStarted(outcome, code)
                signed = code - (1 << 32) if code >= 1 << 31 else code
                self.assertEqual(str(signed), outcome.log.value("Exit code"))
                self.assertEqual([], probe.splash_states(), "the launcher made a window to wait with")

    def test_time_out_failure_is_reported_and_the_application_runs_on(self):
        # The child's window exists but is never visible: the time-out at tick N + 1.
        app = self.splash_app({"until_window": True, "timeout": 2, "timeout_fails": True},
                              messages={"support_url": SUPPORT_URL})
        env = app.child_env(stay=True, window_after_ms=0, window_hidden=True)
        outcome = app.launch(env=env, timeout=20)
        self.assertEqual(("exit", 259), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual([("Pravonix", STARTUP_ERROR)], [(b.caption, b.text) for b in outcome.boxes], outcome)
        self.assertEqual([SUPPORT_URL], outcome.wait_urls(1))
        self.assertIsNone(outcome.child().exit_code, f"the application should still run\n{outcome}")

    def test_time_out_without_failure(self):
        rows = [
            ("--pvx-no-splash-err", {"until_window": True, "timeout_fails": True}, "--pvx-no-splash-err"),
            ("not waiting for a window", {"until_window": False, "timeout_fails": True}, ""),
        ]
        for label, splash, tail in rows:
            with self.subTest(label):
                app = self.splash_app(dict(splash, timeout=1))
                probe = SplashProbe(self, app)
                outcome = app.launch(tail, env=app.child_env(stay=True), timeout=20)
                probe.finish()
                self.assertStarted(outcome, 259)
                self.assertIn(probe.visibility(), ([True, False, "gone"], [True, "gone"]), probe.lines_of(None))

    def test_splash_without_a_bitmap_fails_before_the_child_starts(self):
        app = self.splash_app(picture=False)
        probe = SplashProbe(self, app)
        outcome = app.launch(timeout=20)
        probe.finish()
        self.assertEqual(("exit", 1), (outcome.status, outcome.exit_code), outcome)
        self.assertEqual(1, len(outcome.boxes), outcome)
        text = outcome.boxes[0].text
        self.assertTrue(re.match(re.escape(STARTUP_ERROR) + r"\n\n.+", text, re.S), repr(text))
        self.assertEqual([], outcome.children, outcome)
        self.assertFalse(any(s[1] for s in probe.splash_states()), probe.splash_states())

    def test_runtime_first_starts_the_runtime_and_then_shows_the_splash(self):
        app = self.splash_app({"runtime_first": True, "timeout": 1})
        probe = SplashProbe(self, app)
        outcome = app.launch("--pvx-debug", env=app.child_env(stay=True), timeout=20)
        probe.finish()
        self.assertStarted(outcome, 259)
        self.assertIn(probe.visibility(), ([True, False, "gone"], [True, "gone"]), probe.lines_of(None))
        self.assertNotIn("No splash", outcome.log.names(), outcome)

    def test_runtime_first_goes_on_without_a_splash_that_cannot_be_set_up(self):
        # Without its bitmap the splash fails after the start: logged, and the launch ends
        # as one without a splash, with no message.
        app = self.splash_app({"runtime_first": True}, picture=False)
        outcome = app.launch("--pvx-debug", timeout=20)
        self.assertStarted(outcome, 0)
        self.assertEqual([], outcome.boxes, outcome)
        self.assertRegex(outcome.log.value("No splash"), r"^LoadSplashBitmap 1 \(18\d\d\)$", outcome)
        self.assertEqual("0", outcome.log.value("Exit code"), outcome)
