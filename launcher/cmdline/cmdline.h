// The child's command line: heap options and the assembly of the runtime's arguments.
#pragma once

#include "config/config.h"

// Appends the -Xms and -Xmx options to args (capacity bytes). Each option goes in whole
// or not at all.
void addHeapOptions(char* args, int capacity);
void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long long freeBytes, const char* option);

// Fills launcherArgs: 1 when complete; 0 when a main class has no class path, or when a
// text does not fit its buffer or launcherArgs (the last-error code then says which).
int assembleArguments(const char* exePath, int exeDirLength, const char* tail);
// Appends the filtered options file beside the executable to text.
void readOptionsFile(const char* exePath, char* text, int capacity);
// Appends the filtered user options file (UserOptionsFile, placeholders expanded) to text,
// in the same room; a missing file adds nothing. Either way one log line names the file.
void readUserOptionsFile(const char* exePath, int exeDirLength, char* text, int capacity);
// Appends path to text, then ";" when rest is not empty: 0 when that does not fit.
int appendPathEntry(char* text, int capacity, const char* path, const char* rest);
// Removes every word that begins with "--pvx-" from text, in place.
void stripLauncherOptions(char* text);
