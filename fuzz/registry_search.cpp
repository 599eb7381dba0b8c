// Fuzz target: the registry runtime search over fuzzed version subkey names, version
// ranges, preferences and JavaHome data. Without WOW64 the outcome is checked against a
// model of the search; with it, the invariants that hold in every view.
//
// Input fields: 0 control bytes: [0] the preference (a signed byte), [1] flags (1: WOW64,
// 2: debug log), [2] capacity choice; 1 the lowest version; 2 the highest version (empty:
// none); 3, 4, ... subkeys: a byte that picks the vendor key (bits 0-1: JavaSoft runtime,
// JavaSoft kit, IBM runtime, IBM kit) and the view (bits 2-3: default, 64-bit, both,
// default) and whether JavaHome is written (bit 4), then the name, a 0x1F byte and the
// JavaHome data.
#include <string>
#include <vector>

#include "common/text.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"
#include "runtime/runtime.h"

using namespace fuzz;

namespace {

const char* const VendorKeys[] = {
    "SOFTWARE\\JavaSoft\\Java Runtime Environment",
    "SOFTWARE\\JavaSoft\\Java Development Kit",
    "SOFTWARE\\IBM\\Java2 Runtime Environment",
    "SOFTWARE\\IBM\\Java Development Kit",
};

struct Subkey {
    std::string name;      // as first created: later names that differ only in case are the same key
    bool hasHome = false;  // in the default view
    std::string home;
};

// The default view's subkeys of each vendor key, in order of creation.
std::vector<Subkey> defaultView[4];

Subkey* findSubkey(int key, const std::string& name) {
    for (Subkey& subkey : defaultView[key])
        if (upperAscii(subkey.name) == upperAscii(name)) return &subkey;
    return nullptr;
}

struct Best {
    int key = -1;
    std::string name;
};

// One vendor key as scanVersionSubkeys ranks it.
void scan(int key, Best& best) {
    for (const Subkey& subkey : defaultView[key]) {
        const std::string& name = subkey.name;
        bool wanted = textCompare(name.c_str(), state.runtime.minVersion) >= 0 &&
                      (!state.runtime.maxVersion[0] || textCompare(name.c_str(), state.runtime.maxVersion) <= 0) &&
                      textCompare(name.c_str(), best.name.c_str()) > 0;
        bool fits = name.size() < 128 && std::string(VendorKeys[key]).size() + 1 + name.size() < 260;
        if (wanted && fits) best = {key, name};
    }
}

void searchVendor(int jreKey, int preference, Best& best) {
    int jdkKey = jreKey + 1;
    if (preference == 2 || preference == 3) {
        scan(jdkKey, best);
        if (preference != 3) scan(jreKey, best);
    } else {
        scan(jreKey, best);
        if (preference != 0) scan(jdkKey, best);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable("");
    int preference = (signed char)fields.byte(0, 0);
    unsigned flags = fields.byte(0, 1);
    bool wow64 = flags & 1;
    fake::setWow64(wow64);
    state.exe.isWow64 = wow64;
    state.exe.has64BitView = wow64;  // what detectWow64 leaves for a 32-bit launcher
    if (flags & 2) openDebugLog();
    textCopy(state.runtime.minVersion, sizeof state.runtime.minVersion, cText(fields.at(1)).c_str());
    textCopy(state.runtime.maxVersion, sizeof state.runtime.maxVersion, cText(fields.at(2)).c_str());

    for (auto& view : defaultView) view.clear();
    for (size_t i = 3; i < fields.count(); i++) {
        const std::string& field = fields.at(i);
        unsigned selector = fields.byte(i, 0);
        std::string rest = field.size() > 1 ? field.substr(1) : "";
        size_t separator = rest.find('\x1f');
        std::string name = rest.substr(0, separator);
        std::string home = separator == std::string::npos ? "" : rest.substr(separator + 1);
        // Names as the registry can hold them: no backslash, no NUL, 1 to 255 characters.
        for (char& c : name)
            if (c == '\\' || c == 0) c = '_';
        if (name.empty()) name = "_";
        if (name.size() > 255) name.resize(255);
        int key = (int)(selector & 3);
        unsigned viewBits = (selector >> 2) & 3;
        fake::View view = viewBits == 1 ? fake::View64 : viewBits == 2 ? fake::BothViews : fake::View32;
        std::string path = std::string(VendorKeys[key]) + "\\" + name;
        fake::addRegistryKey(RegLocalMachine, path, view);
        if (selector & 16) fake::setRegistryValue(RegLocalMachine, path, "JavaHome", home, view);
        if (view & fake::View32) {
            Subkey* subkey = findSubkey(key, name);
            if (!subkey) {
                defaultView[key].push_back(Subkey{name, false, ""});
                subkey = &defaultView[key].back();
            }
            if (selector & 16) {
                subkey->hasHome = true;
                subkey->home = home;
            }
        }
    }

    const int capacities[] = {1, 2, 4, 16, 100, 259, 260, 261, 1024};
    int capacity = capacities[fields.byte(0, 2) % (sizeof capacities / sizeof capacities[0])];
    std::vector<char> home = guardedBuffer(capacity);
    RegisteredMatch match;
    int result = locateRegisteredRuntime(home.data(), capacity, preference, match);

    checkStateTexts();
    FUZZ_CHECK(terminatedWithin(match.version, sizeof match.version) && terminatedWithin(match.key, sizeof match.key),
               "the best match is not terminated within its buffers");
    FUZZ_CHECK(result == 0 || result == 1, "result %d", result);
    if (result) FUZZ_CHECK(terminatedWithin(home.data(), (size_t)capacity), "home not terminated within %d", capacity);
    else FUZZ_CHECK(untouched(home), "a failed search wrote into home");
    if (match.flags) {
        std::string best = match.version;
        FUZZ_CHECK(textCompare(match.version, state.runtime.minVersion) >= 0 &&
                       (!state.runtime.maxVersion[0] || textCompare(match.version, state.runtime.maxVersion) <= 0),
                   "best version \"%s\" outside \"%s\" to \"%s\"", shown(best).c_str(), state.runtime.minVersion,
                   state.runtime.maxVersion);
        std::string bestKey = match.key;
        FUZZ_CHECK(bestKey.size() > best.size() && bestKey.compare(bestKey.size() - best.size() - 1, std::string::npos,
                                                                   "\\" + best) == 0,
                   "best key \"%s\" does not end with \"\\%s\"", shown(bestKey).c_str(), shown(best).c_str());
    }

    if (!wow64) {
        Best best;
        searchVendor(0, preference, best);
        if (best.key < 0) searchVendor(2, preference, best);
        std::string expectedHome;
        int expected = 0;
        if (best.key >= 0) {
            FUZZ_CHECK(match.version == best.name && match.key == std::string(VendorKeys[best.key]) + "\\" + best.name,
                       "best match \"%s\" (%s), expected \"%s\" of key %d", shown(match.version).c_str(),
                       shown(match.key).c_str(), shown(best.name).c_str(), best.key);
            const Subkey* subkey = findSubkey(best.key, best.name);
            if (subkey->hasHome && subkey->home.size() <= 1024) {
                expectedHome = cText(subkey->home);
                if (best.key % 2) {  // a development kit: its runtime lies in "jre"
                    if (expectedHome.empty() || expectedHome.back() != '\\') expectedHome += '\\';
                    expectedHome += "jre";
                }
                expected = (int)expectedHome.size() < std::min(capacity, 260);
            }
        } else {
            FUZZ_CHECK(match.flags == 0, "a best match where the model has none: \"%s\"",
                       shown(match.version).c_str());
        }
        FUZZ_CHECK(result == expected, "result %d, expected %d (home \"%s\", capacity %d)", result, expected,
                   shown(expectedHome).c_str(), capacity);
        if (result)
            FUZZ_CHECK(std::string(home.data()) == expectedHome, "home \"%s\", expected \"%s\"",
                       shown(home.data()).c_str(), shown(expectedHome).c_str());
    }
    checkCleanWorld();
    return 0;
}
