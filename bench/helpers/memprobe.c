/* The memory probe: starts one command line and, while the process runs, reads its
   memory counters every "interval" ms, keeping the highest peak working set seen. Under
   Wine the counters of another process read as zero once it has ended, so the figure is
   the peak as of the last reading before the end (the launcher does little after
   starting its child).
   memprobe.exe JOBFILE
   Job lines: "cmdline", "result", "cwd" (default: the probe's), "interval" (default 1),
   "timeout" (ms, default 20000).
   Result lines: "pid", "samples" (readings that worked), "peak_working_set" and
   "peak_pagefile" (bytes), "exit\tCODE";
   "error\tWHAT\tLASTERROR" when the start fails or the process outlives the time-out. */
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>

#include "../../tests/e2e/helpers/record.h"
#include "../../tests/e2e/helpers/job.h"

static char outData[65536];
static RecordBuffer out = {outData, 0, sizeof outData};
static char commandLine[32768];

int main(int argc, char **argv)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION child;
    PROCESS_MEMORY_COUNTERS counters;
    SIZE_T peakWorkingSet = 0, peakPagefile = 0;
    DWORD interval, timeout, began, code = 0, samples = 0;
    const char *value, *resultPath, *cwd;
    int ended = 0;

    if (argc < 2 || !readJob(argv[1]))
        return 2;
    resultPath = jobValue("result");
    cwd = jobValue("cwd");
    interval = jobNumber("interval", 1);
    timeout = jobNumber("timeout", 20000);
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
    began = GetTickCount();
    while (!ended) {
        ended = WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0;
        ZeroMemory(&counters, sizeof counters);
        counters.cb = sizeof counters;
        if (!ended && K32GetProcessMemoryInfo(child.hProcess, &counters, sizeof counters)) {
            samples++;
            if (counters.PeakWorkingSetSize > peakWorkingSet)
                peakWorkingSet = counters.PeakWorkingSetSize;
            if (counters.PeakPagefileUsage > peakPagefile)
                peakPagefile = counters.PeakPagefileUsage;
        }
        if (!ended && GetTickCount() - began > timeout) {
            TerminateProcess(child.hProcess, 1);
            recordNumberField(&out, "error\ttimeout", 0);
            break;
        }
        if (!ended)
            Sleep(interval);
    }
    GetExitCodeProcess(child.hProcess, &code);
    recordNumberField(&out, "pid", child.dwProcessId);
    recordNumberField(&out, "samples", samples);
    recordNumberField(&out, "peak_working_set", (unsigned long)peakWorkingSet);
    recordNumberField(&out, "peak_pagefile", (unsigned long)peakPagefile);
    recordNumberField(&out, "exit", code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    recordFlush(&out, resultPath);
    return 0;
}
