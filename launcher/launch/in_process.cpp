// The in-process form's own steps: the decision with its reasons, the argument vector, the
// call of the runtime's launcher library, and the process's AppUserModelID.
#include "launch/in_process.h"
#include "launch/state.h"
#include "cmdline/split.h"
#include "config/config.h"
#include "runtime/runtime.h"
#include "common/text.h"
#include "diag/diag.h"

// The PE header's place is read from the file's first bytes: a header further in counts as
// unreadable, and the launcher starts the child.
static const int HeaderReadLimit = FileBlockCapacity;

static int readAll(Handle file, char* buffer, int capacity) {
    int got = 0;
    while (got < capacity) {
        int part = readHeldFile(file, buffer + got, (unsigned)(capacity - got));
        if (part <= 0) break;
        got += part;
    }
    return got;
}

static unsigned littleEndian(const char* bytes, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; i--) value = value << 8 | (unsigned char)bytes[i];
    return value;
}

// The machine of the PE file at path, or 0 when it has no header that can be read.
static unsigned readPeMachine(const char* path) {
    Handle file = holdFile(path);
    if (!file) return 0;
    char* header = state.scratch.fileBlock;
    int got = readAll(file, header, HeaderReadLimit);
    closeHandle(file);
    if (got < 0x40 || header[0] != 'M' || header[1] != 'Z') return 0;
    unsigned at = littleEndian(header + 0x3c, 4);
    if (at > (unsigned)got - 6) return 0;
    if (header[at] != 'P' || header[at + 1] != 'E' || header[at + 2] || header[at + 3]) return 0;
    return littleEndian(header + at + 4, 2);
}

static const char* machineName(unsigned machine) {
    switch (machine) {
        case MachineX86: return "x86";
        case MachineX64: return "x64";
        case MachineArm64: return "ARM64";
        default: return "another machine";
    }
}

static int isFile(const char* path) {
    FileStatus status;
    return queryFileStatus(path, &status) && !status.isFolder;
}

static char foldCase(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c == '/' ? '\\' : c; }

// Two paths name one folder when they are equal but for the case of ASCII letters, the
// kind of separator and separators at their end. Any other spelling of the same folder
// (".", "..", a short name) counts as another folder: the launcher then starts the child,
// which never runs the wrong runtime.
static int sameFolder(const char* a, int aLength, const char* b) {
    int bLength = textLength(b);
    while (aLength > 0 && foldCase(a[aLength - 1]) == '\\') aLength--;
    while (bLength > 0 && foldCase(b[bLength - 1]) == '\\') bLength--;
    if (aLength != bLength) return 0;
    for (int i = 0; i < aLength; i++)
        if (foldCase(a[i]) != foldCase(b[i])) return 0;
    return 1;
}

// The first place where the library's own look-up finds a runtime: the folder above the
// executable's folder, as <that>\bin\java.dll, then <that>\jre\bin\java.dll. 1 when a
// runtime there is not the one in runtimeHome, with its java.dll in other.
static int otherRuntimeFirst(const char* runtimeHome, const char* exePath, int exeDirLength, char* other,
                             int capacity) {
    int above = exeDirLength - 1;
    while (above >= 0 && exePath[above] != '\\') above--;
    // For an executable in a root ("C:\\MyApp.exe") the root itself counts: a runtime there
    // then keeps the launch in a child whatever the library makes of such a path.
    if (above < 0) above = exeDirLength;
    static const char* const Homes[] = {"", "\\jre"};
    for (const char* home : Homes) {
        other[0] = 0;
        int fits = textAppendPart(other, capacity, exePath, above) && textAppend(other, capacity, home);
        int homeLength = textLength(other);
        fits = fits && textAppend(other, capacity, "\\bin\\java.dll");
        // A path that does not fit is no file the look-up can find either.
        if (!fits || !isFile(other)) continue;
        return !sameFolder(other, homeLength, runtimeHome);
    }
    other[0] = 0;
    return 0;
}

