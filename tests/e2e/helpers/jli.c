/* A stand-in for a runtime's launcher library, jli.dll, in both of its uses.
   - The recording runtime (recorder.c) imports it the way a runtime's launcher imports its
     own, so a launcher copy that does not sit beside it finds it through Path; the library
     answers the path it was loaded from, which the runtime records.
   - The launcher's in-process form loads it and calls JLI_Launch, exported as declared
     (stdcall on 32-bit x86, so also under its decorated name, with --add-stdcall-alias).
     The call appends a record of how it was made to PVX_RECORD (default: pvx-record.txt
     beside the process's image): "begin\tPID", "kind\tjli-launch", "pid", "image" (the
     process's image path), "jli" (this library's path), "cwd", "argc" and each "arg", the
     other arguments by their names in java.h ("jargc", "appclassc", "fullversion",
     "dotversion", "pname", "lname", "javaargs", "cpwildcard", "javaw", "ergo"), then
     "cmdtoargs" (how often JLI_CmdToArgs was called before this call) and, when it was,
     "cmdtoargsline" (the text its last call got), "end\tPID".
   - JLI_CmdToArgs(char* cmdline), which the runtime's own java.exe calls with its command
     line before JLI_Launch, keeps a copy of the text for that record.
     Then it does what the environment asks, as the recording runtime reads it:
       PVX_LOAD_LIBRARY    a native library to load (by LoadLibraryA, as the runtime loads a
                           JNI library): "loaded\tPID\tERROR" (0: loaded)
       PVX_SHOW_WINDOW_MS  a visible top-level window this many ms after the call began,
                           titled PVX_WINDOW_TITLE (default "Pravonix test window"):
                           "window\tPID\tTITLE"; messages are pumped until PVX_STAY_MS
                           (default 3000) after the call began
       PVX_WINDOW_HIDDEN   1: that window is created hidden, and "visible\tPID\tTITLE"
                           is recorded once someone else has shown it
       PVX_WINDOW_BEHIND   1: a second window, shown after it, takes the foreground
     A shown window is recorded as "foreground\tPID\tTITLE" once it is the foreground window.
       PVX_EXIT_CODE       the code to return (decimal or 0x hex, default 0)
       PVX_EXIT_PROCESS    1: end the process with that code by ExitProcess instead, as
                           System.exit does
     "exit\tPID\tCODE" comes just before it returns or ends the process. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "record.h"

/* Built with a module-definition file in its place, the library exports only the names
   that file gives. */
#ifndef JLI_EXPORT
#define JLI_EXPORT __declspec(dllexport)
#endif

static char ownPath[MAX_PATH];

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        GetModuleFileNameA(instance, ownPath, sizeof ownPath);
    return TRUE;
}

JLI_EXPORT const char *jliLoadedFrom(void)
{
    return ownPath;
}

static char recordData[1 << 18];
static RecordBuffer out = {recordData, 0, sizeof recordData};
static char recordPath[MAX_PATH];
static char text[32768];
static char cmdToArgsLine[32768];
static unsigned long cmdToArgsCalls;

JLI_EXPORT void WINAPI JLI_CmdToArgs(char *cmdline)
{
    lstrcpynA(cmdToArgsLine, cmdline ? cmdline : "(null)", sizeof cmdToArgsLine);
    cmdToArgsCalls++;
}

static void event(const char *key, const char *value)
{
    recordText(&out, key);
    recordRaw(&out, "\t", 1);
    recordNumber(&out, GetCurrentProcessId());
    recordRaw(&out, "\t", 1);
    recordEscaped(&out, value);
    recordRaw(&out, "\n", 1);
    recordFlush(&out, recordPath);
}

static void eventNumber(const char *key, unsigned long value)
{
    char digits[16];
    wsprintfA(digits, "%lu", value);
    event(key, digits);
}

