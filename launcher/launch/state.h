// The launch state: the one process-wide record of a launch. Its parts are written by the
// lines of assembleLaunch (launch/assemble.cpp, which numbers them) and by the entry
// point's run-mode and start steps; the helpers below the steps take what they need as
// arguments. One static instance lives for the whole process.
#pragma once

#include "platform/platform.h"
#include "common/capacities.h"
#include "cmdline/startup_cache.h"
#include "common/text.h"
#include "config/limits.h"
#include "launch/in_process.h"

// The executable itself: written by lines 1 (findOwnExecutable) and 3 (detectWow64).
struct ExecutableState {
    ModuleHandle moduleHandle = nullptr;  // own module, read by every configuration read
    char exePath[PathCapacity] = {};      // full path of the own executable
    int exeDirLength = 0;                 // index of the last backslash in exePath
    int consoleMode = 0;                  // ConsoleMode: java.exe, waiting, failures on standard error
    int isWow64 = 0;                      // 32-bit process on 64-bit Windows
    int has64BitView = 0;                 // 64-bit Windows, under either launcher: the registry
                                          // has a 64-bit view beside the 32-bit one
};

// What a failed launch shows and records. The report (diag/report.cpp) reads all of it.
struct Failure {
    unsigned code = 0;          // the system's code whose description the report adds; 0: none
    const char* call = nullptr; // the platform call that failed; null when no call did
};

// What the launch tells: the debug log (line 2), the texts of a failure (line 5, and the
// runtime step of line 9 on its failures) and the failure itself (every step that fails).
struct MessageState {
    LogStream debugLog = nullptr;                              // the open debug log, or null
    char messageTitle[configReadCapacity(MessageTitle)] = {};  // caption of failure messages: "Pravonix", or MessageTitle
    char errorMessage[MessageCapacity] = {};                   // text shown on failure (StartupErrorText, runtime texts)
    char errorUrl[UrlCapacity] = {};                           // page opened after a failure; empty: none
    unsigned iconStyle = 0;                                    // the box's icon (MessageIcon, line 5); 0: none
    Failure failure;                                           // set by fail() and failWithoutCall() (diag/diag.h)
};

// The runtime choice: written by the runtime step (line 9, runtime/resolve.cpp).
struct RuntimeChoice {
    char minVersion[configReadCapacity(MinRuntimeVersion)] = {};  // lowest acceptable runtime version (registry fall-back)
    char maxVersion[configReadCapacity(MaxRuntimeVersion)] = {};  // highest acceptable runtime version; empty: no limit
    char runtimeHome[PathCapacity] = {};                          // home of the chosen runtime; empty: none
    int numericVersions = 0;                                      // runtime.version_order is "numeric"
};

// The child's set-up, in the order the lines write it, and the child once started.
struct ChildSetUp {
    char oldWorkingDir[PathCapacity] = {};  // current directory at start (line 7)
    char workingDir[PathCapacity] = {};     // working directory chosen by the configuration (line 8)
    unsigned long priorityClass = 0;        // creation flags of the child (PriorityClass, line 12)
    char childProgram[PathCapacity] = {};   // the program to start: the runtime's own, or its private copy (line 13)
    Handle heldCopy = nullptr;              // the private copy held open until the child's creation returned (line 13)
    char childArgs[TextCapacity] = {};      // the child's arguments after the quoted program path (line 14)
    char commandLine[TextCapacity] = {};    // the child's command line (spawnRuntime)
    ChildProcess childProcess = {};         // the started child (spawnRuntime)
    unsigned long childExitCode = 0;        // the child's exit code as last read (each tick, or the wait)
};

