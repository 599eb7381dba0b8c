// The runtime home: a runtime shipped with the application, else the registry's choice;
// and the check that the home holds the runtime's launcher.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"

int appendLauncherName(char* path, int capacity) {
    // A console application shares the launcher's console: the runtime's console launcher.
    return appendPathComponent(path, capacity, state.consoleMode ? "bin\\java.exe" : "bin\\javaw.exe");
}

int launcherExists(const char* home) {
    char path[PathCapacity];
    path[0] = 0;
    int exists = 0;
    // A home too long to take the launcher's name holds no launcher this process can
    // name: the check fails, and it logs the home it was given.
    if (home[0] && textCopy(path, sizeof path, home)) {
        if (appendLauncherName(path, sizeof path))
            exists = queryFileStatus(path, &state.fileStatus);
        else
            textCopy(path, sizeof path, home);
    }
    logLine("Check launcher:\t%s %s\n", path, exists ? "(OK)" : "(n/a)");
    return exists;
}

// Fills launcherPath from the shipped runtime's configured folder. A folder that does
// not fit leaves launcherPath empty, so the registry fall-back decides; so does a folder
// that starts at the drive's root only because its leading placeholder yielded nothing
// ("%JAVA_HOME%\jre" without JAVA_HOME): that is not where the application put its runtime.
static void readShippedHome() {
    char configured[configReadCapacity(BundledRuntimePath)];
    zeroFill(configured, sizeof configured);
    if (!readConfigString(BundledRuntimePath, configured, sizeof configured)) return;
    char* expanded = state.shippedHome;
    zeroFill(state.shippedHome, sizeof state.shippedHome);
    int used = 0;
    int rootOnlyByEmptyPlaceholder = 0;
    expandPathText(expanded, sizeof state.shippedHome, &used, configured, textLength(configured),
                   state.exePath, state.exeDirLength, &rootOnlyByEmptyPlaceholder);
    logLine("Bundled JRE:\t%s\n", expanded);
    if (rootOnlyByEmptyPlaceholder) {
        logLine("Ignore path:\t%s\n", configured);
        return;
    }
    int fits;
    if (expanded[0] == '\\' || (expanded[0] && expanded[1] == ':')) {
        fits = textCopy(state.launcherPath, sizeof state.launcherPath, expanded);
    } else {
        state.launcherPath[0] = 0;
        fits = textAppendPart(state.launcherPath, sizeof state.launcherPath, state.exePath,
                              state.exeDirLength) &&
               appendPathComponent(state.launcherPath, sizeof state.launcherPath, expanded);
    }
    if (!fits) state.launcherPath[0] = 0;
}

// The version-range message: the configured text, " ", the minimum and " - " with the
// maximum. When it does not fit, the text is cut at the end, as every message is.
static void describeVersionRange() {
    readConfigString(RuntimeVersionErrorText, state.errorMessage, sizeof state.errorMessage);
    textAppend(state.errorMessage, sizeof state.errorMessage, " ");
    textAppend(state.errorMessage, sizeof state.errorMessage, state.minVersion);
    if (state.maxVersion[0]) {
        textAppend(state.errorMessage, sizeof state.errorMessage, " - ");
        textAppend(state.errorMessage, sizeof state.errorMessage, state.maxVersion);
    }
}

// The installed-runtime search runs when runtime.search is configured, or a numeric
// version order alone (over the classic keys): sources then holds the list. Reading the
// two values leaves the last-error code as it was, so that a configuration without them
// reports exactly what it always did.
static int readSearchSettings(char* sources, int capacity) {
    unsigned saved = lastError();
    char order[configReadCapacity(RuntimeVersionOrder)];
    zeroFill(order, sizeof order);
    readConfigString(RuntimeVersionOrder, order, sizeof order);
    state.numericVersions = textEqual(order, "numeric");
    int listed = readConfigString(RuntimeSearch, sources, capacity);
    if (!listed && state.numericVersions) textCopy(sources, capacity, "javasoft");
    setLastError(saved);
    return listed || state.numericVersions;
}

int resolveRuntime() {
    readShippedHome();
    if (launcherExists(state.launcherPath)) return 1;
    if (!readConfigString(MinRuntimeVersion, state.minVersion, sizeof state.minVersion)) {
        readConfigString(BundledRuntimeErrorText, state.errorMessage, sizeof state.errorMessage);
        return 0;
    }
    readConfigString(MaxRuntimeVersion, state.maxVersion, sizeof state.maxVersion);
    int preference = readConfigInt(RuntimePreference);
    char sources[configReadCapacity(RuntimeSearch)];
    zeroFill(sources, sizeof sources);
    int found = readSearchSettings(sources, sizeof sources)
                    ? locateInstalledRuntime(state.launcherPath, sizeof state.launcherPath, preference, sources)
                    : locateRegisteredRuntime(state.launcherPath, sizeof state.launcherPath, preference);
    if (!found) {
        describeVersionRange();
        readConfigString(DownloadUrl, state.errorUrl, sizeof state.errorUrl);
        return 0;
    }
    if (!launcherExists(state.launcherPath)) {
        readConfigString(LauncherErrorText, state.errorMessage, sizeof state.errorMessage);
        return 0;
    }
    return 1;
}
