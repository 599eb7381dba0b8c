/* The memory probe: starts one command line and, while the process runs, reads its
   memory counters every "interval" ms, keeping the highest peak working set seen. Under
   Wine the counters of another process read as zero once it has ended, so the figure is
   the peak as of the last reading before the end (the launcher does little after
   starting its child). With "tree" it also finds the processes the started one starts
   (a process snapshot at each reading, until MaxProcesses are counted) and reads theirs
   in the same readings, so that a launcher that waits and the child it waits for are
   counted together.
   memprobe.exe JOBFILE
   Job lines: "cmdline", "result", "cwd" (default: the probe's), "interval" (default 1),
   "timeout" (ms, default 20000), "tree" (1: count the started process's children too).
   Result lines: "pid", "samples" (readings that worked), "peak_working_set" and
   "peak_pagefile" (bytes, of the started process), "processes" (how many were counted),
   "sum_working_set" (the highest sum of the counted processes' working sets read in one
   reading), "sum_peak_working_set" (the sum of each one's highest peak), "exit\tCODE";
   "error\tWHAT\tLASTERROR" when the start fails or the process outlives the time-out. */
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "../../tests/e2e/helpers/record.h"
#include "../../tests/e2e/helpers/job.h"

static char outData[65536];
static RecordBuffer out = {outData, 0, sizeof outData};
static char commandLine[32768];

#define MaxProcesses 4

typedef struct {
    HANDLE handle;
    DWORD pid;
    SIZE_T peakWorkingSet;
} Counted;

static Counted counted[MaxProcesses];
static int countedCount;

/* Adds the processes whose parent is the started process (counted[0]) and that are not
   counted yet. */
static void findChildren(void)
{
    PROCESSENTRY32 entry;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && countedCount < MaxProcesses;
         more = Process32Next(snapshot, &entry)) {
        int known = 0;
        if (entry.th32ParentProcessID != counted[0].pid)
            continue;
        for (int i = 0; i < countedCount; ++i)
            known |= counted[i].pid == entry.th32ProcessID;
        if (!known) {
            HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE,
                                        entry.th32ProcessID);
            if (handle) {
                counted[countedCount].handle = handle;
                counted[countedCount].pid = entry.th32ProcessID;
                counted[countedCount].peakWorkingSet = 0;
                countedCount++;
            }
        }
    }
    CloseHandle(snapshot);
}

int main(int argc, char **argv)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION child;
    PROCESS_MEMORY_COUNTERS counters;
    SIZE_T peakWorkingSet = 0, peakPagefile = 0, sumWorkingSet = 0, sumPeaks = 0;
    DWORD interval, timeout, began, code = 0, samples = 0;
    const char *value, *resultPath, *cwd;
    int ended = 0, tree;

    if (argc < 2 || !readJob(argv[1]))
        return 2;
    resultPath = jobValue("result");
    cwd = jobValue("cwd");
    interval = jobNumber("interval", 1);
    timeout = jobNumber("timeout", 20000);
    tree = jobNumber("tree", 0) == 1;
    if (!resultPath || (value = jobValue("cmdline")) == NULL)
        return 2;
    lstrcpynA(commandLine, value, sizeof commandLine);

    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, cwd, &startup, &child)) {
        recordNumberField(&out, "error\tstart", GetLastError());
        recordFlush(&out, resultPath);
        return 1;
    }
    counted[0].handle = child.hProcess;
    counted[0].pid = child.dwProcessId;
    countedCount = 1;
    began = GetTickCount();
    while (!ended) {
        SIZE_T sum = 0;
        ended = WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0;
        if (!ended && tree && countedCount < MaxProcesses)
            findChildren();
        for (int i = 0; i < countedCount && !ended; ++i) {
            ZeroMemory(&counters, sizeof counters);
            counters.cb = sizeof counters;
            if (WaitForSingleObject(counted[i].handle, 0) == WAIT_OBJECT_0 ||
                !K32GetProcessMemoryInfo(counted[i].handle, &counters, sizeof counters))
                continue;
            sum += counters.WorkingSetSize;
            if (counters.PeakWorkingSetSize > counted[i].peakWorkingSet)
                counted[i].peakWorkingSet = counters.PeakWorkingSetSize;
            if (i == 0) {
                samples++;
                if (counters.PeakPagefileUsage > peakPagefile)
                    peakPagefile = counters.PeakPagefileUsage;
            }
        }
        if (sum > sumWorkingSet)
            sumWorkingSet = sum;
        if (!ended && GetTickCount() - began > timeout) {
            TerminateProcess(child.hProcess, 1);
            recordNumberField(&out, "error\ttimeout", 0);
            break;
        }
        if (!ended)
            Sleep(interval);
    }
    peakWorkingSet = counted[0].peakWorkingSet;
    for (int i = 0; i < countedCount; ++i)
        sumPeaks += counted[i].peakWorkingSet;
    GetExitCodeProcess(child.hProcess, &code);
    recordNumberField(&out, "pid", child.dwProcessId);
    recordNumberField(&out, "samples", samples);
    recordNumberField(&out, "peak_working_set", (unsigned long)peakWorkingSet);
    recordNumberField(&out, "peak_pagefile", (unsigned long)peakPagefile);
    recordNumberField(&out, "processes", (unsigned long)countedCount);
    recordNumberField(&out, "sum_working_set", (unsigned long)sumWorkingSet);
    recordNumberField(&out, "sum_peak_working_set", (unsigned long)sumPeaks);
    recordNumberField(&out, "exit", code);
    CloseHandle(child.hThread);
    for (int i = 0; i < countedCount; ++i)
        CloseHandle(counted[i].handle);
    recordFlush(&out, resultPath);
    return 0;
}
