/* Reads and dismisses message boxes for the end-to-end tests.
   boxwatch.exe OUTFILE STOPFILE LIMIT_MS [COUNT]
   Watches for visible message boxes (class "#32770") until COUNT boxes have been handled
   (COUNT 0 or absent: no count), the file STOPFILE exists, or LIMIT_MS have passed. For
   each box it appends "box\tCAPTION\tTEXT\tBUTTONS\tICON\tPID\tWCAPTION\tWTEXT\tFRONT"
   (BUTTONS: the ids of the push buttons present, comma-separated; ICON: 1 when the box shows
   an icon; WCAPTION and WTEXT: caption and text read through the wide calls, as UTF-8;
   FRONT: 1 when the box is the foreground window as the watcher finds it) and presses
   OK; at the end "done\tCOUNT\tREASON" with REASON count, stop or limit. */
#include <windows.h>
#include <stdlib.h>

#include "record.h"

#define BoxTextId 0xFFFF /* the static control that holds a message box's text */
#define BoxIconId 0x0440 /* the static control that holds its icon */

static char lineData[32768];
static RecordBuffer out = {lineData, 0, sizeof lineData};

static HWND findVisibleBox(void)
{
    HWND box = NULL;
    while ((box = FindWindowExA(NULL, box, "#32770", NULL)) != NULL)
        if (IsWindowVisible(box))
            return box;
    return NULL;
}

static void describe(HWND box)
{
    static char text[8192];
    static WCHAR wide[4096];
    static const int buttonIds[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDCLOSE, IDHELP, IDTRYAGAIN, IDCONTINUE};
    HWND icon = GetDlgItem(box, BoxIconId);
    DWORD pid = 0;
    int i, first = 1;

    recordText(&out, "box\t");
    text[0] = 0;
    GetWindowTextA(box, text, sizeof text);
    recordEscaped(&out, text);
    recordRaw(&out, "\t", 1);
    text[0] = 0;
    GetDlgItemTextA(box, BoxTextId, text, sizeof text);
    recordEscaped(&out, text);
    recordRaw(&out, "\t", 1);
    for (i = 0; i < (int)(sizeof buttonIds / sizeof buttonIds[0]); ++i) {
        HWND button = GetDlgItem(box, buttonIds[i]);
        if (!button || !IsWindowVisible(button))
            continue;
        if (!first)
            recordRaw(&out, ",", 1);
        recordNumber(&out, (unsigned long)buttonIds[i]);
        first = 0;
    }
    recordRaw(&out, "\t", 1);
    recordNumber(&out, icon && IsWindowVisible(icon) && SendMessageA(icon, STM_GETICON, 0, 0) ? 1 : 0);
    recordRaw(&out, "\t", 1);
    GetWindowThreadProcessId(box, &pid);
    recordNumber(&out, pid);
    recordRaw(&out, "\t", 1);
    wide[0] = 0;
    GetWindowTextW(box, wide, sizeof wide / sizeof wide[0]);
    recordEscaped(&out, utf8Of(wide, text, sizeof text));
    recordRaw(&out, "\t", 1);
    wide[0] = 0;
    GetDlgItemTextW(box, BoxTextId, wide, sizeof wide / sizeof wide[0]);
    recordEscaped(&out, utf8Of(wide, text, sizeof text));
    recordRaw(&out, "\t", 1);
    recordNumber(&out, GetForegroundWindow() == box ? 1 : 0);
    recordRaw(&out, "\n", 1);
}

/* Clicks OK (or, lacking one, closes the box) and waits until the box is gone. */
static void dismiss(HWND box)
{
    int tries;
    for (tries = 0; tries < 50 && IsWindow(box); ++tries) {
        HWND ok = GetDlgItem(box, IDOK);
        if (tries % 10 == 0) {
            if (ok)
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)ok);
            else
                PostMessageA(box, WM_CLOSE, 0, 0);
        }
        Sleep(20);
    }
}

int main(int argc, char **argv)
{
    const char *outFile, *stopFile, *reason;
    DWORD start = GetTickCount(), limit;
    unsigned long wanted, handled = 0;

    if (argc < 4)
        return 2;
    outFile = argv[1];
    stopFile = argv[2];
    limit = strtoul(argv[3], NULL, 10);
    wanted = argc > 4 ? strtoul(argv[4], NULL, 10) : 0;
    for (;;) {
        HWND box = findVisibleBox();
        if (box) {
            Sleep(20); /* let the box finish painting its controls */
            describe(box);
            recordFlush(&out, outFile);
            dismiss(box);
            ++handled;
            if (wanted && handled >= wanted) {
                reason = "count";
                break;
            }
            continue;
        }
        if (GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES) {
            reason = "stop";
            break;
        }
        if (GetTickCount() - start >= limit) {
            reason = "limit";
            break;
        }
        Sleep(10);
    }
    recordText(&out, "done\t");
    recordNumber(&out, handled);
    recordRaw(&out, "\t", 1);
    recordText(&out, reason);
    recordRaw(&out, "\n", 1);
    recordFlush(&out, outFile);
    return 0;
}