// The run mode: single instance (line 6), then the splash and staying alive, which the
// entry point sets up after the pass (setUpRunMode) and the ticks count down.
struct RunModeState {
    char mutexName[configReadCapacity(InstanceMutexName)] = {};  // single-instance mutex name; empty: no check
    int otherInstanceRuns = 0;              // another instance holds the mutex: the pass ended for that
    Window splashWindow = nullptr;          // the splash window, owner of the timer; null without a splash
    int showSplash = 0;                     // the splash is shown
    int splashAfterStart = 0;               // SplashRuntimeFirst: the splash is set up after the start
    int stayAlive = 0;                      // the launcher waits until the child ends
    int waitForWindow = 0;                  // the splash ends when the child shows a window
    int timeoutIsError = 0;                 // the splash time-out is reported as a failure
    int splashSecondsLeft = 0;              // the splash countdown, in ticks of one second (60 at start)
    CachePlan cachePlan = {};               // the start-up cache's plan (line 14); CacheOff without the key
    int cacheClassPathAt = 0;               // where the class path the cache was planned for lies in childArgs
    int cacheClassPathLength = 0;           // and its length
};

// Every path of the private-copy step, built before anything on disk is touched.
struct PrivateCopyPaths {
    char folder[PathCapacity];          // runtime home + "\\pravonix-tmp"
    char pattern[PathCapacity];         // folder + "\\*.exe": the clean-up's listing
    char source[PathCapacity];          // the runtime's own program
    char copy[PathCapacity];            // folder + "\\" + the executable's file name
    char manifestSource[PathCapacity];  // exePath + ".manifest"
    char manifestCopy[PathCapacity];    // copy + ".manifest"
};

// Working memory of single steps. It belongs to this launch like everything above, so it
// starts empty with it and goes back to empty with it.
struct Scratch {
    char text[TextCapacity] = {};         // the pass's own scratch text, zeroed by line 1: the environment and argument steps
    char shippedHome[TextCapacity] = {};  // BundledRuntimePath expanded (line 9)
    char searchPath[TextCapacity] = {};   // the new value of Path (line 10)
    char assignments[TextCapacity] = {};  // EnvironmentAssignments, split in place at its tabs (line 11)
    char classPath[TextCapacity] = {};    // ClassPath expanded, split in place at its ";" (line 14)
    TextEnd argsEnd = {};                 // end of childArgs while class-path entries go in (line 14)
    PrivateCopyPaths privatePaths = {};   // the private-copy step's paths (line 13)
    FileStatus fileStatus = {};           // result of the latest file-status query
    // Bytes read by a step that judges them at once and keeps nothing of them (a release
    // file, the head of jli.dll, the private copy's comparison): stack frames stay below a
    // page, which the 32-bit build relies on (cmake/windows.cmake).
    char fileBlock[FileBlockCapacity] = {};
    int utf8Texts = 0;                    // the texts are UTF-8 (line 4; common/text.cpp reads it)
};

// The in-process form (launch/own_process.cpp): written after the pass, in place of the
// child's start, and read by the splash thread while the runtime runs in this process.
struct InProcessState {
    // Set by a step before the run mode when this start must take the child form (the
    // start that makes the start-up cache, which is waited for): the reason, logged as
    // "In process:\tno, <reason>". Null: the configuration decides.
    const char* childFormReason = nullptr;
    InProcessDecision decision = {};        // the decision and what it read
    InProcessArguments arguments = {};      // the vector JLI_Launch gets
    int running = 0;                        // the runtime runs in this process
    unsigned long processId = 0;            // this process's id, once running: its windows end the splash
    ThreadStart splashThread = {};          // the splash thread's record, in place while it runs
    ModuleHandle splashInstance = nullptr;  // what the splash thread's set-up takes
    const char* splashTail = nullptr;
    int splashShowCommand = 0;
};

struct LaunchState {
    ExecutableState exe;
    MessageState messages;
    RuntimeChoice runtime;
    ChildSetUp child;
    RunModeState mode;
    Scratch scratch;
    InProcessState inProcess;
};

extern LaunchState state;

