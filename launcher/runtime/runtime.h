// Runtime location: the shipped runtime and the launcher check, the registry search, and
// the private copy of the runtime's launcher.
#pragma once

#include "platform/platform.h"

// Search flags carried down each registry search and stored with the best match.
const int SearchJre = 1;
const int SearchJdk = 2;
const int SearchView64 = 0x100;

// home (capacity bytes) + "bin\javaw.exe" with the path-join rule; "bin\java.exe" in the
// console form.
int appendLauncherName(char* path, int capacity);
// 1 when the launcher below home exists; logs the check.
int launcherExists(const char* home);
// 1 with the runtime home in launcherPath; 0 with errorMessage (and maybe errorUrl) set.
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

// Turns the runtime home in launcherPath into the full path of the executable to start.
void makePrivateLauncher(int enabled, const char* exePath, int exeDirLength,
                         char* launcherPath);
// Closes the hold on the private copy that makePrivateLauncher took, when there is one:
// once process creation has returned, or when the child will not be created. The
// last-error code is kept.
void releaseHeldCopy();
