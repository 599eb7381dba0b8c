/* The line format the end-to-end helpers write and the harness reads: "key\tvalue\n",
   values escaped so that every byte survives and the file stays plain ASCII. */
#ifndef PVX_E2E_RECORD_H
#define PVX_E2E_RECORD_H

#include <windows.h>
#include <stdlib.h>
#include <string.h>

/* An output buffer that is written to its file in one piece, so that several processes
   appending to the same file never interleave within a record. */
typedef struct {
    char *data;
    DWORD length;
    DWORD capacity;
} RecordBuffer;

/* Appends raw bytes; drops what does not fit (the buffers are sized far beyond need). */
static inline void recordRaw(RecordBuffer *buffer, const char *text, DWORD length)
{
    DWORD room = buffer->capacity - buffer->length;
    if (length > room)
        length = room;
    CopyMemory(buffer->data + buffer->length, text, length);
    buffer->length += length;
}

static inline void recordText(RecordBuffer *buffer, const char *text)
{
    recordRaw(buffer, text, lstrlenA(text));
}

/* Backslash, tab, CR, LF as \\ \t \r \n; other control bytes and bytes above 0x7E as \xHH;
   blanks and quotes stay as they are (the value runs to the end of its line). */
static inline void recordEscaped(RecordBuffer *buffer, const char *text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (; *text; ++text) {
        unsigned char c = (unsigned char)*text;
        char escape[4] = {'\\', 0, 0, 0};
        DWORD length = 2;
        if (c == '\\') escape[1] = '\\';
        else if (c == '\t') escape[1] = 't';
        else if (c == '\r') escape[1] = 'r';
        else if (c == '\n') escape[1] = 'n';
        else if (c < 0x20 || c > 0x7E) {
            escape[1] = 'x';
            escape[2] = hex[c >> 4];
            escape[3] = hex[c & 15];
            length = 4;
        } else {
            recordRaw(buffer, (const char *)&c, 1);
            continue;
        }
        recordRaw(buffer, escape, length);
    }
}

static inline void recordNumber(RecordBuffer *buffer, unsigned long value)
{
    char digits[12];
    int at = sizeof digits;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    recordRaw(buffer, digits + at, sizeof digits - at);
}

/* One line: key, tab, escaped value, newline. */
static inline void recordField(RecordBuffer *buffer, const char *key, const char *value)
{
    recordText(buffer, key);
    recordRaw(buffer, "\t", 1);
    recordEscaped(buffer, value);
    recordRaw(buffer, "\n", 1);
}

static inline void recordNumberField(RecordBuffer *buffer, const char *key, unsigned long value)
{
    recordText(buffer, key);
    recordRaw(buffer, "\t", 1);
    recordNumber(buffer, value);
    recordRaw(buffer, "\n", 1);
}

/* A wide text as UTF-8 into buffer (capacity bytes, terminated; "" when it does not fit). */
static inline const char *utf8Of(const WCHAR *wide, char *buffer, int capacity)
{
    if (!WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, capacity, NULL, NULL))
        buffer[0] = 0;
    return buffer;
}

/* The value of an environment variable, or "" when it is not set or does not fit. */
static inline const char *setting(const char *name, char *buffer, DWORD capacity)
{
    DWORD length = GetEnvironmentVariableA(name, buffer, capacity);
    if (length == 0 || length >= capacity)
        buffer[0] = 0;
    return buffer;
}

/* A number setting (decimal, or hexadecimal with 0x), or fallback when it is not set. */
static inline unsigned long numberSetting(const char *name, unsigned long fallback)
{
    char value[64];
    if (!*setting(name, value, sizeof value))
        return fallback;
    return strtoul(value, NULL, 0);
}

/* The record file: PVX_RECORD, or pvx-record.txt beside the program. */
static inline void chooseRecordPath(char *path, DWORD capacity)
{
    char *slash;
    if (*setting("PVX_RECORD", path, capacity))
        return;
    GetModuleFileNameA(NULL, path, capacity - 16);
    slash = strrchr(path, '\\');
    lstrcpyA(slash ? slash + 1 : path, "pvx-record.txt");
}

/* Appends the buffer to the file in one write and empties it. */
static inline BOOL recordFlush(RecordBuffer *buffer, const char *path)
{
    DWORD written = 0;
    BOOL ok;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ok = WriteFile(file, buffer->data, buffer->length, &written, NULL) && written == buffer->length;
    CloseHandle(file);
    buffer->length = 0;
    return ok;
}

#endif
