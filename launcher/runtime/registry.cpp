// Registry runtime search: the newest registered Java runtime within the configured
// version range, over both vendors' keys and, on 64-bit Windows, both registry views.
#include "runtime/runtime.h"
#include "runtime/registry_walk.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

// Version names compare as plain text: 1.10.0 sorts below 1.6.0 on purpose, as runtimes
// have always been ranked this way.
static int isWantedVersion(const char* name, const RegisteredMatch& best) {
    return textCompare(name, state.runtime.minVersion) >= 0 &&
           (!state.runtime.maxVersion[0] || textCompare(name, state.runtime.maxVersion) <= 0) &&
           textCompare(name, best.version) > 0;
}

// Records name as the best match. A name too long for the match's version, or whose key
// path does not fit its key, could only be kept cut, and a cut name or path would name
// another key: such a subkey is passed over, and the best match stays as it was.
static int takeBestMatch(const char* keyPath, const char* name, int flags, RegisteredMatch& best) {
    char key[PathCapacity];
    if (textLength(name) >= (int)sizeof best.version) return 0;
    if (!textCopy(key, sizeof key, keyPath) || !appendPathComponent(key, sizeof key, name))
        return 0;
    textCopy(best.version, sizeof best.version, name);
    textCopy(best.key, sizeof best.key, key);
    best.flags = flags;
    return 1;
}

// One version subkey, ranked against the best match so far (context).
static void rankVersion(const Installation& found, void* context) {
    RegisteredMatch& best = *static_cast<RegisteredMatch*>(context);
    const char* keyPath = found.layout->key;
    int flags = (found.layout->kit ? SearchJdk : SearchJre) | (found.view64 ? SearchView64 : 0);
    if (isWantedVersion(found.name, best) && takeBestMatch(keyPath, found.name, flags, best))
        logLine("Match:\t\t%s\\%s\n", keyPath, found.name);
    else
        logLine("Ignore:\t\t%s\\%s\n", keyPath, found.name);
}

int scanVersionSubkeys(const KeyLayout& layout, int view64, RegisteredMatch& best) {
    return forEachInstallation(RegLocalMachine, layout, view64, rankVersion, &best);
}

static void searchRegistryViews(const KeyLayout& layout, RegisteredMatch& best) {
    logLine("64-bit search:\t%s...\n", layout.key);
    if (state.exe.has64BitView && scanVersionSubkeys(layout, 1, best)) {
        // The best match of the whole run decides, not only this key's.
        if (best.flags & SearchView64) {
            logLine("Using 64-bit runtime.\n");
            return;
        }
    }
    logLine("32-bit search:\t%s...\n", layout.key);
    scanVersionSubkeys(layout, 0, best);
}

static void searchVendorKeys(int vendor, int preference, RegisteredMatch& best) {
    const KeyLayout* order[2];
    int count = classicKeyOrder(vendor, preference, order);
    for (int i = 0; i < count; i++) searchRegistryViews(*order[i], best);
}

int locateRegisteredRuntime(char* home, int capacity, int preference, RegisteredMatch& best) {
    best.version[0] = 0;
    best.key[0] = 0;
    best.flags = 0;
    // A vendor's keys are searched only when the ones before it matched nothing.
    for (int vendor = 0; vendor < ClassicVendorCount && !best.flags; vendor++)
        searchVendorKeys(vendor, preference, best);
    if (!best.flags) return 0;

    // A home that does not fit fails the search as a missing value does.
    char found[PathCapacity];
    if (readHomeValue(RegLocalMachine, best.key, (best.flags & SearchView64) != 0, JavaHomeValue,
                      (best.flags & SearchJdk) != 0, found, capacity < PathCapacity ? capacity : PathCapacity) !=
        HomeFound)
        return 0;
    textCopy(home, capacity, found);
    return 1;
}

int locateRegisteredRuntime(char* home, int capacity, int preference) {
    RegisteredMatch best;
    return locateRegisteredRuntime(home, capacity, preference, best);
}
