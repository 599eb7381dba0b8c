/* The recording runtime of the end-to-end tests. Installed as bin\javaw.exe of a test
   runtime (and, built as a console program, as bin\java.exe), it writes down how it was started (command line, arguments, current directory,
   environment, own path, priority class), then behaves as its environment asks:
     PVX_RECORD          file the record is appended to (default: pvx-record.txt beside the exe)
     PVX_SHOW_WINDOW_MS  show a visible top-level window this many ms after the start
     PVX_WINDOW_TITLE    that window's title (default "Pravonix test window"; any character)
     PVX_WINDOW_HIDDEN   1: create that window hidden (to see whether someone shows it)
     PVX_WINDOW_BEHIND   1: a second window, shown after that one, takes the foreground
     PVX_STAY_MS         stay alive this many ms after the start
     PVX_STAY_UNTIL      stay alive until this file exists (PVX_STAY_MS, default 20000, limits it)
     PVX_EXIT_CODE       the exit code (decimal or 0x hex, default 0)
     PVX_OPEN_ALONE      a file to open with no sharing at all, tried for up to 3 s, which
                         succeeds only once no process (this one included) holds it open
     PVX_READ_STDIN      1: read standard input to its end and record it ("stdin\tPID\tTEXT")
     PVX_STDOUT, PVX_STDERR  texts written to standard output and standard error
     PVX_CTRL_C          1: send Ctrl+C to every process of the console (this one takes it
                         and records "ctrl\tPID\tEVENT"), then wait 1 s before going on
   Its arguments ask for the runtimes' class-data stores, in miniature, so that the launcher's
   start-up cache can be made, published and used: "-XX:ArchiveClassesAtExit=F" and, with
   "-XX:AOTMode=record", "-XX:AOTConfiguration=F" write F at the end; "-XX:AOTMode=create"
   writes the file of "-XX:AOTCache=" and ends; with "-version", "-Xshare:on" or
   "-XX:AOTMode=on" it ends with 0 only when the file of "-XX:SharedArchiveFile=" or
   "-XX:AOTCache=" holds what it writes (PVX_STORE_REFUSED=1: never).
   It imports jli.dll (helpers/jli.c) as a runtime's launcher imports its launcher library,
   and records the path the library was loaded from ("jli").
   Window titles are recorded in UTF-8. The record is "begin\tPID", the fields, "end\tPID" in
   one write (the wide fields "wcmdline", "warg", "wcwd", "wmodule" and "wenv" hold what the
   wide calls answer, as UTF-8); later "alone\tPID\tERROR" with the last-error code of the
   last try (0: opened alone), "window\tPID\tTITLE"
   when the window has been created, "visible\tPID\tTITLE" once it is seen visible,
   "foreground\tPID\tTITLE" once, visible, it is the foreground window, and
   "exit\tPID\tCODE" just before the process ends. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "record.h"

/* From jli.dll: the path it was loaded from. */
__declspec(dllimport) const char *jliLoadedFrom(void);

int _dowildcard = 0; /* the runtime sees its arguments exactly as the C run-time splits them */

static char recordData[1 << 20];
static RecordBuffer out = {recordData, 0, sizeof recordData};
static char recordPath[MAX_PATH];
static char text[32768];

/* What a runtime that reads its surroundings as wide characters sees, each text as UTF-8. */
static void writeWideFields(void)
{
    typedef LPWSTR *(WINAPI * SplitCommandLine)(LPCWSTR, int *);
    static WCHAR wide[32768];
    WCHAR *environment, *entry;
    /* Looked up at run time: importing shell32 would slow every start of the runtime. */
    HMODULE shell = LoadLibraryA("shell32.dll");
    SplitCommandLine split = shell ? (SplitCommandLine)(void (*)(void))GetProcAddress(shell, "CommandLineToArgvW") : NULL;
    int count = 0, i;
    LPWSTR *arguments;

    recordField(&out, "wcmdline", utf8Of(GetCommandLineW(), text, sizeof text));
    arguments = split ? split(GetCommandLineW(), &count) : NULL;
    for (i = 0; arguments && i < count; ++i)
        recordField(&out, "warg", utf8Of(arguments[i], text, sizeof text));
    if (arguments)
        LocalFree(arguments);
    wide[0] = 0;
    GetCurrentDirectoryW(sizeof wide / sizeof wide[0], wide);
    recordField(&out, "wcwd", utf8Of(wide, text, sizeof text));
    wide[0] = 0;
    GetModuleFileNameW(NULL, wide, sizeof wide / sizeof wide[0]);
    recordField(&out, "wmodule", utf8Of(wide, text, sizeof text));
    environment = GetEnvironmentStringsW();
    for (entry = environment; entry && *entry; entry += lstrlenW(entry) + 1)
        recordField(&out, "wenv", utf8Of(entry, text, sizeof text));
    FreeEnvironmentStringsW(environment);
}

