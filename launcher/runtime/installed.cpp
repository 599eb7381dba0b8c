// The search over the Java runtimes that installers write today (runtime.search): the
// registry keys of each vendor, per user and per machine, in both views, and JAVA_HOME.
// Every runtime found is a candidate; the newest one in range that holds its launcher wins.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

static const int InstalledNameCapacity = 1024;
static const int InstalledValueCapacity = 1024;

// Where one kind of installation keeps its homes: each subkey of key is one installation
// (named by its version, or a name such as "zulu-17"); below it, at below (or also at
// alsoBelow), the value names the runtime home.
struct KeyLayout {
    const char* key;
    const char* below;      // "" for the subkey itself
    const char* alsoBelow;  // a second place below the subkey, or null
    const char* value;
    int kit;                // an old development kit: the home is its "jre" folder
};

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

// The keys of the classic search; which of them, and in which order, follows
// runtime.preference as there.
static const KeyLayout JavaSoftJre = {"SOFTWARE\\JavaSoft\\Java Runtime Environment", "", nullptr, "JavaHome", 0};
static const KeyLayout JavaSoftJdk = {"SOFTWARE\\JavaSoft\\Java Development Kit", "", nullptr, "JavaHome", 1};
static const KeyLayout IbmJre = {"SOFTWARE\\IBM\\Java2 Runtime Environment", "", nullptr, "JavaHome", 0};
static const KeyLayout IbmJdk = {"SOFTWARE\\IBM\\Java Development Kit", "", nullptr, "JavaHome", 1};

struct Source {
    const char* name;
    const KeyLayout* layouts;
    int count;
};

template <int Count>
constexpr int countOf(const KeyLayout (&)[Count]) {
    return Count;
}

// In the order runtime.search may name them; "javasoft" builds its layouts from the
// preference, and "java_home" reads the variable instead of the registry.
static const Source Sources[] = {
    {"javasoft", nullptr, 0},
    {"javasoft-9", JavaSoft9Layouts, countOf(JavaSoft9Layouts)},
    {"adoptium", AdoptiumLayouts, countOf(AdoptiumLayouts)},
    {"microsoft", MicrosoftLayouts, countOf(MicrosoftLayouts)},
    {"zulu", ZuluLayouts, countOf(ZuluLayouts)},
    {"liberica", LibericaLayouts, countOf(LibericaLayouts)},
    {"semeru", SemeruLayouts, countOf(SemeruLayouts)},
    {"java_home", nullptr, 0},
};
static const int SourceCount = (int)(sizeof Sources / sizeof Sources[0]);
static const int JavaSoftSource = 0;
static const int JavaHomeSource = 7;

