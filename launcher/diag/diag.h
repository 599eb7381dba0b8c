// Diagnostics: the failure report and the debug log.
#pragma once

// Shows errorMessage with the system's description of the last-error code, opens
// errorUrl, closes the log.
void reportFailure();
void presentMessage(const char* text);

// Opens pravonix.log beside the executable for appending: 0 when it cannot be opened.
int startDebugLog(const char* exePath, int exeDirLength);
void stopDebugLog();
// Sets isWow64 and has64BitView, and logs the first.
void detectWow64();
// Writes one line while the log is open; skipped silently otherwise.
void logLine(const char* format, ...);