static void writeRecord(int argc, char **argv)
{
    DWORD pid = GetCurrentProcessId();
    char *environment, *entry;
    int i;

    recordNumberField(&out, "begin", pid);
    recordField(&out, "cmdline", GetCommandLineA());
    recordNumberField(&out, "argc", (unsigned long)argc);
    for (i = 0; i < argc; ++i)
        recordField(&out, "arg", argv[i]);
    text[0] = 0;
    GetCurrentDirectoryA(sizeof text, text);
    recordField(&out, "cwd", text);
    text[0] = 0;
    GetModuleFileNameA(NULL, text, sizeof text);
    recordField(&out, "module", text);
    recordField(&out, "jli", jliLoadedFrom());
    recordNumberField(&out, "priority", GetPriorityClass(GetCurrentProcess()));
    recordNumberField(&out, "acp", GetACP());
    environment = GetEnvironmentStringsA();
    for (entry = environment; entry && *entry; entry += lstrlenA(entry) + 1)
        recordField(&out, "env", entry);
    FreeEnvironmentStringsA(environment);
    writeWideFields();
    recordNumberField(&out, "end", pid);
    recordFlush(&out, recordPath);
}

/* A line tagged with the process id, for events after the record. */
static void beginLine(const char *key)
{
    recordText(&out, key);
    recordRaw(&out, "\t", 1);
    recordNumber(&out, GetCurrentProcessId());
    recordRaw(&out, "\t", 1);
}

static void endLine(void)
{
    recordRaw(&out, "\n", 1);
    recordFlush(&out, recordPath);
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

static char title[1024];  /* as UTF-8, for the record */

/* The window is made through the wide calls, so that its title may hold any character; the
   record names it in UTF-8 (the same bytes as before for an ASCII title). */
static HWND createWindow(void)
{
    static WCHAR wideTitle[256];
    char hidden[8], behind[8];
    WNDCLASSW windowClass;
    HWND window;
    DWORD length;

    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = L"PvxRecorderWindow";
    RegisterClassW(&windowClass);
    length = GetEnvironmentVariableW(L"PVX_WINDOW_TITLE", wideTitle, sizeof wideTitle / sizeof wideTitle[0]);
    if (length == 0 || length >= sizeof wideTitle / sizeof wideTitle[0])
        lstrcpyW(wideTitle, L"Pravonix test window");
    utf8Of(wideTitle, title, sizeof title);
    window = CreateWindowW(L"PvxRecorderWindow", wideTitle, WS_OVERLAPPEDWINDOW, 10, 10, 320, 200,
                           NULL, NULL, windowClass.hInstance, NULL);
    if (!(*setting("PVX_WINDOW_HIDDEN", hidden, sizeof hidden) && hidden[0] == '1')) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    if (*setting("PVX_WINDOW_BEHIND", behind, sizeof behind) && behind[0] == '1') {
        HWND front = CreateWindowW(L"PvxRecorderWindow", L"Pravonix window in front", WS_OVERLAPPEDWINDOW, 40, 40,
                                   320, 200, NULL, NULL, windowClass.hInstance, NULL);
        ShowWindow(front, SW_SHOW);
        SetForegroundWindow(front);
    }
    beginLine("window");
    recordEscaped(&out, title);
    endLine();
    return window;
}

/* Pumps messages until the deadline, or until the stop file appears; the window, when
   asked for, is created first. */
static void stayAlive(DWORD start, DWORD stayMs, DWORD showMs, const char *untilFile)
{
    int created = showMs == 0xFFFFFFFF, seenVisible = 0, seenInFront = 0;
    HWND window = NULL;
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        MSG message;
        if (!created && elapsed >= showMs) {
            window = createWindow();
            created = 1;
        }
        if (window && !seenVisible && IsWindowVisible(window)) {
            beginLine("visible");
            recordEscaped(&out, title);
            endLine();
            seenVisible = 1;
        }
        if (seenVisible && !seenInFront && GetForegroundWindow() == window) {
            beginLine("foreground");
            recordEscaped(&out, title);
            endLine();
            seenInFront = 1;
        }
        if (created && elapsed >= stayMs)
            break;
        if (created && *untilFile && GetFileAttributesA(untilFile) != INVALID_FILE_ATTRIBUTES)
            break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

/* Opens the file without sharing, again and again until that works or the time is up:
   other holders (the launcher among them) may close it a moment after this start. */
static void openAlone(const char *path)
{
    DWORD start = GetTickCount(), error;
    for (;;) {
        HANDLE file = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            error = 0;
            break;
        }
        error = GetLastError();
        if (GetTickCount() - start >= 3000)
            break;
        Sleep(20);
    }
    beginLine("alone");
    recordNumber(&out, error);
    endLine();
}

static volatile LONG ctrlEvents;

static BOOL WINAPI takeCtrl(DWORD event)
{
    (void)event;
    InterlockedIncrement(&ctrlEvents);
    return TRUE;
}

/* A Ctrl+C to the whole console: the launcher in front of this process receives it too. */
static void sendCtrlC(void)
{
    char value[8];
    DWORD waited;
    if (!*setting("PVX_CTRL_C", value, sizeof value) || value[0] != '1')
        return;
    SetConsoleCtrlHandler(takeCtrl, TRUE);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    for (waited = 0; waited < 1000 && !ctrlEvents; waited += 10)
        Sleep(10);
    Sleep(1000);
    beginLine("ctrl");
    recordNumber(&out, (unsigned long)ctrlEvents);
    endLine();
}

/* Standard input to its end, recorded; then the configured texts on the standard outputs. */
static void useStandardHandles(void)
{
    char value[8];
    if (*setting("PVX_READ_STDIN", value, sizeof value) && value[0] == '1') {
        static char input[65536];
        DWORD length = 0, got = 0;
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        while (length < sizeof input - 1 && ReadFile(in, input + length, sizeof input - 1 - length, &got, NULL) && got)
            length += got;
        input[length] = 0;
        beginLine("stdin");
        recordEscaped(&out, input);
        endLine();
    }
    if (*setting("PVX_STDOUT", text, sizeof text))
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &(DWORD){0}, NULL);
    if (*setting("PVX_STDERR", text, sizeof text))
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, lstrlenA(text), &(DWORD){0}, NULL);
}

