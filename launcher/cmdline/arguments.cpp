// The runtime's argument text, assembled once in launcherArgs: heap options, JVM options,
// the class path with its main class or the jar, the configured application arguments,
// and the user's own arguments without the launcher's options.
#include "cmdline/cmdline.h"
#include "cmdline/assembly.h"
#include "launch/state.h"
#include "common/text.h"
#include "diag/diag.h"

int wellFormedLength(const char* src) {
    int length = 0;
    int afterLastPair = 0;
    int signs = 0;
    for (; src[length]; length++)
        if (src[length] == '%' && ++signs % 2 == 0) afterLastPair = length + 1;
    return signs % 2 ? afterLastPair : length;
}

// A lone percent sign ends the expansion where its text starts, behind the last complete
// placeholder. Expanding only that well-formed part yields the same text, so a result of
// 0 can then only mean that the text did not fit; so does a destination that is full.
int appendExpansion(char* dst, int capacity, char* src, const char* exePath,
                    int exeDirLength) {
    char* end = src + wellFormedLength(src);
    char kept = *end;
    *end = 0;
    int complete = expandPlaceholders(dst, capacity, src, exePath, exeDirLength);
    *end = kept;
    return complete && textLength(dst) < capacity - 1;
}

// JvmOptions and its blank, then the options file and the user's, expanded together behind
// the heap options: the user's come last, so that their -Xmx wins.
static int appendJvmOptions(const char* exePath, int exeDirLength) {
    passScratch[0] = 0;
    static_assert(configReadCapacity(JvmOptions) <= (int)sizeof passScratch, "read into the scratch text");
    if (readConfigString(JvmOptions, passScratch, configReadCapacity(JvmOptions))) {
        // With its blank the value must end within the options text's limit.
        if (textLength(passScratch) > configMaxLength(JvmOptions))
            return failAssembly(ErrorInsufficientBuffer);
        textAppendChar(passScratch, sizeof passScratch, ' ');
    }
    readOptionsFile(exePath, passScratch, sizeof passScratch);
    readUserOptionsFile(exePath, exeDirLength, passScratch, sizeof passScratch);
    if (!appendExpansion(state.launcherArgs, sizeof state.launcherArgs, passScratch, exePath,
                         exeDirLength))
        return failAssembly(ErrorFilenameTooLong);
    return 1;
}

// "-jar" and the quoted jar: the executable itself, or JarPath beside it.
static int appendJarForm(const char* exePath, int exeDirLength, const char* jarPath,
                         int jarIsExecutable) {
    char* args = state.launcherArgs;
    const int capacity = sizeof state.launcherArgs;
    int fits = textAppend(args, capacity, "-jar \"");
    if (jarIsExecutable) {
        fits = fits && textAppend(args, capacity, exePath);
    } else {
        fits = fits && textAppendPart(args, capacity, exePath, exeDirLength) &&
               appendPathComponent(args, capacity, jarPath);
    }
    fits = fits && textAppendClosingQuote(args, capacity);
    return fits ? 1 : failAssembly(ErrorFilenameTooLong);
}

// A blank and the value exactly as configured, without expansion; an empty value adds the
// lone blank.
static int appendApplicationArguments() {
    passScratch[0] = 0;
    static_assert(configReadCapacity(AppArguments) <= (int)sizeof passScratch, "read into the scratch text");
    if (!readConfigString(AppArguments, passScratch, configReadCapacity(AppArguments))) return 1;
    if (textLength(passScratch) > configMaxLength(AppArguments))  // maybe cut by the reader
        return failAssembly(ErrorInsufficientBuffer);
    if (!textAppendChar(state.launcherArgs, sizeof state.launcherArgs, ' ') ||
        !textAppend(state.launcherArgs, sizeof state.launcherArgs, passScratch))
        return failAssembly(ErrorFilenameTooLong);
    return 1;
}

// The tail as the user typed it, less every "--pvx-" option.
static int appendUserArguments(const char* tail) {
    if (!tail[0]) return 1;
    if (!textCopy(passScratch, sizeof passScratch, tail)) return failAssembly(ErrorFilenameTooLong);
    stripLauncherOptions(passScratch);
    if (!passScratch[0]) return 1;
    if (!textAppendChar(state.launcherArgs, sizeof state.launcherArgs, ' ') ||
        !textAppend(state.launcherArgs, sizeof state.launcherArgs, passScratch))
        return failAssembly(ErrorFilenameTooLong);
    return 1;
}

// Every text that does not fit its buffer or launcherArgs fails the launch with a
// last-error code that names the cause: cut, it would start the application with
// arguments it was not given.
int assembleArguments(const char* exePath, int exeDirLength, const char* tail) {
    addHeapOptions(state.launcherArgs, sizeof state.launcherArgs);
    if (!appendJvmOptions(exePath, exeDirLength)) return 0;

    // One byte beyond what each value may use, so that a longer value shows as one.
    char jarPath[configReadCapacity(JarPath)];
    char mainClass[configReadCapacity(MainClass)];
    zeroFill(jarPath, sizeof jarPath);
    zeroFill(mainClass, sizeof mainClass);
    readConfigString(JarPath, jarPath, sizeof jarPath);
    int hasMainClass = readConfigString(MainClass, mainClass, sizeof mainClass);
    int jarIsExecutable = readConfigBool(JarIsExecutable);
    if (!jarIsExecutable && textLength(jarPath) > configMaxLength(JarPath))
        return failAssembly(ErrorFilenameTooLong);

    if (hasMainClass) {
        if (textLength(mainClass) > configMaxLength(MainClass)) return failAssembly(ErrorInsufficientBuffer);
        if (!appendClassPathForm(exePath, exeDirLength, jarPath, jarIsExecutable, mainClass))
            return 0;
    } else if (!appendJarForm(exePath, exeDirLength, jarPath, jarIsExecutable)) {
        return 0;
    }
    if (!appendApplicationArguments()) return 0;
    if (!appendUserArguments(tail)) return 0;

    logLine("Launcher:\t%s\n", state.launcherPath);
    logLine("Launcher args:\t%s\n", state.launcherArgs);
    logLine("Args length:\t%d/32768 chars\n", textLength(state.launcherArgs));
    return 1;
}
