// The start-up cache's plan and publication: which mechanism the runtime has, where its
// cache lives and under which key, the options a start adds, and the steps after a making
// start that turn its file into a published cache or into nothing.
#include "cmdline/startup_cache.h"

#include "common/text.h"
#include "diag/diag.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

// --- Version and mechanism ----------------------------------------------------------

static int isDigit(char c) { return c >= '0' && c <= '9'; }

int featureVersion(const char* version) {
    int value = 0;
    int at = 0;
    for (; isDigit(version[at]) && value < 100000; at++) value = value * 10 + (version[at] - '0');
    if (at == 0) return 0;
    if (value == 1 && version[at] == '.' && isDigit(version[at + 1])) return featureVersion(version + at + 1);
    return value;
}

CacheMechanism chooseCacheMechanism(int feature) {
    if (feature >= 25) return CacheAotCache;
    if (feature >= 13) return CacheDynamicArchive;
    return CacheNone;
}

int optionsChooseSharing(const char* jvmOptions) {
    static const char* const Owned[] = {
        "-Xshare:", "-XX:SharedArchiveFile", "-XX:ArchiveClassesAtExit", "-XX:+AutoCreateSharedArchive",
        "-XX:AOT", "-XX:SharedClassListFile", "-XX:DumpLoadedClassList", "-XX:+RecordDynamicDumpInfo",
    };
    for (const char* option : Owned)
        if (textFind(jvmOptions, option)) return 1;
    return 0;
}

// --- The key ------------------------------------------------------------------------------

// FNV-1a over 64 bits: enough to tell the few caches of one application apart; a collision
// would need two settings of one application that hash alike, and even then the runtime's
// own checks and the validation stand behind it.
static void hashBytes(unsigned long long* hash, const void* data, int count) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < count; i++) {
        *hash ^= bytes[i];
        *hash *= 1099511628211ull;
    }
}

// A text and its terminator, so that "ab" + "c" and "a" + "bc" differ.
static void hashText(unsigned long long* hash, const char* text) {
    hashBytes(hash, text, textLength(text) + 1);
}

// One class-path entry: its path, and its size and time when it exists.
static void hashEntry(unsigned long long* hash, const char* path) {
    hashText(hash, path);
    FileStatus status;
    unsigned long long time = 0;
    if (queryFileStatus(path, &status) && !status.isFolder && fileWriteTime(path, &time)) {
        hashBytes(hash, &status.size, sizeof status.size);
        hashBytes(hash, &time, sizeof time);
    } else {
        hashText(hash, "(absent)");
    }
}

unsigned long long startupCacheKey(const char* runtimeHome, const char* version,
                                   const char* classPath, const char* jvmOptions) {
    unsigned long long hash = 14695981039346656037ull;
    hashText(&hash, runtimeHome);
    hashText(&hash, version);
    char entry[CachePathCapacity];
    for (const char* at = classPath; *at;) {
        const char* end = textFindChar(at, ';');
        int length = end ? (int)(end - at) : textLength(at);
        entry[0] = 0;
        // An entry longer than a path never names a file: its text alone counts.
        if (length < (int)sizeof entry && length > 0) {
            textAppendPart(entry, sizeof entry, at, length);
            hashEntry(&hash, entry);
        } else {
            hashBytes(&hash, at, length);
        }
        at += length + (end ? 1 : 0);
    }
    hashText(&hash, jvmOptions);
    unsigned words[ProcessorSignatureWords];
    processorSignature(words);
    hashBytes(&hash, words, sizeof words);
    return hash;
}

// --- Names ----------------------------------------------------------------------------------

static const int KeyDigits = 16;

static int appendKey(char* text, int capacity, unsigned long long key) {
    static const char Digits[] = "0123456789abcdef";
    char digits[KeyDigits + 1];
    for (int i = 0; i < KeyDigits; i++) digits[i] = Digits[(key >> (4 * (KeyDigits - 1 - i))) & 15];
    digits[KeyDigits] = 0;
    return textAppend(text, capacity, digits);
}