/* The text after PREFIX of the first argument that begins with it, or NULL. */
static const char *argumentValue(int argc, char **argv, const char *prefix)
{
    size_t length = strlen(prefix);
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], prefix, length) == 0) return argv[i] + length;
    return NULL;
}

static const char StoreMark[] = "PVX-STORE";

static void writeStore(const char *path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    WriteFile(file, StoreMark, sizeof StoreMark - 1, &(DWORD){0}, NULL);
    CloseHandle(file);
}

static int storeIsGood(const char *path)
{
    char data[sizeof StoreMark];
    char refused[8];
    DWORD got = 0;
    if (!path || (*setting("PVX_STORE_REFUSED", refused, sizeof refused) && refused[0] == '1')) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int read = ReadFile(file, data, sizeof data, &got, NULL);
    CloseHandle(file);
    return read && got == sizeof StoreMark - 1 && memcmp(data, StoreMark, got) == 0;
}

/* The runs that make or check a store without an application: their exit code, or -1 for
   an application's start. */
static int storeRun(int argc, char **argv)
{
    if (argumentValue(argc, argv, "-XX:AOTMode=create")) {
        const char *cache = argumentValue(argc, argv, "-XX:AOTCache=");
        if (cache) writeStore(cache);
        return cache ? 0 : 1;
    }
    if (!argumentValue(argc, argv, "-version")) return -1;
    if (argumentValue(argc, argv, "-Xshare:on"))
        return storeIsGood(argumentValue(argc, argv, "-XX:SharedArchiveFile=")) ? 0 : 1;
    if (argumentValue(argc, argv, "-XX:AOTMode=on"))
        return storeIsGood(argumentValue(argc, argv, "-XX:AOTCache=")) ? 0 : 1;
    return -1;
}

/* At an application's end: the store its options ask for. */
static void writeStoreAtExit(int argc, char **argv)
{
    const char *archive = argumentValue(argc, argv, "-XX:ArchiveClassesAtExit=");
    const char *configuration = argumentValue(argc, argv, "-XX:AOTConfiguration=");
    if (archive) writeStore(archive);
    if (configuration && argumentValue(argc, argv, "-XX:AOTMode=record")) writeStore(configuration);
}

int main(int argc, char **argv)
{
    int storeCode;
    static char untilFile[MAX_PATH], alonePath[MAX_PATH];
    DWORD start = GetTickCount();
    DWORD exitCode, stayMs, showMs;

    chooseRecordPath(recordPath, sizeof recordPath);
    writeRecord(argc, argv);
    if ((storeCode = storeRun(argc, argv)) >= 0) {
        beginLine("exit");
        recordNumber(&out, (unsigned long)storeCode);
        endLine();
        ExitProcess((UINT)storeCode);
    }
    if (*setting("PVX_OPEN_ALONE", alonePath, sizeof alonePath))
        openAlone(alonePath);
    useStandardHandles();
    sendCtrlC();
    exitCode = numberSetting("PVX_EXIT_CODE", 0);
    showMs = numberSetting("PVX_SHOW_WINDOW_MS", 0xFFFFFFFF);
    setting("PVX_STAY_UNTIL", untilFile, sizeof untilFile);
    stayMs = numberSetting("PVX_STAY_MS", *untilFile ? 20000 : 0);
    if (showMs != 0xFFFFFFFF || stayMs)
        stayAlive(start, stayMs, showMs, untilFile);
    writeStoreAtExit(argc, argv);
    beginLine("exit");
    recordNumber(&out, exitCode);
    endLine();
    ExitProcess(exitCode);
    return 0;
}
