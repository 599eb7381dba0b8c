// The child's start and the release of its handles.
#include "launch/launch.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

static char commandLine[TextCapacity];

int spawnRuntime() {
    zeroFill(&state.childProcess, sizeof state.childProcess);
    commandLine[0] = 0;
    int fits = textAppendChar(commandLine, sizeof commandLine, '"') &&
               textAppend(commandLine, sizeof commandLine, state.launcherPath) &&
               textAppend(commandLine, sizeof commandLine, "\" ") &&
               textAppend(commandLine, sizeof commandLine, state.launcherArgs);
    // A cut command line would start the application with arguments it was not given;
    // the system takes at most 32767 characters anyway, so report it as a failed start.
    if (!fits) {
        setLastError(ErrorFilenameTooLong);
        return -1;
    }
    if (!createChildProcess(commandLine, state.priorityClass, &state.childProcess)) return -1;
    return 0;
}

void releaseChild() {
    if (state.childProcess.thread) closeHandle(state.childProcess.thread);
    if (state.childProcess.process) closeHandle(state.childProcess.process);
    stopDebugLog();
}
