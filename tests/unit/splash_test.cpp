// Run modes, the splash and the wait loop: whole launches through the entry point, with
// the fake's message loop dispatching the timer's ticks one at a time.
#include "fixture.h"

#include <algorithm>

#include "config/config.h"

namespace {

// A splash with a bitmap; the time-out as given (null: not configured).
void configureSplash(const char* timeout) {
    fake::setConfig(ShowSplash, "true");
    // Null leaves the setting out altogether, which is not the same case as an empty text;
    // splashTimeOutRows has a row for each.
    if (timeout) fake::setConfig(SplashTimeoutSeconds, timeout);
    fake::setSplashBitmap(300, 200);
}

// The index of the first event equal to text, or -1.
int eventIndex(const std::string& text) {
    const std::vector<std::string>& all = fake::events();
    // The whole text must match, so "tick:1" does not find "tick:10". Events with a varying end,
    // such as "spawn:", have to be looked up by their prefix instead.
    auto at = std::find(all.begin(), all.end(), text);
    return at == all.end() ? -1 : (int)(at - all.begin());
}

// The tick during which the splash was hidden (the "tick:<n>" event before the first
// hide), or 0 when it never was.
int tickOfHide() {
    int tick = 0;
    for (const std::string& event : fake::events()) {
        // rfind from position 0 can match only at the start, which makes it a prefix test. The
        // last tick seen is remembered: "tick:1", "tick:2", "splash-show:0" gives 2. A hide before
        // the first tick gives 0 as well.
        if (event.rfind("tick:", 0) == 0) tick = std::stoi(event.substr(5));
        if (event == "splash-show:0") return tick;
    }
    return 0;
}

}  // namespace

// Adds a shipped runtime to the plain launcher set-up, so that the launches here get as far as
// starting the child without a registry search.
class Splash : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        configureShippedRuntime();
    }
};

// One launch and what it must leave behind. The tail is the launcher's command line, whose options
// can switch either mode off.
struct RunModeRow {
    const char* name;
    bool splash, stay;
    const char* tail;
    int childEndsAtTick;        // with exit code 3; 0: it runs on
    int exitCode;
    int ticks;
    bool windowCreated, windowShown;
    int waits;  // waits on the child's process, which stay-alive alone uses instead of ticks
};

class RunMode : public TableTest<RunModeRow, Splash> {};

// The 7 is the show command handed to the launcher; the splash's first show must pass it on
// unchanged.
TEST_P(RunMode, ExitCodeTicksAndWindow) {
    if (row().splash) configureSplash("3");
    if (row().stay) config(StayAlive, "true");
    // Without this the fake's child runs on, and a launcher that only shows a splash ends with
    // 259, the code Windows gives for a process still running.
    if (row().childEndsAtTick) fake::setChildExit(3, row().childEndsAtTick);
    EXPECT_EQ(runLauncher(row().tail, 7), row().exitCode);
    EXPECT_EQ(fake::ticks(), row().ticks);
    EXPECT_EQ(fake::processWaits(), row().waits);
    EXPECT_FALSE(fake::hung());
    EXPECT_FALSE(fake::timerRunning());
    EXPECT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::splashWindowsCreated(), row().windowCreated ? 1 : 0);
    std::vector<int> shows = fake::windowInfo(fake::splashWindow()).showCommands;
    EXPECT_EQ(!shows.empty() && shows[0] == 7, row().windowShown);
    if (!row().windowShown) {
        EXPECT_TRUE(shows.empty());  // never shown, not even hidden
    }
    EXPECT_TRUE(fake::messageBoxes().empty());
}

