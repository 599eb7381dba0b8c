/* Starts one program for the end-to-end tests and reports its full 32-bit exit code,
   which a Unix exit status cannot carry.
   starter.exe JOBFILE
   The job file holds "key\tvalue" lines: "cmdline" (required, used exactly as written),
   "cwd" (the child's current directory; absent: the starter's), "result" (required, the
   file the outcome is written to), "timeout" (ms, default 20000) and any number of "env"
   lines, NAME=VALUE, set in the starter's own environment, which the child inherits (Wine
   does not take Path from the Unix environment), and "stdin", "stdout", "stderr": files
   that become the child's standard handles (inherited; "stdin" is read, the others are
   created anew). The result is
   "exit\tCODE" after the child ended, "timeout\t1" when it was still running at the limit
   (it is then terminated), or "error\tLASTERROR" when it could not be started; after a
   start, "pid\tPID" follows with the started program's process id.
   A job whose first line is "utf8\t1" is UTF-8: its command line, folder and variables
   then go through the wide calls, so that they reach the child whatever the code page. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "job.h"
#include "record.h"

static char lineData[256];
static RecordBuffer out = {lineData, 0, sizeof lineData};

static int wideJob;
static WCHAR wideText[32768], wideValue[32768];

static const WCHAR *wideOf(const char *utf8, WCHAR *wide, int capacity)
{
    if (!MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, capacity))
        wide[0] = 0;
    return wide;
}

/* Sets every "env" line of the job in the starter's environment: 0 when one is refused. */
static int applyJobEnvironment(void)
{
    static char assignment[32768];
    const char *line;
    int nth;
    for (nth = 0; (line = jobValueAt("env", nth)) != NULL; ++nth) {
        char *equals;
        BOOL set;
        lstrcpynA(assignment, line, sizeof assignment);
        equals = strchr(assignment + 1, '=');
        if (!equals)
            return 0;
        *equals = 0;
        if (wideJob)
            set = SetEnvironmentVariableW(wideOf(assignment, wideText, 32768), wideOf(equals + 1, wideValue, 32768));
        else
            set = SetEnvironmentVariableA(assignment, equals + 1);
        if (!set)
            return 0;
    }
    return 1;
}

/* CreateProcessW with the job's UTF-8 command line and folder, and the standard handles
   of NARROW. */
static BOOL startWide(const char *commandLine, const char *cwd, const STARTUPINFOA *narrow, PROCESS_INFORMATION *child)
{
    static WCHAR wideCommandLine[32768], wideCwd[MAX_PATH];
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = narrow->dwFlags;
    startup.hStdInput = narrow->hStdInput;
    startup.hStdOutput = narrow->hStdOutput;
    startup.hStdError = narrow->hStdError;
    wideOf(commandLine, wideCommandLine, 32768);
    wideOf(cwd, wideCwd, MAX_PATH);
    return CreateProcessW(NULL, wideCommandLine, NULL, NULL, (narrow->dwFlags & STARTF_USESTDHANDLES) != 0, 0, NULL, *wideCwd ? wideCwd : NULL, &startup, child);
}

/* An inheritable handle on a job's standard-handle file, or NULL when the job names none. */
static HANDLE standardFile(const char *key, int forWriting)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    const char *path = jobValue(key);
    if (!path)
        return NULL;
    return CreateFileA(path, forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherited, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

int main(int argc, char **argv)
{
    static char commandLine[32768], resultPath[MAX_PATH], cwd[MAX_PATH];
    const char *value;
    DWORD timeout = 20000, code = 0;
    STARTUPINFOA startup;
    PROCESS_INFORMATION child = {0};

    if (argc < 2 || !readJob(argv[1]))
        return 2;
    wideJob = jobValue("utf8") != NULL;
    timeout = jobNumber("timeout", timeout);
    if ((value = jobValue("cwd")) != NULL)
        lstrcpynA(cwd, value, sizeof cwd);
    if ((value = jobValue("result")) == NULL)
        return 2;
    lstrcpynA(resultPath, value, sizeof resultPath);
    if ((value = jobValue("cmdline")) == NULL)
        return 2;
    lstrcpynA(commandLine, value, sizeof commandLine);
    if (!applyJobEnvironment())
        return 2;

    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.hStdInput = standardFile("stdin", 0);
    startup.hStdOutput = standardFile("stdout", 1);
    startup.hStdError = standardFile("stderr", 1);
    if (startup.hStdInput || startup.hStdOutput || startup.hStdError)
        startup.dwFlags |= STARTF_USESTDHANDLES;
    if (!(wideJob ? startWide(commandLine, cwd, &startup, &child)
                  : CreateProcessA(NULL, commandLine, NULL, NULL, (startup.dwFlags & STARTF_USESTDHANDLES) != 0, 0,
                                   NULL, *cwd ? cwd : NULL, &startup, &child))) {
        recordNumberField(&out, "error", GetLastError());
    } else if (WaitForSingleObject(child.hProcess, timeout) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 1);
        recordNumberField(&out, "timeout", 1);
    } else {
        GetExitCodeProcess(child.hProcess, &code);
        recordNumberField(&out, "exit", code);
    }
    if (child.dwProcessId)
        recordNumberField(&out, "pid", child.dwProcessId);
    /* The result file is new for each job; an appended line could only come from here. */
    recordFlush(&out, resultPath);
    return 0;
}
