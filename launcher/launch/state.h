// The launch state: the one process-wide record of a launch, filled and read by every
// step. One static instance lives for the whole process.
#pragma once

#include "platform/platform.h"
#include "common/text.h"
#include "config/limits.h"

const int PathCapacity = 260;
const int TextCapacity = 32768;  // the argument text and the large scratch texts
const int ShortCapacity = 128;   // version names found in the registry
// The failure texts (101 to 104) share one buffer, and so do the two pages (21, 22).
const int MessageCapacity = configReadCapacity(StartupErrorText);
const int UrlCapacity = configReadCapacity(SupportUrl);
static_assert(configReadCapacity(BundledRuntimeErrorText) == MessageCapacity &&
                  configReadCapacity(RuntimeVersionErrorText) == MessageCapacity &&
                  configReadCapacity(LauncherErrorText) == MessageCapacity,
              "the failure texts share errorMessage");
static_assert(configReadCapacity(DownloadUrl) == UrlCapacity, "the pages share errorUrl");

// Every path of the private-copy step, built before anything on disk is touched.
struct PrivateCopyPaths {
    char folder[PathCapacity];          // runtime home + "\\pravonix-tmp"
    char pattern[PathCapacity];         // folder + "\\*.exe": the clean-up's listing
    char source[PathCapacity];          // the runtime's own launcher
    char copy[PathCapacity];            // folder + "\\" + the executable's file name
    char manifestSource[PathCapacity];  // exePath + ".manifest"
    char manifestCopy[PathCapacity];    // copy + ".manifest"
};

struct LaunchState {
    ModuleHandle moduleHandle = nullptr;     // own module; set by pass step 1, read by every configuration read
    char exePath[PathCapacity] = {};         // full path of the own executable (pass step 1)
    int exeDirLength = 0;                    // index of the last backslash in exePath (pass step 1)
    char messageTitle[configReadCapacity(MessageTitle)] = {};  // caption of failure messages: "Pravonix", or MessageTitle
    char errorMessage[MessageCapacity] = {}; // text shown on failure (StartupErrorText, runtime texts)
    char errorUrl[UrlCapacity] = {};         // page opened after a failure; empty: none
    char mutexName[configReadCapacity(InstanceMutexName)] = {}; // single-instance mutex name; empty: no check
    char oldWorkingDir[PathCapacity] = {};   // current directory at start (pass step 6)
    char workingDir[PathCapacity] = {};      // working directory chosen by the configuration
    char launcherPath[PathCapacity] = {};    // runtime home until the private-copy step, then the executable to start
    char minVersion[configReadCapacity(MinRuntimeVersion)] = {}; // lowest acceptable runtime version (registry fall-back)
    char maxVersion[configReadCapacity(MaxRuntimeVersion)] = {}; // highest acceptable runtime version; empty: no limit
    int numericVersions = 0;                 // runtime.version_order is "numeric" (resolveRuntime)
    int isWow64 = 0;                         // 32-bit process on 64-bit Windows (pass step 3)
    int has64BitView = 0;                    // 64-bit Windows, under either launcher: the registry
                                             // has a 64-bit view beside the 32-bit one (pass step 3)
    FileStatus fileStatus = {};              // result of the latest file-status query
    unsigned long priorityClass = 0;         // creation flags of the child (PriorityClass)
    char launcherArgs[TextCapacity] = {};    // the child's arguments after the quoted executable path
    LogStream debugLog = nullptr;            // the open debug log, or null
    ChildProcess childProcess = {};          // the started child (spawnRuntime)
    unsigned long childExitCode = 0;         // the child's exit code as last read (each tick)
    Window splashWindow = nullptr;           // the splash window, owner of the timer; null without a splash
    int showSplash = 0;                      // the splash is shown
    int stayAlive = 0;                       // the launcher waits until the child ends
    int waitForWindow = 0;                   // the splash ends when the child shows a window
    int timeoutIsError = 0;                  // the splash time-out is reported as a failure
    int splashSecondsLeft = 0;               // the splash countdown, in ticks of one second (60 at start)
    int consoleMode = 0;                     // ConsoleMode: java.exe, waiting, failures on standard error (pass step 1)

    // Working buffers of single steps. They belong to this launch like everything above,
    // so they start empty with it and go back to empty with it.
    char shippedHome[TextCapacity] = {};     // BundledRuntimePath expanded (runtime step)
    char searchPath[TextCapacity] = {};      // the new value of Path (Path step)
    char assignments[TextCapacity] = {};     // EnvironmentAssignments, split in place at its tabs
    char classPath[TextCapacity] = {};       // ClassPath expanded, split in place at its ";"
    TextEnd argsEnd = {};                    // end of launcherArgs while class-path entries go in
    PrivateCopyPaths privatePaths = {};      // the private-copy step's paths
    Handle heldCopy = nullptr;               // the private copy held open until the child's creation returned
    char commandLine[TextCapacity] = {};     // the child's command line (spawnRuntime)
};

extern LaunchState state;

// The pass's own scratch text, zeroed when the pass starts; the environment step and
// the JVM-options step work in it.
extern char passScratch[TextCapacity];

// Gives the fields whose start value is not zero that value. The record itself is all
// zero until then, so it costs no space in the executable file.
void setInitialLaunchValues();

// Puts the state and the scratch text back to their start values (tests run many
// launches in one process).
void resetLaunchState();
