// The child's command line: heap options and the assembly of the runtime's arguments.
#pragma once

#include "config/config.h"

// Appends the -Xms and -Xmx options to args (capacity bytes). Each option goes in whole
// or not at all.
void addHeapOptions(char* args, int capacity);
void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long freeBytes, const char* option);

// The argument step: fills childArgs. 1 when complete; 0 (a failure recorded) when a main
// class has no class path, or when a text does not fit its buffer or childArgs.
int assembleArguments(const char* tail);
// Appends the filtered options file beside the executable to text.
void readOptionsFile(const char* exePath, char* text, int capacity);
// Appends the filtered user options file (UserOptionsFile, placeholders expanded) to text,
// in the same room; a missing file adds nothing. Either way one log line names the file.
void readUserOptionsFile(const ExpansionContext& context, char* text, int capacity);
// Removes every occurrence of "--pvx-", inside a word too, with the rest of the text up
// to and including the next blank (to the end when none follows), in place. A removal
// that joins a new occurrence removes that one as well.
void stripLauncherOptions(char* text);
