// Shared by the win32*.cpp files only: the Windows headers and the table of lazily
// loaded entry points.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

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
    entry(messageBox, MessageBoxA)                     \
    entry(messageBoxWide, MessageBoxW)                 \
    entry(getWindowTextWide, GetWindowTextW)

#define PLATFORM_SHELL32_ENTRIES(entry) \
    entry(shellExecute, ShellExecuteA) \
    entry(setAppUserModelId, SetCurrentProcessExplicitAppUserModelID)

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

// UTF-8 and UTF-16 for the seam functions that go through the wide calls when the 8-bit
// ones cannot be trusted with UTF-8 (win32_utf8.cpp). Both answer 0 when the text does not
// fit its destination whole; capacities count elements with the terminator.
// From UTF-8: invalid sequences become U+FFFD. Answers the count written with the NUL.
int utf8ToWide(const char* text, wchar_t* wide, int capacity);
// To UTF-8, of the first wideLength units (-1: up to the NUL); an unpaired surrogate
// becomes U+FFFD. The length the whole text needs, without the NUL.
int utf8LengthOfWide(const wchar_t* wide, int wideLength);
// Writes as many whole characters as fit capacity - 1 bytes, always terminated (never a
// part of a character): the length written.
int wideToUtf8(const wchar_t* wide, int wideLength, char* text, int capacity);

// The table, with the entries of the named library filled in on the first call. The
// thread's last-error code is the same after the call as before it, whether the load
// worked or not: failure reports read that code after a lazily loaded call. A library
// that cannot be loaded leaves its entries null, and is not tried again.
const LazyEntries& user32Entries();
const LazyEntries& shell32Entries();
const LazyEntries& advapi32Entries();

// Narrows the library search of the whole process to the system folder. Called first at
// process entry, before anything loads a library.
void restrictLibrarySearch();

// Writes out the debug log's buffered lines when the log is still open: what the normal
// end of a process did for a run-time library stream (win32_files.cpp).
void flushOpenLogStream();
