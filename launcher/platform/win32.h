// Shared by the win32*.cpp files only: the Windows headers and the table of lazily
// loaded entry points.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"

// The seam's handle types are pointers to incomplete types: each carries the system's
// handle unchanged, converted with reinterpret_cast at the boundary.

// user32, shell32 and advapi32 are not imported at load time: a plain launch with a
// shipped runtime needs none of them, and under Wine each imported library costs tens of
// milliseconds at every start. Each is loaded the first time one of its functions is
// needed, and all of its entries are looked up then. Every member has the exact type of
// the system function it stands for; an entry missing from its library stays null.
#define PLATFORM_USER32_ENTRIES(entry)                 \
    entry(findWindowEx, FindWindowExA)                 \
    entry(getWindowText, GetWindowTextA)               \
    entry(showWindow, ShowWindow)                      \
    entry(setForegroundWindow, SetForegroundWindow)    \
    entry(getWindowThreadProcessId, GetWindowThreadProcessId) \
    entry(getWindowLong, GetWindowLongA)               \
    entry(enumWindows, EnumWindows)                    \
    entry(createWindowEx, CreateWindowExA)             \
    entry(loadImage, LoadImageA)                       \
    entry(sendMessage, SendMessageA)                   \
    entry(getWindowRect, GetWindowRect)                \
    entry(getSystemMetrics, GetSystemMetrics)          \
    entry(setWindowPos, SetWindowPos)                  \
    entry(updateWindow, UpdateWindow)                  \
    entry(setTimer, SetTimer)                          \
    entry(killTimer, KillTimer)                        \
    entry(getMessage, GetMessageA)                     \
    entry(translateMessage, TranslateMessage)          \
    entry(dispatchMessage, DispatchMessageA)           \
    entry(postQuitMessage, PostQuitMessage)            \
    entry(messageBox, MessageBoxA)

#define PLATFORM_SHELL32_ENTRIES(entry) \
    entry(shellExecute, ShellExecuteA)

#define PLATFORM_ADVAPI32_ENTRIES(entry)   \
    entry(regOpenKeyEx, RegOpenKeyExA)     \
    entry(regEnumKeyEx, RegEnumKeyExA)     \
    entry(regQueryValueEx, RegQueryValueExA) \
    entry(regCloseKey, RegCloseKey)

#define PLATFORM_DECLARE_ENTRY(member, function) decltype(&::function) member;

struct LazyEntries {
    PLATFORM_USER32_ENTRIES(PLATFORM_DECLARE_ENTRY)
    PLATFORM_SHELL32_ENTRIES(PLATFORM_DECLARE_ENTRY)
    PLATFORM_ADVAPI32_ENTRIES(PLATFORM_DECLARE_ENTRY)
};

// The table, with the entries of the named library filled in on the first call. The
// thread's last-error code is the same after the call as before it, whether the load
// worked or not: failure reports read that code after a lazily loaded call. A library
// that cannot be loaded leaves its entries null, and is not tried again.
const LazyEntries& user32Entries();
const LazyEntries& shell32Entries();
const LazyEntries& advapi32Entries();

// Writes out the debug log's buffered lines when the log is still open: what the normal
// end of a process did for a run-time library stream (win32_files.cpp).
void flushOpenLogStream();
