/* Watches the launcher's splash window for the end-to-end tests.
   splashprobe.exe OUTFILE STOPFILE LIMIT_MS [TITLE]
   Polls the top-level windows every 10 ms until STOPFILE exists or LIMIT_MS have passed.
   First it writes "screen\tWIDTH\tHEIGHT" and "ready". Then, for each top-level window of
   the class "Static" (the splash, or the hidden window that carries the launcher's
   timer), a line whenever it appears or its visibility or rectangle changes:
   "splash\tMS\tPID\tVISIBLE\tLEFT,TOP,RIGHT,BOTTOM\tSTYLE\tEXSTYLE"; a line
   "gone\tMS\tPID" when it no longer exists; and for the first visible top-level window
   titled TITLE: "app\tMS\tPID". MS counts from the probe's start. At the end
   "done\tREASON" with REASON stop or limit. */
#include <windows.h>
#include <stdlib.h>

#include "record.h"

#define MaxWatched 16

typedef struct {
    HWND window;
    DWORD pid;
    int visible;
    RECT rect;
    int alive;
} Watched;

static Watched watched[MaxWatched];
static int watchedCount;
static char lineData[4096];
static RecordBuffer out = {lineData, 0, sizeof lineData};
static const char *outPath;
static const char *appTitle;
static int appSeen;
static DWORD started;

static void flushLine(void)
{
    recordRaw(&out, "\n", 1);
    recordFlush(&out, outPath);
}

static void tab(void) { recordRaw(&out, "\t", 1); }

/* Numbers that can be negative (window positions) go out with their sign. */
static void signedNumber(LONG value)
{
    if (value < 0) {
        recordRaw(&out, "-", 1);
        recordNumber(&out, (unsigned long)(-value));
    } else {
        recordNumber(&out, (unsigned long)value);
    }
}

static void writeSplash(const Watched *entry)
{
    recordText(&out, "splash");
    tab();
    recordNumber(&out, GetTickCount() - started);
    tab();
    recordNumber(&out, entry->pid);
    tab();
    recordNumber(&out, (unsigned long)entry->visible);
    tab();
    signedNumber(entry->rect.left);
    recordRaw(&out, ",", 1);
    signedNumber(entry->rect.top);
    recordRaw(&out, ",", 1);
    signedNumber(entry->rect.right);
    recordRaw(&out, ",", 1);
    signedNumber(entry->rect.bottom);
    tab();
    recordNumber(&out, (unsigned long)GetWindowLongA(entry->window, GWL_STYLE));
    tab();
    recordNumber(&out, (unsigned long)GetWindowLongA(entry->window, GWL_EXSTYLE));
    flushLine();
}

static void watchStatic(HWND window)
{
    Watched *entry = NULL;
    RECT rect;
    int visible = IsWindowVisible(window) ? 1 : 0, i;
    GetWindowRect(window, &rect);
    for (i = 0; i < watchedCount; ++i)
        if (watched[i].window == window)
            entry = &watched[i];
    if (!entry) {
        if (watchedCount == MaxWatched)
            return;
        entry = &watched[watchedCount++];
        entry->window = window;
        GetWindowThreadProcessId(window, &entry->pid);
    } else if (entry->visible == visible && EqualRect(&entry->rect, &rect)) {
        entry->alive = 1;
        return;
    }
    entry->visible = visible;
    entry->rect = rect;
    entry->alive = 1;
    writeSplash(entry);
}

static BOOL CALLBACK visit(HWND window, LPARAM unused)
{
    char name[64];
    (void)unused;
    name[0] = 0;
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, "Static") == 0) {
        watchStatic(window);
    } else if (appTitle && !appSeen && IsWindowVisible(window)) {
        char title[256];
        title[0] = 0;
        GetWindowTextA(window, title, sizeof title);
        if (lstrcmpA(title, appTitle) == 0) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            recordText(&out, "app");
            tab();
            recordNumber(&out, GetTickCount() - started);
            tab();
            recordNumber(&out, pid);
            flushLine();
            appSeen = 1;
        }
    }
    return TRUE;
}

static void poll(void)
{
    int i;
    for (i = 0; i < watchedCount; ++i)
        watched[i].alive = 0;
    EnumWindows(visit, 0);
    for (i = 0; i < watchedCount; ++i) {
        if (watched[i].alive || !watched[i].window)
            continue;
        recordText(&out, "gone");
        tab();
        recordNumber(&out, GetTickCount() - started);
        tab();
        recordNumber(&out, watched[i].pid);
        flushLine();
        watched[i].window = NULL;  /* a handle may be given out again later */
    }
}

int main(int argc, char **argv)
{
    const char *stopPath;
    DWORD limit;
    if (argc < 4)
        return 2;
    outPath = argv[1];
    stopPath = argv[2];
    limit = strtoul(argv[3], NULL, 10);
    appTitle = argc > 4 ? argv[4] : NULL;
    started = GetTickCount();
    recordText(&out, "screen");
    tab();
    recordNumber(&out, (unsigned long)GetSystemMetrics(SM_CXSCREEN));
    tab();
    recordNumber(&out, (unsigned long)GetSystemMetrics(SM_CYSCREEN));
    recordRaw(&out, "\nready", 6);
    flushLine();
    for (;;) {
        poll();
        if (GetFileAttributesA(stopPath) != INVALID_FILE_ATTRIBUTES) {
            recordField(&out, "done", "stop");
            break;
        }
        if (GetTickCount() - started >= limit) {
            recordField(&out, "done", "limit");
            break;
        }
        Sleep(10);
    }
    recordFlush(&out, outPath);
    return 0;
}
