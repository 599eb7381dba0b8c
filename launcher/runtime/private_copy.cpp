// The private copy: the runtime's program copied under this executable's own file name
// into "pravonix-tmp" inside the runtime home, so that the application's process carries
// the application's name.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

// The executable's file name: the text after its last backslash.
static const char* fileNameOf(const char* exePath, int exeDirLength) {
    return exePath[exeDirLength] == '\\' ? exePath + exeDirLength + 1 : exePath + exeDirLength;
}

// Fills the step's paths, every path the step works with. All of them are built before
// anything on disk is touched, so a name that does not fit never leads to a half-done
// step: 0 when one of them would be cut, since a cut path names another file.
static int buildPaths(const char* home, const char* exePath, int exeDirLength) {
    PrivateCopyPaths& paths = state.scratch.privatePaths;
    zeroFill(&paths, sizeof paths);
    // The folder name goes on with its own backslash, whatever the home ends in.
    int fits = textCopy(paths.folder, sizeof paths.folder, home) &&
               textAppend(paths.folder, sizeof paths.folder, "\\pravonix-tmp");
    fits = fits && textCopy(paths.pattern, sizeof paths.pattern, paths.folder) &&
           appendPathComponent(paths.pattern, sizeof paths.pattern, "*.exe");
    fits = fits && textCopy(paths.source, sizeof paths.source, home) &&
           appendRuntimeProgram(paths.source, sizeof paths.source, state.exe.consoleMode);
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
    const PrivateCopyPaths& paths = state.scratch.privatePaths;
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
    const PrivateCopyPaths& paths = state.scratch.privatePaths;
    char name[PathCapacity];
    zeroFill(name, sizeof name);
    Listing listing = openListing(paths.pattern, name, sizeof name);
    if (!listing) return;
    do {
        unlinkOldCopy(name);
    } while (nextListingEntry(listing, name, sizeof name));
    closeListing(listing);
}

// Byte by byte, in fixed buffers. A file's reads give full buffers up to its end, so a
// difference in the count read is a difference in length.
static int sameContents(Handle first, Handle second) {
    const unsigned half = sizeof state.scratch.fileBlock / 2;
    char* a = state.scratch.fileBlock;
    char* b = a + half;
    for (;;) {
        int countA = readHeldFile(first, a, half);
        int countB = readHeldFile(second, b, half);
        if (countA < 0 || countB < 0 || countA != countB) return 0;
        if (countA == 0) return 1;
        for (int i = 0; i < countA; i++)
            if (a[i] != b[i]) return 0;
    }
}

// A copy that failed because an earlier one is running can still be used when it is the
// runtime's program byte for byte: one of the same size may be a stale copy from before
// an update of the runtime, which would start against the runtime's new libraries. The
// sizes are compared first only to spare the reading. The earlier copy stays held from
// the comparison on, so what was compared is what starts.
static int earlierCopyUsable() {
    const PrivateCopyPaths& paths = state.scratch.privatePaths;
    if (!queryFileStatus(paths.source, &state.scratch.fileStatus)) return 0;
    unsigned long long sourceSize = state.scratch.fileStatus.size;
    if (!queryFileStatus(paths.copy, &state.scratch.fileStatus)) return 0;
    if (state.scratch.fileStatus.size != sourceSize) return 0;
    Handle copy = holdFile(paths.copy);
    if (!copy) return 0;
    Handle source = holdFile(paths.source);
    int same = source && sameContents(copy, source);
    if (source) closeHandle(source);
    if (!same) {
        closeHandle(copy);
        return 0;
    }
    state.child.heldCopy = copy;
    return 1;
}

// Only a plain folder is cleaned and takes a copy. Through a symbolic link or a junction
// the clean-up would delete "*.exe" files wherever it points; a file there holds no copy.
// A folder that is not there yet is made.
static int preparePrivateFolder() {
    const PrivateCopyPaths& paths = state.scratch.privatePaths;
    EntryKind kind = entryKind(paths.folder);
    if (kind == EntryPlainFolder) {
        cleanFolder();
        return 1;
    }
    if (kind != EntryAbsent) {
        logLine("Not a plain folder:\t%s\n", paths.folder);
        return 0;
    }
    if (!makeFolder(paths.folder)) {
        logLine("Mkdir failed:\t%s\n", paths.folder);
        return 0;
    }
    return 1;
}

// The runtime's own program always fits: the runtime step's check has named it already.
static void chooseRuntimeOwnProgram() {
    char* program = state.child.childProgram;
    textCopy(program, sizeof state.child.childProgram, state.runtime.runtimeHome);
    appendRuntimeProgram(program, sizeof state.child.childProgram, state.exe.consoleMode);
}

void chooseChildProgram(int enabled, const char* exePath, int exeDirLength) {
    const PrivateCopyPaths& paths = state.scratch.privatePaths;
    char* program = state.child.childProgram;
    const int capacity = sizeof state.child.childProgram;
    if (!enabled || !buildPaths(state.runtime.runtimeHome, exePath, exeDirLength) || !preparePrivateFolder()) {
        chooseRuntimeOwnProgram();
        return;
    }
    if (queryFileStatus(paths.manifestSource, &state.scratch.fileStatus)) {
        logLine("Copy:\t\t%s -> %s\n", paths.manifestSource, paths.manifestCopy);
        copyFile(paths.manifestSource, paths.manifestCopy);
    }
    logLine("Copy:\t\t%s -> %s\n", paths.source, paths.copy);
    // Another launcher sharing the runtime may run its clean-up at any moment: the fresh
    // copy is held until the child has been created from it, else it could be deleted
    // before it is in use. A copy that is gone before it could be held is not started.
    int copied = copyFile(paths.source, paths.copy);
    if (copied && (state.child.heldCopy = holdFile(paths.copy)) != nullptr) {
        textCopy(program, capacity, paths.copy);
        return;
    }
    if (!copied && earlierCopyUsable()) {
        logLine("Reusing:\t\t%s\n", paths.copy);
        textCopy(program, capacity, paths.copy);
        return;
    }
    chooseRuntimeOwnProgram();
}

void releaseHeldCopy() {
    if (!state.child.heldCopy) return;
    closeHandle(state.child.heldCopy);
    state.child.heldCopy = nullptr;
}
