// Shared between the files of the argument assembly, not offered outside cmdline/: the
// limits of its texts, the class-path form, and the one way a piece reports a text that
// does not fit.
#pragma once

#include "platform/platform.h"
#include "config/limits.h"

// The JVM options with their blank and the options file together end within these bytes.
const int OptionsTextLimit = configMaxLength(JvmOptions) + 1;

// Fails the assembly: the last-error code tells the report why (a path or the command
// line too long: ErrorFilenameTooLong; another configured text too long for its buffer:
// ErrorInsufficientBuffer).
inline int failAssembly(unsigned code) {
    setLastError(code);
    return 0;
}

// The length of src up to its lone percent sign, where the expansion ends: behind the last
// complete placeholder when the text holds an odd number of them, else the whole text.
int wellFormedLength(const char* src);

// Appends the expansion of src to dst (capacity bytes): 0 only when the expanded text does
// not fit. A lone percent sign merely ends the expansion, and the assembly goes on. src is
// restored before the call returns.
int appendExpansion(char* dst, int capacity, char* src, const char* exePath,
                    int exeDirLength);

// Appends "-classpath", the quoted entries and the main class to launcherArgs: 1 when done,
// 0 when ClassPath is absent (last-error code as the reader left it) or a text does not fit.
int appendClassPathForm(const char* exePath, int exeDirLength, const char* jarPath,
                        int jarIsExecutable, const char* mainClass);
