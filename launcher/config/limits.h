// The longest text the launcher accepts for each configuration value, one line per id. The
// launcher's buffers for the values are sized from it, `pravonix wrap` refuses longer values
// from it, and a test holds the README and docs/configuration.md to it.
#pragma once

#include "config.h"

// What the launcher does with a value longer than its accepted length.
enum LengthOutcome {
    CutBeyond,      // the reader cuts it to the accepted length
    RefusedBeyond,  // the launch fails (AppUserModelId: it is not set); its buffer holds one
                    // more character to see that
};

struct ConfigLimit {
    ConfigId id;
    int maxLength;  // characters, without the terminating NUL
    LengthOutcome beyond;
};

// Flags and numbers are read through one scratch buffer: only their first 19 characters count.
const int NumberLength = 19;

// A new configuration value adds its line here.
constexpr ConfigLimit configLimits[] = {
    {BundledRuntimePath, 259, CutBeyond},
    {MinRuntimeVersion, 127, CutBeyond},
    {MaxRuntimeVersion, 127, CutBeyond},
    {ShowSplash, NumberLength, CutBeyond},
    {SplashUntilWindow, NumberLength, CutBeyond},
    {SplashTimeoutSeconds, 9, CutBeyond},
    {SplashTimeoutFails, NumberLength, CutBeyond},
    {WorkingDirectory, 259, CutBeyond},
    {PrivateProcessName, NumberLength, CutBeyond},
    {MessageTitle, 127, CutBeyond},
    {StayAlive, NumberLength, CutBeyond},
    {JvmOptions, 31743, RefusedBeyond},  // with its blank, the options file's room ends at 31744
    {AppArguments, 32766, RefusedBeyond},
    {JarPath, 259, RefusedBeyond},
    {MainClass, 127, RefusedBeyond},
    {ClassPath, 32766, RefusedBeyond},
    {ExecutableIsJar, NumberLength, CutBeyond},
    {RuntimePreference, NumberLength, CutBeyond},
    {EnvironmentAssignments, 32767, CutBeyond},
    {PriorityClass, NumberLength, CutBeyond},
    {DownloadUrl, 255, CutBeyond},
    {SupportUrl, 255, CutBeyond},
    {InstanceMutexName, 127, CutBeyond},
    {InstanceWindowTitle, 127, CutBeyond},
    {InitialHeapMb, NumberLength, CutBeyond},
    {InitialHeapPercent, NumberLength, CutBeyond},
    {MaxHeapMb, NumberLength, CutBeyond},
    {MaxHeapPercent, NumberLength, CutBeyond},
    {StartupErrorText, 1023, CutBeyond},
    {BundledRuntimeErrorText, 1023, CutBeyond},
    {RuntimeVersionErrorText, 1023, CutBeyond},
    {RuntimeProgramErrorText, 1023, CutBeyond},
    {RuntimeSearch, 127, CutBeyond},  // a cut name is passed over like an unknown one
    {RuntimeVersionOrder, NumberLength, CutBeyond},
    {TextCodePage, NumberLength, CutBeyond},
    {ConsoleMode, NumberLength, CutBeyond},
    {RuntimeInProcess, NumberLength, CutBeyond},
    {AppUserModelId, 128, RefusedBeyond},  // the system's own limit; a longer one is not set
    {StartupCache, NumberLength, CutBeyond},
    // A longer folder or file name is not cut into another one: the cache is off, the file
    // is not read, and the log says so; the launch itself goes on.
    {StartupCacheFolder, 259, RefusedBeyond},
    {UserOptionsFile, 259, RefusedBeyond},
    {SplashRuntimeFirst, NumberLength, CutBeyond},
    {MessageIcon, NumberLength, CutBeyond},  // the longest name takes 11
};

// The line for id, or null when it has none. Sizing a buffer for an id without a line
// dereferences null in a constant expression, which does not compile.
constexpr const ConfigLimit* findConfigLimit(int id) {
    for (const ConfigLimit& limit : configLimits)
        if (limit.id == id) return &limit;
    return nullptr;
}

constexpr int configMaxLength(ConfigId id) { return findConfigLimit(id)->maxLength; }

// The bytes to read id into: its accepted length and the terminator, and for a value that
// is refused beyond it one character more, so that a longer value shows as longer.
constexpr int configReadCapacity(ConfigId id) {
    return findConfigLimit(id)->maxLength + 1 + (findConfigLimit(id)->beyond == RefusedBeyond ? 1 : 0);
}
