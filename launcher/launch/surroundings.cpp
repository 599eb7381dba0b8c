// The child's surroundings, which it inherits from the launcher: the working directory,
// the runtime's folder on Path, and the configured environment variables.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"

// The largest value an environment variable can hold, in characters, and the largest
// the system sets intact: a value of 32767 characters does not fit the 16-bit byte count
// of the system's wide-character copy, terminator included, and comes out as garbage
// where it is not refused.
const int VariableLength = 32767;
const int SettableLength = VariableLength - 1;

void changeWorkingDirectory() {
    char configured[configReadCapacity(WorkingDirectory)];
    zeroFill(configured, sizeof configured);
    if (!readConfigString(WorkingDirectory, configured, sizeof configured)) return;
    char* workingDir = state.child.workingDir;
    const int capacity = sizeof state.child.workingDir;
    zeroFill(workingDir, capacity);
    // Always relative to the executable's folder, even when the value looks absolute.
    // A joined path too long for the buffer is not entered at all: cut, it would name
    // some other folder. workingDir then stays empty, and the log shows that.
    if (textAppendPart(workingDir, capacity, state.exe.exePath, state.exe.exeDirLength) &&
        appendPathComponent(workingDir, capacity, configured))
        changeDirectory(workingDir);
    else
        zeroFill(workingDir, capacity);
    logLine("Working dir:\t%s\n", workingDir);
}

// The runtime's folder goes in front: a private copy of the runtime's program, which
// does not sit beside the runtime's libraries, finds them through Path, and another
// runtime's folder earlier on Path would lend it that runtime's libraries.
int extendSearchPath(const char* directory) {
    char* searchPath = state.scratch.searchPath;
    zeroFill(searchPath, sizeof state.scratch.searchPath);
    // The old value is read straight to its place behind the folder and ";". The room it
    // has there is what the limit leaves it, so a value that does not fit the read would
    // make the new value too long.
    int offset = textLength(directory) + 1;
    int room = SettableLength + 1 - offset;
    unsigned length = room > 0 ? getEnvironmentVariable("Path", searchPath + offset, room) : 0;
    if (room <= 0 || length >= (unsigned)room)
        return fail(ErrorFilenameTooLong, "SetEnvironmentVariable", "Path");
    // The folder's terminator lands where the ";" goes; an absent or empty old value
    // leaves the folder alone, without a separator.
    textCopy(searchPath, offset, directory);
    if (length > 0) searchPath[offset - 1] = ';';
    if (!setEnvironmentVariable("Path", searchPath))
        return fail(lastError(), "SetEnvironmentVariable", "Path");
    return 1;
}

// Sets one NAME=VALUE entry, its value expanded after every earlier entry is in place.
// An entry without "=" names no assignment and is passed over.
static void applyAssignment(char* entry, const ExpansionContext& context) {
    char* equals = (char*)textFindChar(entry, '=');
    if (!equals) return;
    *equals = 0;  // the name ends at the first "="; later ones belong to the value
    char* value = state.scratch.text;
    value[0] = 0;
    expandPlaceholders(value, sizeof state.scratch.text, equals + 1, context);
    logLine("Set var:\t%s = %s\n", entry, value);
    // A name the system refuses is skipped, and so is a value it cannot hold intact.
    if (textLength(value) <= SettableLength) setEnvironmentVariable(entry, value);
}

void applyEnvironmentAssignments() {
    char* assignments = state.scratch.assignments;
    zeroFill(assignments, sizeof state.scratch.assignments);
    readConfigString(EnvironmentAssignments, assignments, sizeof state.scratch.assignments);
    const ExpansionContext context = expansionContext();
    // Entries are split in place; runs of tabs separate nothing.
    char* entry = assignments;
    while (*entry) {
        char* tab = (char*)textFindChar(entry, '\t');
        char* next = tab ? tab + 1 : entry + textLength(entry);
        if (tab) *tab = 0;
        if (*entry) applyAssignment(entry, context);
        entry = next;
    }
}
