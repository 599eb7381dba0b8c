// The seam's registry reads over advapi32, which is loaded on first use.
#include "platform/win32.h"

// What the calls answer when advapi32 or one of its entries is missing.
static const LONG RegistryUnavailable = ERROR_PROC_NOT_FOUND;

static HKEY rootKey(RegistryRoot root) {
    switch (root) {
    case RegClassesRoot: return HKEY_CLASSES_ROOT;
    case RegCurrentUser: return HKEY_CURRENT_USER;
    case RegLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegUsers: return HKEY_USERS;
    case RegCurrentConfig: return HKEY_CURRENT_CONFIG;
    }
    return nullptr;
}

long openRegistryKey(RegistryRoot root, const char* path, int view64, RegKey* key) {
    const LazyEntries& advapi32 = advapi32Entries();
    if (!advapi32.regOpenKeyEx) return RegistryUnavailable;
    // Each process reads its own view without a flag; the other one is asked for.
    REGSAM otherView = processIs64Bit() ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    REGSAM access = KEY_READ | ((view64 != 0) == (processIs64Bit() != 0) ? 0 : otherView);
    HKEY opened = nullptr;
    LONG result = advapi32.regOpenKeyEx(rootKey(root), path, 0, access, &opened);
    if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
    return result;
}

long enumRegistrySubkey(RegKey key, unsigned index, char* name, unsigned* length) {
    const LazyEntries& advapi32 = advapi32Entries();
    if (!advapi32.regEnumKeyEx) return RegistryUnavailable;
    DWORD nameLength = *length;
    FILETIME written;  // received and not used
    LONG result = advapi32.regEnumKeyEx(reinterpret_cast<HKEY>(key), index, name, &nameLength,
                                        nullptr, nullptr, nullptr, &written);
    *length = nameLength;
    return result;
}

long queryRegistryValue(RegKey key, const char* name, unsigned char* data, unsigned* size) {
    const LazyEntries& advapi32 = advapi32Entries();
    if (!advapi32.regQueryValueEx) return RegistryUnavailable;
    DWORD dataSize = *size;
    DWORD type;  // received and not examined: the caller takes the bytes as they are
    LONG result = advapi32.regQueryValueEx(reinterpret_cast<HKEY>(key), name, nullptr, &type,
                                           data, &dataSize);
    *size = dataSize;
    return result;
}

void closeRegistryKey(RegKey key) {
    const LazyEntries& advapi32 = advapi32Entries();
    if (advapi32.regCloseKey && key) advapi32.regCloseKey(reinterpret_cast<HKEY>(key));
}
