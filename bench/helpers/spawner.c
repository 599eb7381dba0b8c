/* The floor of the launch benchmark: the least a program can do to start another one.
   It passes the rest of its own command line, exactly as it stands, to CreateProcessA as
   the child's command line, with the launcher's creation arguments (no application name,
   handles inherited, the same environment and directory), and exits without waiting.
   Built with SPAWNER_WAITS (bench-waiter), it waits for the child instead and exits with
   the child's exit code: the floor of a launcher that stays alive.
   No C run-time: kernel32 is its only import. */
#include <windows.h>

__attribute__((force_align_arg_pointer, noreturn)) void spawnerEntry(void)
{
    char *tail = GetCommandLineA();
    STARTUPINFOA startup;
    PROCESS_INFORMATION child;
    UINT code = 1;

    /* The program name, quoted or not, and the blanks behind it. */
    if (*tail == '"') {
        for (++tail; *tail && *tail != '"'; ++tail) {}
        if (*tail == '"')
            ++tail;
    } else {
        while (*tail && *tail != ' ' && *tail != '\t')
            ++tail;
    }
    while (*tail == ' ' || *tail == '\t')
        ++tail;

    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (CreateProcessA(NULL, tail, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child)) {
        CloseHandle(child.hThread);
        code = 0;
#ifdef SPAWNER_WAITS
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, (DWORD *)&code);
#endif
        CloseHandle(child.hProcess);
    }
    ExitProcess(code);
}
