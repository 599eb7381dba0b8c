// The preparation pass: every step that readies the child, in its fixed order. A failing
// step ends the pass at once; errorMessage and errorUrl then hold what the report shows.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "config/choices.h"
#include "runtime/runtime.h"
#include "cmdline/cmdline.h"
#include "common/text.h"
#include "diag/diag.h"

static int findOwnExecutable() {
    zeroFill(passScratch, sizeof passScratch);
    state.moduleHandle = ownModule();
    if (!state.moduleHandle) return 0;
    // Read first, so that even a failure of the next lines reaches the console program's
    // standard error rather than a message box.
    state.consoleMode = readConfigBool(ConsoleMode);
    zeroFill(state.exePath, sizeof state.exePath);
    unsigned length = moduleFileName(state.moduleHandle, state.exePath, sizeof state.exePath);
    if (length == 0) return 0;
    // A path cut to the buffer would name another file: every later step needs the real one.
    if (length >= sizeof state.exePath) {
        state.exePath[0] = 0;
        setLastError(ErrorFilenameTooLong);
        return 0;
    }
    const char* lastBackslash = textFindLastChar(state.exePath, '\\');
    state.exeDirLength = lastBackslash ? (int)(lastBackslash - state.exePath) : 0;
    return 1;
}

static int openDebugLogWhenAsked(const char* tail) {
    if (!hasOption(tail, "--pvx-debug")) return 1;
    if (!startDebugLog(state.exePath, state.exeDirLength)) return 0;
    logLine("\n\nCmdLine:\t%s %s\n", state.exePath, tail);
    return 1;
}

static int readMessageTexts() {
    readConfigString(SupportUrl, state.errorUrl, sizeof state.errorUrl);
    readConfigString(MessageTitle, state.messageTitle, sizeof state.messageTitle);
    return readConfigString(StartupErrorText, state.errorMessage, sizeof state.errorMessage);
}

static int addRuntimeToSearchPath() {
    char directory[PathCapacity];
    zeroFill(directory, sizeof directory);
    // The home fits its 260 bytes but not always with "\bin" behind it.
    if (!textCopy(directory, sizeof directory, state.launcherPath) ||
        !textAppend(directory, sizeof directory, "\\bin")) {
        setLastError(ErrorFilenameTooLong);
        return 0;
    }
    return extendSearchPath(directory);
}

// The configured priority class, or 0 (the system's choice). The creation flags carry much
// more than the priority: EXTENDED_STARTUPINFO_PRESENT makes the system read a start-up
// record larger than the one the launcher fills, CREATE_SUSPENDED freezes the application
// while it holds the instance mutex, DEBUG_PROCESS ties it to the launcher. So only the six
// classes pass, and anything else is logged and dropped.
static unsigned long readPriorityClass() {
    int configured = readConfigInt(PriorityClass);
    if (configured == 0) return 0;
    for (const PriorityClassName& priority : priorityClasses)
        if ((unsigned long)configured == priority.flag) return priority.flag;
    logLine("Priority:\t%d ignored\n", configured);
    return 0;
}

int assembleLaunch(const char* tail) {
    if (!findOwnExecutable()) return PassFailed;
    if (!openDebugLogWhenAsked(tail)) return PassFailed;
    detectWow64();
    chooseTextEncoding();
    if (!readMessageTexts()) return PassFailed;
    if (!claimSingleInstance()) return PassOtherInstance;
    currentDirectory(state.oldWorkingDir, sizeof state.oldWorkingDir);
    changeWorkingDirectory();
    if (!resolveRuntime()) return PassFailed;
    if (!addRuntimeToSearchPath()) return PassFailed;
    applyEnvironmentAssignments();
    state.priorityClass = readPriorityClass();
    makePrivateLauncher(readConfigBool(PrivateProcessName) && !hasOption(tail, "--pvx-default-proc"),
                        state.exePath, state.exeDirLength, state.launcherPath);
    if (!assembleArguments(state.exePath, state.exeDirLength, tail)) return PassFailed;
    return PassReady;
}