// folder\<key><suffix>, with "-<process id>" in front of the suffix for this start's own
// files, so that two first starts at once never write one file.
static int cacheName(char* name, int capacity, const char* folder, unsigned long long key,
                     int ownFile, const char* suffix) {
    if (!textCopy(name, capacity, folder) || !appendPathComponent(name, capacity, "")) return 0;
    int fits = appendKey(name, capacity, key);
    if (ownFile) fits = fits && textAppendChar(name, capacity, '-') &&
                        textAppendInt(name, capacity, (long long)ownProcessId());
    return fits && textAppend(name, capacity, suffix);
}

static int isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// After the digits at text, which must be there: where they end.
static const char* skipDigits(const char* text) {
    if (!isDigit(*text)) return nullptr;
    while (isDigit(*text)) text++;
    return text;
}

// A name this logic writes: <16 hex digits>_<size>.jsa or .aot (a published cache, which
// carries its size), or <16 hex digits>-<process id> and .tmp, .cfg or .err. Nothing else
// in the folder is ever touched.
static int isCacheName(const char* name) {
    for (int i = 0; i < KeyDigits; i++)
        if (!isHexDigit(name[i])) return 0;
    const char* rest = name + KeyDigits;
    if (*rest == '_') {
        rest = skipDigits(rest + 1);
        return rest && (textEqual(rest, ".jsa") || textEqual(rest, ".aot"));
    }
    if (*rest != '-' || !(rest = skipDigits(rest + 1))) return 0;
    return textEqual(rest, ".tmp") || textEqual(rest, ".cfg") || textEqual(rest, ".err");
}

// The published name of a cache of size bytes: folder\<key>_<size><suffix>.
static int publishedName(char* name, int capacity, const char* folder, unsigned long long key,
                         unsigned long long size, const char* suffix) {
    return textCopy(name, capacity, folder) && appendPathComponent(name, capacity, "") &&
           appendKey(name, capacity, key) && textAppendChar(name, capacity, '_') &&
           textAppendInt(name, capacity, (long long)size) && textAppend(name, capacity, suffix);
}

static int isPublished(const char* path, unsigned long long* size) {
    FileStatus status;
    if (entryKind(path) != EntryOther || !queryFileStatus(path, &status) || status.isFolder ||
        status.size == 0)
        return 0;
    *size = status.size;
    return 1;
}

// Walks the folder once: removes the files of other keys (caches of an older jar, runtime,
// option set or processor, and what making starts that were killed left behind) and finds
// the published cache of this key. A published file whose size is not the one its name
// carries was damaged after it was published (a runtime may crash on a cut archive): it
// goes too. A file that a running start still writes is open there and cannot be
// removed; it stays.
static void walkFolder(CachePlan* plan, const char* suffix) {
    char pattern[CachePathCapacity];
    char name[CachePathCapacity];
    char path[CachePathCapacity];
    char own[KeyDigits + 1];
    own[0] = 0;
    appendKey(own, sizeof own, plan->key);
    if (!textCopy(pattern, sizeof pattern, plan->folder) || !appendPathComponent(pattern, sizeof pattern, "*"))
        return;
    Listing listing = openListing(pattern, name, sizeof name);
    if (!listing) return;
    do {
        if (!isCacheName(name)) continue;
        if (!textCopy(path, sizeof path, plan->folder) || !appendPathComponent(path, sizeof path, name)) continue;
        const char* why = "Cache removed:";
        if (textStartsWith(name, own)) {
            if (name[KeyDigits] != '_') continue;  // a making start's file of this key
            unsigned long long size = 0;
            char expected[CachePathCapacity];
            if (isPublished(path, &size) &&
                publishedName(expected, sizeof expected, plan->folder, plan->key, size, suffix) &&
                textEqual(expected, path) && !plan->file[0]) {
                textCopy(plan->file, sizeof plan->file, path);
                continue;
            }
            why = "Cache damaged:";
        }
        logLine("%s\t%s%s\n", why, path, removeFile(path) ? "" : " (failed)");
    } while (nextListingEntry(listing, name, sizeof name));
    closeListing(listing);
}

