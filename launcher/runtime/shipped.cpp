// The runtime shipped with the application, the runtime's program below a home, and the
// check that a home holds it.
#include "runtime/runtime.h"
#include "config/config.h"
#include "common/capacities.h"
#include "common/text.h"
#include "diag/diag.h"

int appendRuntimeProgram(char* path, int capacity, int consoleMode) {
    // A console application shares the launcher's console: the runtime's console program.
    return appendPathComponent(path, capacity, consoleMode ? "bin\\java.exe" : "bin\\javaw.exe");
}

int runtimeProgramExists(const char* home, int consoleMode, FileStatus* status) {
    char path[PathCapacity];
    path[0] = 0;
    int exists = 0;
    // A home too long to take the program's name holds no program this process can
    // name: the check fails, and it logs the home it was given.
    if (home[0] && textCopy(path, sizeof path, home)) {
        if (appendRuntimeProgram(path, sizeof path, consoleMode))
            exists = queryFileStatus(path, status);
        else
            textCopy(path, sizeof path, home);
    }
    logLine("Check launcher:\t%s %s\n", path, exists ? "(OK)" : "(n/a)");
    return exists;
}

// A folder that does not fit leaves home empty, so the registry fall-back decides; so does
// a folder that starts at the drive's root only because its leading placeholder yielded
// nothing ("%JAVA_HOME%\jre" without JAVA_HOME): that is not where the application put
// its runtime.
void locateShippedRuntime(const ExpansionContext& context, char* home, int capacity,
                          char* expanded, int expandedCapacity) {
    char configured[configReadCapacity(BundledRuntimePath)];
    zeroFill(configured, sizeof configured);
    if (!readConfigString(BundledRuntimePath, configured, sizeof configured)) return;
    zeroFill(expanded, expandedCapacity);
    int used = 0;
    int rootOnlyByEmptyPlaceholder = 0;
    expandPathText(expanded, expandedCapacity, &used, configured, textLength(configured), context,
                   &rootOnlyByEmptyPlaceholder);
    logLine("Bundled JRE:\t%s\n", expanded);
    if (rootOnlyByEmptyPlaceholder) {
        logLine("Ignore path:\t%s\n", configured);
        return;
    }
    int fits;
    if (expanded[0] == '\\' || (expanded[0] && expanded[1] == ':')) {
        fits = textCopy(home, capacity, expanded);
    } else {
        home[0] = 0;
        fits = textAppendPart(home, capacity, context.exePath, context.exeDirLength) &&
               appendPathComponent(home, capacity, expanded);
    }
    if (!fits) home[0] = 0;
}
