// Registry runtime search: the newest registered Java runtime within the configured
// version range, over both vendors' keys and, on 64-bit Windows, both registry views.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

const int NameCapacity = 1024;
const int ValueCapacity = 1024;

static const char* const JavaSoftJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
static const char* const JavaSoftJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
static const char* const IbmJreKey = "SOFTWARE\\IBM\\Java2 Runtime Environment";
static const char* const IbmJdkKey = "SOFTWARE\\IBM\\Java Development Kit";

// Version names compare as plain text: 1.10.0 sorts below 1.6.0 on purpose, as runtimes
// have always been ranked this way.
static int isWantedVersion(const char* name) {
    return textCompare(name, state.minVersion) >= 0 &&
           (!state.maxVersion[0] || textCompare(name, state.maxVersion) <= 0) &&
           textCompare(name, state.bestVersion) > 0;
}

// Records name as the best match. A name too long for bestVersion, or whose key path
// does not fit bestKey, could only be kept cut, and a cut name or path would name
// another key: such a subkey is passed over, and the best match stays as it was.
static int takeBestMatch(const char* keyPath, const char* name, int flags) {
    char key[PathCapacity];
    if (textLength(name) >= (int)sizeof state.bestVersion) return 0;
    if (!textCopy(key, sizeof key, keyPath) || !appendPathComponent(key, sizeof key, name))
        return 0;
    textCopy(state.bestVersion, sizeof state.bestVersion, name);
    textCopy(state.bestKey, sizeof state.bestKey, key);
    state.bestSearchFlags = flags;
    return 1;
}

void scanVersionSubkeys(RegKey key, const char* keyPath, int flags) {
    char name[NameCapacity];
    zeroFill(name, sizeof name);
    unsigned length = NameCapacity;
    for (unsigned index = 0; enumRegistrySubkey(key, index, name, &length) == 0; index++) {
        // The name ends at the length the enumeration reports, never past the buffer.
        name[length < (unsigned)NameCapacity ? length : NameCapacity - 1] = 0;
        if (isWantedVersion(name) && takeBestMatch(keyPath, name, flags))
            logLine("Match:\t\t%s\\%s\n", keyPath, name);
        else
            logLine("Ignore:\t\t%s\\%s\n", keyPath, name);
        length = NameCapacity;
    }
}

void searchRegistryViews(const char* keyPath, int flags) {
    RegKey key = nullptr;
    logLine("64-bit search:\t%s...\n", keyPath);
    if (state.has64BitView && openRegistryKey(RegLocalMachine, keyPath, 1, &key) == 0) {
        scanVersionSubkeys(key, keyPath, flags | SearchView64);
        closeRegistryKey(key);
        // The best match of the whole run decides, not only this key's.
        if (state.bestSearchFlags & SearchView64) {
            logLine("Using 64-bit runtime.\n");
            return;
        }
    }
    logLine("32-bit search:\t%s...\n", keyPath);
    if (openRegistryKey(RegLocalMachine, keyPath, 0, &key) == 0) {
        scanVersionSubkeys(key, keyPath, flags);
        closeRegistryKey(key);
    }
}

void searchVendorKeys(const char* jreKeyPath, const char* jdkKeyPath, int preference) {
    if (preference == 2 || preference == 3) {
        searchRegistryViews(jdkKeyPath, SearchJdk);
        if (preference != 3) searchRegistryViews(jreKeyPath, SearchJre);
    } else {
        searchRegistryViews(jreKeyPath, SearchJre);
        if (preference != 0) searchRegistryViews(jdkKeyPath, SearchJdk);
    }
}

// Builds the home from the "JavaHome" data into found (capacity bytes): the text up to
// its terminator or the end of the reported size, whichever comes first, and "jre" for a
// development kit. A home that does not fit would name another folder: 0, and the
// search fails as for a missing value.
static int buildHome(char* found, int capacity, const unsigned char* data, unsigned size) {
    found[0] = 0;
    int count = size < (unsigned)ValueCapacity ? (int)size : ValueCapacity;
    if (!textAppendPart(found, capacity, (const char*)data, count)) return 0;
    if (state.bestSearchFlags & SearchJdk) return appendPathComponent(found, capacity, "jre");
    return 1;
}

int locateRegisteredRuntime(char* home, int capacity, int preference) {
    searchVendorKeys(JavaSoftJreKey, JavaSoftJdkKey, preference);
    if (!state.bestSearchFlags) searchVendorKeys(IbmJreKey, IbmJdkKey, preference);
    if (!state.bestSearchFlags) return 0;

    RegKey key = nullptr;
    int view64 = (state.bestSearchFlags & SearchView64) != 0;
    if (openRegistryKey(RegLocalMachine, state.bestKey, view64, &key) != 0) return 0;
    unsigned char value[ValueCapacity];
    zeroFill(value, sizeof value);
    unsigned size = ValueCapacity;
    char found[PathCapacity];
    int ok = queryRegistryValue(key, "JavaHome", value, &size) == 0 &&
             buildHome(found, capacity < PathCapacity ? capacity : PathCapacity, value, size);
    closeRegistryKey(key);
    if (!ok) return 0;
    textCopy(home, capacity, found);
    return 1;
}