static const char* rootName(RegistryRoot root) {
    return root == RegCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

static int isWanted(const char* version) {
    if (compareVersions(version, state.minVersion, state.numericVersions) < 0) return 0;
    return !state.maxVersion[0] || compareVersions(version, state.maxVersion, state.numericVersions) <= 0;
}

// Judges one runtime home found by a source. name is the version its key gives (empty
// for JAVA_HOME); the home's release file, when it names one, says better.
static void judgeCandidate(int source, const char* name, const char* home) {
    char launcher[PathCapacity];
    // The home fits a path already; with the launcher's name it may not: no launcher this
    // process could start.
    if (!textCopy(launcher, sizeof launcher, home) || !appendLauncherName(launcher, sizeof launcher)) {
        logLine("Candidate:\t%s %s (too long)\n", name, home);
        return;
    }
    if (!queryFileStatus(launcher, &state.fileStatus)) {
        // Uninstalls leave their keys behind.
        logLine("Candidate:\t%s %s (no bin\\javaw.exe)\n", name, home);
        return;
    }
    char version[ShortCapacity];
    if (!readReleaseVersion(home, version, sizeof version)) textCopy(version, sizeof version, name);
    const char* verdict = "best so far";
    if (!version[0])
        verdict = "no version";
    else if (!isWanted(version))
        verdict = "out of range";
    else if (state.bestSource && compareVersions(version, state.bestVersion, state.numericVersions) <= 0)
        verdict = "not newer";  // on a tie the candidate found first stays
    else {
        textCopy(state.bestVersion, sizeof state.bestVersion, version);
        textCopy(state.bestHome, sizeof state.bestHome, home);
        state.bestSource = source + 1;
    }
    logLine("Candidate:\t%s %s (%s)\n", version, home, verdict);
}

// What reading a home from the registry gave.
enum HomeRead { HomeFound, NoKey, NoValue, HomeTooLong };

// The home that the layout's value names in the key at path.
static HomeRead readHomeValue(RegistryRoot root, const char* path, int view64, const KeyLayout& layout,
                              char* home) {
    RegKey key = nullptr;
    if (openRegistryKey(root, path, view64, &key) != 0) return NoKey;
    unsigned char data[InstalledValueCapacity];
    zeroFill(data, sizeof data);
    unsigned size = InstalledValueCapacity;
    long result = queryRegistryValue(key, layout.value, data, &size);
    closeRegistryKey(key);
    if (result == RegistryMoreData) return HomeTooLong;  // no path is that long
    if (result != 0) return NoValue;
    home[0] = 0;
    int count = size < (unsigned)InstalledValueCapacity ? (int)size : InstalledValueCapacity;
    // A cut home would name another folder.
    if (!textAppendPart(home, PathCapacity, (const char*)data, count) ||
        (layout.kit && !appendPathComponent(home, PathCapacity, "jre")))
        return HomeTooLong;
    return home[0] ? HomeFound : NoValue;
}

// One installation subkey: each place below it that exists yields a candidate.
static void judgeInstallation(int source, RegistryRoot root, const KeyLayout& layout, int view64,
                              const char* name) {
    char path[PathCapacity];
    char home[PathCapacity];
    const char* places[2] = {layout.below, layout.alsoBelow};
    int found = 0;
    for (int i = 0; i < 2 && places[i]; i++) {
        // A path that does not fit would name another key.
        path[0] = 0;
        if (!textAppend(path, sizeof path, layout.key) || !appendPathComponent(path, sizeof path, name) ||
            (places[i][0] && !appendPathComponent(path, sizeof path, places[i]))) {
            logLine("Passed over:\t%s\\%s\\%s (too long)\n", rootName(root), layout.key, name);
            return;
        }
        HomeRead read = readHomeValue(root, path, view64, layout, home);
        if (read == HomeFound)
            judgeCandidate(source, name, home);
        else if (read == NoValue)
            logLine("Passed over:\t%s\\%s (no %s)\n", rootName(root), path, layout.value);
        else if (read == HomeTooLong)
            logLine("Passed over:\t%s\\%s (too long)\n", rootName(root), path);
        found = found || read != NoKey;
    }
    if (!found)
        logLine("Passed over:\t%s\\%s\\%s (no %s%s%s)\n", rootName(root), layout.key, name, layout.below,
                layout.alsoBelow ? " or " : "", layout.alsoBelow ? layout.alsoBelow : "");
}

static void scanInstallKey(int source, RegistryRoot root, const KeyLayout& layout, int view64) {
    logLine("%s search:\t%s\\%s...\n", view64 ? "64-bit" : "32-bit", rootName(root), layout.key);
    RegKey key = nullptr;
    if (openRegistryKey(root, layout.key, view64, &key) != 0) return;
    char name[InstalledNameCapacity];
    zeroFill(name, sizeof name);
    unsigned length = InstalledNameCapacity;
    for (unsigned index = 0; enumRegistrySubkey(key, index, name, &length) == 0; index++) {
        name[length < (unsigned)InstalledNameCapacity ? length : InstalledNameCapacity - 1] = 0;
        // A name that does not fit a version would be compared cut.
        if (textLength(name) >= ShortCapacity)
            logLine("Passed over:\t%s\\%s\\%s (too long)\n", rootName(root), layout.key, name);
        else
            judgeInstallation(source, root, layout, view64, name);
        length = InstalledNameCapacity;
    }
    closeRegistryKey(key);
}

// Per-user installs first, as the user chose them for themselves; on 64-bit Windows the
// 64-bit view first. Both views are always read: the newest runtime wins, whichever.
static void searchLayouts(int source, const KeyLayout* layouts, int count) {
    const RegistryRoot roots[2] = {RegCurrentUser, RegLocalMachine};
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < count; i++) {
            if (state.has64BitView) scanInstallKey(source, roots[r], layouts[i], 1);
            scanInstallKey(source, roots[r], layouts[i], 0);
        }
}

static void searchJavaSoft(int preference) {
    KeyLayout layouts[4];
    int count = 0;
    const KeyLayout* vendors[2][2] = {{&JavaSoftJre, &JavaSoftJdk}, {&IbmJre, &IbmJdk}};
    for (int v = 0; v < 2; v++) {
        const KeyLayout& jre = *vendors[v][0];
        const KeyLayout& jdk = *vendors[v][1];
        if (preference == 2 || preference == 3) {
            layouts[count++] = jdk;
            if (preference != 3) layouts[count++] = jre;
        } else {
            layouts[count++] = jre;
            if (preference != 0) layouts[count++] = jdk;
        }
    }
    searchLayouts(JavaSoftSource, layouts, count);
}

static void searchJavaHome() {
    char home[PathCapacity];
    zeroFill(home, sizeof home);
    unsigned length = getEnvironmentVariable("JAVA_HOME", home, sizeof home);
    if (length >= sizeof home)
        logLine("Passed over:\tJAVA_HOME (too long)\n");
    else if (length == 0)
        logLine("Passed over:\tJAVA_HOME (not set)\n");
    else
        judgeCandidate(JavaHomeSource, "", home);
}

// The index of the source named by the count characters at name, or -1.
static int sourceIndex(const char* name, int count) {
    for (int i = 0; i < SourceCount; i++)
        if (textLength(Sources[i].name) == count && textStartsWith(name, Sources[i].name)) return i;
    return -1;
}

static void searchSource(const char* name, int count, int preference) {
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
    if (index == JavaSoftSource)
        searchJavaSoft(preference);
    else if (index == JavaHomeSource)
        searchJavaHome();
    else
        searchLayouts(index, Sources[index].layouts, Sources[index].count);
}

int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources) {
    state.bestVersion[0] = 0;
    state.bestHome[0] = 0;
    state.bestSource = 0;
    const char* entry = sources;
    for (;;) {
        const char* end = textFindChar(entry, ';');
        int count = end ? (int)(end - entry) : textLength(entry);
        if (count > 0) searchSource(entry, count, preference);
        if (!end) break;
        entry = end + 1;
    }
    // The candidates' failed file checks are no error of the launch: the message that
    // follows a failed search carries no system description.
    if (!state.bestSource || textLength(state.bestHome) >= capacity) {
        logLine("Winner:\t\t(none)\n");
        setLastError(ErrorSuccess);
        return 0;
    }
    logLine("Winner:\t\t%s %s (%s)\n", state.bestVersion, state.bestHome, Sources[state.bestSource - 1].name);
    textCopy(home, capacity, state.bestHome);
    return 1;
}
