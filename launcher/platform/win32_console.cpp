// The seam's console operations over kernel32: failure texts on standard error (through the
// wide call when it is a console) and the launcher's own answer to Ctrl+C and Ctrl+Break,
// for the console form of the launcher.
#include "platform/win32.h"
#include "common/text.h"

// Standard error is a console, not a file or a pipe: the bytes would show in the console's
// output code page (OEM), so the text goes through the wide call instead.
static int isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// A console takes the piece converted from the texts' code page; anything else its bytes.
static void writePiece(HANDLE file, int console, const char* bytes, DWORD count) {
    if (!count) return;
    DWORD written = 0;
    if (!console) {
        WriteFile(file, bytes, count, &written, nullptr);
        return;
    }
    wchar_t wide[256];
    UINT codePage = textsAreUtf8() ? CP_UTF8 : CP_ACP;
    int units = MultiByteToWideChar(codePage, 0, bytes, (int)count, wide, sizeof wide / sizeof wide[0]);
    if (units > 0) WriteConsoleW(file, wide, (DWORD)units, &written, nullptr);
}

// 1 when the byte at begins a character: not a UTF-8 continuation byte, not the trail byte
// of a double-byte code page's pair (afterLead). A piece ends only before such a byte, so
// that the conversion never sees half a character.
static int beginsCharacter(unsigned char byte, int afterLead) {
    return textsAreUtf8() ? (byte & 0xC0) != 0x80 : !afterLead;
}

void writeStandardError(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    int console = isConsole(error);
    // Written in pieces through a small buffer: the text's own length is not limited.
    char piece[256];
    DWORD length = 0;
    char previous = 0;
    int afterLead = 0;
    for (const char* at = text; *at; at++) {
        unsigned char byte = (unsigned char)*at;
        // Room for a CR, the byte and the rest of its character (at most three more bytes).
        // A run of bytes that begins no character (not UTF-8) is cut where the buffer ends.
        if ((length + 6 > sizeof piece && beginsCharacter(byte, afterLead)) || length + 2 > sizeof piece) {
            writePiece(error, console, piece, length);
            length = 0;
        }
        if (*at == '\n' && previous != '\r') piece[length++] = '\r';
        piece[length++] = *at;
        previous = *at;
        afterLead = !textsAreUtf8() && !afterLead && IsDBCSLeadByte(byte);
    }
    if (previous != '\n') {
        if (length + 2 > sizeof piece) {
            writePiece(error, console, piece, length);
            length = 0;
        }
        piece[length++] = '\r';
        piece[length++] = '\n';
    }
    writePiece(error, console, piece, length);
}

// Takes Ctrl+C and Ctrl+Break, which the application in the same console receives as
// well; the other events (the console closed, log-off, shut-down) go on to the system's
// default, which ends the launcher. A handler rather than SetConsoleCtrlHandler(NULL,
// TRUE): that flag would pass to the application, which must keep its own Ctrl+C.
static BOOL WINAPI takeInterrupt(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void ignoreConsoleInterrupts() { SetConsoleCtrlHandler(takeInterrupt, TRUE); }
