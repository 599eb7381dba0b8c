// The child's command line: heap options and the assembly of the runtime's arguments.
#pragma once

#include "config/config.h"

// Appends the -Xms and -Xmx options to args (capacity bytes).
void addHeapOptions(char* args, int capacity);
void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long freeBytes, const char* option);

// Fills launcherArgs: 1 when complete, 0 when a main class has no class path.
int assembleArguments(const char* exePath, int exeDirLength, const char* tail);
// Appends the filtered options file beside the executable to text.
void readOptionsFile(const char* exePath, char* text, int capacity);
// Appends path to text, then ";" when rest is not empty.
void appendPathEntry(char* text, int capacity, const char* path, const char* rest);
// Removes every word that begins with "--pvx-" from text, in place.
void stripLauncherOptions(char* text);
