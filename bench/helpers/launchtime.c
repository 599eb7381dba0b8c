/* The launch-time driver: starts each of two or more command lines in turn, many times,
   and measures for each start the time from just before CreateProcessA to the moment the
   runtime stand-in (stamp.exe) read the performance counter at its entry. Both ends read
   the same system-wide counter, so the figure holds nothing of the driver's own start.
   launchtime.exe JOBFILE
   Job lines: "result" (file the figures go to), "stamp" (the file the stand-in writes; the
   driver deletes it before each start), "cwd" (the programs' current directory), "runs"
   (measured starts per command line, default 20), "warmup" (unmeasured rounds first,
   default 2), "settle" (ms between starts, default 30), and one "cmd\tLABEL\tCOMMANDLINE"
   line per command line. Round k starts the command lines in order, or in reverse order
   when k is odd, so that no one of them always runs right after the other.
   Result lines: "run\tLABEL\tMICROSECONDS\tEXITCODE\tEND_TO_EXIT" per measured start, where
   END_TO_EXIT is the time in microseconds from the stand-in's last counter reading to the
   moment the started program was seen to end (negative when it ended first), "child\tLABEL\t
   COMMANDLINE" with the stand-in's command line of the first measured start of each, and
   "error\tLABEL\tWHAT\tLASTERROR" when a start fails (the driver then stops). */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "../../tests/e2e/helpers/record.h"
#include "../../tests/e2e/helpers/job.h"

#define MaxCommands 8

static char outData[1 << 20];
static RecordBuffer out = {outData, 0, sizeof outData};
static char stampText[65536];
static char commandLine[32768];

typedef struct {
    char label[64];
    const char *commandLine;
    int childRecorded;
} Command;

static Command commands[MaxCommands];
static int commandCount;
static const char *stampPath, *cwd, *resultPath;
static LARGE_INTEGER frequency;

/* The stamp's text once it is complete (its last line, the command line, has its line
   end), or NULL after the time limit. */
static char *readStamp(DWORD limitMs)
{
    DWORD began = GetTickCount();
    for (;;) {
        HANDLE file = CreateFileA(stampPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD length = 0;
            ReadFile(file, stampText, sizeof stampText - 1, &length, NULL);
            CloseHandle(file);
            stampText[length] = 0;
            if (length > 0 && stampText[length - 1] == '\n' && strstr(stampText, "\ncmdline\t"))
                return stampText;
        }
        if (GetTickCount() - began > limitMs)
            return NULL;
        Sleep(1);
    }
}

/* The stand-in's lines, cut in place: its counter value, process id and command line
   (still escaped). 0 when one of them is missing. */
static int parseStamp(char *text, ULONGLONG *started, DWORD *pid, const char **childCommandLine, ULONGLONG *ended)
{
    int found = 0;
    char *line = text;
    while (line && *line) {
        char *next = strchr(line, '\n');
        if (next)
            *next = 0;
        if (strncmp(line, "start\t", 6) == 0) {
            *started = _strtoui64(line + 6, NULL, 10);
            found |= 1;
        } else if (strncmp(line, "pid\t", 4) == 0) {
            *pid = strtoul(line + 4, NULL, 10);
            found |= 2;
        } else if (strncmp(line, "end\t", 4) == 0) {
            *ended = _strtoui64(line + 4, NULL, 10);
        } else if (strncmp(line, "cmdline\t", 8) == 0) {
            *childCommandLine = line + 8;
            found |= 4;
        }
        line = next ? next + 1 : NULL;
    }
    return found == 7;
}

static void reportError(const Command *command, const char *what, DWORD error)
{
    recordText(&out, "error\t");
    recordText(&out, command->label);
    recordRaw(&out, "\t", 1);
    recordText(&out, what);
    recordRaw(&out, "\t", 1);
    recordNumber(&out, error);
    recordRaw(&out, "\n", 1);
}

