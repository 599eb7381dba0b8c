// The seam's console operations over kernel32: failure texts on standard error and the
// launcher's own answer to Ctrl+C and Ctrl+Break, for the console form of the launcher.
#include "platform/win32.h"

static void writeBytes(HANDLE file, const char* bytes, DWORD count) {
    DWORD written = 0;
    if (count) WriteFile(file, bytes, count, &written, nullptr);
}

void writeStandardError(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    // Written in pieces through a small buffer: the text's own length is not limited.
    char piece[256];
    DWORD length = 0;
    char previous = 0;
    for (const char* at = text; *at; at++) {
        if (length + 2 > sizeof piece) {
            writeBytes(error, piece, length);
            length = 0;
        }
        if (*at == '\n' && previous != '\r') piece[length++] = '\r';
        piece[length++] = *at;
        previous = *at;
    }
    if (previous != '\n') {
        if (length + 2 > sizeof piece) {
            writeBytes(error, piece, length);
            length = 0;
        }
        piece[length++] = '\r';
        piece[length++] = '\n';
    }
    writeBytes(error, piece, length);
}

// Takes Ctrl+C and Ctrl+Break, which the application in the same console receives as
// well; the other events (the console closed, log-off, shut-down) go on to the system's
// default, which ends the launcher. A handler rather than SetConsoleCtrlHandler(NULL,
// TRUE): that flag would pass to the application, which must keep its own Ctrl+C.
static BOOL WINAPI takeInterrupt(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void ignoreConsoleInterrupts() { SetConsoleCtrlHandler(takeInterrupt, TRUE); }
