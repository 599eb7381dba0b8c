// The child's command line: heap options and the assembly of the runtime's arguments.
#pragma once

#include "config/config.h"

// Appends the -Xms and -Xmx options to args (capacity bytes). Each option goes in whole
// or not at all.
void addHeapOptions(char* args, int capacity);
void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long long freeBytes, const char* option);

// The argument step: fills childArgs. 1 when complete; 0 (a failure recorded) when a main
// class has no class path, or when a text does not fit its buffer or childArgs.
int assembleArguments(const char* tail);
// With StartupCache set: plans the start-up cache over the class path or jar that stands at
// optionsEnd and the JVM options between heapEnd and optionsEnd, keeps the plan in the run
// mode's state, and puts the plan's options in at heapEnd. Without the key it does nothing;
// a cache that cannot be planned or does not fit means a plain start and a log line.
void addStartupCacheOptions(char* args, int capacity, int heapEnd, int optionsEnd,
                            const ExpansionContext& context);
// After the child of a making start ended (it waits for that end): creates, validates and
// publishes its cache. Does nothing for any other start.
void finishMakingStart();
// Appends the filtered options file beside the executable to text.
void readOptionsFile(const char* exePath, char* text, int capacity);
// Appends the filtered user options file (UserOptionsFile, placeholders expanded) to text,
// in the same room; a missing file adds nothing. Either way one log line names the file.
void readUserOptionsFile(const ExpansionContext& context, char* text, int capacity);
// Removes every occurrence of "--pvx-", inside a word too, with the rest of the text up
// to and including the next blank (to the end when none follows), in place. A removal
// that joins a new occurrence removes that one as well.
void stripLauncherOptions(char* text);
