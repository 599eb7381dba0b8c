// The seam's file operations over kernel32 alone: file status, folders, copies, the
// options file's text-mode read, wildcard listings and the debug log stream. Each one
// keeps what the C run-time's call that it replaced did (the platform smoke test compares
// them under Wine), so that the launcher needs no run-time library at load.
#include "platform/win32.h"

#include "common/text.h"

// --- File status, folders, copies -------------------------------------------------

// The run-time library's status query refused a bare drive ("C:") and a path that ends
// in a separator not preceded by a colon ("C:\dir\"), which the system itself accepts for
// a folder; trailing blanks do not count. Kept, so that the same paths exist as before.
static int refusedByStatusQuery(const char* path) {
    int length = textLength(path);
    while (length > 0 && path[length - 1] == ' ') length--;
    if (length == 2 && path[1] == ':') return 1;
    return length >= 2 && path[length - 2] != ':' &&
           (path[length - 1] == '\\' || path[length - 1] == '/');
}

int queryFileStatus(const char* path, FileStatus* status) {
    if (refusedByStatusQuery(path)) return 0;
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &found)) return 0;
    int isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The run-time library reported a folder's size as 0, whatever the system says.
    status->size = isFolder ? 0
                            : (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) |
                                  found.nFileSizeLow;
    status->isFolder = isFolder;
    return 1;
}

unsigned shortPathName(const char* path, char* buffer, unsigned capacity) {
    return GetShortPathNameA(path, buffer, capacity);
}

int makeFolder(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

void deleteFile(const char* path) { DeleteFileA(path); }

int copyFile(const char* source, const char* destination) {
    return CopyFileA(source, destination, FALSE) != 0;
}

EntryKind entryKind(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryAbsent
                                                                               : EntryOther;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return EntryPlainFolder;
    return EntryOther;
}

// No FILE_SHARE_DELETE and no FILE_SHARE_WRITE: a deletion or a replacement of the file
// by anyone fails with a sharing violation while the handle is open. Process creation
// opens its program for reading and execution only, which the read sharing allows.
Handle holdFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<Handle>(file);
}

int readHeldFile(Handle file, char* buffer, unsigned count) {
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &read, nullptr)) return -1;
    return static_cast<int>(read);
}

// --- The options file: a read in text mode -------------------------------------------
//
// A descriptor is the file's handle as a number: handles are never -1, which is the
// system's and the run-time library's failure value alike. The handle is not inherited:
// the file is closed before the child starts, and nothing of it belongs to the child.

static HANDLE fileHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd)); }

int openTextFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<INT_PTR>(file));
}

const char CtrlZ = 0x1A;

// The text mode of the run-time library's read, as it behaves (the platform smoke test
// holds the cases):
// - count raw bytes are read and turned in place: CR LF becomes LF, a lone CR stays;
// - a CR that is the last raw byte is decided by one more byte: before an LF it is
//   dropped and the LF is left for the next read, except when nothing has been kept yet,
//   where that LF is taken; before anything else, or at the end of the file, it stays;
// - a Ctrl+Z byte ends the file: it and everything after it are never returned, and
//   every later read answers 0.
int readTextFile(int fd, char* buffer, unsigned count) {
    HANDLE file = fileHandle(fd);
    DWORD got = 0;
    if (count == 0) return 0;
    if (!ReadFile(file, buffer, count, &got, nullptr)) return -1;
    unsigned kept = 0;
    for (unsigned at = 0; at < got; at++) {
        char c = buffer[at];
        if (c == CtrlZ) {
            SetFilePointer(file, 0, nullptr, FILE_END);
            break;
        }
        if (c != '\r') {
            buffer[kept++] = c;
        } else if (at + 1 < got) {
            if (buffer[at + 1] == '\n') {
                buffer[kept++] = '\n';
                at++;
            } else {
                buffer[kept++] = '\r';
            }
        } else {
            char next = 0;
            DWORD peeked = 0;
            if (!ReadFile(file, &next, 1, &peeked, nullptr) || peeked == 0) {
                buffer[kept++] = '\r';
            } else if (kept == 0 && next == '\n') {
                buffer[kept++] = '\n';
            } else {
                SetFilePointer(file, -1, nullptr, FILE_CURRENT);
                if (next != '\n') buffer[kept++] = '\r';
            }
        }
    }
    return static_cast<int>(kept);
}

void closeFile(int fd) { CloseHandle(fileHandle(fd)); }

// --- Wildcard listings -----------------------------------------------------------------