/* One start of the command, measured; 0 when something failed (reported). */
static int measure(Command *command, int recorded)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION child;
    LARGE_INTEGER before, after;
    DWORD code = 0, waited;
    char *stamp;
    const char *childCommandLine = "";
    ULONGLONG started = 0, ended = 0;
    LONGLONG endToExit;
    DWORD pid = 0;
    HANDLE runtime;

    DeleteFileA(stampPath);
    lstrcpynA(commandLine, command->commandLine, sizeof commandLine);
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    QueryPerformanceCounter(&before);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, cwd, &startup, &child)) {
        reportError(command, "start", GetLastError());
        return 0;
    }
    waited = WaitForSingleObject(child.hProcess, 20000);
    QueryPerformanceCounter(&after);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    if (waited != WAIT_OBJECT_0) {
        reportError(command, "no-exit", waited);
        return 0;
    }
    if ((stamp = readStamp(20000)) == NULL) {
        reportError(command, "no-stamp", code);
        return 0;
    }
    if (!parseStamp(stamp, &started, &pid, &childCommandLine, &ended)) {
        reportError(command, "bad-stamp", 0);
        return 0;
    }
    /* The next start waits until the stand-in has gone, so that no two overlap. */
    runtime = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (runtime) {
        WaitForSingleObject(runtime, 20000);
        CloseHandle(runtime);
    }
    /* The stand-in has ended: its last line is there now. */
    if (ended == 0 && (stamp = readStamp(2000)) != NULL && strstr(stamp, "\nend\t"))
        parseStamp(stamp, &started, &pid, &childCommandLine, &ended);
    if (ended == 0) {
        reportError(command, "no-end-stamp", code);
        return 0;
    }
    endToExit = ((LONGLONG)after.QuadPart - (LONGLONG)ended) * 1000000 / (LONGLONG)frequency.QuadPart;
    if (!recorded)
        return 1;
    if (started < (ULONGLONG)before.QuadPart) {
        reportError(command, "stamp-before-start", 0);
        return 0;
    }
    recordText(&out, "run\t");
    recordText(&out, command->label);
    recordRaw(&out, "\t", 1);
    recordNumber(&out, (unsigned long)((started - (ULONGLONG)before.QuadPart) * 1000000 / (ULONGLONG)frequency.QuadPart));
    recordRaw(&out, "\t", 1);
    recordNumber(&out, code);
    recordRaw(&out, "\t", 1);
    if (endToExit < 0) {
        recordRaw(&out, "-", 1);
        endToExit = -endToExit;
    }
    recordNumber(&out, (unsigned long)endToExit);
    recordRaw(&out, "\n", 1);
    if (!command->childRecorded) {
        recordText(&out, "child\t");
        recordText(&out, command->label);
        recordRaw(&out, "\t", 1);
        recordText(&out, childCommandLine);
        recordRaw(&out, "\n", 1);
        command->childRecorded = 1;
    }
    return 1;
}

int main(int argc, char **argv)
{
    DWORD runs, warmup, settle, round, i;
    const char *value;

    if (argc < 2 || !readJob(argv[1]))
        return 2;
    resultPath = jobValue("result");
    stampPath = jobValue("stamp");
    cwd = jobValue("cwd");
    runs = jobNumber("runs", 20);
    warmup = jobNumber("warmup", 2);
    settle = jobNumber("settle", 30);
    while (commandCount < MaxCommands && (value = jobValueAt("cmd", commandCount)) != NULL) {
        const char *tab = strchr(value, '\t');
        Command *command = &commands[commandCount++];
        if (!tab)
            return 2;
        lstrcpynA(command->label, value, (int)(tab - value + 1 < 64 ? tab - value + 1 : 64));
        command->commandLine = tab + 1;
    }
    if (!resultPath || !stampPath || commandCount == 0)
        return 2;
    QueryPerformanceFrequency(&frequency);

    for (round = 0; round < warmup + runs; ++round) {
        for (i = 0; i < (DWORD)commandCount; ++i) {
            Command *command = &commands[round % 2 ? commandCount - 1 - i : i];
            if (!measure(command, round >= warmup)) {
                recordFlush(&out, resultPath);
                return 1;
            }
            Sleep(settle);
        }
    }
    recordFlush(&out, resultPath);
    return 0;
}
