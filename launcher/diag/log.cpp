// The debug log: a trace of every decision, appended to pravonix.log beside the
// executable when the launcher runs with "--pvx-debug", or where that folder cannot be
// written (C:\Program Files for a standard user), to <name>.log in the folder TEMP names.
#include "diag/diag.h"
#include "launch/state.h"
#include "common/text.h"

// exe folder + "\pravonix.log": 0 when that does not fit.
static int logPathBeside(char* path, int capacity, const char* exePath, int exeDirLength) {
    return textAppendPart(path, capacity, exePath, exeDirLength) && textAppend(path, capacity, "\\pravonix.log");
}

// TEMP + "\" + the executable's file name up to its last dot + ".log" ("MyApp.log"): 0 when
// TEMP is absent or empty, or the path does not fit.
static int logPathInTemp(char* path, int capacity, const char* exePath, int exeDirLength) {
    unsigned length = getEnvironmentVariable("TEMP", path, (unsigned)capacity);
    if (length == 0 || length >= (unsigned)capacity) return 0;
    path[length] = 0;
    const char* name = exePath + exeDirLength + (exePath[exeDirLength] == '\\' ? 1 : 0);
    const char* dot = textFindLastChar(name, '.');
    int nameLength = dot ? (int)(dot - name) : textLength(name);
    return appendPathComponent(path, capacity, "") && textAppendPart(path, capacity, name, nameLength) &&
           textAppend(path, capacity, ".log");
}

// The message of a log that could not be created anywhere: the paths tried, one a line,
// in front of the system's description. The messages are not read yet; the text is the
// launcher's own.
static void describeLogPaths(const char* beside, const char* inTemp) {
    char* message = state.messages.errorMessage;
    const int capacity = sizeof state.messages.errorMessage;
    textCopy(message, capacity, "The debug log could not be created:");
    const char* tried[] = {beside, inTemp};
    for (const char* path : tried) {
        if (!path[0]) continue;
        textAppendChar(message, capacity, '\n');
        textAppend(message, capacity, path);
    }
}

int startDebugLog(const char* exePath, int exeDirLength) {
    char beside[PathCapacity];
    char inTemp[PathCapacity];
    zeroFill(beside, sizeof beside);
    zeroFill(inTemp, sizeof inTemp);
    // A folder too long for the log's name fails like a log that cannot be opened.
    unsigned error = ErrorFilenameTooLong;
    if (logPathBeside(beside, sizeof beside, exePath, exeDirLength)) {
        state.messages.debugLog = openLogStream(beside);
        if (state.messages.debugLog) return 1;
        error = lastError();
    } else {
        beside[0] = 0;
    }
    // The switch that helps a user's support must not fail the launch it is meant to trace.
    if (logPathInTemp(inTemp, sizeof inTemp, exePath, exeDirLength)) {
        state.messages.debugLog = openLogStream(inTemp);
        if (state.messages.debugLog) return 1;
        error = lastError();
    } else {
        inTemp[0] = 0;
    }
    describeLogPaths(beside, inTemp);
    return fail(error, "OpenLogStream", inTemp[0] ? inTemp : beside);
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