// A listing is the system's search handle, which is never null on success.
Listing openListing(const char* pattern, char* name, unsigned capacity) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    textCopy(name, static_cast<int>(capacity), found.cFileName);
    return reinterpret_cast<Listing>(search);
}

int nextListingEntry(Listing listing, char* name, unsigned capacity) {
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(listing), &found)) return 0;
    textCopy(name, static_cast<int>(capacity), found.cFileName);
    return 1;
}

void closeListing(Listing listing) {
    if (listing) FindClose(reinterpret_cast<HANDLE>(listing));
}

// --- The debug log stream ----------------------------------------------------------------
//
// What the run-time library's text stream opened with mode "a" did: the file is created
// when missing and every write lands at its end; each LF is stored as CR LF; the bytes
// collect in a buffer of the library's size that reaches the file when it is full, when
// the stream is closed, or when the process ends (flushOpenLogStream). One difference is
// wanted: the handle is not inheritable, so the application never holds the log open.

const unsigned LogBufferSize = 4096;  // the run-time library's stream buffer

struct PlatformLog {
    HANDLE file;
    unsigned used;
    char pending[LogBufferSize];  // the lines not yet written, with LF as LF
};

// The launcher keeps one log open at most.
static PlatformLog logStream;
static int logStreamOpen;

LogStream openLogStream(const char* path) {
    if (logStreamOpen) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    SECURITY_ATTRIBUTES security;
    zeroFill(&security, sizeof security);
    security.nLength = sizeof security;
    security.bInheritHandle = FALSE;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    logStream.file = file;
    logStream.used = 0;
    logStreamOpen = 1;
    return &logStream;
}

// Writes the pending bytes with each LF as CR LF, through a small translation buffer.
static void flushLog(PlatformLog* stream) {
    char translated[512];
    unsigned length = 0;
    for (unsigned at = 0; at < stream->used; at++) {
        if (length + 2 > sizeof translated) {
            DWORD written = 0;
            WriteFile(stream->file, translated, length, &written, nullptr);
            length = 0;
        }
        if (stream->pending[at] == '\n') translated[length++] = '\r';
        translated[length++] = stream->pending[at];
    }
    if (length) {
        DWORD written = 0;
        WriteFile(stream->file, translated, length, &written, nullptr);
    }
    stream->used = 0;
}

static void putLogChar(PlatformLog* stream, char c) {
    if (stream->used == LogBufferSize) flushLog(stream);
    stream->pending[stream->used++] = c;
}

static void putLogText(PlatformLog* stream, const char* text) {
    for (; *text; text++) putLogChar(stream, *text);
}

static void putLogUnsigned(PlatformLog* stream, unsigned value) {
    char digits[12];
    int at = sizeof digits;
    digits[--at] = 0;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    putLogText(stream, digits + at);
}

static void putLogDecimal(PlatformLog* stream, int value) {
    // Through the unsigned value, so that the most negative int has its digits too.
    if (value < 0) putLogChar(stream, '-');
    putLogUnsigned(stream, value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value));
}

// The formatter for the forms the log's lines use: %s (a null text as the run-time
// library wrote it, "(null)"), %.*s (at most that many characters of a text; a negative
// count means the whole text), %d, %u and %%. Any other character after a percent sign is
// written as it stands, with the sign.
void writeLogStream(LogStream stream, const char* format, va_list arguments) {
    if (!stream) return;
    for (const char* at = format; *at; at++) {
        if (*at != '%') {
            putLogChar(stream, *at);
            continue;
        }
        char conversion = at[1];
        if (conversion == 's') {
            const char* text = va_arg(arguments, const char*);
            putLogText(stream, text ? text : "(null)");
        } else if (conversion == '.' && at[2] == '*' && at[3] == 's') {
            int count = va_arg(arguments, int);
            const char* text = va_arg(arguments, const char*);
            if (!text) text = "(null)";
            for (int i = 0; text[i] && (count < 0 || i < count); i++) putLogChar(stream, text[i]);
            at += 2;
        } else if (conversion == 'd') {
            putLogDecimal(stream, va_arg(arguments, int));
        } else if (conversion == 'u') {
            putLogUnsigned(stream, va_arg(arguments, unsigned));
        } else if (conversion == '%') {
            putLogChar(stream, '%');
        } else {
            putLogChar(stream, '%');
            if (!conversion) break;
            putLogChar(stream, conversion);
        }
        at++;
    }
}

void closeLogStream(LogStream stream) {
    if (!stream) return;
    flushLog(stream);
    CloseHandle(stream->file);
    logStreamOpen = 0;
}

void flushOpenLogStream() {
    if (logStreamOpen) flushLog(&logStream);
}