// Calls visit(name, text, capacity) for every text buffer of the record, so that a check
// over all of them cannot miss one added later. A new text field adds its line here.
template <class Visit>
void forEachStateText(LaunchState& s, Visit visit) {
    visit("exePath", s.exe.exePath, (int)sizeof s.exe.exePath);
    visit("messageTitle", s.messages.messageTitle, (int)sizeof s.messages.messageTitle);
    visit("errorMessage", s.messages.errorMessage, (int)sizeof s.messages.errorMessage);
    visit("errorUrl", s.messages.errorUrl, (int)sizeof s.messages.errorUrl);
    visit("minVersion", s.runtime.minVersion, (int)sizeof s.runtime.minVersion);
    visit("maxVersion", s.runtime.maxVersion, (int)sizeof s.runtime.maxVersion);
    visit("runtimeHome", s.runtime.runtimeHome, (int)sizeof s.runtime.runtimeHome);
    visit("oldWorkingDir", s.child.oldWorkingDir, (int)sizeof s.child.oldWorkingDir);
    visit("workingDir", s.child.workingDir, (int)sizeof s.child.workingDir);
    visit("childProgram", s.child.childProgram, (int)sizeof s.child.childProgram);
    visit("childArgs", s.child.childArgs, (int)sizeof s.child.childArgs);
    visit("commandLine", s.child.commandLine, (int)sizeof s.child.commandLine);
    visit("mutexName", s.mode.mutexName, (int)sizeof s.mode.mutexName);
    CachePlan& plan = s.mode.cachePlan;
    visit("cachePlan.version", plan.version, (int)sizeof plan.version);
    visit("cachePlan.folder", plan.folder, (int)sizeof plan.folder);
    visit("cachePlan.file", plan.file, (int)sizeof plan.file);
    visit("cachePlan.work", plan.work, (int)sizeof plan.work);
    visit("cachePlan.configuration", plan.configuration, (int)sizeof plan.configuration);
    visit("cachePlan.errorFile", plan.errorFile, (int)sizeof plan.errorFile);
    visit("cachePlan.options", plan.options, (int)sizeof plan.options);
    visit("scratch.text", s.scratch.text, (int)sizeof s.scratch.text);
    visit("shippedHome", s.scratch.shippedHome, (int)sizeof s.scratch.shippedHome);
    visit("searchPath", s.scratch.searchPath, (int)sizeof s.scratch.searchPath);
    visit("assignments", s.scratch.assignments, (int)sizeof s.scratch.assignments);
    visit("classPath", s.scratch.classPath, (int)sizeof s.scratch.classPath);
    InProcessState& own = s.inProcess;
    visit("inProcess.library", own.decision.library, (int)sizeof own.decision.library);
    visit("inProcess.version", own.decision.version, (int)sizeof own.decision.version);
    visit("inProcess.otherRuntime", own.decision.otherRuntime, (int)sizeof own.decision.otherRuntime);
    visit("inProcess.arguments", own.arguments.text, (int)sizeof own.arguments.text);
    PrivateCopyPaths& paths = s.scratch.privatePaths;
    visit("privatePaths.folder", paths.folder, (int)sizeof paths.folder);
    visit("privatePaths.pattern", paths.pattern, (int)sizeof paths.pattern);
    visit("privatePaths.source", paths.source, (int)sizeof paths.source);
    visit("privatePaths.copy", paths.copy, (int)sizeof paths.copy);
    visit("privatePaths.manifestSource", paths.manifestSource, (int)sizeof paths.manifestSource);
    visit("privatePaths.manifestCopy", paths.manifestCopy, (int)sizeof paths.manifestCopy);
}

// Gives the fields whose start value is not zero that value. The record itself is all
// zero until then, so it costs no space in the executable file.
void setInitialLaunchValues();

// Puts the whole record back to its start values (tests run many launches in one process).
void resetLaunchState();

// The expansion context of this launch: the executable, the old working directory and
// the WOW64 answer, as lines 1, 3 and 7 left them.
ExpansionContext expansionContext();

// The run mode the entry point chose, for a report of what a launch does (pravonix preview).
struct RunModeSummary {
    int splash;           // a splash picture is shown
    int splashSeconds;    // its countdown in seconds, as it stands
    int untilWindow;      // the splash ends when the application shows a window
    int timeoutFails;     // a time-out is reported as a failure
    int stayAlive;        // the launcher stays alive until the application ends
};
RunModeSummary runModeSummary();
