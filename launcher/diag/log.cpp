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
        !textAppend(path, sizeof path, "\\pravonix.log"))
        return fail(ErrorFilenameTooLong, "OpenLogStream", path);
    state.messages.debugLog = openLogStream(path);
    if (!state.messages.debugLog) return fail(lastError(), "OpenLogStream", path);
    return 1;
}

void stopDebugLog() {
    if (!state.messages.debugLog) return;
    closeLogStream(state.messages.debugLog);
    state.messages.debugLog = nullptr;
}

void logLine(const char* format, ...) {
    if (!state.messages.debugLog) return;
    va_list arguments;
    va_start(arguments, format);
    writeLogStream(state.messages.debugLog, format, arguments);
    va_end(arguments);
}