static InProcessReason decide(const char* runtimeHome, const char* exePath, int exeDirLength,
                              unsigned launcherMachine, InProcessDecision* decision) {
    char* library = decision->library;
    if (!textCopy(library, sizeof decision->library, runtimeHome) ||
        !appendPathComponent(library, sizeof decision->library, "bin\\jli.dll"))
        return InProcessPathTooLong;
    if (!isFile(library)) return InProcessNoLibrary;
    decision->machine = readPeMachine(library);
    if (!decision->machine) return InProcessUnreadable;
    if (decision->machine != launcherMachine) return InProcessOtherMachine;
    if (!readReleaseVersion(runtimeHome, decision->version, sizeof decision->version)) return InProcessNoVersion;
    // Before 9 the library chose its runtime from the registry.
    if (compareNumericVersions(decision->version, "9") < 0) return InProcessOldRuntime;
    if (otherRuntimeFirst(runtimeHome, exePath, exeDirLength, decision->otherRuntime,
                          sizeof decision->otherRuntime))
        return InProcessOtherRuntime;
    return InProcessYes;
}

static void logDecision(const InProcessDecision& decision, unsigned launcherMachine) {
    const char* library = decision.library;
    switch (decision.reason) {
        case InProcessYes:
            logLine("In process:\tyes, %s (runtime %s)\n", library, decision.version);
            return;
        case InProcessNotConfigured: return;
        case InProcessPathTooLong: logLine("In process:\tno, the path of bin\\jli.dll is too long\n"); return;
        case InProcessNoLibrary: logLine("In process:\tno, %s does not exist\n", library); return;
        case InProcessUnreadable: logLine("In process:\tno, %s has no PE header that can be read\n", library); return;
        case InProcessOtherMachine:
            logLine("In process:\tno, %s is built for %s, the launcher for %s\n", library,
                    machineName(decision.machine), machineName(launcherMachine));
            return;
        case InProcessNoVersion: logLine("In process:\tno, the runtime's release file gives no JAVA_VERSION\n"); return;
        case InProcessOldRuntime:
            logLine("In process:\tno, the runtime's version %s is older than 9\n", decision.version);
            return;
        case InProcessOtherRuntime:
            logLine("In process:\tno, the library would run the runtime of %s\n", decision.otherRuntime);
            return;
    }
}

int decideInProcess(int configured, const char* runtimeHome, const char* exePath, int exeDirLength,
                    unsigned launcherMachine, InProcessDecision* decision) {
    zeroFill(decision, sizeof *decision);
    decision->reason = configured ? decide(runtimeHome, exePath, exeDirLength, launcherMachine, decision)
                                  : InProcessNotConfigured;
    logDecision(*decision, launcherMachine);
    return decision->reason == InProcessYes;
}

int buildInProcessArguments(const char* exePath, const char* argumentText, InProcessArguments* arguments) {
    char* line = arguments->commandLine;
    const int capacity = sizeof arguments->commandLine;
    line[0] = 0;
    // Quoted as the child's program is, so that the path's first blank does not end it.
    int fits = textAppendChar(line, capacity, '"') && textAppend(line, capacity, exePath) &&
               textAppendClosingQuote(line, capacity) &&
               (!argumentText[0] || (textAppendChar(line, capacity, ' ') && textAppend(line, capacity, argumentText)));
    arguments->argv[0] = exePath;
    arguments->argc = 1;
    return fits && splitArguments(argumentText, arguments->text, sizeof arguments->text, arguments->argv,
                                  InProcessArgumentCapacity, &arguments->argc);
}

static uintptr_t word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

static LibraryEntry entryOf(Library loaded, const char* const* names, int count) {
    LibraryEntry entry = nullptr;
    for (int i = 0; i < count && !entry; i++) entry = libraryEntry(loaded, names[i]);
    return entry;
}

JliEntries loadJliLaunch(const char* library) {
    JliEntries entries = {nullptr, nullptr};
    Library loaded = loadLibraryAt(library);
    if (!loaded) {
        logLine("In process:\tno, %s cannot be loaded (error %d)\n", library, (int)lastError());
        return entries;
    }
    entries.launch = entryOf(loaded, JliLaunchNames, sizeof JliLaunchNames / sizeof JliLaunchNames[0]);
    if (!entries.launch) {
        logLine("In process:\tno, %s has no JLI_Launch\n", library);
        return entries;
    }
    entries.cmdToArgs = entryOf(loaded, JliCmdToArgsNames, sizeof JliCmdToArgsNames / sizeof JliCmdToArgsNames[0]);
    if (!entries.cmdToArgs) logLine("In process:\t%s has no JLI_CmdToArgs, JLI_Launch goes without it\n", library);
    return entries;
}

