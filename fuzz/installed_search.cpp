// Fuzz target: the search over installed runtimes over fuzzed installations, release
// files, version ranges and source lists; and the numeric version order against a model.
//
// Input fields: 0 control bytes: [0] flags (1: WOW64, 2: debug log, 4: numeric order),
// [1] the preference (a signed byte), [2] capacity choice; 1 the lowest version; 2 the
// highest version (empty: none); 3 the source list as configured (";" between names);
// 4, 5, ... installations: a byte that picks the layout (bits 0-2), the root (bit 3: the
// user's), the view (bits 4-5: default, 64-bit, both, default) and whether the home holds
// bin\javaw.exe (bit 6), then the subkey's name, a 0x1F byte, the home, a 0x1F byte and
// the release file's content (none when the field has no second 0x1F byte).
#include <algorithm>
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

// Where each layout puts its home: the key, the place below the installation's subkey,
// and the value.
struct Layout {
    const char* key;
    const char* below;
    const char* value;
    const char* source;  // the source that reads it
};
const Layout Layouts[] = {
    {"SOFTWARE\\Eclipse Adoptium\\JDK", "\\hotspot\\MSI", "Path", "adoptium"},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", "\\openj9\\MSI", "Path", "adoptium"},
    {"SOFTWARE\\Microsoft\\JDK", "\\hotspot\\MSI", "Path", "microsoft"},
    {"SOFTWARE\\Azul Systems\\Zulu", "", "InstallationPath", "zulu"},
    {"SOFTWARE\\BellSoft\\Liberica", "", "InstallationPath", "liberica"},
    {"SOFTWARE\\Semeru\\JRE", "\\openj9\\MSI", "Path", "semeru"},
    {"SOFTWARE\\JavaSoft\\JDK", "", "JavaHome", "javasoft-9"},
    {"SOFTWARE\\JavaSoft\\Java Runtime Environment", "", "JavaHome", "javasoft"},
};

// The names in the source list, as the search splits it.
std::vector<std::string> listedSources(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(';', start);
        names.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return names;
        start = end + 1;
    }
}

// A registry value as the last scripting of it left it: key path, root and tree.
struct Installed {
    std::string path;
    RegistryRoot root;
    int tree;  // 0: the default view, 1: the 64-bit view
    std::string folder;
    bool reachable;
};

// The numeric order as the configuration describes it, written independently: the
// version's numbers as digit strings without leading zeros.
std::vector<std::string> numbersOf(const std::string& version) {
    size_t at = 0;
    while (at < version.size() && !(version[at] >= '0' && version[at] <= '9')) at++;
    std::vector<std::string> numbers;
    for (;;) {
        size_t end = at;
        while (end < version.size() && version[end] >= '0' && version[end] <= '9') end++;
        if (end == at) break;
        std::string digits = version.substr(at, end - at);
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        numbers.push_back(digits);
        if (end + 1 < version.size() && std::string("._-+").find(version[end]) != std::string::npos &&
            version[end + 1] >= '0' && version[end + 1] <= '9')
            at = end + 1;
        else
            break;
    }
    if (numbers.size() > 1 && numbers[0] == "1" && version.find("1.") == version.find_first_of("0123456789"))
        numbers.erase(numbers.begin());
    return numbers;
}