static const char *orNull(const char *text)
{
    return text ? text : "(null)";
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

static void showWindowAndStay(DWORD start, DWORD showMs, DWORD stayMs)
{
    char title[256], hidden[8], behind[8];
    WNDCLASSA windowClass;
    HWND window;
    int seen = 0, front = 0;
    if (!*setting("PVX_WINDOW_TITLE", title, sizeof title))
        lstrcpyA(title, "Pravonix test window");
    while (GetTickCount() - start < showMs)
        Sleep(10);
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "PvxJliWindow";
    RegisterClassA(&windowClass);
    window = CreateWindowA("PvxJliWindow", title, WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, NULL, NULL,
                           windowClass.hInstance, NULL);
    if (!(*setting("PVX_WINDOW_HIDDEN", hidden, sizeof hidden) && hidden[0] == '1')) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        seen = 1;
    }
    if (*setting("PVX_WINDOW_BEHIND", behind, sizeof behind) && behind[0] == '1') {
        HWND front = CreateWindowA("PvxJliWindow", "Pravonix window in front", WS_OVERLAPPEDWINDOW, 40, 40,
                                   320, 200, NULL, NULL, windowClass.hInstance, NULL);
        ShowWindow(front, SW_SHOW);
        SetForegroundWindow(front);
    }
    event("window", title);
    while (GetTickCount() - start < stayMs) {
        MSG message;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!seen && IsWindowVisible(window)) {
            seen = 1;
            event("visible", title);
        }
        if (seen && !front && GetForegroundWindow() == window) {
            front = 1;
            event("foreground", title);
        }
    }
    DestroyWindow(window);
}

JLI_EXPORT int WINAPI JLI_Launch(int argc, char **argv, int jargc, const char **jargv, int appclassc,
                                            const char **appclassv, const char *fullversion,
                                            const char *dotversion, const char *pname, const char *lname,
                                            unsigned char javaargs, unsigned char cpwildcard,
                                            unsigned char javaw, int ergo)
{
    DWORD start = GetTickCount(), pid = GetCurrentProcessId();
    unsigned long code = numberSetting("PVX_EXIT_CODE", 0), showMs;
    char value[MAX_PATH];
    int i;
    (void)jargv;
    (void)appclassv;
    chooseRecordPath(recordPath, sizeof recordPath);
    recordNumberField(&out, "begin", pid);
    recordField(&out, "kind", "jli-launch");
    recordNumberField(&out, "pid", pid);
    text[0] = 0;
    GetModuleFileNameA(NULL, text, sizeof text);
    recordField(&out, "image", text);
    recordField(&out, "jli", ownPath);
    text[0] = 0;
    GetCurrentDirectoryA(sizeof text, text);
    recordField(&out, "cwd", text);
    recordNumberField(&out, "argc", (unsigned long)argc);
    for (i = 0; i < argc; ++i)
        recordField(&out, "arg", orNull(argv[i]));
    recordNumberField(&out, "argvnull", argv[argc] == NULL);
    recordNumberField(&out, "jargc", (unsigned long)jargc);
    recordNumberField(&out, "appclassc", (unsigned long)appclassc);
    recordField(&out, "fullversion", orNull(fullversion));
    recordField(&out, "dotversion", orNull(dotversion));
    recordField(&out, "pname", orNull(pname));
    recordField(&out, "lname", orNull(lname));
    recordNumberField(&out, "javaargs", javaargs);
    recordNumberField(&out, "cpwildcard", cpwildcard);
    recordNumberField(&out, "javaw", javaw);
    recordNumberField(&out, "ergo", (unsigned long)ergo);
    recordNumberField(&out, "cmdtoargs", cmdToArgsCalls);
    if (cmdToArgsCalls)
        recordField(&out, "cmdtoargsline", cmdToArgsLine);
    recordNumberField(&out, "end", pid);
    recordFlush(&out, recordPath);

    if (*setting("PVX_LOAD_LIBRARY", value, sizeof value)) {
        HMODULE library = LoadLibraryA(value);
        eventNumber("loaded", library ? 0 : GetLastError());
    }
    showMs = numberSetting("PVX_SHOW_WINDOW_MS", 0xFFFFFFFF);
    if (showMs != 0xFFFFFFFF)
        showWindowAndStay(start, showMs, numberSetting("PVX_STAY_MS", 3000));
    eventNumber("exit", code);
    if (*setting("PVX_EXIT_PROCESS", value, sizeof value) && value[0] == '1')
        ExitProcess((UINT)code);
    return (int)code;
}
