// The GUI entry point: one launch, from the command-line tail to the process exit code.
#include "launch/launch.h"
#include "launch/state.h"
#include "runtime/runtime.h"
#include "cmdline/cmdline.h"
#include "diag/diag.h"

const char* commandLineTail(const char* commandLine) {
    const char* at = commandLine;
    if (*at == '"') {
        at++;
        while (*at && *at != '"') at++;
        if (*at == '"') at++;
    } else {
        while (*at && *at != ' ' && *at != '\t') at++;
    }
    while (*at == ' ' || *at == '\t') at++;
    return at;
}

static void activateRunningInstance() {
    Window window = findInstanceWindow();
    if (window) {
        showWindow(window, ShowCommandShow);
        setForegroundWindow(window);
    }
    stopDebugLog();
}

int launcherMain(ModuleHandle instance, const char* tail, int showCommand) {
    setInitialLaunchValues();
    int ready = assembleLaunch(tail);
    if (!ready && state.mode.otherInstanceRuns) {
        activateRunningInstance();
        return 2;
    }
    int ownExitCode = 0;
    if (ready && runInOwnProcess(instance, tail, showCommand, &ownExitCode)) return ownExitCode;
    if (!ready || !setUpRunMode(instance, tail, showCommand)) {
        releaseHeldCopy();  // no child will be created from it
        reportFailure();
        return 1;
    }
    // While the application runs, Ctrl+C and Ctrl+Break are its own: the launcher lives
    // on to pass its exit code.
    if (state.exe.consoleMode) ignoreConsoleInterrupts();
    if (!spawnRuntime()) {
        abandonRunMode();
        reportFailure();
        return 1;
    }
    showSplashAfterStart(instance, tail, showCommand);
    if (!state.mode.showSplash && !state.mode.stayAlive) {
        logLine("Exit code:\t0\n");
        releaseChild();
        return 0;
    }
    if (state.mode.showSplash)
        runWaitLoop();
    else
        waitForChild();
    finishMakingStart();
    logLine("Exit code:\t%d\n", (int)state.child.childExitCode);  // skipped when a report closed the log
    releaseChild();
    return (int)state.child.childExitCode;
}
