/* The stamp file the runtime stand-ins write, the program (stamp.c, bin\javaw.exe) and the
   library (jli.c, bin\jli.dll) alike: "start\tCOUNTER", "pid\tPID" and "cmdline\tTEXT" in one
   write to the file named by PVX_BENCH_STAMP (default: bench-stamp.txt beside the process's
   image), then, after PVX_BENCH_HOLD_MS (default 0), "end\tCOUNTER" appended with the
   counter read as the last thing before the stand-in gives up control. No C run-time:
   kernel32 calls only. */
#ifndef PVX_BENCH_STAMP_H
#define PVX_BENCH_STAMP_H

#include <windows.h>

#include "../../tests/e2e/helpers/record.h"

static char stampData[40000];
static char stampPath[MAX_PATH];

/* Decimal digits of a 64-bit count (the counter passes 32 bits within minutes of a boot). */
static void recordCount(RecordBuffer *buffer, const char *key, ULONGLONG value)
{
    char digits[24];
    int at = sizeof digits;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    recordText(buffer, key);
    recordRaw(buffer, "\t", 1);
    recordRaw(buffer, digits + at, sizeof digits - at);
    recordRaw(buffer, "\n", 1);
}

static DWORD holdMilliseconds(void)
{
    char value[16];
    DWORD length = GetEnvironmentVariableA("PVX_BENCH_HOLD_MS", value, sizeof value), i, ms = 0;
    if (length == 0 || length >= sizeof value)
        return 0;
    for (i = 0; value[i] >= '0' && value[i] <= '9'; ++i)
        ms = ms * 10 + (DWORD)(value[i] - '0');
    return ms;
}

/* Writes the start lines for the counter read at the stand-in's entry, holds as asked, and
   appends the end line. */
static void stampRun(LARGE_INTEGER started)
{
    RecordBuffer out = {stampData, 0, sizeof stampData};
    DWORD length = GetEnvironmentVariableA("PVX_BENCH_STAMP", stampPath, sizeof stampPath);
    if (length == 0 || length >= sizeof stampPath) {
        char *slash;
        GetModuleFileNameA(NULL, stampPath, sizeof stampPath - 16);
        slash = stampPath + lstrlenA(stampPath);
        while (slash > stampPath && slash[-1] != '\\')
            --slash;
        lstrcpyA(slash, "bench-stamp.txt");
    }
    recordCount(&out, "start", (ULONGLONG)started.QuadPart);
    recordCount(&out, "pid", GetCurrentProcessId());
    recordField(&out, "cmdline", GetCommandLineA());
    recordFlush(&out, stampPath);
    Sleep(holdMilliseconds());
    /* The file is opened first, the counter read after it: what follows the reading is
       one write and the stand-in's end, which also closes the file (the process ends
       right after both stand-ins). */
    {
        HANDLE file = CreateFileA(stampPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        char line[40];
        DWORD written = 0;
        RecordBuffer endLine = {line, 0, sizeof line};
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        recordCount(&endLine, "end", (ULONGLONG)now.QuadPart);
        WriteFile(file, line, endLine.length, &written, NULL);
    }
}

#endif
