// The in-process form in place of the child's start: the decision, then for the launcher's
// own process what the child would have inherited or been given, then the call of the
// runtime's JLI_Launch, whose result is the launch's exit code.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "runtime/runtime.h"
#include "common/text.h"
#include "diag/diag.h"

static int privateProcessNameWanted(const char* tail) {
    return readConfigBool(PrivateProcessName) && !hasOption(tail, "--pvx-default-proc");
}

// The decision and what the call needs before anything of the process changes: 1 with the
// library's entries in *entries, 0 (logged) for the child.
static int chooseInProcess(JliEntries* entries) {
    InProcessState& own = state.inProcess;
    const ExecutableState& exe = state.exe;
    int configured = readConfigBool(RuntimeInProcess);
    // The start that makes the start-up cache publishes it after the application's end,
    // which only a launcher beside the application sees.
    if (state.mode.cachePlan.step == CacheMake && !own.childFormReason)
        own.childFormReason = "this start makes the start-up cache and waits for the child";
    if (configured && own.childFormReason) {
        logLine("In process:\tno, %s\n", own.childFormReason);
        return 0;
    }
    if (!decideInProcess(configured, state.runtime.runtimeHome, exe.exePath, exe.exeDirLength, ownMachine(),
                         &own.decision))
        return 0;
    if (!buildInProcessArguments(exe.exePath, state.child.childArgs, &own.arguments)) {
        logLine("In process:\tno, the arguments do not fit the argument vector\n");
        return 0;
    }
    *entries = loadJliLaunch(own.decision.library);
    if (!entries->launch) return 0;
    // Before the first folder is added the search is what it was, the system folder alone.
    if (!searchDllsInAddedFolders()) {
        logLine("In process:\tno, the library search cannot be narrowed (error %d)\n", (int)lastError());
        return 0;
    }
    return 1;
}

// The library search of a process that runs the runtime and the application's own native
// libraries: the runtime's bin folder and the folders of Path, never the executable's
// folder or the working directory.
static void addLibraryFolders() {
    char* pathValue = state.scratch.searchPath;
    zeroFill(pathValue, sizeof state.scratch.searchPath);
    unsigned length = getEnvironmentVariable("Path", pathValue, sizeof state.scratch.searchPath);
    if (length >= sizeof state.scratch.searchPath) pathValue[0] = 0;  // cannot be, as the pass set it
    char* currentDir = state.scratch.text;
    zeroFill(currentDir, PathCapacity);
    unsigned dirLength = currentDirectory(currentDir, PathCapacity);
    if (dirLength == 0 || dirLength >= (unsigned)PathCapacity) currentDir[0] = 0;
    addDllFoldersForRuntime(state.runtime.runtimeHome, pathValue, state.exe.exePath, state.exe.exeDirLength,
                            currentDir);
}

int runInOwnProcess(ModuleHandle instance, const char* tail, int showCommand, int* exitCode) {
    InProcessState& own = state.inProcess;
    JliEntries entries = {nullptr, nullptr};
    if (!chooseInProcess(&entries)) return 0;
    own.running = 1;
    own.processId = ownProcessId();
    if (!setUpRunModeInProcess(instance, tail, showCommand)) {
        releaseHeldCopy();
        reportFailure();
        *exitCode = 1;
        return 1;
    }
    logSettingsWithoutEffectInProcess(readConfigBool(StayAlive), privateProcessNameWanted(tail),
                                      hasOption(tail, "--pvx-dont-wait"));
    releaseHeldCopy();  // no child will start from the private copy
    addLibraryFolders();
    if (state.child.priorityClass && !setOwnPriorityClass(state.child.priorityClass))
        logLine("Priority:\t%d not set (error %d)\n", (int)state.child.priorityClass, (int)lastError());
    applyAppUserModelId();
    // Console form: Ctrl+C and Ctrl+Break are the application's own, in this process, so
    // the launcher does not take them.
    logLine("In process:\tcalling JLI_Launch\n");
    // System.exit ends the process inside the call: no handle of the launcher stays open
    // into the application's life, and the log is complete now.
    stopDebugLog();
    *exitCode = callJliLaunch(entries, own.arguments, !state.exe.consoleMode, own.decision.version);
    return 1;
}
