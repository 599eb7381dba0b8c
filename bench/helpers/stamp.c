/* The runtime stand-in of the launch benchmark, installed as bin\javaw.exe of the bench
   application's runtime. The first thing it does is read the performance counter, so the
   time it reports is as close to its own start as a program can get; then it writes
   "start\tCOUNTER", "pid\tPID" and "cmdline\tTEXT" in one write to the file named by
   PVX_BENCH_STAMP (default: bench-stamp.txt beside it), waits PVX_BENCH_HOLD_MS (default 0),
   appends "end\tCOUNTER" read as the last thing before it exits, and exits with code 0. No
   C run-time: kernel32 is its only import, as in the spawner. */
#include <windows.h>

#include "../../tests/e2e/helpers/record.h"

static char recordData[40000];
static RecordBuffer out = {recordData, 0, sizeof recordData};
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

__attribute__((force_align_arg_pointer, noreturn)) void stampEntry(void)
{
    LARGE_INTEGER now;
    DWORD length;
    QueryPerformanceCounter(&now);

    length = GetEnvironmentVariableA("PVX_BENCH_STAMP", stampPath, sizeof stampPath);
    if (length == 0 || length >= sizeof stampPath) {
        char *slash;
        GetModuleFileNameA(NULL, stampPath, sizeof stampPath - 16);
        slash = stampPath + lstrlenA(stampPath);
        while (slash > stampPath && slash[-1] != '\\')
            --slash;
        lstrcpyA(slash, "bench-stamp.txt");
    }
    recordCount(&out, "start", (ULONGLONG)now.QuadPart);
    recordCount(&out, "pid", GetCurrentProcessId());
    recordField(&out, "cmdline", GetCommandLineA());
    recordFlush(&out, stampPath);
    Sleep(holdMilliseconds());
    /* The file is written first, the counter read after it: what follows the reading is
       only the process's end. */
    {
        HANDLE file = CreateFileA(stampPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        char line[40];
        DWORD written = 0;
        RecordBuffer endLine = {line, 0, sizeof line};
        QueryPerformanceCounter(&now);
        recordCount(&endLine, "end", (ULONGLONG)now.QuadPart);
        WriteFile(file, line, endLine.length, &written, NULL);
        ExitProcess(0);
    }
}
