// The search over the Java runtimes that installers write today (runtime.search): the
// registry keys of each vendor, per user and per machine, in both views, and JAVA_HOME.
// Every runtime found is a candidate; the newest one in range that holds its launcher wins.
#include "runtime/runtime.h"
#include "runtime/registry_walk.h"
#include "config/choices.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

static const KeyLayout JavaSoft9Layouts[] = {
    {"SOFTWARE\\JavaSoft\\JDK", "", nullptr, "JavaHome", 0},
    {"SOFTWARE\\JavaSoft\\JRE", "", nullptr, "JavaHome", 0},
};
static const KeyLayout AdoptiumLayouts[] = {
    {"SOFTWARE\\Eclipse Adoptium\\JDK", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
    {"SOFTWARE\\Eclipse Foundation\\JDK", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
    {"SOFTWARE\\Eclipse Foundation\\JRE", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", "hotspot\\MSI", "openj9\\MSI", "Path", 0},
};
static const KeyLayout MicrosoftLayouts[] = {
    {"SOFTWARE\\Microsoft\\JDK", "hotspot\\MSI", nullptr, "Path", 0},
};
static const KeyLayout ZuluLayouts[] = {
    {"SOFTWARE\\Azul Systems\\Zulu", "", nullptr, "InstallationPath", 0},
    {"SOFTWARE\\Azul Systems\\Zulu 32-bit", "", nullptr, "InstallationPath", 0},
};
static const KeyLayout LibericaLayouts[] = {
    {"SOFTWARE\\BellSoft\\Liberica", "", nullptr, "InstallationPath", 0},
};
static const KeyLayout SemeruLayouts[] = {
    {"SOFTWARE\\Semeru\\JDK", "openj9\\MSI", nullptr, "Path", 0},
    {"SOFTWARE\\Semeru\\JRE", "openj9\\MSI", nullptr, "Path", 0},
};

struct Source {
    RuntimeSource source;
    const KeyLayout* layouts;
    int count;
};

template <int Count>
constexpr int countOf(const KeyLayout (&)[Count]) {
    return Count;
}

// Each source runtime.search may name; "javasoft" takes the classic keys in the order of
// the preference, and "java_home" reads the variable instead of the registry.
static const Source Sources[] = {
    {SourceJavaSoft, nullptr, 0},
    {SourceJavaSoft9, JavaSoft9Layouts, countOf(JavaSoft9Layouts)},
    {SourceAdoptium, AdoptiumLayouts, countOf(AdoptiumLayouts)},
    {SourceMicrosoft, MicrosoftLayouts, countOf(MicrosoftLayouts)},
    {SourceZulu, ZuluLayouts, countOf(ZuluLayouts)},
    {SourceLiberica, LibericaLayouts, countOf(LibericaLayouts)},
    {SourceSemeru, SemeruLayouts, countOf(SemeruLayouts)},
    {SourceJavaHome, nullptr, 0},
};
static const int SourceCount = (int)(sizeof Sources / sizeof Sources[0]);

static const char* rootName(RegistryRoot root) {
    return root == RegCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}
// One source's part of the search: which source it is, and the best candidate of the
// whole search so far.
struct SourceWalk {
    RuntimeSource source;
    InstalledCandidate& best;
};

static int isWanted(const char* version) {
    if (compareVersions(version, state.runtime.minVersion, state.runtime.numericVersions) < 0) return 0;
    return !state.runtime.maxVersion[0] || compareVersions(version, state.runtime.maxVersion, state.runtime.numericVersions) <= 0;
}

// Judges one runtime home found by a source. name is the version its key gives (empty
// for JAVA_HOME); the home's release file, when it names one, says better.
static void judgeCandidate(const SourceWalk& walk, const char* name, const char* home) {
    char launcher[PathCapacity];
    // The home fits a path already; with the launcher's name it may not: no launcher this
    // process could start.
    if (!textCopy(launcher, sizeof launcher, home) || !appendRuntimeProgram(launcher, sizeof launcher, state.exe.consoleMode)) {
        logLine("Candidate:\t%s %s (too long)\n", name, home);
        return;
    }
    if (!queryFileStatus(launcher, &state.scratch.fileStatus)) {
        // Uninstalls leave their keys behind.
        logLine("Candidate:\t%s %s (no bin\\javaw.exe)\n", name, home);
        return;
    }
    char version[ShortCapacity];
    if (!readReleaseVersion(home, version, sizeof version)) textCopy(version, sizeof version, name);
    InstalledCandidate& best = walk.best;
    const char* verdict = "best so far";
    if (!version[0])
        verdict = "no version";
    else if (!isWanted(version))
        verdict = "out of range";
    else if (best.source && compareVersions(version, best.version, state.runtime.numericVersions) <= 0)
        verdict = "not newer";  // on a tie the candidate found first stays
    else {
        textCopy(best.version, sizeof best.version, version);
        textCopy(best.home, sizeof best.home, home);
        best.source = walk.source + 1;
    }
    logLine("Candidate:\t%s %s (%s)\n", version, home, verdict);
}

// One installation subkey: each place below it that exists yields a candidate.
static void judgeInstallation(const SourceWalk& walk, const Installation& found) {
    const KeyLayout& layout = *found.layout;
    const char* root = rootName(found.root);
    char path[PathCapacity];
    char home[PathCapacity];
    const char* places[2] = {layout.below, layout.alsoBelow};
    int exists = 0;
    for (int i = 0; i < 2 && places[i]; i++) {
        // A path that does not fit would name another key.
        path[0] = 0;
        if (!textAppend(path, sizeof path, layout.key) || !appendPathComponent(path, sizeof path, found.name) ||
            (places[i][0] && !appendPathComponent(path, sizeof path, places[i]))) {
            logLine("Passed over:\t%s\\%s\\%s (too long)\n", root, layout.key, found.name);
            return;
        }
        HomeRead read = readHomeValue(found.root, path, found.view64, layout.value, layout.kit, home, sizeof home);
        if (read == HomeFound && !home[0]) read = NoValue;
        if (read == HomeFound)
            judgeCandidate(walk, found.name, home);
        else if (read == NoValue)
            logLine("Passed over:\t%s\\%s (no %s)\n", root, path, layout.value);
        else if (read == HomeTooLong)
            logLine("Passed over:\t%s\\%s (too long)\n", root, path);
        exists = exists || read != NoKey;
    }
    if (!exists)
        logLine("Passed over:\t%s\\%s\\%s (no %s%s%s)\n", root, layout.key, found.name, layout.below,
                layout.alsoBelow ? " or " : "", layout.alsoBelow ? layout.alsoBelow : "");
}

static void visitInstallation(const Installation& found, void* context) {
    // A name that does not fit a version would be compared cut.
    if (textLength(found.name) >= ShortCapacity)
        logLine("Passed over:\t%s\\%s\\%s (too long)\n", rootName(found.root), found.layout->key, found.name);
    else
        judgeInstallation(*static_cast<const SourceWalk*>(context), found);
}

static void scanInstallKey(SourceWalk& walk, RegistryRoot root, const KeyLayout& layout, int view64) {
    logLine("%s search:\t%s\\%s...\n", view64 ? "64-bit" : "32-bit", rootName(root), layout.key);
    forEachInstallation(root, layout, view64, visitInstallation, &walk);
}

// Per-user installs first, as the user chose them for themselves; on 64-bit Windows the
// 64-bit view first. Both views are always read: the newest runtime wins, whichever.
static void searchLayouts(SourceWalk& walk, const KeyLayout* layouts, int count) {
    const RegistryRoot roots[2] = {RegCurrentUser, RegLocalMachine};
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < count; i++) {
            if (state.exe.has64BitView) scanInstallKey(walk, roots[r], layouts[i], 1);
            scanInstallKey(walk, roots[r], layouts[i], 0);
        }
}

// The classic keys of every vendor, each vendor's in the order of the preference.
static void searchJavaSoft(SourceWalk& walk, int preference) {
    KeyLayout layouts[2 * ClassicVendorCount];
    int count = 0;
    for (int vendor = 0; vendor < ClassicVendorCount; vendor++) {
        const KeyLayout* order[2];
        int taken = classicKeyOrder(vendor, preference, order);
        for (int i = 0; i < taken; i++) layouts[count++] = *order[i];
    }
    searchLayouts(walk, layouts, count);
}

static void searchJavaHome(const SourceWalk& walk) {
    char home[PathCapacity];
    zeroFill(home, sizeof home);
    unsigned length = getEnvironmentVariable("JAVA_HOME", home, sizeof home);
    if (length >= sizeof home)
        logLine("Passed over:\tJAVA_HOME (too long)\n");
    else if (length == 0)
        logLine("Passed over:\tJAVA_HOME (not set)\n");
    else
        judgeCandidate(walk, "", home);
}

// The index of the source named by the count characters at name, or -1.
static int sourceIndex(const char* name, int count) {
    for (int i = 0; i < SourceCount; i++)
        if (textLength(runtimeSourceNames[Sources[i].source]) == count &&
            textStartsWith(name, runtimeSourceNames[Sources[i].source]))
            return i;
    return -1;
}

static void searchSource(const char* name, int count, int preference, InstalledCandidate& best) {
    char shown[ShortCapacity];
    shown[0] = 0;
    textAppendPart(shown, sizeof shown, name, count);
    int index = sourceIndex(name, count);
    if (index < 0) {
        // The tool refuses such names; a launcher configured by other means goes on.
        logLine("Unknown source:\t%s\n", shown);
        return;
    }
    logLine("Source:\t\t%s\n", shown);
    SourceWalk walk = {Sources[index].source, best};
    if (Sources[index].source == SourceJavaSoft)
        searchJavaSoft(walk, preference);
    else if (Sources[index].source == SourceJavaHome)
        searchJavaHome(walk);
    else
        searchLayouts(walk, Sources[index].layouts, Sources[index].count);
}

int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources,
                           InstalledCandidate& best) {
    best.version[0] = 0;
    best.home[0] = 0;
    best.source = 0;
    const char* entry = sources;
    for (;;) {
        const char* end = textFindChar(entry, ';');
        int count = end ? (int)(end - entry) : textLength(entry);
        if (count > 0) searchSource(entry, count, preference, best);
        if (!end) break;
        entry = end + 1;
    }
    // The candidates' failed file checks are no error of the launch: the message that
    // follows a failed search carries no system description.
    if (!best.source || textLength(best.home) >= capacity) {
        logLine("Winner:\t\t(none)\n");
        setLastError(ErrorSuccess);
        return 0;
    }
    logLine("Winner:\t\t%s %s (%s)\n", best.version, best.home, runtimeSourceNames[best.source - 1]);
    textCopy(home, capacity, best.home);
    return 1;
}

int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources) {
    InstalledCandidate best;
    return locateInstalledRuntime(home, capacity, preference, sources, best);
}
