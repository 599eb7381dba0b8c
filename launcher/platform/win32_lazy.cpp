// The table of entry points of the libraries the launcher loads on first use, the
// loading itself, and the narrowing of the library search that every load relies on.
#include "platform/win32.h"

#include "common/text.h"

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
    unsigned flag;  // its bit in triedLibraries
};

static const LazyLibrary user32 = {"user32.dll", bindUser32, 1};
static const LazyLibrary shell32 = {"shell32.dll", bindShell32, 2};
static const LazyLibrary advapi32 = {"advapi32.dll", bindAdvapi32, 4};
// A library loaded or found missing: either way never tried again.
static unsigned triedLibraries;

// By its full path in the system folder: a bare name would be looked for in the
// executable's folder first, and a library planted beside a downloaded application
// would run in its place.
static HMODULE loadFromSystemFolder(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path || !appendPathComponent(path, sizeof path, name))
        return nullptr;
    return LoadLibraryA(path);
}

static const LazyEntries& loadOnce(const LazyLibrary* library) {
    if (!(triedLibraries & library->flag)) {
        triedLibraries |= library->flag;
        DWORD savedError = GetLastError();
        if (HMODULE module = loadFromSystemFolder(library->name)) library->bind(module);
        SetLastError(savedError);
    }
    return entries;
}

// What the system libraries load in turn (the message box, ShellExecute and what they
// pull in) is looked for by the default search, which starts in the executable's folder
// and takes in the current directory, the configured working directory: an application
// unpacked into a downloads folder would run any library planted there. The search is
// narrowed to the system folder. SetDefaultDllDirectories is looked up because older
// systems lack it; there SetDllDirectoryA("") at least takes the current directory out.
void restrictLibrarySearch() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesEntry)(DWORD);
    const DWORD SearchSystem32 = 0x800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefaultDirectories = reinterpret_cast<SetDefaultDllDirectoriesEntry>(
        kernel ? systemEntry(kernel, "SetDefaultDllDirectories") : nullptr);
    if (!setDefaultDirectories || !setDefaultDirectories(SearchSystem32)) SetDllDirectoryA("");
}

const LazyEntries& user32Entries() { return loadOnce(&user32); }
const LazyEntries& shell32Entries() { return loadOnce(&shell32); }
const LazyEntries& advapi32Entries() { return loadOnce(&advapi32); }
