// The preparation pass: every step that readies the child, in its fixed order. A failing
// step ends the pass at once; errorMessage and errorUrl then hold what the report shows,
// and the failure record why. The lines of assembleLaunch are numbered: the comments of
// the launch state (launch/state.h) name the line that writes each part.
#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "config/choices.h"
#include "runtime/runtime.h"
#include "cmdline/cmdline.h"
#include "common/text.h"
#include "diag/diag.h"

static int findOwnExecutable() {
    zeroFill(state.scratch.text, sizeof state.scratch.text);
    ExecutableState& exe = state.exe;
    exe.moduleHandle = ownModule();
    if (!exe.moduleHandle) return fail(lastError(), "OwnModule", "");
    // Read first, so that even a failure of the next lines reaches the console program's
    // standard error rather than a message box.
    exe.consoleMode = readConfigBool(ConsoleMode);
    zeroFill(exe.exePath, sizeof exe.exePath);
    unsigned length = moduleFileName(exe.moduleHandle, exe.exePath, sizeof exe.exePath);
    if (length == 0) return fail(lastError(), "ModuleFileName", "");
    // A path cut to the buffer would name another file: every later step needs the real one.
    if (length >= sizeof exe.exePath) {
        exe.exePath[0] = 0;
        return fail(ErrorFilenameTooLong, "ModuleFileName", "");
    }
    const char* lastBackslash = textFindLastChar(exe.exePath, '\\');
    exe.exeDirLength = lastBackslash ? (int)(lastBackslash - exe.exePath) : 0;
    return 1;
}

static int openDebugLogWhenAsked(const char* tail) {
    if (!hasOption(tail, "--pvx-debug")) return 1;
    if (!startDebugLog(state.exe.exePath, state.exe.exeDirLength)) return 0;
    logLine("\n\nCmdLine:\t%s %s\n", state.exe.exePath, tail);
    return 1;
}

void detectWow64() {
    state.exe.isWow64 = runningUnderWow64();
    // The 64-bit launcher is never under WOW64, yet it reads the same two views, in the
    // same order, as the 32-bit one does on 64-bit Windows.
    state.exe.has64BitView = state.exe.isWow64 || processIs64Bit();
    logLine("WOW64:\t\t%s\n", state.exe.isWow64 ? "yes" : "no");
}

// The icon by its name; an unknown name (the tool refuses it) is logged and shows none.
static unsigned readMessageIcon() {
    char name[configReadCapacity(MessageIcon)];
    zeroFill(name, sizeof name);
    if (!readConfigString(MessageIcon, name, sizeof name)) return 0;
    for (const MessageIconName& icon : messageIcons)
        if (textEqual(name, icon.name)) return icon.style;
    logLine("Message icon:\t%s ignored\n", name);
    return 0;
}

// The start-up text is the one message every failure needs: without it the launch ends,
// showing the empty text.
static int readMessageTexts() {
    MessageState& messages = state.messages;
    messages.iconStyle = readMessageIcon();
    readConfigString(SupportUrl, messages.errorUrl, sizeof messages.errorUrl);
    readConfigString(MessageTitle, messages.messageTitle, sizeof messages.messageTitle);
    if (readConfigString(StartupErrorText, messages.errorMessage, sizeof messages.errorMessage)) return 1;
    return failMissingValue(StartupErrorText);
}

static void rememberOldWorkingDirectory() {
    currentDirectory(state.child.oldWorkingDir, sizeof state.child.oldWorkingDir);
}

static int addRuntimeToSearchPath() {
    char directory[PathCapacity];
    zeroFill(directory, sizeof directory);
    // The home fits its 260 bytes but not always with "\bin" behind it.
    if (!textCopy(directory, sizeof directory, state.runtime.runtimeHome) ||
        !textAppend(directory, sizeof directory, "\\bin"))
        return fail(ErrorFilenameTooLong, "SetEnvironmentVariable", "Path");
    return extendSearchPath(directory);
}

// The configured priority class, or 0 (the system's choice). The creation flags carry much
// more than the priority: EXTENDED_STARTUPINFO_PRESENT makes the system read a start-up
// record larger than the one the launcher fills, CREATE_SUSPENDED freezes the application
// while it holds the instance mutex, DEBUG_PROCESS ties it to the launcher. So only the six
// classes pass, and anything else is logged and dropped.
static unsigned long readPriorityClass() {
    int configured = readConfigInt(PriorityClass);
    if (configured == 0) return 0;
    for (const PriorityClassName& priority : priorityClasses)
        if ((unsigned long)configured == priority.flag) return priority.flag;
    logLine("Priority:\t%d ignored\n", configured);
    return 0;
}

static int privateCopyWanted(const char* tail) {
    return readConfigBool(PrivateProcessName) && !hasOption(tail, "--pvx-default-proc");
}

int assembleLaunch(const char* tail) {
    const ExecutableState& exe = state.exe;
    if (!findOwnExecutable()) return 0;                                           //  1
    if (!openDebugLogWhenAsked(tail)) return 0;                                   //  2
    detectWow64();                                                                //  3
    chooseTextEncoding();                                                         //  4
    if (!readMessageTexts()) return 0;                                            //  5
    if (!claimSingleInstance()) return 0;                                         //  6
    rememberOldWorkingDirectory();                                                //  7
    changeWorkingDirectory();                                                     //  8
    if (!resolveRuntime()) return 0;                                              //  9
    if (!addRuntimeToSearchPath()) return 0;                                      // 10
    applyEnvironmentAssignments();                                                // 11
    state.child.priorityClass = readPriorityClass();                              // 12
    chooseChildProgram(privateCopyWanted(tail), exe.exePath, exe.exeDirLength);   // 13
    if (!assembleArguments(tail)) return 0;                                       // 14
    return 1;
}
