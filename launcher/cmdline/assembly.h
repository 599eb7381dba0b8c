// Shared between the files of the argument assembly, not offered outside cmdline/: the
// limits of its texts, the class-path form, and the one way a piece reports a text that
// does not fit.
#pragma once

#include "platform/platform.h"
#include "config/config.h"
#include "config/limits.h"

// The JVM options with their blank and the options file together end within these bytes.
const int OptionsTextLimit = configMaxLength(JvmOptions) + 1;

// A piece that does not fit fails the assembly through fail() (diag/diag.h): with
// ErrorFilenameTooLong for a path or the argument text, named for the call the text was
// meant for (CreateChildProcess); with ErrorInsufficientBuffer for a configured text too
// long for its buffer, named for the read (ResourceBytes and the value's id).

// The length of src up to its lone percent sign, where the expansion ends: behind the last
// complete placeholder when the text holds an odd number of them, else the whole text.
int wellFormedLength(const char* src);

// Appends the expansion of src, a command-line text, to dst (capacity bytes; see
// expandCommandLineText): 0 only when the expanded text does
// not fit. A lone percent sign merely ends the expansion, and the assembly goes on. src is
// restored before the call returns.
int appendExpansion(char* dst, int capacity, char* src, const ExpansionContext& context);

// The executable's path as the first class-path entry of a one-file application, into entry
// (capacity bytes): the path itself, or, when it holds a ";" (which Java reads as a
// separator), its short (8.3) form. 0 (a failure recorded) when there is no such form:
// the message then says why, in place of a system text.
int executableClassPathEntry(const char* exePath, char* entry, int capacity);

// Appends "-classpath", the quoted entries and the main class to args (capacity bytes),
// with first (the application's jar as configured; empty: none) as the first entry: 1 when
// done, 0 (a failure recorded) when ClassPath is absent or a text does not fit. Works in
// the launch state's scratch texts.
int appendClassPathForm(char* args, int capacity, const ExpansionContext& context,
                        const char* first, const char* mainClass);
