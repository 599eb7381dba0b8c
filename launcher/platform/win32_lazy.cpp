// The table of entry points of the libraries the launcher loads on first use, and the
// loading itself.
#include "platform/win32.h"

static LazyEntries entries;

// GetProcAddress answers a generic function type; each member knows its real one. The
// detour through void (*)() is the conversion the compiler accepts between unrelated
// function types.
typedef void (*AnyEntry)();
static AnyEntry systemEntry(HMODULE library, const char* name) {
    return reinterpret_cast<AnyEntry>(GetProcAddress(library, name));
}

#define PLATFORM_BIND_ENTRY(member, function) \
    entries.member = reinterpret_cast<decltype(entries.member)>(systemEntry(library, #function));

static void bindUser32(HMODULE library) { PLATFORM_USER32_ENTRIES(PLATFORM_BIND_ENTRY) }
static void bindShell32(HMODULE library) { PLATFORM_SHELL32_ENTRIES(PLATFORM_BIND_ENTRY) }
static void bindAdvapi32(HMODULE library) { PLATFORM_ADVAPI32_ENTRIES(PLATFORM_BIND_ENTRY) }

struct LazyLibrary {
    const char* name;
    void (*bind)(HMODULE library);
    int tried;  // loaded or found missing: either way never tried again
};

static LazyLibrary user32 = {"user32.dll", bindUser32, 0};
static LazyLibrary shell32 = {"shell32.dll", bindShell32, 0};
static LazyLibrary advapi32 = {"advapi32.dll", bindAdvapi32, 0};

static const LazyEntries& loadOnce(LazyLibrary* library) {
    if (!library->tried) {
        library->tried = 1;
        DWORD savedError = GetLastError();
        if (HMODULE module = LoadLibraryA(library->name)) library->bind(module);
        SetLastError(savedError);
    }
    return entries;
}

const LazyEntries& user32Entries() { return loadOnce(&user32); }
const LazyEntries& shell32Entries() { return loadOnce(&shell32); }
const LazyEntries& advapi32Entries() { return loadOnce(&advapi32); }
