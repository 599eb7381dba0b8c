// The private launcher copy: the runtime's launcher copied under this executable's own
// file name into "pravonix-tmp" inside the runtime home, so that the application's
// process carries the application's name.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

// Every path the step works with. All of them are built before anything on disk is
// touched, so a name that does not fit never leads to a half-done step.
struct PrivatePaths {
    char folder[PathCapacity];
    char pattern[PathCapacity];
    char source[PathCapacity];
    char copy[PathCapacity];
    char manifestSource[PathCapacity];
    char manifestCopy[PathCapacity];
};

static PrivatePaths paths;

// The executable's file name: the text after its last backslash.
static const char* fileNameOf(const char* exePath, int exeDirLength) {
    return exePath[exeDirLength] == '\\' ? exePath + exeDirLength + 1 : exePath + exeDirLength;
}

// 0 when one of the paths would be cut: a cut path names another file.
static int buildPaths(const char* home, const char* exePath, int exeDirLength) {
    zeroFill(&paths, sizeof paths);
    // The folder name goes on with its own backslash, whatever the home ends in.
    int fits = textCopy(paths.folder, sizeof paths.folder, home) &&
               textAppend(paths.folder, sizeof paths.folder, "\\pravonix-tmp");
    fits = fits && textCopy(paths.pattern, sizeof paths.pattern, paths.folder) &&
           appendPathComponent(paths.pattern, sizeof paths.pattern, "*.exe");
    fits = fits && textCopy(paths.source, sizeof paths.source, home) &&
           appendLauncherName(paths.source, sizeof paths.source);
    fits = fits && textCopy(paths.copy, sizeof paths.copy, paths.folder) &&
           textAppendChar(paths.copy, sizeof paths.copy, '\\') &&
           textAppend(paths.copy, sizeof paths.copy, fileNameOf(exePath, exeDirLength));
    fits = fits && textCopy(paths.manifestSource, sizeof paths.manifestSource, exePath) &&
           textAppend(paths.manifestSource, sizeof paths.manifestSource, ".manifest");
    fits = fits && textCopy(paths.manifestCopy, sizeof paths.manifestCopy, paths.copy) &&
           textAppend(paths.manifestCopy, sizeof paths.manifestCopy, ".manifest");
    return fits;
}

// Deletes one old copy and its manifest companion. A path that would be cut is left
// alone rather than deleting whatever the cut text names.
static void unlinkOldCopy(const char* name) {
    char path[PathCapacity];
    if (!textCopy(path, sizeof path, paths.folder) || !textAppendChar(path, sizeof path, '\\') ||
        !textAppend(path, sizeof path, name))
        return;
    logLine("Unlink:\t\t%s\n", path);
    deleteFile(path);
    if (!textAppend(path, sizeof path, ".manifest")) return;
    logLine("Unlink:\t\t%s\n", path);
    deleteFile(path);
}

// Every launcher that shares this runtime home shares the folder: the copies of other
// applications go as well, except those in use, whose deletion fails unnoticed.
static void cleanFolder() {
    char name[PathCapacity];
    zeroFill(name, sizeof name);
    Listing listing = openListing(paths.pattern, name, sizeof name);
    if (!listing) return;
    do {
        unlinkOldCopy(name);
    } while (nextListingEntry(listing, name, sizeof name));
    closeListing(listing);
}

// A copy that failed because an earlier one is running can still be used when it has
// the size of the runtime's launcher.
static int earlierCopyUsable() {
    if (!queryFileStatus(paths.source, &state.fileStatus)) return 0;
    unsigned long long sourceSize = state.fileStatus.size;
    if (!queryFileStatus(paths.copy, &state.fileStatus)) return 0;
    return state.fileStatus.size == sourceSize;
}

void makePrivateLauncher(int enabled, const char* exePath, int exeDirLength, char* launcherPath) {
    // The runtime's own launcher always fits: the launcher check has named it already.
    if (!enabled || !buildPaths(launcherPath, exePath, exeDirLength)) {
        appendLauncherName(launcherPath, PathCapacity);
        return;
    }
    if (queryFileStatus(paths.folder, &state.fileStatus)) {
        cleanFolder();
    } else if (!makeFolder(paths.folder)) {
        logLine("Mkdir failed:\t%s\n", paths.folder);
        appendLauncherName(launcherPath, PathCapacity);
        return;
    }
    if (queryFileStatus(paths.manifestSource, &state.fileStatus)) {
        logLine("Copy:\t\t%s -> %s\n", paths.manifestSource, paths.manifestCopy);
        copyFile(paths.manifestSource, paths.manifestCopy);
    }
    logLine("Copy:\t\t%s -> %s\n", paths.source, paths.copy);
    if (copyFile(paths.source, paths.copy)) {
        textCopy(launcherPath, PathCapacity, paths.copy);
        return;
    }
    if (earlierCopyUsable()) {
        logLine("Reusing:\t\t%s\n", paths.copy);
        textCopy(launcherPath, PathCapacity, paths.copy);
        return;
    }
    appendLauncherName(launcherPath, PathCapacity);
}