int modelCompare(const std::string& a, const std::string& b) {
    std::vector<std::string> x = numbersOf(a), y = numbersOf(b);
    for (size_t i = 0; i < x.size() && i < y.size(); i++) {
        if (x[i].size() != y[i].size()) return x[i].size() < y[i].size() ? -1 : 1;
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

int sign(int value) { return value < 0 ? -1 : value > 0; }

// The release version of an installation that could win (reachable, a home that fits, with
// its launcher): false for one that cannot.
bool eligibleVersion(const Installed& installed, char* version, int capacity) {
    return installed.reachable && !installed.folder.empty() && installed.folder.size() <= 200 &&
           fake::fileExists(installed.folder + "\\bin\\javaw.exe") &&
           readReleaseVersion(installed.folder.c_str(), version, capacity);
}

// Within the configured range, as the launcher compares.
bool inRange(const char* version) {
    return compareVersions(version, state.runtime.minVersion, state.runtime.numericVersions) >= 0 &&
           (!state.runtime.maxVersion[0] || compareVersions(version, state.runtime.maxVersion, state.runtime.numericVersions) <= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable("");
    unsigned flags = fields.byte(0, 0);
    bool wow64 = flags & 1;
    fake::setWow64(wow64);
    state.exe.isWow64 = wow64;
    state.exe.has64BitView = wow64;  // what detectWow64 leaves for a 32-bit launcher
    if (flags & 2) openDebugLog();
    state.runtime.numericVersions = (flags & 4) != 0;
    int preference = (signed char)fields.byte(0, 1);
    textCopy(state.runtime.minVersion, sizeof state.runtime.minVersion, cText(fields.at(1)).c_str());
    textCopy(state.runtime.maxVersion, sizeof state.runtime.maxVersion, cText(fields.at(2)).c_str());
    std::string sources = cText(fields.at(3));

    // The numeric order against the model, over the range's two texts.
    std::string minText = state.runtime.minVersion, maxText = state.runtime.maxVersion;
    FUZZ_CHECK(sign(compareNumericVersions(minText.c_str(), maxText.c_str())) == modelCompare(minText, maxText),
               "\"%s\" against \"%s\": %d, the model says %d", shown(minText).c_str(), shown(maxText).c_str(),
               compareNumericVersions(minText.c_str(), maxText.c_str()), modelCompare(minText, maxText));
    FUZZ_CHECK(compareVersions(minText.c_str(), minText.c_str(), 1) == 0, "\"%s\" is not equal to itself",
               shown(minText).c_str());

    std::vector<std::string> listed = listedSources(sources);
    std::vector<Installed> installed;
    for (size_t i = 4; i < fields.count(); i++) {
        const std::string& field = fields.at(i);
        unsigned selector = fields.byte(i, 0);
        std::string rest = field.size() > 1 ? field.substr(1) : "";
        size_t first = rest.find('\x1f');
        size_t second = first == std::string::npos ? first : rest.find('\x1f', first + 1);
        std::string name = rest.substr(0, first);
        std::string home = first == std::string::npos ? "" : rest.substr(first + 1, second - first - 1);
        for (char& c : name)
            if (c == '\\' || c == 0) c = '_';
        if (name.empty()) name = "_";
        if (name.size() > 255) name.resize(255);
        const Layout& layout = Layouts[selector & 7];
        RegistryRoot root = selector & 8 ? RegCurrentUser : RegLocalMachine;
        unsigned viewBits = (selector >> 4) & 3;
        fake::View view = viewBits == 1 ? fake::View64 : viewBits == 2 ? fake::BothViews : fake::View32;
        std::string path = std::string(layout.key) + "\\" + name + layout.below;
        fake::setRegistryString(root, path, layout.value, home, view);
        std::string folder = cText(home);
        bool sourceListed = std::find(listed.begin(), listed.end(), layout.source) != listed.end() &&
                            (std::string(layout.source) != "javasoft" || preference != 3);
        for (int tree = 0; tree < 2; tree++) {
            if (!(view & (tree ? fake::View64 : fake::View32))) continue;
            // Names differ in case only: the key is the same one.
            for (Installed& earlier : installed)
                if (earlier.root == root && earlier.tree == tree && upperAscii(earlier.path) == upperAscii(path))
                    earlier.reachable = false;
            installed.push_back({path, root, tree, folder,
                                 sourceListed && name.size() < 128 && (tree == 0 || wow64)});
        }
        if (folder.empty() || folder.size() > 200) continue;
        if (selector & 64) fake::addFile(folder + "\\bin\\javaw.exe", 1000);
        if (second != std::string::npos) fake::addFile(folder + "\\release", rest.substr(second + 1));
    }

    const int capacities[] = {1, 2, 16, 259, 260, 261};
    int capacity = capacities[fields.byte(0, 2) % (sizeof capacities / sizeof capacities[0])];
    std::vector<char> home = guardedBuffer(capacity);
    InstalledCandidate best;
    int result = locateInstalledRuntime(home.data(), capacity, preference, sources.c_str(), best);

    checkStateTexts();
    FUZZ_CHECK(result == 0 || result == 1, "result %d", result);
    if (!result) {
        FUZZ_CHECK(untouched(home), "a failed search wrote into home");
        FUZZ_CHECK(fake::lastErrorCode() == 0, "a failed search leaves error %u", fake::lastErrorCode());
        // Every home that can win fits 260 bytes: then a failure means no candidate fits.
        if (capacity >= PathCapacity)
            for (const Installed& other : installed) {
                char version[ShortCapacity];
                if (!eligibleVersion(other, version, sizeof version)) continue;
                FUZZ_CHECK(!inRange(version),
                           "nothing found, but \"%s\" in %s is in range", shown(version).c_str(),
                           shown(other.folder).c_str());
            }
    } else {
        FUZZ_CHECK(std::string(home.data()) == best.home, "home \"%s\" is not the best \"%s\"",
                   shown(home.data()).c_str(), shown(best.home).c_str());
        FUZZ_CHECK(fake::fileExists(std::string(best.home) + "\\bin\\javaw.exe") ||
                       fake::fileExists(std::string(best.home) + "bin\\javaw.exe"),
                   "the winner \"%s\" has no launcher", shown(best.home).c_str());
        FUZZ_CHECK(best.version[0] && compareVersions(best.version, state.runtime.minVersion, state.runtime.numericVersions) >= 0 &&
                       (!state.runtime.maxVersion[0] ||
                        compareVersions(best.version, state.runtime.maxVersion, state.runtime.numericVersions) <= 0),
                   "the winner's version \"%s\" is outside \"%s\" to \"%s\"", shown(best.version).c_str(),
                   state.runtime.minVersion, state.runtime.maxVersion);
        // No reachable home with a launcher has a release version above the winner's in range.
        for (const Installed& other : installed) {
            char version[ShortCapacity];
            if (!eligibleVersion(other, version, sizeof version)) continue;
            FUZZ_CHECK(!inRange(version) || compareVersions(version, best.version, state.runtime.numericVersions) <= 0,
                       "\"%s\" in %s is newer than the winner \"%s\"", shown(version).c_str(),
                       shown(other.folder).c_str(), shown(best.version).c_str());
        }
    }
    checkCleanWorld();
    return 0;
}