// --- The folder -------------------------------------------------------------------------------

// %LOCALAPPDATA%\<the executable's name without ".exe">\startup.
static int defaultFolder(const char* exePath, char* folder, int capacity) {
    unsigned length = getEnvironmentVariable("LOCALAPPDATA", folder, (unsigned)capacity);
    if (length == 0 || length >= (unsigned)capacity) return 0;
    const char* slash = textFindLastChar(exePath, '\\');
    const char* name = slash ? slash + 1 : exePath;
    const char* dot = textFindLastChar(name, '.');
    int nameLength = dot ? (int)(dot - name) : textLength(name);
    if (nameLength == 0) return 0;
    return appendPathComponent(folder, capacity, "") && textAppendPart(folder, capacity, name, nameLength) &&
           textLength(folder) < capacity - 1 && appendPathComponent(folder, capacity, "startup");
}

// The parent of path (without its last component) into parent; 0 for a root.
static int parentFolder(const char* path, char* parent, int capacity) {
    const char* slash = textFindLastChar(path, '\\');
    if (!slash || slash == path || slash[-1] == ':') return 0;
    parent[0] = 0;
    return textAppendPart(parent, capacity, path, (int)(slash - path));
}

// The folder exists as a plain folder afterwards, or the answer is 0. The launcher creates
// the folder and its parent (the default's "<name>\startup"); anything further missing
// means a setting that points nowhere.
static int ensureFolder(const char* folder) {
    EntryKind kind = entryKind(folder);
    if (kind == EntryAbsent) {
        char parent[CachePathCapacity];
        if (parentFolder(folder, parent, sizeof parent) && entryKind(parent) == EntryAbsent) {
            char grandparent[CachePathCapacity];
            if (!parentFolder(parent, grandparent, sizeof grandparent) ||
                entryKind(grandparent) != EntryPlainFolder || !makeFolder(parent))
                return 0;
        }
        makeFolder(folder);
        kind = entryKind(folder);
    }
    return kind == EntryPlainFolder;
}

// --- The options -----------------------------------------------------------------------------

// A blank, then "option=path" in quotes (the path may hold blanks).
static int appendPathOption(char* options, int capacity, const char* option, const char* path) {
    return textAppend(options, capacity, " \"") && textAppend(options, capacity, option) &&
           textAppend(options, capacity, path) && textAppendClosingQuote(options, capacity);
}

// Quiet options: the runtime's own lines about the archive would reach the application's
// output. Java 13 to 24 log them under cds and cds+dynamic; Java 25 under aot and cds
// (an unknown tag makes a runtime refuse to start, so each gets only its own).
static const char DynamicQuiet[] = " -Xshare:auto -Xlog:cds=off,cds+dynamic=off";
static const char AotQuiet[] = " -Xlog:aot=off,cds=off";

static int fillOptions(CachePlan* plan) {
    char* options = plan->options;
    const int capacity = sizeof plan->options;
    options[0] = 0;
    if (plan->mechanism == CacheDynamicArchive) {
        const char* option = plan->step == CacheUse ? "-XX:SharedArchiveFile=" : "-XX:ArchiveClassesAtExit=";
        return appendPathOption(options, capacity, option, plan->step == CacheUse ? plan->file : plan->work) &&
               textAppend(options, capacity, DynamicQuiet);
    }
    if (plan->step == CacheUse)
        return appendPathOption(options, capacity, "-XX:AOTCache=", plan->file) &&
               textAppend(options, capacity, AotQuiet);
    // The recording start prints "AOTConfiguration recorded" at its end whatever -Xlog
    // says; only the VM's console output switch keeps it off. It also hides the VM's other
    // console lines, so it is given to this one start only.
    return textAppend(options, capacity, " -XX:AOTMode=record") &&
           appendPathOption(options, capacity, "-XX:AOTConfiguration=", plan->configuration) &&
           textAppend(options, capacity, " -XX:+UnlockDiagnosticVMOptions -XX:-DisplayVMOutput") &&
           textAppend(options, capacity, AotQuiet);
}