// A time-out of 3 ends the splash at tick 4. With both modes it is hidden there, and the loop runs
// on to the child's end at tick 9. An option counts even inside another word, as in
// "a--pvx-no-splashb", yet "--pvx-no-splash-err", which begins with the same letters, must not
// turn the splash off. With neither mode the launcher returns 0 without waiting.
const RunModeRow runModeRows[] = {
    {"neither", false, false, "", 0, 0, 0, false, false, 0},
    {"splash alone ends at its time-out", true, false, "", 0, 259, 4, true, true, 0},
    {"stay-alive alone waits on the child", false, true, "", 6, 3, 0, false, false, 1},
    {"both: the splash ends, the wait goes on", true, true, "", 9, 3, 9, true, true, 0},
    {"--pvx-no-splash leaves stay-alive", true, true, "a--pvx-no-splashb", 5, 3, 0, false, false, 1},
    {"--pvx-dont-wait leaves the splash", true, true, "--pvx-dont-wait", 0, 259, 4, true, true, 0},
    {"both options: neither mode", true, true, "--pvx-no-splash --pvx-dont-wait", 0, 0, 0, false, false, 0},
    {"--pvx-no-splash-err keeps the splash", true, false, "--pvx-no-splash-err", 0, 259, 4, true, true, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, RunMode, ::testing::ValuesIn(runModeRows), RowName());

TEST_F(Splash, SetUpRunsInOrderBeforeTheChildStarts) {
    configureSplash("3");
    config(StayAlive, "true");
    fake::setChildExit(0, 1);
    EXPECT_EQ(runLauncher("", 5), 0);
    // The position depends on the bitmap's size, so the bitmap is loaded before the move: (1280 -
    // 300) / 2 = 490 and (1024 - 200) / 2 = 412. The window is moved before it is shown, so it
    // never appears elsewhere first.
    std::vector<std::string> expected = {"splash-create", "splash-bitmap", "splash-move:490,412",
                                         "splash-show:5", "splash-update", "timer-start"};
    std::vector<std::string> seen;
    for (const std::string& event : fake::events()) {
        if (event.rfind("splash-", 0) == 0 || event.rfind("timer-start", 0) == 0) seen.push_back(event);
        // Stopping at the child's start keeps the later hide out of the list. It also makes the
        // order part of the check, since a step that came after the start would be missing.
        if (event.rfind("spawn:", 0) == 0) break;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_LT(eventIndex("timer-start"), eventIndex("tick:1"));
    EXPECT_TRUE(fake::windowInfo(fake::splashWindow()).hasBitmap);
}

struct SplashPositionRow {
    const char* name;
    int screenW, screenH, bitmapW, bitmapH, x, y;
};

class SplashPosition : public TableTest<SplashPositionRow, Splash> {};

TEST_P(SplashPosition, CentredOnThePrimaryScreenRoundingTowardZero) {
    fake::setScreenSize(row().screenW, row().screenH);
    configureSplash("1");
    // Replaces the 300 x 200 bitmap that configureSplash has set, so it has to come after that
    // call.
    fake::setSplashBitmap(row().bitmapW, row().bitmapH);
    runLauncher("");
    std::vector<std::pair<int, int>> moves = fake::windowInfo(fake::splashWindow()).moves;
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(row().x, row().y));
}

// The margin is halved by integer division, which drops the fraction toward zero: 979 / 2 is 489
// and -3 / 2 is -1. A right shift would give -2 there. A bitmap larger than the screen gets a
// negative position, as in (640 - 1000) / 2 = -180, and is not moved back to the edge.
const SplashPositionRow splashPositionRows[] = {
    {"even", 1280, 1024, 300, 200, 490, 412},
    {"odd: (979 / 2, 823 / 2) cut down", 1280, 1024, 301, 201, 489, 411},
    {"larger than the screen: -1 / 2 is 0, -3 / 2 is -1", 800, 600, 801, 603, 0, -1},
    {"wider than the screen", 640, 480, 1000, 480, -180, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, SplashPosition, ::testing::ValuesIn(splashPositionRows), RowName());

// The splash alone, never finding a window: it is hidden at tick N + 1, and the launcher
// ends there with 259.
struct SplashTimeOutRow {
    const char* name;
    const char* timeout;  // null: not configured
    int hiddenAtTick;
};

class SplashTimeOut : public TableTest<SplashTimeOutRow, Splash> {};

TEST_P(SplashTimeOut, IsTheConfiguredCountPlusOneTick) {
    configureSplash(row().timeout);
    EXPECT_EQ(runLauncher(""), 259);
    EXPECT_EQ(tickOfHide(), row().hiddenAtTick);
    // With no stay-alive the loop ends in the very tick that hides the splash.
    EXPECT_EQ(fake::ticks(), row().hiddenAtTick);
    EXPECT_EQ(state.mode.splashSecondsLeft, 0);
    // SplashUntilWindow is not configured here, so the windows are never looked through.
    EXPECT_EQ(fake::callCount(fake::Call::EnumerateTopLevelWindows), 0);
}

// Counts from 1 to 900 are taken as they are. Anything else, from a missing setting to 0, 901 or
// "abc", falls back to 60 and so ends at tick 61. The cut to nine characters changes the outcome
// of "0000000005": nine zeros remain, which is 0 and gives the default. "120 secon" still starts
// with a valid 120.
const SplashTimeOutRow splashTimeOutRows[] = {
    {"absent", nullptr, 61}, {"0", "0", 61}, {"901", "901", 61}, {"-5", "-5", 61},
    {"abc", "abc", 61}, {"empty", "", 61}, {"1", "1", 2}, {"5", "5", 6},
    {"900", "900", 901}, {"blank 7", " 7", 8},
    // Longer than the 10-byte buffer: its first nine characters count.
    {"120 seconds", "120 seconds", 121}, {"0000000005", "0000000005", 61},
    {"1234567890123", "1234567890123", 61},
};
INSTANTIATE_TEST_SUITE_P(Rows, SplashTimeOut, ::testing::ValuesIn(splashTimeOutRows), RowName());

// The time-out is 4 in all rows. `searches` counts the passes over the top-level windows, one for
// each tick that still waits for a window.
struct WindowSearchRow {
    const char* name;
    bool untilWindow, stay;
    int windowVisibleAtTick;  // 0: the child's window stays hidden
    int searches;
    int hiddenAtTick;
};

class WindowSearch : public TableTest<WindowSearchRow, Splash> {};

TEST_P(WindowSearch, RunsOnlyWhileWaitingForAWindow) {
    configureSplash("4");
    if (row().untilWindow) config(SplashUntilWindow, "true");
    if (row().stay) {
        config(StayAlive, "true");
        fake::setChildExit(0, 8);
    }
    // Visible from the start, so a search that did not compare process ids would end the splash at
    // tick 1.
    fake::addWindow("other", 77, true);  // another process's visible window
    Window child = fake::addWindow("app", fake::childProcessId(), false);
    if (row().windowVisibleAtTick) fake::showWindowAtTick(child, row().windowVisibleAtTick);
    int exitCode = runLauncher("");
    EXPECT_EQ(exitCode, row().stay ? 0 : 259);
    EXPECT_EQ(fake::callCount(fake::Call::EnumerateTopLevelWindows), row().searches);
    EXPECT_EQ(tickOfHide(), row().hiddenAtTick);
    // With stay-alive the loop outlives the splash and runs to the child's end at tick 8.
    EXPECT_EQ(fake::ticks(), row().stay ? 8 : row().hiddenAtTick);
    EXPECT_TRUE(fake::messageBoxes().empty());
}

// Ticks 1 to 4 search and tick 5 is the time-out, which comes before any search. A window that
// appears at tick 5 is therefore never looked for, and the count stays at 4. A window found at
// tick 2 hides the splash in that same tick. Without SplashUntilWindow the same window goes
// unnoticed.
const WindowSearchRow windowSearchRows[] = {
    {"not waiting: no search, full time-out", false, false, 2, 0, 5},
    {"waiting, never visible: ticks 1 to N", true, false, 0, 4, 5},
    {"found at tick 2", true, false, 2, 2, 2},
    {"found at tick N", true, false, 4, 4, 4},
    {"visible only at tick N + 1: not searched", true, false, 5, 4, 5},
    {"found, then stay-alive: no more searches", true, true, 2, 2, 2},
};
INSTANTIATE_TEST_SUITE_P(Rows, WindowSearch, ::testing::ValuesIn(windowSearchRows), RowName());

TEST_F(Splash, OnlyAVisibleWindowOfTheChildItselfEndsTheSplash) {
    configureSplash("3");
    config(SplashUntilWindow, "true");
    // A window of a process the child might have started: visible, but under another id, so it
    // does not count.
    fake::addWindow("grandchild", fake::childProcessId() + 100, true);
    fake::addWindow("app hidden", fake::childProcessId(), false);
    EXPECT_EQ(runLauncher(""), 259);
    EXPECT_EQ(tickOfHide(), 4);  // the time-out, not a window
}

TEST_F(Splash, TimeOutFailureIsReportedOnceWithTheConfiguredTextAlone) {
    configureSplash("2");
    config(SplashUntilWindow, "true");
    config(SplashTimeoutFails, "true");
    config(SupportUrl, "https://help");
    // Were the timer still running when the box opens, these five ticks would be dispatched under
    // it, and the count below would be 8 instead of 3.
    fake::setTicksDuringMessageBox(5);
    fake::atTick(3, [] { fake::setLastErrorCode(1400); });  // left over by some call
    EXPECT_EQ(runLauncher("--pvx-debug"), 259);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    // Tick 3 is when the time-out of 2 strikes, and the error code set in it must not show up
    // here. A time-out is no failed system call, so the text stands alone, without the "System
    // text for error" part that other reports carry.
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.");
    EXPECT_EQ(fake::openedUrls(), std::vector<std::string>{"https://help"});
    // Hidden, then the timer stopped, then the report: no tick runs under the box.
    EXPECT_LT(eventIndex("splash-show:0"), eventIndex("timer-stop"));
    EXPECT_LT(eventIndex("timer-stop"), eventIndex("box"));
    EXPECT_EQ(fake::ticks(), 3);
    EXPECT_FALSE(fake::hung());
    // The report closed the log: no exit-code line, and no second close.
    EXPECT_EQ(logText().find("Exit code"), std::string::npos);
    EXPECT_EQ(fake::logStreamCloses(), 1);
    // The child is left running: its handles are released, nothing else.
    EXPECT_EQ(fake::openHandleCount(), 0);
}

// The time-out is an error only if the launcher waits for a window, the failure is configured and
// --pvx-no-splash-err is absent. Each row breaks one of these three conditions.
struct TimeOutWithoutFailureRow {
    const char* name;
    bool untilWindow, fails;
    const char* tail;
};

class TimeOutWithoutFailure : public TableTest<TimeOutWithoutFailureRow, Splash> {};

TEST_P(TimeOutWithoutFailure, EndsTheSplashWithoutAReport) {
    configureSplash("2");
    if (row().untilWindow) config(SplashUntilWindow, "true");
    if (row().fails) config(SplashTimeoutFails, "true");
    EXPECT_EQ(runLauncher(row().tail), 259);
    // The splash still ends on time, at tick 2 + 1; only the report is left out.
    EXPECT_EQ(tickOfHide(), 3);
    EXPECT_TRUE(fake::messageBoxes().empty());
}

const TimeOutWithoutFailureRow timeOutWithoutFailureRows[] = {
    {"failure not configured", true, false, ""},
    {"failure without waiting for a window", false, true, ""},
    {"--pvx-no-splash-err", true, true, "x --pvx-no-splash-err"},
};
INSTANTIATE_TEST_SUITE_P(Rows, TimeOutWithoutFailure, ::testing::ValuesIn(timeOutWithoutFailureRows),
                         RowName());

struct ChildEndingFirstRow {
    const char* name;
    bool stay;
    unsigned long code;
    int atTick;
    const char* logged;
};

class ChildEndingFirst : public TableTest<ChildEndingFirstRow, Splash> {};

TEST_P(ChildEndingFirst, EndsTheLoopWithItsCodeAndNoFailure) {
    // The time-out would fail at tick 11. The children here end by tick 3 at the latest, so a
    // message box would mean that the loop went on after the child's end.
    configureSplash("10");
    config(SplashUntilWindow, "true");
    config(SplashTimeoutFails, "true");
    if (row().stay) config(StayAlive, "true");
    fake::setChildExit(row().code, row().atTick);
    EXPECT_EQ(runLauncher("--pvx-debug"), (int)row().code);
    // The child is looked at during a tick. One that ended before the loop began is therefore
    // noticed at tick 1, not at 0.
    EXPECT_EQ(fake::ticks(), row().atTick ? row().atTick : 1);
    EXPECT_TRUE(fake::messageBoxes().empty());
    EXPECT_NE(logText().find(row().logged), std::string::npos);
}

// Without stay-alive the child's own code is returned as well, if it ends while the splash is up.
// The code is 32 bits wide and is returned and logged as signed: 0xC0000005 - 2^32 = -1073741819.
const ChildEndingFirstRow childEndingFirstRows[] = {
    {"splash alone", false, 5, 2, "Exit code:\t5\n"},
    {"with stay-alive", true, 0, 1, "Exit code:\t0\n"},
    {"ended before the first tick", false, 1, 0, "Exit code:\t1\n"},
    {"a full 32-bit code", true, 0xC0000005ul, 3, "Exit code:\t-1073741819\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ChildEndingFirst, ::testing::ValuesIn(childEndingFirstRows),
                         RowName());

struct ChildEndingWith259Row {
    const char* name;
    bool splash;
};

class ChildEndingWith259 : public TableTest<ChildEndingWith259Row, Splash> {};

// 259 is also what Windows reports for a running process. A launcher that judged by the code alone
// would take this ended child for a live one and wait for ever.
TEST_P(ChildEndingWith259, DoesNotKeepTheLauncherWaiting) {
    config(StayAlive, "true");
    if (row().splash) configureSplash("1");
    fake::setChildExit(259, 4);
    EXPECT_EQ(runLauncher(""), 259) << row().splash;
    // With a splash the time-out of 1 hides it at tick 2, and the loop goes on to the child's end
    // at tick 4. Without one the launcher waits on the process itself and no tick is dispatched.
    EXPECT_EQ(fake::ticks(), row().splash ? 4 : 0) << row().splash;
    EXPECT_FALSE(fake::hung()) << row().splash;
}

const ChildEndingWith259Row childEndingWith259Rows[] = {
    {"stay-alive alone", false},
    {"stay-alive with a splash", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, ChildEndingWith259, ::testing::ValuesIn(childEndingWith259Rows),
                         RowName());

// Staying alive alone creates no window, starts no timer and runs no message loop, so
// failing them changes nothing; the exit code is read once, after the wait.
TEST_F(Splash, StayAliveAloneNeedsNoWindowNorTimer) {
    config(StayAlive, "true");
    fake::failCallsFrom(fake::Call::CreateSplashWindow, 1, 8);
    fake::failCallsFrom(fake::Call::StartTimer, 1, 1405);
    // 70000 needs more than 16 bits, so a code cut short on its way would show.
    fake::setChildExit(70000, 30);
    EXPECT_EQ(runLauncher("--pvx-debug"), 70000);
    EXPECT_TRUE(fake::messageBoxes().empty());
    EXPECT_EQ(fake::callCount(fake::Call::CreateSplashWindow), 0);
    EXPECT_EQ(fake::callCount(fake::Call::StartTimer), 0);
    EXPECT_EQ(fake::callCount(fake::Call::PumpMessage), 0);
    EXPECT_EQ(fake::callCount(fake::Call::ProcessExitCode), 1);
    const std::vector<std::string>& all = fake::events();
    auto spawn = std::find_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("spawn:", 0) == 0; });
    // The process handle may be closed only after the wait and the reading of the exit code, both
    // of which need it.
    EXPECT_LT(spawn - all.begin(), eventIndex("wait-process"));
    EXPECT_LT(eventIndex("wait-process"), eventIndex("close-process"));
    EXPECT_NE(logText().find("Exit code:\t70000\n"), std::string::npos) << logText();
}

// A wait that fails returns at once: the exit code is read as it stands, and the launcher
// never hangs.
TEST_F(Splash, FailedWaitOnTheChildEnds) {
    config(StayAlive, "true");
    // Only the first wait fails. A launcher that tried again would then wait on a child that never
    // ends.
    fake::failCall(fake::Call::WaitForProcessEnd, 1, 6);
    EXPECT_EQ(runLauncher(""), 259);  // the fake's child runs for ever
    EXPECT_FALSE(fake::hung());
}

// Each row breaks one step of the splash's set-up, which here comes before the child's start. That
// makes it a failed launch: one report, exit code 1 and no child.
struct RunModeSetUpFailureRow {
    const char* name;
    bool splash;
    fake::Call failing;  // Call::Count: none; then the bitmap is missing
    unsigned error;
    bool shownThenHidden;
};

class RunModeSetUpFailure : public TableTest<RunModeSetUpFailureRow, Splash> {};

TEST_P(RunModeSetUpFailure, IsReportedAndTheChildNeverStarts) {
    config(StayAlive, "true");
    // Call::Count stands for no call at all. The bitmap is left out instead, which is why
    // configureSplash, which would supply one, is not used.
    if (row().failing == fake::Call::Count) {
        config(ShowSplash, "true");  // and no bitmap resource
    } else {
        if (row().splash) configureSplash("3");
        fake::failCall(row().failing, 1, row().error);
    }
    EXPECT_EQ(runLauncher(""), 1);
    EXPECT_TRUE(fake::children().empty());
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    if (row().failing == fake::Call::Count) {
        // For the missing bitmap only the beginning of the message is compared, without the error
        // number.
        EXPECT_EQ(fake::messageBoxes()[0].text.rfind("Start failed.\n\nSystem text for error ", 0), 0u)
            << fake::messageBoxes()[0].text;
    } else {
        EXPECT_EQ(fake::messageBoxes()[0].text,
                  "Start failed.\n\nSystem text for error " + std::to_string(row().error) + ".\r\n");
    }
    EXPECT_FALSE(fake::timerRunning());
    EXPECT_EQ(fake::ticks(), 0);
    std::vector<int> shows = fake::windowInfo(fake::splashWindow()).showCommands;
    std::vector<int> expected;
    // Show command 5 first, then 0, which hides the window. The other rows fail before anything is
    // shown, so their list stays empty.
    if (row().shownThenHidden) expected = {5, 0};
    EXPECT_EQ(shows, expected);
    if (row().shownThenHidden) {
        EXPECT_LT(eventIndex("splash-show:0"), eventIndex("box"));
    }
}

// The timer is the last step of the set-up, so its failure is the only one that finds the splash
// already on the screen and has to take it away.
const RunModeSetUpFailureRow setUpFailureRows[] = {
    {"no bitmap", true, fake::Call::Count, 1814, false},
    {"no window for the splash", true, fake::Call::CreateSplashWindow, 1406, false},
    {"no timer for the splash", true, fake::Call::StartTimer, 1405, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, RunModeSetUpFailure, ::testing::ValuesIn(setUpFailureRows),
                         RowName());

TEST_F(Splash, FailedStartStopsTheTimerAndHidesTheSplashBeforeItsReport) {
    configureSplash("3");
    config(StayAlive, "true");
    // By now the splash is visible and its timer runs. Both have to be undone before the report,
    // or the splash would stay up beside the box and ticks would be dispatched under it.
    fake::failCall(fake::Call::CreateChildProcess, 1, 2);
    fake::setTicksDuringMessageBox(5);
    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nSystem text for error 2.\r\n");
    EXPECT_FALSE(fake::timerRunning());
    EXPECT_LT(eventIndex("timer-stop"), eventIndex("box"));
    EXPECT_LT(eventIndex("splash-show:0"), eventIndex("box"));
    EXPECT_EQ(fake::ticks(), 0);
}

TEST_F(Splash, FailedStartKeepsItsErrorWhenStoppingTheTimerFails) {
    configureSplash("3");
    config(StayAlive, "true");
    fake::failCall(fake::Call::CreateChildProcess, 1, 2);
    // Stopping the timer leaves an error code of its own, 1402. The launcher must have kept the 2
    // from the failed start by then, since that is the error the user has to read.
    fake::failCall(fake::Call::StopTimer, 1, 1402);
    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nSystem text for error 2.\r\n");
    // One attempt is enough: a timer that could not be stopped is not tried again on the way out.
    EXPECT_EQ(fake::callCount(fake::Call::StopTimer), 1);
}

// With SplashRuntimeFirst the child is created before the splash's window, bitmap and
// timer, and the splash then runs as it does otherwise.
TEST_F(Splash, RuntimeFirstStartsTheChildBeforeTheSplash) {
    configureSplash("3");
    config(SplashRuntimeFirst, "true");
    config(StayAlive, "true");
    fake::setChildExit(0, 2);
    EXPECT_EQ(runLauncher("", 5), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    int spawn = -1;
    // The event's text goes on after "spawn:", so it is searched by prefix. One child was asserted
    // above, so there is one match to find.
    for (size_t i = 0; i < fake::events().size(); i++)
        if (fake::events()[i].rfind("spawn:", 0) == 0) spawn = (int)i;
    EXPECT_LT(spawn, eventIndex("splash-create"));
    EXPECT_LT(eventIndex("splash-create"), eventIndex("splash-show:5"));
    EXPECT_LT(eventIndex("splash-show:5"), eventIndex("timer-start"));
    EXPECT_EQ(fake::ticks(), 2);
    EXPECT_TRUE(fake::messageBoxes().empty());
}

// After the start, a splash that cannot be set up is logged, and the launch goes on as
// one without a splash: no report, the application's exit code or 0.
struct LateSplashFailureRow {
    // With SplashRuntimeFirst the child already runs when the splash fails, so ending the launch
    // with a report would be wrong; compare RunModeSetUpFailure, where the same failures stop it.
    const char* name;
    fake::Call failing;  // Call::Count: the bitmap is missing
    bool stay;
    int exitCode;
    const char* logLine;
    std::vector<int> shows;
};

class LateSplashFailure : public TableTest<LateSplashFailureRow, Splash> {};

TEST_P(LateSplashFailure, IsLoggedAndTheLaunchGoesOn) {
    // Set directly, not through configureSplash, because the row without a bitmap must not get
    // one.
    config(ShowSplash, "true");
    config(SplashRuntimeFirst, "true");
    if (row().stay) config(StayAlive, "true");
    if (row().failing != fake::Call::Count) {
        fake::setSplashBitmap(300, 200);
        fake::failCall(row().failing, 1, 1405);
    }
    fake::setChildExit(4, 1);
    EXPECT_EQ(runLauncher("--pvx-debug", 5), row().exitCode);
    EXPECT_EQ(fake::children().size(), 1u);
    EXPECT_TRUE(fake::messageBoxes().empty());
    EXPECT_FALSE(fake::timerRunning());
    EXPECT_EQ(fake::windowInfo(fake::splashWindow()).showCommands, row().shows);
    std::string log = logText();
    EXPECT_NE(log.find(row().logLine), std::string::npos) << log;
    // The log may name the failed step only in its "No splash:" line, not as a failed launch.
    EXPECT_EQ(log.find("Failed:"), std::string::npos) << log;
    EXPECT_NE(log.find("Exit code:\t" + std::to_string(row().exitCode) + "\n"), std::string::npos) << log;
}

// Without stay-alive nothing is left to wait for, and the launcher returns 0 although the child
// would end with 4. With stay-alive it returns that 4. When only the timer fails, the splash is
// already visible and is hidden again: {5, 0}.
const LateSplashFailureRow lateSplashFailureRows[] = {
    {"no window", fake::Call::CreateSplashWindow, false, 0, "No splash:\tCreateSplashWindow  (1405)\n", {}},
    {"no bitmap", fake::Call::Count, true, 4, "No splash:\tLoadSplashBitmap 1 (1814)\n", {}},
    {"no timer", fake::Call::StartTimer, true, 4, "No splash:\tStartTimer  (1405)\n", {5, 0}},
};
INSTANTIATE_TEST_SUITE_P(Rows, LateSplashFailure, ::testing::ValuesIn(lateSplashFailureRows), RowName());
