// The start-up cache: the classes an application loads, stored by its runtime at one start
// and reused from the next. This file plans a start (mechanism, folder, key, the options the
// runtime gets) and finishes a making start (create, validate, publish by renaming). Every
// input is explicit; docs/startup-cache.md tells what each runtime does and why.
#pragma once

// What the runtime offers, by its feature version (the release file's JAVA_VERSION).
enum CacheMechanism {
    CacheNone,            // before 13, or a version that is no number
    CacheDynamicArchive,  // 13 to 24: -XX:ArchiveClassesAtExit, then -XX:SharedArchiveFile
    CacheAotCache,        // 25 and later: record, create, then -XX:AOTCache
};

enum CacheStep {
    CacheOff,   // a plain start: the log says why
    CacheUse,   // the published cache exists: the start uses it
    CacheMake,  // none yet: this start records, and the launcher finishes after its end
};

const int CachePathCapacity = 260;
// The options one start adds: three quoted paths and the fixed words around them.
const int CacheOptionsCapacity = 3 * CachePathCapacity + 256;
// The folder must have this much room before a making start: a runtime that cannot write
// its archive may print an error and change the application's exit code (Java 17 does).
const unsigned long long CacheMakingRoom = 256ull << 20;
// The runtime's version as the release file gives it.
const int CacheVersionCapacity = 128;

struct CacheInput {
    const char* runtimeHome;    // the runtime's home (its release file is read from there)
    const char* exePath;        // the executable's full path: its name names the default folder
    const char* folderSetting;  // StartupCacheFolder, placeholders expanded; null: the default
    const char* classPath;      // the class-path entries as the runtime gets them, ";" between
    const char* jvmOptions;     // the JVM options as assembled (configured and options files)
};

struct CachePlan {
    CacheMechanism mechanism;
    CacheStep step;
    int feature;                                  // the runtime's feature version, 0 unknown
    char version[CacheVersionCapacity];           // JAVA_VERSION
    unsigned long long key;                       // over everything that makes a cache wrong
    char folder[CachePathCapacity];               // the cache's folder
    char file[CachePathCapacity];                 // CacheUse: folder\<key>_<size>.jsa or .aot
    char work[CachePathCapacity];                 // folder\<key>-<process id>.tmp: made here
    char configuration[CachePathCapacity];        // folder\<key>-<process id>.cfg: the recording
    char errorFile[CachePathCapacity];            // folder\<key>-<process id>.err: a crash report
    char options[CacheOptionsCapacity];           // what this start adds to the JVM options
};

// The leading number of a version: "17.0.15" 17, "25" 25, "1.8.0_402" 8 (the old form
// counts its second number); 0 when the text does not begin with a number.
int featureVersion(const char* version);
CacheMechanism chooseCacheMechanism(int feature);

// 1 when the JVM options already choose a class-data archive or AOT setting of their own
// (-Xshare, -XX:SharedArchiveFile, -XX:AOT..., ...): a second one would clash (Java 25
// refuses -XX:AOTCache beside -Xshare) and the application's own choice wins.
int optionsChooseSharing(const char* jvmOptions);

// The key: a 64-bit hash over the runtime's home and version, each class-path entry with
// its size and last-write time, the JVM options and the processor's CPUID words.
unsigned long long startupCacheKey(const char* runtimeHome, const char* version,
                                   const char* classPath, const char* jvmOptions);

// Plans this start: 1 with plan->step CacheUse or CacheMake and plan->options filled; 0
// for a plain start (plan->step CacheOff, options empty), with a log line that says why.
// Creates the folder (and its parent) when they are missing, and removes the caches and
// leftovers of other keys in it.
int planStartupCache(const CacheInput* input, CachePlan* plan);

// After a making start ended: for the AOT cache, creates it from the recording; then
// validates the new file with the runtime (a run that must use it or fail) and publishes it
// by renaming. runtimeProgram is the runtime's bin\javaw.exe. line holds each run's
// command line, at most the 32766 characters the system starts whatever lineCapacity
// says; a run whose line does not fit is not made. Every run is hidden and its output goes
// nowhere. 1 when a cache was published (by this start or, at the same time, by another
// one); 0 otherwise, with nothing of this start's left behind.
int finishStartupCache(const CachePlan* plan, const char* runtimeProgram, const char* classPath, char* line,
                       int lineCapacity);
