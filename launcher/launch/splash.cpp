// Run modes: the splash bitmap shown while the application starts, the launcher that
// stays alive until the application ends, and the once-a-second timer that drives the
// splash. A launcher that only stays alive waits on the child's process itself.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"

const int DefaultSplashSeconds = 60;
const int MaxSplashSeconds = 900;

// The configured time-out goes through a 10-byte buffer: a longer text is cut to its
// first nine characters and converted as those, so "120 seconds" still means 120.
static void readSplashTimeout() {
    char text[configReadCapacity(SplashTimeoutSeconds)];
    zeroFill(text, sizeof text);
    if (!readConfigString(SplashTimeoutSeconds, text, sizeof text)) return;
    int seconds = parseDecimal(text);
    state.mode.splashSecondsLeft =
        seconds >= 1 && seconds <= MaxSplashSeconds ? seconds : DefaultSplashSeconds;
}

static void centreOnScreen(Window window) {
    WindowRect rect;
    windowRect(window, &rect);
    int x = (screenWidth() - (rect.right - rect.left)) / 2;
    int y = (screenHeight() - (rect.bottom - rect.top)) / 2;
    moveWindow(window, x, y);
}

// Hides the splash before a failure is shown, so the message does not stand in front of
// a picture that promises a start.
static void hideSplashForReport() {
    if (!state.mode.showSplash) return;
    state.mode.showSplash = 0;
    showWindow(state.mode.splashWindow, ShowCommandHide);
}

// The call of the splash's set-up that failed, and what it was about.
struct SplashFailure {
    const char* call;
    const char* subject;
};

static void splashTimerTick(Window window);

// The window, the bitmap and the timer: 1 when the splash shows and ticks; 0 with *failed
// set (the last-error code tells why), the splash then hidden.
static int setUpSplash(ModuleHandle instance, const char* tail, int showCommand, SplashFailure* failed) {
    // Without a window there is neither a splash nor a timer to wait with.
    state.mode.splashWindow = createSplashWindow(instance);
    if (!state.mode.splashWindow) {
        *failed = SplashFailure{"CreateSplashWindow", ""};
        return 0;
    }
    readSplashTimeout();
    state.mode.timeoutIsError = readConfigBool(SplashTimeoutFails) && !hasOption(tail, "--pvx-no-splash-err");
    state.mode.waitForWindow = readConfigBool(SplashUntilWindow);
    Bitmap bitmap = loadSplashBitmap(instance);
    if (!bitmap) {
        *failed = SplashFailure{"LoadSplashBitmap", "1"};
        return 0;
    }
    setWindowBitmap(state.mode.splashWindow, bitmap);  // the control takes the bitmap's size
    centreOnScreen(state.mode.splashWindow);
    showWindow(state.mode.splashWindow, showCommand);
    updateWindow(state.mode.splashWindow);
    if (!startTimer(state.mode.splashWindow, splashTimerTick)) {
        *failed = SplashFailure{"StartTimer", ""};
        unsigned error = lastError();
        hideSplashForReport();
        setLastError(error);
        return 0;
    }
    return 1;
}

// The same on the calling thread, which then runs the message loop, as the launch's own
// step: a failure is recorded with its call and the system's reason.
static int setUpSplash(ModuleHandle instance, const char* tail, int showCommand) {
    SplashFailure failed;
    if (!setUpSplash(instance, tail, showCommand, &failed)) return fail(lastError(), failed.call, failed.subject);
    return 1;
}

int setUpRunMode(ModuleHandle instance, const char* tail, int showCommand) {
    state.mode.showSplash = readConfigBool(ShowSplash) && !hasOption(tail, "--pvx-no-splash");
    // The console form always waits: the console's caller expects the application's end
    // and its exit code. Only the option says otherwise.
    state.mode.stayAlive = (readConfigBool(StayAlive) || state.exe.consoleMode) && !hasOption(tail, "--pvx-dont-wait");
    // A making start's cache is published after the application's end: its launcher waits.
    if (state.mode.cachePlan.step == CacheMake) state.mode.stayAlive = 1;
    // Staying alive alone needs no window and no timer: the launcher waits on the child's
    // process, so the UI library is never loaded and the exit code passes on the moment
    // the application ends.
    if (!state.mode.showSplash) return 1;
    // Setting up the window and the bitmap takes a while (user32's first load among it):
    // with SplashRuntimeFirst the runtime starts first, and the splash follows it.
    if (readConfigBool(SplashRuntimeFirst)) {
        state.mode.splashAfterStart = 1;
        return 1;
    }
    // Before the start, a splash that cannot be set up fails the launch.
    return setUpSplash(instance, tail, showCommand);
}