int callJliLaunch(const JliEntries& entries, const InProcessArguments& arguments, int javaw, const char* fullVersion) {
    // As the runtime's own java.exe does first: the library saves the arguments it splits
    // from the command line, the same the vector holds, for its own later use.
    if (entries.cmdToArgs) {
        const uintptr_t line[1] = {word(arguments.commandLine)};
        callLibraryEntry(entries.cmdToArgs, line, 1);
    }
    const char* program = javaw ? "javaw" : "java";
    // What the runtime's own launcher passes: no built-in options or main class of its own,
    // "0.0" for the version that selected runtimes once, class-path wildcards expanded,
    // the default ergonomics.
    const uintptr_t words[JliLaunchWords] = {
        (uintptr_t)arguments.argc, word(arguments.argv),
        0, 0,                     // jargc, jargv
        0, 0,                     // appclassc, appclassv
        word(fullVersion), word("0.0"),
        word(program), word("java"),  // pname, lname
        0,                        // javaargs
        1,                        // cpwildcard
        (uintptr_t)(javaw ? 1 : 0),
        0,                        // ergo
    };
    return callLibraryEntry(entries.launch, words, JliLaunchWords);
}

int runRuntimeInProcess(const char* library, const InProcessArguments& arguments, int javaw,
                        const char* fullVersion, int* exitCode) {
    JliEntries entries = loadJliLaunch(library);
    if (!entries.launch) return 0;
    *exitCode = callJliLaunch(entries, arguments, javaw, fullVersion);
    return 1;
}

// "X:\..." or "\\server\share...": a folder that names the same place from any current
// directory. "X:folder" and "folder" depend on it.
static int isAbsoluteFolder(const char* folder) {
    if (folder[0] == '\\' && folder[1] == '\\') return folder[2] != 0;
    return ((folder[0] | 0x20) >= 'a' && (folder[0] | 0x20) <= 'z') && folder[1] == ':' && folder[2] == '\\';
}

static void addFolder(const char* folder) {
    if (addDllFolder(folder))
        logLine("DLL folder:\t%s\n", folder);
    else
        logLine("DLL folder:\t%s (not added, error %d)\n", folder, (int)lastError());
}

void addDllFoldersForRuntime(const char* runtimeHome, const char* pathValue, const char* exePath, int exeDirLength,
                             const char* currentDir) {
    char folder[PathCapacity];
    zeroFill(folder, sizeof folder);
    // The runtime's own libraries import each other from bin.
    if (textCopy(folder, sizeof folder, runtimeHome) && appendPathComponent(folder, sizeof folder, "bin"))
        addFolder(folder);
    const char* at = pathValue;
    while (*at) {
        const char* end = textFindChar(at, ';');
        int length = end ? (int)(end - at) : textLength(at);
        const char* next = end ? end + 1 : at + length;
        // The system reads a quoted entry without its quotes.
        if (length >= 2 && at[0] == '"' && at[length - 1] == '"') {
            at++;
            length -= 2;
        }
        folder[0] = 0;
        if (length > 0 && !textAppendPart(folder, sizeof folder, at, length)) {
            logLine("DLL folder:\tan entry of Path of %d bytes or more passed over\n", (int)sizeof folder);
        } else if (length > 0 && isAbsoluteFolder(folder) && !sameFolder(folder, length, currentDir) &&
                   !sameFolder(exePath, exeDirLength, folder)) {
            addFolder(folder);
        }
        at = next;
    }
}

void applyAppUserModelId() {
    char id[configReadCapacity(AppUserModelId)];
    zeroFill(id, sizeof id);
    if (!readConfigString(AppUserModelId, id, sizeof id) || !id[0]) return;
    // A cut ID would be another application's.
    if (textLength(id) > configMaxLength(AppUserModelId)) {
        logLine("App id:\tlonger than %d characters, not set\n", configMaxLength(AppUserModelId));
        return;
    }
    if (setAppUserModelId(id))
        logLine("App id:\t%s\n", id);
    else
        logLine("App id:\t%s (not set, error %d)\n", id, (int)lastError());
}

void logSettingsWithoutEffectInProcess(int stayAlive, int privateProcessName, int dontWait) {
    if (stayAlive) logLine("In process:\tStayAlive has no effect: the application runs in this process\n");
    if (privateProcessName) logLine("In process:\tPrivateProcessName has no effect: no second program starts\n");
    if (dontWait) logLine("In process:\t--pvx-dont-wait has no effect: the application runs in this process\n");
}
