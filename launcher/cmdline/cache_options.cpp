// The start-up cache in the launch: the plan made once the argument text knows its JVM
// options and class path, its options put in behind the heap options, and the making
// start finished after the application ended. The plan and the publication themselves
// are cmdline/startup_cache.cpp; docs/startup-cache.md tells the whole design.
#include "cmdline/cmdline.h"
#include "launch/launch.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

// The class path as the child gets it: the text inside the quotes after "-classpath " or
// "-jar " at the argument text's offset `at`. Sets its offset and length; 0 when neither
// form stands there.
static int findClassPath(const char* args, int at, int* start, int* length) {
    const char* form = textStartsWith(args + at, "-classpath \"") ? "-classpath \""
                       : textStartsWith(args + at, "-jar \"")    ? "-jar \""
                                                                  : nullptr;
    if (!form) return 0;
    *start = at + textLength(form);
    const char* end = textFindChar(args + *start, '"');
    if (!end) return 0;
    *length = (int)(end - (args + *start));
    return 1;
}

// The expanded StartupCacheFolder into folder, or 0 with folder empty when the key is
// absent. -1 when the setting names no usable path (too long, or its expansion too long).
static int readFolderSetting(char* folder, int capacity, const ExpansionContext& context) {
    char setting[configReadCapacity(StartupCacheFolder)];
    zeroFill(setting, sizeof setting);
    folder[0] = 0;
    if (!readConfigString(StartupCacheFolder, setting, sizeof setting)) return 0;
    if (textLength(setting) > configMaxLength(StartupCacheFolder) ||
        !expandPlaceholders(folder, capacity, setting, context) || textLength(folder) >= capacity - 1)
        return -1;
    return 1;
}

void addStartupCacheOptions(char* args, int capacity, int heapEnd, int optionsEnd,
                            const ExpansionContext& context) {
    RunModeState& mode = state.mode;
    zeroFill(&mode.cachePlan, sizeof mode.cachePlan);
    if (!readConfigBool(StartupCache)) return;
    int classPathAt = 0, classPathLength = 0;
    if (!findClassPath(args, optionsEnd, &classPathAt, &classPathLength)) return;
    char folder[PathCapacity];
    int folderSet = readFolderSetting(folder, sizeof folder, context);
    if (folderSet < 0) {
        logLine("Startup cache:\toff, no folder: the setting is too long\n");
        return;
    }
    // The class path and the JVM options, each with its terminator, side by side in the
    // scratch text: together they are shorter than the argument text that holds them.
    char* classPath = state.scratch.text;
    classPath[0] = 0;
    textAppendPart(classPath, sizeof state.scratch.text, args + classPathAt, classPathLength);
    char* jvmOptions = classPath + classPathLength + 1;
    jvmOptions[0] = 0;
    textAppendPart(jvmOptions, (int)sizeof state.scratch.text - classPathLength - 1, args + heapEnd,
                   optionsEnd - heapEnd);
    CacheInput input = {state.runtime.runtimeHome, state.exe.exePath, folderSet ? folder : nullptr, classPath,
                        jvmOptions};
    if (!planStartupCache(&input, &mode.cachePlan)) return;

    // In behind the heap options, before the JVM options: the options' own leading blank
    // goes, a blank follows them, as behind every option of the text.
    const char* options = mode.cachePlan.options + 1;
    int added = textLength(options) + 1;
    int length = textLength(args);
    if (length + added > capacity - 1) {
        mode.cachePlan.step = CacheOff;
        mode.cachePlan.options[0] = 0;
        logLine("Startup cache:\toff, the options do not fit the command line\n");
        return;
    }
    for (int i = length; i >= heapEnd; i--) args[i + added] = args[i];
    for (int i = 0; i < added - 1; i++) args[heapEnd + i] = options[i];
    args[heapEnd + added - 1] = ' ';
    mode.cacheClassPathAt = classPathAt + added;
    mode.cacheClassPathLength = classPathLength;
}

void finishMakingStart() {
    const CachePlan& plan = state.mode.cachePlan;
    if (plan.step != CacheMake) return;
    // The runtime's file is complete only once the application has ended.
    if (!processHasEnded(state.child.childProcess.process)) waitForChild();
    char program[PathCapacity];
    program[0] = 0;
    if (!textCopy(program, sizeof program, state.runtime.runtimeHome) ||
        !appendPathComponent(program, sizeof program, "bin\\javaw.exe")) {
        logLine("Cache made:\t%s (not created: the runtime's path is too long)\n", plan.work);
        return;
    }
    // The application's arguments are no longer needed: its class path is cut out of them.
    // The scratch text, long done with, takes the runs' command lines.
    char* classPath = state.child.childArgs + state.mode.cacheClassPathAt;
    classPath[state.mode.cacheClassPathLength] = 0;
    finishStartupCache(&plan, program, classPath, state.scratch.text, sizeof state.scratch.text);
}
