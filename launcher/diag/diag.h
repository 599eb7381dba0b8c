// Diagnostics: the failure record, the failure report and the debug log.
#pragma once

// Records a failure of the launch: code is the system's error code the report describes,
// call the platform call that failed (as the simulator names the seam's functions:
// "SetEnvironmentVariable"), or, for a text that does not fit, the call it was meant for;
// subject what the call was about. Logs "Failed:\t<call> <subject> (<code>)". Answers 0,
// so that a failing step can end with `return fail(...)`.
int fail(unsigned code, const char* call, const char* subject);
// Records a failure that no call made: a value the launch needs is not configured, no
// runtime qualifies, the splash timed out. code is what the report describes: the
// last-error code as the configuration readers left it (0 when they found a value absent).
// Nothing is logged; the lines before it have told what was missing. Answers 0.
int failWithoutCall(unsigned code);

// Shows errorMessage with the system's description of the recorded failure's code, opens
// errorUrl, closes the log.
void reportFailure();
void presentMessage(const char* text);

// Opens pravonix.log beside the executable for appending: 0 (a failure recorded) when it
// cannot be opened.
int startDebugLog(const char* exePath, int exeDirLength);
void stopDebugLog();
// Writes one line while the log is open; skipped silently otherwise.
void logLine(const char* format, ...);
