// The runtime's argument text, assembled once in childArgs: heap options, JVM options,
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
int appendExpansion(char* dst, int capacity, char* src, const ExpansionContext& context) {
    char* end = src + wellFormedLength(src);
    char kept = *end;
    *end = 0;
    int complete = expandCommandLineText(dst, capacity, src, context);
    *end = kept;
    return complete && textLength(dst) < capacity - 1;
}

// JvmOptions and its blank, then the options file and the user's, expanded together behind
// the heap options: the user's come last, so that their -Xmx wins.
static int appendJvmOptions(char* args, int capacity, const ExpansionContext& context) {
    char* options = state.scratch.text;
    options[0] = 0;
    static_assert(configReadCapacity(JvmOptions) <= (int)sizeof state.scratch.text, "read into the scratch text");
    if (readConfigString(JvmOptions, options, configReadCapacity(JvmOptions))) {
        // With its blank the value must end within the options text's limit.
        if (textLength(options) > configMaxLength(JvmOptions))
            return fail(ErrorInsufficientBuffer, "ResourceBytes", "12");
        textAppendChar(options, sizeof state.scratch.text, ' ');
    }
    readOptionsFile(context.exePath, options, sizeof state.scratch.text);
    readUserOptionsFile(context, options, sizeof state.scratch.text);
    if (!appendExpansion(args, capacity, options, context))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "JVM options");
    return 1;
}

// "-jar" and the quoted jar: the executable itself, or JarPath beside it.
static int appendJarForm(char* args, int capacity, const char* exePath, int exeDirLength,
                         const char* jarPath, int executableIsJar) {
    int fits = textAppend(args, capacity, "-jar \"");
    if (executableIsJar) {
        fits = fits && textAppend(args, capacity, exePath);
    } else {
        fits = fits && textAppendPart(args, capacity, exePath, exeDirLength) &&
               appendPathComponent(args, capacity, jarPath);
    }
    fits = fits && textAppendClosingQuote(args, capacity);
    return fits ? 1 : fail(ErrorFilenameTooLong, "CreateChildProcess", "-jar");
}

// A blank and the value exactly as configured, without expansion; an empty value adds the
// lone blank.
static int appendApplicationArguments(char* args, int capacity) {
    char* arguments = state.scratch.text;
    arguments[0] = 0;
    static_assert(configReadCapacity(AppArguments) <= (int)sizeof state.scratch.text, "read into the scratch text");
    if (!readConfigString(AppArguments, arguments, configReadCapacity(AppArguments))) return 1;
    if (textLength(arguments) > configMaxLength(AppArguments))  // maybe cut by the reader
        return fail(ErrorInsufficientBuffer, "ResourceBytes", "13");
    if (!textAppendChar(args, capacity, ' ') || !textAppend(args, capacity, arguments))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "application arguments");
    return 1;
}

// The tail as the user typed it, less every "--pvx-" option.
static int appendUserArguments(char* args, int capacity, const char* tail) {
    if (!tail[0]) return 1;
    char* arguments = state.scratch.text;
    if (!textCopy(arguments, sizeof state.scratch.text, tail))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "user arguments");
    stripLauncherOptions(arguments);
    if (!arguments[0]) return 1;
    if (!textAppendChar(args, capacity, ' ') || !textAppend(args, capacity, arguments))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "user arguments");
    return 1;
}

// Every text that does not fit its buffer or childArgs fails the launch with a code that
// names the cause: cut, it would start the application with arguments it was not given.
int assembleArguments(const char* tail) {
    char* args = state.child.childArgs;
    const int capacity = sizeof state.child.childArgs;
    const ExpansionContext context = expansionContext();
    addHeapOptions(args, capacity);
    const int heapEnd = textLength(args);
    if (!appendJvmOptions(args, capacity, context)) return 0;
    const int optionsEnd = textLength(args);

    // One byte beyond what each value may use, so that a longer value shows as one.
    char jarPath[configReadCapacity(JarPath)];
    char mainClass[configReadCapacity(MainClass)];
    zeroFill(jarPath, sizeof jarPath);
    zeroFill(mainClass, sizeof mainClass);
    readConfigString(JarPath, jarPath, sizeof jarPath);
    int hasMainClass = readConfigString(MainClass, mainClass, sizeof mainClass);
    int executableIsJar = readConfigBool(ExecutableIsJar);
    if (!executableIsJar && textLength(jarPath) > configMaxLength(JarPath))
        return fail(ErrorFilenameTooLong, "CreateChildProcess", "-jar");

    if (hasMainClass) {
        if (textLength(mainClass) > configMaxLength(MainClass))
            return fail(ErrorInsufficientBuffer, "ResourceBytes", "15");
        // The first entry is the application's jar as configured: not expanded, not joined
        // to the executable's folder.
        char executable[PathCapacity];
        if (executableIsJar && !executableClassPathEntry(context.exePath, executable, sizeof executable)) return 0;
        if (!appendClassPathForm(args, capacity, context, executableIsJar ? executable : jarPath, mainClass))
            return 0;
    } else if (!appendJarForm(args, capacity, context.exePath, context.exeDirLength, jarPath,
                              executableIsJar)) {
        return 0;
    }
    addStartupCacheOptions(args, capacity, heapEnd, optionsEnd, context);
    if (!appendApplicationArguments(args, capacity)) return 0;
    if (!appendUserArguments(args, capacity, tail)) return 0;

    logLine("Launcher:\t%s\n", state.child.childProgram);
    logLine("Launcher args:\t%s\n", args);
    logLine("Args length:\t%d/%d chars\n", textLength(args), capacity);
    return 1;
}
