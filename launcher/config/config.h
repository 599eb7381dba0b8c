// Configuration: the numbered resources the launcher carries and the three readers
// through which every step obtains a value; placeholder expansion; the choice of the
// texts' encoding.
#pragma once

enum ConfigId {
    BundledRuntimePath = 1,
    MinRuntimeVersion = 2,
    MaxRuntimeVersion = 3,
    ShowSplash = 4,
    SplashUntilWindow = 5,
    SplashTimeoutSeconds = 6,
    SplashTimeoutFails = 7,
    WorkingDirectory = 8,
    PrivateProcessName = 9,
    MessageTitle = 10,
    StayAlive = 11,
    JvmOptions = 12,
    AppArguments = 13,
    JarPath = 14,
    MainClass = 15,
    ClassPath = 16,
    ExecutableIsJar = 17,
    RuntimePreference = 18,
    EnvironmentAssignments = 19,
    PriorityClass = 20,
    DownloadUrl = 21,
    SupportUrl = 22,
    InstanceMutexName = 23,
    InstanceWindowTitle = 24,
    InitialHeapMb = 25,
    InitialHeapPercent = 26,
    MaxHeapMb = 27,
    MaxHeapPercent = 28,
    StartupErrorText = 101,
    BundledRuntimeErrorText = 102,
    RuntimeVersionErrorText = 103,
    RuntimeProgramErrorText = 104,  // the registered runtime has no javaw.exe (java.exe)
    RuntimeSearch = 105,
    RuntimeVersionOrder = 106,
    TextCodePage = 107,  // "65001": every configured text is UTF-8; absent: the ANSI code page
    ConsoleMode = 108,
    RuntimeInProcess = 109,  // "true": the runtime runs inside the launcher's own process when it can
    AppUserModelId = 110,    // the AppUserModelID the launcher's own process takes when the runtime runs in it
    StartupCache = 111,        // "true": the start-up cache is made and used
    StartupCacheFolder = 112,  // the cache's folder, with placeholders
    UserOptionsFile = 113,     // a user's own options file, with placeholders
    SplashRuntimeFirst = 114,  // "true": the runtime starts before the splash is set up
    MessageIcon = 115,         // "error", "warning" or "information": the failure box's icon
};

// The UTF-8 code page, as TextCodePage names it and GetACP answers it.
const unsigned Utf8CodePage = 65001;

// The splash picture: bitmap resource number 1.
const unsigned SplashBitmap = 1;

// Copies the text of resource id into buffer (capacity bytes) and returns 1; a text
// that does not fit, or lacks its terminator, is cut to capacity - 1 characters. Returns
// 0 and leaves buffer untouched when the value is absent (then the last-error code is
// cleared) or cannot be loaded.
int readConfigString(ConfigId id, char* buffer, int capacity);
// 1 only for the text "true".
int readConfigBool(ConfigId id);
// The decimal value by the atoi rules; 0 when absent or not a number.
int readConfigInt(ConfigId id);
// Ends a step that needs the value id, which readConfigString has just not delivered: an
// absent value (the last-error code 0) is recorded without a call, so the report adds no
// system text; a value that could not be loaded as a failed ResourceBytes. Answers 0.
int failMissingValue(ConfigId id);

// What placeholders expand against: the executable (%EXEDIR%, %EXEFILE%), the current
// directory at the start (%OLDPWD%), and whether the registry's 64-bit view comes first
// (%HKEY_...%). The texts are the launch state's; the context only points at them.
struct ExpansionContext {
    const char* exePath;        // full path of the executable
    int exeDirLength;           // index of the last backslash in exePath
    const char* oldWorkingDir;  // the current directory at the start; empty: unknown
    int has64BitView;           // 64-bit Windows: the 64-bit view first
};

// Appends src to dst (capacity bytes) with every %NAME% replaced. 1 when src was well
// formed, 0 when a percent sign had no partner (dst then holds the expansion up to the
// last complete placeholder), and 0 as well when the expansion did not fit (dst then keeps
// everything before the piece that did not fit); the argument assembly relies on the latter.
int expandPlaceholders(char* dst, int capacity, const char* src, const ExpansionContext& context);
// The same for a command-line text (the JVM options and the options files): the
// backslashes a value ends in that come to stand before a double quote of src, directly or
// behind further backslashes or placeholders that give only backslashes or nothing, are
// doubled, by the rules the runtime splits its command line with, so that the value
// reaches it unchanged and the quote still opens or closes.
int expandCommandLineText(char* dst, int capacity, const char* src, const ExpansionContext& context);
// Expands the count characters at src, a text that names a path, behind the first *used
// characters of dst (*used must be the length of dst; it grows by what is appended), with
// the result of expandPlaceholders. Sets *rootOnlyByEmptyPlaceholder when the text starts
// at a root only because its leading placeholders yielded nothing: src begins with one or
// more complete placeholders, together they appended nothing, and the text after them
// begins with "\" or "/" ("%JAVA_HOME%\jre" without JAVA_HOME becomes "\jre", a folder
// below the drive's root that any local user may create). Such a path counts as missing.
int expandPathText(char* dst, int capacity, int* used, const char* src, int count,
                   const ExpansionContext& context, int* rootOnlyByEmptyPlaceholder);
// Reads the registry value that path (root\key\value) names into dst: 1 on success. With
// view64First the 64-bit view is tried before the default one.
int lookupRegistryValue(const char* path, char* dst, int capacity, int view64First);

// Reads TextCodePage: with "65001" every later cut of a text falls on a character
// boundary, and a system whose 8-bit calls do not speak UTF-8 is noted in the log.
void chooseTextEncoding();
