// The in-process form: whether the runtime may run inside the launcher's own process, the
// argument vector it then gets, and the call of its launcher library's JLI_Launch. Every
// input comes as an argument; the pass decides where the results live.
#pragma once

#include "platform/platform.h"
#include "common/capacities.h"

// Why the runtime does not run in the launcher's process; InProcessYes when it does.
enum InProcessReason {
    InProcessYes,
    InProcessNotConfigured,   // runtime.in_process is off (nothing is logged)
    InProcessPathTooLong,     // <home>\bin\jli.dll does not fit a path buffer
    InProcessNoLibrary,       // no bin\jli.dll
    InProcessUnreadable,      // the library has no PE header that can be read
    InProcessOtherMachine,    // the library is built for another machine than the launcher
    InProcessNoVersion,       // the release file gives no JAVA_VERSION
    InProcessOldRuntime,      // the release file's version is below 9
    InProcessOtherRuntime,    // the library's own look-up would find another runtime first
};

struct InProcessDecision {
    InProcessReason reason;
    char library[PathCapacity];       // <home>\bin\jli.dll
    unsigned machine;                 // the library's PE machine, once read
    char version[ShortCapacity];      // JAVA_VERSION of the runtime's release file, once read
    char otherRuntime[PathCapacity];  // the java.dll of another runtime that the look-up finds
};

// Decides for the runtime in runtimeHome and the executable at exePath (its folder ends at
// exeDirLength), for a launcher built for launcherMachine. Unless configured is 0, logs
// "In process:" with the library, or with "no," and the reason. 1 for in-process.
int decideInProcess(int configured, const char* runtimeHome, const char* exePath, int exeDirLength,
                    unsigned launcherMachine, InProcessDecision* decision);

// Room for the argument vector of any argument text that fits TextCapacity: the
// executable's path, every argument (one character and a blank each at the most), the null.
const int InProcessArgumentCapacity = 1 + TextCapacity / 2 + 1;

// Room for the command line of any executable path and argument text: the path in quotes,
// a blank, the text and the terminator. Unlike a child's, it is bound by no system limit.
const int InProcessCommandLineCapacity = PathCapacity + 2 + TextCapacity;

struct InProcessArguments {
    const char* argv[InProcessArgumentCapacity];  // argv[0] is the executable; null behind the last
    char text[TextCapacity];                      // the arguments after argv[0], each ended by NUL
    int argc;
    // The text argv was split from, as a command line: the quoted executable path, a blank
    // and the argument text. The runtime's library on Windows takes it by JLI_CmdToArgs; it
    // lives as long as the arguments, whatever the library keeps of it.
    char commandLine[InProcessCommandLineCapacity];
};

// argv[0] = exePath, then argumentText (the text the child would get behind its program)
// split as the runtime's launcher splits a command line, and the command line of both.
// 1 when all of it fit.
int buildInProcessArguments(const char* exePath, const char* argumentText, InProcessArguments* arguments);

// The number of words JLI_Launch takes, and the names a library may export it under: as
// declared, and the two decorations of a 32-bit stdcall function.
const int JliLaunchWords = 14;
const char* const JliLaunchNames[] = {"JLI_Launch", "_JLI_Launch@56", "JLI_Launch@56"};
// The Windows library's JLI_CmdToArgs(char* cmdline), which the runtime's own java.exe
// calls with its command line before JLI_Launch: the library reads the arguments it saves
// when it builds the application's String[] and expands class-path wildcards. Older
// releases lack it.
const char* const JliCmdToArgsNames[] = {"JLI_CmdToArgs", "_JLI_CmdToArgs@4", "JLI_CmdToArgs@4"};

// The library's two entries the launcher calls; cmdToArgs null when it lacks one.
struct JliEntries {
    LibraryEntry launch;
    LibraryEntry cmdToArgs;
};

// Loads library and calls its JLI_Launch with arguments, as the runtime's own java.exe
// (javaw 0) or javaw.exe (javaw 1) would, naming the runtime fullVersion. JLI_Launch
// returns once the application's non-daemon threads have ended; System.exit ends the
// process inside it. 1 with *exitCode set when it returned. 0 when the library cannot be
// loaded or lacks the entry, logged; nothing of the runtime has run then, and the caller
// may start the child instead.
int runRuntimeInProcess(const char* library, const InProcessArguments& arguments, int javaw,
                        const char* fullVersion, int* exitCode);
// runRuntimeInProcess in its two halves, for a caller with steps between them: the
// library's entries, launch null when it has no JLI_Launch (logged as above; a missing
// JLI_CmdToArgs is logged and the call goes on without it); then JLI_CmdToArgs with the
// command line, when the library has it, JLI_Launch and its result.
JliEntries loadJliLaunch(const char* library);
int callJliLaunch(const JliEntries& entries, const InProcessArguments& arguments, int javaw, const char* fullVersion);

// Adds to the library search of a process whose search is narrowed to the system folder
// and added folders (searchDllsInAddedFolders) <runtimeHome>\bin and every absolute
// folder of pathValue (the value of Path: folders separated by ";", each maybe quoted) but
// the executable's folder and currentDir, where a planted library would be found. An entry
// of PathCapacity bytes or more is passed over. Each folder is logged.
void addDllFoldersForRuntime(const char* runtimeHome, const char* pathValue, const char* exePath, int exeDirLength,
                             const char* currentDir);

// Gives the process the AppUserModelID of the configuration (AppUserModelId), when it has
// one of at most 128 characters, and logs it.
void applyAppUserModelId();

// Logs the settings that mean nothing with one process: the launcher waits by being the
// application, and runs no second program that could carry a name.
void logSettingsWithoutEffectInProcess(int stayAlive, int privateProcessName, int dontWait);