void showSplashAfterStart(ModuleHandle instance, const char* tail, int showCommand) {
    if (!state.mode.splashAfterStart) return;
    SplashFailure failed;
    if (setUpSplash(instance, tail, showCommand, &failed)) return;
    // The application runs already: the launch goes on as one without a splash.
    logLine("No splash:\t%s %s (%u)\n", failed.call, failed.subject, lastError());
    state.mode.showSplash = 0;
}

// The splash thread of the in-process form: its set-up answers before the runtime starts,
// so that a splash that cannot be shown fails the launch as it does before a child's start.
// SplashRuntimeFirst does not apply there: the runtime's start does not return.
static int setUpSplashThread(void*) {
    InProcessState& own = state.inProcess;
    return setUpSplash(own.splashInstance, own.splashTail, own.splashShowCommand);
}

static void runSplashThread(void*) { runWaitLoop(); }

int setUpRunModeInProcess(ModuleHandle instance, const char* tail, int showCommand) {
    // The launcher waits by being the application: nothing stays alive beside it.
    state.mode.stayAlive = 0;
    state.mode.showSplash = readConfigBool(ShowSplash) && !hasOption(tail, "--pvx-no-splash");
    if (!state.mode.showSplash) return 1;
    InProcessState& own = state.inProcess;
    own.splashInstance = instance;
    own.splashTail = tail;
    own.splashShowCommand = showCommand;
    own.splashThread.run = runSplashThread;
    own.splashThread.argument = nullptr;
    own.splashThread.setUp = setUpSplashThread;
    int started = startThread(&own.splashThread);
    if (started == 0) return fail(lastError(), "StartThread", "");
    return started == 1;  // -1: the set-up recorded its failure
}

void abandonRunMode() {
    if (!state.mode.splashWindow) return;
    // No tick may run while the failed start is being reported: with no child behind
    // it, a tick would only end the message loop under the message box.
    stopTimer(state.mode.splashWindow);
    hideSplashForReport();
}

void waitForChild() {
    waitForProcessEnd(state.child.childProcess.process);
    state.child.childExitCode = processExitCode(state.child.childProcess.process);
}

void runWaitLoop() {
    // pumpMessage sleeps in the system until the next message; the ticks arrive as
    // timer messages dispatched from within it.
    while (pumpMessage()) {
    }
}

static void endSplash() {
    state.mode.showSplash = 0;
    showWindow(state.mode.splashWindow, ShowCommandHide);
}

static int findVisibleChildWindow(Window window, long) {
    // Only the application's own windows count, not those of processes it starts in turn:
    // the child's, or in-process those of this process but the splash itself.
    const InProcessState& own = state.inProcess;
    unsigned long application = own.running ? own.processId : state.child.childProcess.processId;
    if (window != state.mode.splashWindow && windowProcessId(window) == application &&
        windowHasVisibleStyle(window)) {
        endSplash();
        return 0;
    }
    return 1;
}

static void reportSplashTimeout(Window window) {
    stopTimer(window);  // before the message box: its modal loop would dispatch ticks
    // The time-out is no system error: the report shows the configured text alone.
    failWithoutCall(ErrorSuccess);
    reportFailure();
    postQuitMessage();
}

static void splashTimerTick(Window window) {
    if (state.mode.showSplash) {
        if (state.mode.splashSecondsLeft != 0) {
            state.mode.splashSecondsLeft--;
            if (state.mode.waitForWindow) enumerateTopLevelWindows(findVisibleChildWindow, 0);
        } else {
            endSplash();
            if (state.mode.waitForWindow && state.mode.timeoutIsError) reportSplashTimeout(window);
        }
    }
    // In-process the splash's thread ends with the splash; the process ends with the runtime.
    if (state.inProcess.running) {
        if (!state.mode.showSplash) {
            stopTimer(state.mode.splashWindow);
            postQuitMessage();
        }
        return;
    }
    // A child that ends with 259 itself would read as running for ever: the zero-time
    // wait tells the end apart. It comes first, so a code read after it is final.
    int ended = processHasEnded(state.child.childProcess.process);
    state.child.childExitCode = processExitCode(state.child.childProcess.process);
    if (state.child.childExitCode != StillActive) ended = 1;
    if (ended || (!state.mode.showSplash && !state.mode.stayAlive)) {
        stopTimer(state.mode.splashWindow);
        postQuitMessage();
    }
}
