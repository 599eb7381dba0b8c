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

// Turns the runtime home in launcherPath into the full path of the executable to start.
void makePrivateLauncher(int enabled, const char* exePath, int exeDirLength,
                         char* launcherPath);
