// Runtime location: the choice between the shipped runtime and the searches, the check
// for the runtime's program, the registry searches, and the private copy of the runtime's
// program. "The runtime's program" is bin\javaw.exe (bin\java.exe in the console form)
// below a runtime home; the launcher is this executable.
#pragma once

#include "platform/platform.h"
#include "config/config.h"

// Search flags carried down each registry search and stored with the best match.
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

// 1 after writing a registered runtime's home into home (capacity bytes); 0 leaves it.
int locateRegisteredRuntime(char* home, int capacity, int preference);
void searchVendorKeys(const char* jreKeyPath, const char* jdkKeyPath, int preference);
void searchRegistryViews(const char* keyPath, int flags);
void scanVersionSubkeys(RegKey key, const char* keyPath, int flags);

// Version order: negative, 0 or positive as a ranks below, with or above b. Text order is
// byte by byte; numeric order compares the numbers of the versions element by element.
int compareVersions(const char* a, const char* b, int numeric);
int compareNumericVersions(const char* a, const char* b);

// The search over the runtimes installers write today (runtime.search): sources is the
// configured list of source names separated by ";". 1 after writing the newest
// candidate's home into home (capacity bytes); 0 leaves home untouched.
int locateInstalledRuntime(char* home, int capacity, int preference, const char* sources);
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
