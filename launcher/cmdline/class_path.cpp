// The class-path form of the runtime's arguments: "-classpath", the quoted entries with
// wildcard entries listed from disk, and the main class.
#include "cmdline/cmdline.h"
#include "cmdline/assembly.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

// path, then ";" when rest is not empty: 0 when that does not fit.
static int appendPathEntry(char* text, int capacity, const char* path, const char* rest) {
    return textAppend(text, capacity, path) && (!rest[0] || textAppendChar(text, capacity, ';'));
}

// An entry of the class path and the ";" that follows every listed entry.
static int appendListedEntry(const char* entry) {
    return textEndAppend(&state.scratch.argsEnd, entry) && textEndAppend(&state.scratch.argsEnd, ";");
}

static int isWildcard(const char* entry) {
    return textFindChar(entry, '*') || textFindChar(entry, '?');
}

// The folder part of a wildcard entry: up to and including its last "\", "/" or drive
// colon. The search takes either slash and a drive-relative "C:*.jar", and returns bare
// names; prefixing them with this part names what it found, and an entry without any
// folder ("*.jar") lists names relative to the current directory, as its pattern is.
static int folderPartLength(const char* entry) {
    int length = 0;
    for (int i = 0; entry[i]; i++)
        if (entry[i] == '\\' || entry[i] == '/' || entry[i] == ':') length = i + 1;
    return length;
}

// Every match of the pattern, files and folders alike, in the order of the search, each
// with the folder part and ";". 0 when a path does not fit: a class path that silently
// lacks one of its jars would start the application broken.
static int appendWildcardEntry(const char* entry) {
    char name[PathCapacity];
    char path[PathCapacity];
    Listing listing = openListing(entry, name, sizeof name);
    if (!listing) {
        // Adds nothing; said in the log, since a class path that lost every jar this way
        // (a pattern relative to another working directory) starts a runtime that finds
        // no main class.
        logLine("No match:\t%s\n", entry);
        return 1;
    }
    int folderLength = folderPartLength(entry);
    int fits = 1;
    do {
        path[0] = 0;
        fits = textAppendPart(path, sizeof path, entry, folderLength) &&
               textAppend(path, sizeof path, name) && appendListedEntry(path);
        if (!fits) break;
        logLine("      \"      :\t%s\n", path);
    } while (nextListingEntry(listing, name, sizeof name));
    closeListing(listing);
    return fits ? 1 : fail(ErrorFilenameTooLong, "CreateChildProcess", entry);
}

// One entry of the split class path.
static int appendEntry(const char* entry) {
    logLine("Add classpath:\t%s\n", entry);
    if (isWildcard(entry)) return appendWildcardEntry(entry);
    if (!appendListedEntry(entry)) return fail(ErrorFilenameTooLong, "CreateChildProcess", entry);
    return 1;
}

// Left to right at ";"; empty entries (";;", or a ";" at either end) are skipped.
static int appendEntries(char* text) {
    char* entry = text;
    for (;;) {
        char* end = entry;
        while (*end && *end != ';') end++;
        int last = *end == 0;
        *end = 0;
        if (*entry && !appendEntry(entry)) return 0;
        if (last) return 1;
        entry = end + 1;
    }
}

// Expands the class path entry by entry of the configured text (";" outside placeholders
// ends one), which gives the same text and the same log as one expansion of the whole, so
// that an entry which starts at a root only because its leading placeholder yielded
// nothing ("%LIBS%\*.jar" without LIBS lists "\*.jar", the drive's root) can add nothing.
// 0 when the expansion does not fit.
static int expandClassPath(const char* src, const ExpansionContext& context) {
    char* classPathText = state.scratch.classPath;
    const int capacity = sizeof state.scratch.classPath;
    int count = wellFormedLength(src);  // a lone percent sign ends the expansion
    int used = 0;
    classPathText[0] = 0;
    for (int at = 0; at < count;) {
        int end = at;
        for (int inside = 0; end < count && (inside || src[end] != ';'); end++)
            if (src[end] == '%') inside = !inside;
        int start = used;
        int rootOnlyByEmptyPlaceholder = 0;
        if (!expandPathText(classPathText, capacity, &used, src + at, end - at, context,
                            &rootOnlyByEmptyPlaceholder))
            return 0;
        if (rootOnlyByEmptyPlaceholder) {
            logLine("Ignore path:\t%.*s\n", end - at, src + at);
            used = start;
            classPathText[used] = 0;
        }
        if (end == count) break;
        if (used + 1 > capacity - 1) return 0;
        classPathText[used++] = ';';
        classPathText[used] = 0;
        at = end + 1;
    }
    return 1;
}

// Why a one-file application cannot start from its folder, in place of a system text: no
// call failed, the name itself is the trouble.
static const char* const NoShortNameReason =
    "The folder's path holds a \";\", which Java takes for a class-path separator, and the drive "
    "keeps no short (8.3) names. Install the application in a folder without \";\".";

int executableClassPathEntry(const char* exePath, char* entry, int capacity) {
    if (!textFindChar(exePath, ';')) return textCopy(entry, capacity, exePath);
    unsigned length = shortPathName(exePath, entry, (unsigned)capacity);
    if (length == 0) return fail(lastError(), "ShortPathName", exePath);
    if (length >= (unsigned)capacity) return fail(ErrorFilenameTooLong, "ShortPathName", exePath);
    if (textFindChar(entry, ';')) {
        char* message = state.messages.errorMessage;
        textAppend(message, sizeof state.messages.errorMessage, "\n\n");
        textAppend(message, sizeof state.messages.errorMessage, NoShortNameReason);
        return fail(ErrorSuccess, "ShortPathName", entry);
    }
    logLine("Short path:\t%s\n", entry);
    return 1;
}

int appendClassPathForm(char* args, int capacity, const ExpansionContext& context,
                        const char* first, const char* mainClass) {
    char* configured = state.scratch.text;
    configured[0] = 0;
    static_assert(configReadCapacity(ClassPath) <= (int)sizeof state.scratch.text, "read into the scratch text");
    if (!readConfigString(ClassPath, configured, configReadCapacity(ClassPath))) return failMissingValue(ClassPath);
    // A value longer than accepted may have been cut by the reader.
    if (textLength(configured) > configMaxLength(ClassPath))
        return fail(ErrorInsufficientBuffer, "ResourceBytes", "16");
    if (!expandClassPath(configured, context))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "-classpath");
    // The expanded value is split in place into its entries.
    char* classPathText = state.scratch.classPath;
    if (!textAppend(args, capacity, "-classpath \""))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "-classpath");
    if (first[0] && !appendPathEntry(args, capacity, first, classPathText))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", first);
    // The entries go in through the text's end: a class path of thousands of jars would
    // cost the square of its length if each entry measured the text again.
    state.scratch.argsEnd = textEndOf(args, capacity);
    if (!appendEntries(classPathText)) return 0;
    if (textLastChar(args) == ';') args[textLength(args) - 1] = 0;
    if (!textAppendClosingQuote(args, capacity) || !textAppendChar(args, capacity, ' ') ||
        !textAppend(args, capacity, mainClass))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", mainClass);
    return 1;
}
