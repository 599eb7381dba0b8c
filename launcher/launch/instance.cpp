// Single instance: the named mutex that a later launch observes, and the search for the
// running instance's window.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"

int claimSingleInstance() {
    RunModeState& mode = state.mode;
    readConfigString(InstanceMutexName, mode.mutexName, sizeof mode.mutexName);
    if (!mode.mutexName[0]) return 1;
    // The handle is never closed: it lives with the launcher and, inherited, with the
    // application, so a later launch sees the mutex while either runs.
    createInstanceMutex(mode.mutexName);
    if (lastError() == ErrorAlreadyExists) {
        logLine("Instance already exists.");
        mode.otherInstanceRuns = 1;
        return 0;
    }
    return 1;  // a failed creation only loses the single-instance guarantee
}

Window findInstanceWindow() {
    char wanted[configReadCapacity(InstanceWindowTitle)];
    zeroFill(wanted, sizeof wanted);
    if (!readConfigString(InstanceWindowTitle, wanted, sizeof wanted)) return nullptr;
    for (Window window = nextTopLevelWindow(nullptr); window; window = nextTopLevelWindow(window)) {
        char title[WindowTitleCapacity];
        title[0] = 0;
        windowText(window, title, sizeof title);
        if (textFind(title, wanted)) return window;
    }
    return nullptr;
}