// --- The plan ---------------------------------------------------------------------------------

static int plainStart(CachePlan* plan, const char* why, const char* subject) {
    plan->step = CacheOff;
    plan->options[0] = 0;
    logLine("Startup cache:\toff, %s%s\n", why, subject);
    return 0;
}

// This start may make the cache: the folder takes a new file and has room for it.
static int canMake(const CachePlan* plan) {
    if (freeDiskBytes(plan->folder) < CacheMakingRoom) return 0;
    if (!createNewFile(plan->work)) return 0;
    removeFile(plan->work);
    return 1;
}

int planStartupCache(const CacheInput* input, CachePlan* plan) {
    zeroFill(plan, sizeof *plan);
    if (!readReleaseVersion(input->runtimeHome, plan->version, sizeof plan->version))
        return plainStart(plan, "no version in the release file of ", input->runtimeHome);
    plan->feature = featureVersion(plan->version);
    plan->mechanism = chooseCacheMechanism(plan->feature);
    if (plan->mechanism == CacheNone) return plainStart(plan, "no cache for runtime version ", plan->version);
    if (optionsChooseSharing(input->jvmOptions))
        return plainStart(plan, "the JVM options choose class sharing themselves", "");
    // A Java agent makes the dynamic archive's writing end the runtime before the
    // application starts; the AOT cache of 25 and later leaves the agent's classes out.
    if (plan->mechanism == CacheDynamicArchive && textFind(input->jvmOptions, "-javaagent:"))
        return plainStart(plan, "a Java agent stops the archive's writing", "");

    int folderFits = input->folderSetting
                         ? textLength(input->folderSetting) < CachePathCapacity - 48 &&
                               textCopy(plan->folder, sizeof plan->folder, input->folderSetting)
                         : defaultFolder(input->exePath, plan->folder, sizeof plan->folder - 48);
    // The folder leaves room for the longest name in it ("\", 16 digits, "-", 10 digits, ".tmp").
    if (!folderFits || textLength(plan->folder) >= CachePathCapacity - 48)
        return plainStart(plan, "no folder: ", input->folderSetting ? "the setting is too long" : "LOCALAPPDATA");
    if (!ensureFolder(plan->folder)) return plainStart(plan, "not a plain folder: ", plan->folder);

    plan->key = startupCacheKey(input->runtimeHome, plan->version, input->classPath, input->jvmOptions);
    const char* suffix = plan->mechanism == CacheAotCache ? ".aot" : ".jsa";
    cacheName(plan->work, sizeof plan->work, plan->folder, plan->key, 1, ".tmp");
    cacheName(plan->configuration, sizeof plan->configuration, plan->folder, plan->key, 1, ".cfg");
    cacheName(plan->errorFile, sizeof plan->errorFile, plan->folder, plan->key, 1, ".err");
    walkFolder(plan, suffix);

    if (plan->file[0]) {
        plan->step = CacheUse;
    } else {
        if (!canMake(plan)) return plainStart(plan, "the folder takes no new file or is full: ", plan->folder);
        plan->step = CacheMake;
    }
    if (!fillOptions(plan)) return plainStart(plan, "the options do not fit", "");
    logLine("Startup cache:\t%s %s\n", plan->step == CacheUse ? "use" : "make",
            plan->step == CacheUse ? plan->file : plan->work);
    return 1;
}

// --- After the making start --------------------------------------------------------------

// One hidden run of the runtime: 1 when it ended with exit code 0.
static int runRuntime(char* commandLine) {
    unsigned long exitCode = 1;
    return runHiddenProcess(commandLine, &exitCode) && exitCode == 0;
}

static int startCommand(char* line, int capacity, const char* runtimeProgram) {
    line[0] = 0;
    return textAppendChar(line, capacity, '"') && textAppend(line, capacity, runtimeProgram) &&
           textAppendClosingQuote(line, capacity);
}

