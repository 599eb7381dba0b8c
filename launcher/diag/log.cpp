// The debug log: a trace of every decision, appended to pravonix.log beside the
// executable when the launcher runs with "--pvx-debug", or where that folder cannot be
// written (C:\Program Files for a standard user), to <name>.log in the folder TEMP names.
#include "diag/diag.h"
#include "launch/state.h"
#include "common/text.h"

// The log's path at one of its two places, into path: 0 when it does not fit. First beside
// the executable, exe folder + "\pravonix.log"; then TEMP + "\" + the executable's file
// name up to its last dot + ".log" ("MyApp.log"), not when TEMP is absent or empty.
static int logPath(int inTemp, char* path, int capacity, const char* exePath, int exeDirLength) {
    if (!inTemp)
        return textAppendPart(path, capacity, exePath, exeDirLength) && textAppend(path, capacity, "\\pravonix.log");
    unsigned length = getEnvironmentVariable("TEMP", path, (unsigned)capacity);
    if (length == 0 || length >= (unsigned)capacity) return 0;
    path[length] = 0;
    const char* name = exePath + exeDirLength + 1;
    const char* dot = textFindLastChar(name, '.');
    return appendPathComponent(path, capacity, "") &&
           textAppendPart(path, capacity, name, dot ? (int)(dot - name) : textLength(name)) &&
           textAppend(path, capacity, ".log");
}

int startDebugLog(const char* exePath, int exeDirLength) {
    // A folder too long for the log's name fails like a log that cannot be opened there.
    unsigned error = ErrorFilenameTooLong;
    char tried[2][PathCapacity];
    // The switch that helps a user's support must not fail the launch it is meant to trace:
    // where the executable's folder takes no file, the log goes to TEMP.
    for (int inTemp = 0; inTemp < 2; inTemp++) {
        char* path = tried[inTemp];
        zeroFill(path, PathCapacity);
        if (!logPath(inTemp, path, PathCapacity, exePath, exeDirLength)) {
            path[0] = 0;
            continue;
        }
        state.messages.debugLog = openLogStream(path);
        if (state.messages.debugLog) return 1;
        error = lastError();
    }
    // The message names every path tried, one a line, in front of the system's description.
    // The messages are not read yet: the text is the launcher's own.
    char* message = state.messages.errorMessage;
    const int capacity = sizeof state.messages.errorMessage;
    textCopy(message, capacity, "The debug log could not be created:");
    for (const char* path : tried) {
        if (!path[0]) continue;
        textAppendChar(message, capacity, '\n');
        textAppend(message, capacity, path);
    }
    return fail(error, "OpenLogStream", tried[1][0] ? tried[1] : tried[0]);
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
