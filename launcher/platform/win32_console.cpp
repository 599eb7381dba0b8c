// The seam's console operations over kernel32: failure texts on standard error (through the
// wide call when it is a console) and the launcher's own answer to Ctrl+C and Ctrl+Break,
// for the console form of the launcher.
#include "platform/win32.h"
#include "common/text.h"

static void writeBytes(HANDLE file, const char* bytes, DWORD count) {
    DWORD written = 0;
    if (count) WriteFile(file, bytes, count, &written, nullptr);
}

// The failure texts fit this whole (a message holds 1023 bytes and its description); a
// longer text goes out as bytes.
static wchar_t wideText[4096];

// Standard error is a console, not a file or a pipe: its bytes would show in the console's
// output code page (OEM), so the text goes through the wide call, converted from the texts'
// code page, with a line end behind a text that lacks one. 0 when it is no console.
static int writeToConsole(HANDLE console, const char* text) {
    DWORD mode = 0;
    if (GetFileType(console) != FILE_TYPE_CHAR || !GetConsoleMode(console, &mode)) return 0;
    int units = MultiByteToWideChar(textsAreUtf8() ? CP_UTF8 : CP_ACP, 0, text, -1, wideText,
                                    sizeof wideText / sizeof wideText[0]);
    if (units <= 0) return 0;
    DWORD written = 0;
    WriteConsoleW(console, wideText, (DWORD)units - 1, &written, nullptr);
    if (units == 1 || wideText[units - 2] != L'\n') WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
    return 1;
}

void writeStandardError(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    if (writeToConsole(error, text)) return;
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