static int appendClassPath(char* line, int capacity, const char* classPath) {
    return textAppend(line, capacity, " -cp \"") && textAppend(line, capacity, classPath) &&
           textAppendClosingQuote(line, capacity);
}

// The AOT cache from the recording: a run of its own that starts no application.
static int createAotCache(const CachePlan* plan, char* line, int capacity, const char* runtimeProgram,
                          const char* classPath) {
    return startCommand(line, capacity, runtimeProgram) &&
           textAppend(line, capacity, " -XX:AOTMode=create") &&
           appendPathOption(line, capacity, "-XX:AOTConfiguration=", plan->configuration) &&
           appendPathOption(line, capacity, "-XX:AOTCache=", plan->work) &&
           textAppend(line, capacity, " -Xlog:disable -Xlog:all=off") &&
           appendClassPath(line, capacity, classPath) && runRuntime(line);
}

// The runtime is the judge: with sharing required (-Xshare:on, -XX:AOTMode=on) a start
// that cannot map the file ends with an error instead of running without it. Java 17 even
// crashes on a truncated archive; a crash report then goes to the error file, not into
// the application's working directory, and no dump is written.
static int validate(const CachePlan* plan, char* line, int capacity, const char* runtimeProgram,
                    const char* classPath) {
    int fits = startCommand(line, capacity, runtimeProgram);
    if (plan->mechanism == CacheAotCache)
        fits = fits && appendPathOption(line, capacity, "-XX:AOTCache=", plan->work) &&
               textAppend(line, capacity, " -XX:AOTMode=on");
    else
        fits = fits && appendPathOption(line, capacity, "-XX:SharedArchiveFile=", plan->work) &&
               textAppend(line, capacity, " -Xshare:on");
    fits = fits && textAppend(line, capacity, " -Xlog:disable -Xlog:all=off -XX:-CreateCoredumpOnCrash") &&
           appendPathOption(line, capacity, "-XX:ErrorFile=", plan->errorFile) &&
           appendClassPath(line, capacity, classPath) && textAppend(line, capacity, " -version");
    return fits && runRuntime(line);
}

static void removeIfThere(const char* path) {
    if (entryKind(path) != EntryAbsent) removeFile(path);
}

int finishStartupCache(const CachePlan* plan, const char* runtimeProgram, const char* classPath, char* line,
                       int lineCapacity) {
    if (plan->step != CacheMake) return plan->step == CacheUse;
    // The longest command line the system starts.
    const int LongestLine = 32767;
    if (lineCapacity > LongestLine) lineCapacity = LongestLine;
    int made = plan->mechanism != CacheAotCache ||
               createAotCache(plan, line, lineCapacity, runtimeProgram, classPath);
    removeIfThere(plan->configuration);
    unsigned long long size = 0;
    made = made && isPublished(plan->work, &size);  // a start that wrote nothing made nothing
    int valid = made && validate(plan, line, lineCapacity, runtimeProgram, classPath);
    removeIfThere(plan->errorFile);
    // The name carries the size, so that a later start sees a file cut after this point.
    char file[CachePathCapacity];
    int named = valid && flushFileToDisk(plan->work) &&
                publishedName(file, sizeof file, plan->folder, plan->key, size,
                              plan->mechanism == CacheAotCache ? ".aot" : ".jsa");
    int published = named && renameNewFile(plan->work, file);
    int taken = !published && named && lastError() == ErrorAlreadyExists;
    // Of two first starts the first rename wins; the other's file goes (two runs of one
    // application record alike, but not to the byte, so the name may differ: the next
    // start keeps the first one it lists and removes the other).
    if (!published) removeIfThere(plan->work);
    logLine("Cache made:\t%s (%s)\n", named ? file : plan->work,
            published ? "published" : taken ? "published by another start" : valid ? "not published" : made ? "refused by the runtime" : "not created");
    return published || taken;
}
