/* The runtime stand-in of the launch benchmark, installed as bin\javaw.exe of the bench
   application's runtime. The first thing it does is read the performance counter, so the
   time it reports is as close to its own start as a program can get; then it writes its
   stamp file (stamp.h) and exits with code 0. No C run-time: kernel32 is its only import,
   as in the spawner. */
#include "stamp.h"

__attribute__((force_align_arg_pointer, noreturn)) void stampEntry(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    stampRun(now);
    ExitProcess(0);
}
