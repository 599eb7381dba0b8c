// The debug log: a trace of every decision, appended to pravonix.log beside the
// executable when the launcher runs with "--pvx-debug".
#include "diag/diag.h"
#include "launch/state.h"
#include "common/text.h"

int startDebugLog(const char* exePath, int exeDirLength) {
    char path[PathCapacity];
    zeroFill(path, sizeof path);
    // A folder too long for the log's name fails like a log that cannot be opened: a
    // debug run without its trace would be of no use.
    if (!textAppendPart(path, sizeof path, exePath, exeDirLength) ||
        !textAppend(path, sizeof path, "\\pravonix.log")) {
        setLastError(ErrorFilenameTooLong);
        return 0;
    }
    state.debugLog = openLogStream(path);
    return state.debugLog != nullptr;
}

void stopDebugLog() {
    if (!state.debugLog) return;
    closeLogStream(state.debugLog);
    state.debugLog = nullptr;
}

void detectWow64() {
    state.isWow64 = runningUnderWow64();
    // The 64-bit launcher is never under WOW64, yet it reads the same two views, in the
    // same order, as the 32-bit one does on 64-bit Windows.
    state.has64BitView = state.isWow64 || processIs64Bit();
    logLine("WOW64:\t\t%s\n", state.isWow64 ? "yes" : "no");
}

void logLine(const char* format, ...) {
    if (!state.debugLog) return;
    va_list arguments;
    va_start(arguments, format);
    writeLogStream(state.debugLog, format, arguments);
    va_end(arguments);
}
