// Runtime location: the choice between the shipped runtime and the searches, the check
// for the runtime's program, the registry searches, and the private copy of the runtime's
// program. "The runtime's program" is bin\javaw.exe (bin\java.exe in the console form)
// below a runtime home; the launcher is this executable.
#pragma once

#include "platform/platform.h"
#include "common/capacities.h"
#include "config/config.h"

// The search flags of a registry search's match: the kind of its key and its view.
const int SearchJre = 1;
const int SearchJdk = 2;
const int SearchView64 = 0x100;

// home (capacity bytes) + "bin\javaw.exe" with the path-join rule; "bin\java.exe" in the
// console form (consoleMode).
int appendRuntimeProgram(char* path, int capacity, int consoleMode);
// 1 when the runtime's program below home exists; logs the check ("Check launcher").
// status receives the file-status query's answer.
int runtimeProgramExists(const char* home, int consoleMode, FileStatus* status);
// The shipped runtime's home into home (capacity bytes): BundledRuntimePath expanded in
// expanded (expandedCapacity bytes), relative to the executable's folder unless absolute.
// home is left empty when there is none, or when it does not fit.
void locateShippedRuntime(const ExpansionContext& context, char* home, int capacity,
                          char* expanded, int expandedCapacity);
// The runtime step (runtime/resolve.cpp): 1 with the runtime home in runtimeHome; 0 with
// errorMessage (and maybe errorUrl) set and the failure recorded.
int resolveRuntime();

// The best match of the registry search so far. The search keeps it for its own run.
struct RegisteredMatch {
    char version[ShortCapacity];  // the match's version name: its subkey's name
    char key[PathCapacity];       // the match's key below HKEY_LOCAL_MACHINE
    int flags;                    // its search flags; 0: nothing matched
};

// 1 after writing a registered runtime's home into home (capacity bytes); 0 leaves it.
int locateRegisteredRuntime(char* home, int capacity, int preference);
// The same, leaving the search's best match in best for the caller to examine.
int locateRegisteredRuntime(char* home, int capacity, int preference, RegisteredMatch& best);
// Ranks the version subkeys of one classic key in one view (view64: the 64-bit one)
// against best, logging each; 1 when the key opened.
struct KeyLayout;
int scanVersionSubkeys(const KeyLayout& layout, int view64, RegisteredMatch& best);

// Version order: negative, 0 or positive as a ranks below, with or above b. Text order is
// byte by byte; numeric order compares the numbers of the versions element by element.
int compareVersions(const char* a, const char* b, int numeric);
int compareNumericVersions(const char* a, const char* b);

// The best candidate of the installed-runtime search so far. The search keeps it for its
// own run.
struct InstalledCandidate {
    char version[ShortCapacity];  // its version: the release file's, else its key's name
    char home[PathCapacity];      // its runtime home
    int source;                   // 1 + the index of the source that found it; 0: none yet
};

// The search over the runtimes installers write today (runtime.search): sources is the
// configured list of source names separated by ";". 1 after writing the newest
// candidate's home into home (capacity bytes); 0 leaves home untouched.
int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources);
// The same, leaving the search's best candidate in best for the caller to examine.
int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources,
                           InstalledCandidate& best);
// The version of the runtime in home as its "release" file names it (JAVA_VERSION) into
// version (capacity bytes): 1 when the file holds one that fits.
int readReleaseVersion(const char* home, char* version, int capacity);

// The private-copy step: writes into childProgram the program to start for the runtime
// in runtimeHome: a private copy named like the executable when enabled and possible,
// else the runtime's own program.
void chooseChildProgram(int enabled, const char* exePath, int exeDirLength);
// Closes the hold on the private copy that chooseChildProgram took, when there is one:
// once process creation has returned, or when the child will not be created.
void releaseHeldCopy();
