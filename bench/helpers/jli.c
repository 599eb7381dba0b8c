/* The runtime's launcher library as the benchmark's stand-in, installed as bin\jli.dll
   beside stamp.c's javaw.exe, for the launcher's in-process form: the first thing its
   JLI_Launch does is read the performance counter, as the program does at its entry; then
   it writes the same stamp file (stamp.h), holding as long as PVX_BENCH_HOLD_MS asks, and
   returns 0. JLI_CmdToArgs, which the launcher calls first as the runtime's own launcher
   does, does nothing. No C run-time: kernel32 is its only import. 32-bit builds export
   both names under their stdcall decoration as well (--add-stdcall-alias). */
#include "stamp.h"

/* The library's entry: nothing to set up. */
BOOL WINAPI jliEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}

__declspec(dllexport) void WINAPI JLI_CmdToArgs(char *cmdline)
{
    (void)cmdline;
}

__declspec(dllexport) int WINAPI JLI_Launch(int argc, char **argv, int jargc, const char **jargv, int appclassc,
                                            const char **appclassv, const char *fullversion,
                                            const char *dotversion, const char *pname, const char *lname,
                                            unsigned char javaargs, unsigned char cpwildcard,
                                            unsigned char javaw, int ergo)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    (void)argc, (void)argv, (void)jargc, (void)jargv, (void)appclassc, (void)appclassv, (void)fullversion;
    (void)dotversion, (void)pname, (void)lname, (void)javaargs, (void)cpwildcard, (void)javaw, (void)ergo;
    stampRun(now);
    return 0;
}
