// The table of configuration keys. The lengths the launcher accepts come from its own
// table (launcher/config/limits.h), so that the tool's checks and its buffers agree.
#include "config_schema.h"

#include "config/limits.h"

namespace pravonix {

// Builds the table on the first call and hands out the same vector from then on. findKey and
// keyForId scan it and return pointers to its rows; fullName and acceptedLength work on such a
// row, so a key's name, id and form are tied together here and nowhere else in these functions. As
// a local static it is also ready when a static initialiser in another source file calls it, which
// a vector at namespace scope could not promise.
const std::vector<KeySpec>& allKeys() {
  using K = ValueKind;
  // Each row fills KeySpec by position. whenAbsent, meaning and sample are neighbours of one type,
  // so swapping two of them still compiles. Adjacent literals are joined without a blank, which is
  // why a continued piece ends with one. A sample carries its own quotes: "\"jre\"" yields "jre"
  // with the quotes, and `\\\\` in a double-quoted sample leaves two backslashes in the text,
  // where the single-quoted samples hold one. A non-zero id must stay unique, because keyForId
  // stops at the first match; kConsoleModeId repeats the id of executable.console and has to
  // change with it.
  static const std::vector<KeySpec> keys = {
      {"runtime", "bundled", 1, "BundledRuntimePath", K::RuntimePath, true,
       "no shipped runtime: the registry is searched",
       "the folder of a Java runtime shipped with the application (the folder holding bin\\javaw.exe), "
       "relative to the executable's folder unless it begins with \"\\\" or a drive",
       "\"jre\"", true},
      {"runtime", "min_version", 2, "MinRuntimeVersion", K::Text, false,
       "a registry search then fails with messages.bundled_runtime_error",
       "the lowest acceptable version of a registered runtime, such as \"1.6.0\", compared as runtime.version_order "
       "says (as text when it is absent)",
       "\"1.8.0\"", false},
      {"runtime", "max_version", 3, "MaxRuntimeVersion", K::Text, false, "no upper limit",
       "the highest acceptable version of a registered runtime, compared the same way", "\"1.8.0_999\"", false},
      {"runtime", "preference", 18, "RuntimePreference", K::Preference, false,
       "0 (jre-only)",
       "which registry keys are searched, and in which order: \"jre-only\" (0), \"jre-first\" (1), "
       "\"jdk-first\" (2), \"jdk-only\" (3)",
       "\"jre-first\"", false},
      {"runtime", "search", 105, "RuntimeSearch", K::SourceList, false,
       "the JavaSoft and IBM keys as always (with version_order \"numeric\": as [\"javasoft\"])",
       "where the registry search looks for runtimes, in order: \"javasoft\" (the JavaSoft and IBM keys up to "
       "Java 8, with runtime.preference), \"javasoft-9\" (Oracle since Java 9), \"adoptium\" (Eclipse Temurin "
       "and AdoptOpenJDK), \"microsoft\", \"zulu\", \"liberica\", \"semeru\", \"java_home\" (the JAVA_HOME "
       "variable). The newest runtime in range that holds bin\\javaw.exe wins; on a tie, the source listed first",
       "[\"adoptium\", \"microsoft\", \"javasoft-9\", \"zulu\", \"liberica\", \"semeru\", \"javasoft\"]", false},
      {"runtime", "version_order", 106, "RuntimeVersionOrder", K::VersionOrder, false,
       "\"text\"",
       "how versions and min_version and max_version compare: \"text\" byte by byte, or \"numeric\" number by "
       "number (17 above 9, 1.8.0_381 above 1.8.0_65, and 1.8 as 8); \"numeric\" alone searches the JavaSoft "
       "and IBM keys that way",
       "\"numeric\"", false},
      {"runtime", "private_process_name", 9, "PrivateProcessName", K::Flag, false,
       "off: the runtime's own launcher is started",
       "start the runtime through a private copy of its launcher named like this executable, so that "
       "the process carries the application's name",
       "true", false},
      {"runtime", "in_process", 109, "RuntimeInProcess", K::Flag, false,
       "off: the runtime runs as a child process",
       "run the runtime inside the launcher's own process through its bin\\jli.dll, so that Windows sees "
       "this executable as the application (taskbar, Task Manager, firewall). Needs a runtime of version 9 "
       "or newer built for the launcher's machine; otherwise, and when another runtime sits in the folder "
       "above the executable's as bin or jre\\bin, the launcher starts the child as without it. "
       "stay_alive, private_process_name and --pvx-dont-wait mean nothing in this form",
       "true", false},

      {"application", "jar", 14, "JarPath", K::RelativePath, false, "empty",
       "the application's jar file, relative to the executable's folder", "\"app.jar\"", true},
      {"application", "jar_is_executable", 17, "JarIsExecutable", K::Flag, false, "off",
       "the executable itself is the jar (a jar appended to the launcher; embed_jar sets it)", "true", false},
      {"application", "embed_jar", 0, "Appended jar", K::InputFile, false,
       "the executable carries no jar of its own (one it carries already is kept)",
       "a jar file (relative to this file) appended to the executable, which then is the application's "
       "jar: wrap sets jar_is_executable, takes main_class from the jar's manifest (Main-Class) unless it "
       "is set, and writes an empty class_path unless one is set; the manifest's Class-Path entries count "
       "too. The file stays a valid zip archive, also once signed",
       "\"build/libs/app.jar\"", false},
      {"application", "main_class", 15, "MainClass", K::Text, false, "the application starts with -jar",
       "the class to run; with it the application starts from application.class_path instead of a jar",
       "\"com.example.Main\"", false},
      {"application", "class_path", 16, "ClassPath", K::ClassPath, true,
       "with a main class the launch fails",
       "class-path entries, passed to the runtime as written, so relative to the working directory "
       "(write %EXEDIR%/lib/*.jar for the executable's folder); entries with \"*\" or \"?\" are file "
       "patterns. A list is joined with \";\", a string is taken as it is",
       "[\"%EXEDIR%/lib/*.jar\"]", false},
      {"application", "jvm_options", 12, "JvmOptions", K::CommandLine, true, "none",
       "options for the Java runtime. Each list item is one option, quoted when it holds a blank, a "
       "tab, a quote or a \"%\"; a string is taken as the command-line text it is. With the options "
       "file it must stay under 31744 bytes",
       "[\"-Xss1m\", \"-Dapp.home=%EXEDIR%\"]", false},
      {"application", "arguments", 13, "AppArguments", K::CommandLine, false, "none",
       "arguments for the application, before the user's own. Each list item is one argument, quoted "
       "when it holds a blank, a tab, a quote or a \"%\"; a string is taken as the command-line text it is",
       "[\"--title\", \"My App\"]", false},
      {"application", "working_directory", 8, "WorkingDirectory", K::RelativePath, false,
       "the current directory is not changed",
       "the working directory, always relative to the executable's folder (empty: that folder itself)",
       "\"\"", false},
      {"application", "environment", 19, "EnvironmentAssignments", K::Environment, true,
       "no variable is set",
       "environment variables for the application, NAME=VALUE, set in order (\"PATH=%PATH%;more\" "
       "extends a variable)",
       "[\"APP_MODE=production\"]", false},
      {"application", "priority", 20, "PriorityClass", K::Priority, false,
       "0: the system's default",
       "the application's priority: \"idle\", \"below-normal\", \"normal\", \"above-normal\", \"high\", "
       "\"realtime\", or their numbers 64, 16384, 32, 32768, 128, 256, or 0",
       "\"normal\"", false},
      {"application", "stay_alive", 11, "StayAlive", K::Flag, false,
       "off: the launcher ends once the application has started",
       "the launcher waits until the application ends and passes its exit code on", "false", false},
      {"application", "user_options_file", 113, "UserOptionsFile", K::Text, true,
       "no user options file",
       "a file of JVM options that the user may edit, in the options file's format, read after the "
       "options file beside the executable; its options come last, so that the user's -Xmx wins. A "
       "missing file adds nothing",
       "'%APPDATA%\\MyApp\\MyApp.vmoptions'", false},
      {"application", "startup_cache", 111, "StartupCache", K::Flag, false,
       "off: every start loads the application's classes anew",
       "keep the classes the application loads in a per-user cache and start from it from the second "
       "start on: the AOT cache on Java 25 and later, a dynamic class-data archive on Java 13 to 24 "
       "(the version from the runtime's release file). The first start makes it, and the launcher "
       "waits for that start's end",
       "true", false},
      {"application", "startup_cache_folder", 112, "StartupCacheFolder", K::Text, true,
       "%LOCALAPPDATA%\\<the executable's name>\\startup",
       "the folder of the start-up cache; a folder that is missing (beyond its last two levels, which "
       "the launcher creates), read-only, not a plain folder or full means a start without the cache",
       "'%LOCALAPPDATA%\\MyApp\\startup'", false},

      {"heap", "initial_mb", 25, "InitialHeapMb", K::Number, false, "0: no -Xms option",
       "initial heap size in MiB (-Xms)", "32", false},
      {"heap", "initial_percent", 26, "InitialHeapPercent", K::Number, false, "0",
       "initial heap size in per cent of the free physical memory", "10", false},
      {"heap", "max_mb", 27, "MaxHeapMb", K::Number, false, "0: no -Xmx option",
       "maximum heap size in MiB (-Xmx)", "512", false},
      {"heap", "max_percent", 28, "MaxHeapPercent", K::Number, false, "0",
       "maximum heap size in per cent of the free physical memory", "50", false},

      {"splash", "bitmap", 0, "RT_BITMAP 1 (SplashBitmap)", K::InputFile, false, "no splash bitmap",
       "a .bmp file (relative to this file) shown while the application starts", "\"splash.bmp\"", false},
      {"splash", "show", 4, "ShowSplash", K::Flag, false, "off",
       "show the splash bitmap while the application starts (needs splash.bitmap)", "true", false},
      {"splash", "until_window", 5, "SplashUntilWindow", K::Flag, false, "off",
       "the splash ends when the application shows a window", "true", false},
      {"splash", "timeout", 6, "SplashTimeoutSeconds", K::SplashTimeout, false, "60",
       "the longest time the splash is shown, in seconds (1 to 900)", "60", false},
      {"splash", "timeout_fails", 7, "SplashTimeoutFails", K::Flag, false, "off",
       "with until_window, a time-out without a window is reported as a failure", "false", false},
      {"splash", "runtime_first", 114, "SplashRuntimeFirst", K::Flag, false,
       "off: the splash is set up before the runtime starts, and a splash that cannot be set up fails the launch",
       "start the runtime first and set up the splash behind it, so that the application starts as early as "
       "without a splash (recommended); a splash that cannot be set up then is logged, and the launch goes on "
       "without it",
       "true", true},

      {"single_instance", "mutex", 23, "InstanceMutexName", K::Text, false,
       "no single-instance check",
       "the name of the mutex that allows one instance only", "\"com.example.app\"", false},
      {"single_instance", "window_title", 24, "InstanceWindowTitle", K::Text, false,
       "the running instance's window is not searched",
       "part of the title of the running instance's window, which is brought to the front", "\"My App\"",
       false},

      {"messages", "title", 10, "MessageTitle", K::Text, false, "\"Pravonix\"",
       "the caption of failure messages", "\"My App\"", false},
      {"messages", "startup_error", 101, "StartupErrorText", K::Text, false,
       "the launch fails at once with an empty message",
       "the general failure message; the launcher needs it",
       "\"An error occurred while starting the application.\"", true},
      {"messages", "bundled_runtime_error", 102, "BundledRuntimeErrorText", K::Text, false,
       "messages.startup_error is shown",
       "the message when the shipped runtime is missing and no runtime.min_version allows a registry search",
       "\"The Java runtime is missing: the folder jre beside this program must hold bin\\\\javaw.exe.\"", true},
      {"messages", "runtime_version_error", 103, "RuntimeVersionErrorText", K::Text, false,
       "messages.startup_error is shown",
       "the message when no registered runtime fits the version range; the range is appended to it",
       "\"This application needs a Java runtime\"", false},
      {"messages", "launcher_error", 104, "LauncherErrorText", K::Text, false,
       "messages.startup_error is shown",
       "the message when the registered runtime's launcher is missing",
       "\"The Java runtime named in the registry has no bin\\\\javaw.exe.\"", false},
      {"messages", "icon", 115, "MessageIcon", K::MessageIcon, false,
       "a box without an icon, which may open behind other windows",
       "the icon of failure message boxes: \"error\", \"warning\" or \"information\"; a box with an icon is "
       "also brought to the front",
       "\"error\"", true},
      {"messages", "download_url", 21, "DownloadUrl", K::Text, false, "no page is opened for it",
       "the web page opened after a failed registry search", "\"https://example.com/java\"", false},
      {"messages", "support_url", 22, "SupportUrl", K::Text, false, "no page is opened",
       "the web page opened after any other failure", "\"https://example.com/support\"", false},

      {"executable", "icon", 0, "RT_GROUP_ICON 1 and its RT_ICON images", K::InputFile, false,
       "the launcher's own icon",
       "an .ico file (relative to this file); it replaces the launcher's icon", "\"app.ico\"", false},
      {"executable", "manifest", 0, "RT_MANIFEST 1", K::InputFile, false, "the launcher's own manifest",
       "an application manifest file (relative to this file); it replaces the launcher's manifest",
       "\"app.manifest\"", false},
      {"executable", "code_page", 107, "TextCodePage", K::CodePage, false, "1252",
       "the code page the texts are written in. \"utf-8\" (or 65001) writes them as UTF-8, stores \"65001\" "
       "in TextCodePage and asks Windows 10 1903 and later, through the manifest's activeCodePage, to make "
       "the launcher's 8-bit calls speak UTF-8, so that any character works in paths, arguments and texts; "
       "a number names an 8-bit Windows code page, which must be the ANSI code page of the systems the "
       "application runs on",
       "\"utf-8\"", true},
      {"executable", "architecture", 0, "the launcher build (its PE machine)", K::Architecture, false, "\"x86\"",
       "which launcher wrap copies: \"x86\", the 32-bit launcher, which runs on every Windows, or \"x64\", "
       "the 64-bit launcher, for 64-bit Windows only. Either starts a 32-bit or a 64-bit runtime",
       "\"x86\"", false},
      {"executable", "console", 108, "ConsoleMode", K::Flag, false,
       "off: a GUI program that starts bin\\javaw.exe",
       "a console program: it starts bin\\java.exe, which shares the console and the standard handles, "
       "waits for the application and ends with its exit code, and writes failures to standard error",
       "false", false},
      {"executable", "app_id", 110, "AppUserModelId", K::Text, false,
       "Windows derives the ID from the executable's path",
       "the AppUserModelID of the application's process, such as \"Company.Product\": no blanks, "
       "two or more parts separated by dots. A shortcut with the same ID groups with the running application "
       "on the taskbar. Only the in-process form (runtime.in_process) can give it to the application",
       "\"Example.MyApp\"", false},

      {"version", "file_version", 0, "FileVersion", K::VersionNumber, false, "0.0.0.0",
       "the file version: up to four numbers 0 to 65535 separated by dots, optionally followed by text",
       "\"1.0.0.0\"", false},
      {"version", "product_version", 0, "ProductVersion", K::VersionNumber, false, "0.0.0.0",
       "the product version, in the same form", "\"1.0\"", false},
      {"version", "product_name", 0, "ProductName", K::VersionText, false, "none", "the product's name",
       "\"My App\"", false},
      {"version", "company", 0, "CompanyName", K::VersionText, false, "none", "the company's name",
       "\"Example Ltd\"", false},
      {"version", "description", 0, "FileDescription", K::VersionText, false, "none",
       "the file description that Windows shows for the process", "\"My application\"", false},
      {"version", "copyright", 0, "LegalCopyright", K::VersionText, false, "none", "the copyright notice",
       "\"(c) 2026 Example Ltd\"", false},
      {"version", "original_filename", 0, "OriginalFilename", K::VersionText, false, "none",
       "the executable's original file name", "\"MyApp.exe\"", false},
  };
  // The reference, and pointers to the rows, stay good until the program's static objects are
  // destroyed, since the vector is const and never grows. Returning it by value would leave
  // findKey and keyForId pointing into a temporary copy that is gone when they return.
  return keys;
}

// The table names in a fixed order, which is also the order in which allKeys groups its rows: the
// runtime rows come first and the version rows last. Nothing here derives one list from the other,
// so a row with a new table name needs an entry in this list too.
const std::vector<std::string>& allTables() {
  // The spelling has to equal the first field of the rows in allKeys exactly, including the
  // underscore in "single_instance", because findKey compares table names character by character.
  static const std::vector<std::string> tables = {"runtime", "application", "heap", "splash",
                                                  "single_instance", "messages", "executable", "version"};
  return tables;
}

// Looks a key up by table and key together, because a key name alone can be ambiguous: "icon"
// stands under messages with id 115 and under executable with id 0. The result points into the
// shared table, so the caller must not delete it and has to test it for null before use.
const KeySpec* findKey(const std::string& table, const std::string& key) {
  // Binding by reference matters here: with a copy in `def`, the returned address would be that of
  // a loop variable that ends with the function. Each comparison has a std::string on its left, so
  // it compares characters, not addresses, and case counts: "Runtime" does not find "runtime".
  for (const KeySpec& def : allKeys())
    if (table == def.table && key == def.key) return &def;
  // Null covers both an unknown table and a known table without such a key. A caller that wants to
  // tell them apart has to look the table up in allTables.
  return nullptr;
}

// The reverse lookup, from a launcher value's id to its row: 17 gives
// application.jar_is_executable, while 99, which no row uses, gives null. Like findKey it returns
// a pointer into the shared table, found by a linear scan.
const KeySpec* keyForId(std::uint16_t id) {
  // Zero marks rows that write no configuration value, and many rows share it. Without this test
  // the scan would answer 0 with the first such row, application.embed_jar, as if that key had
  // been meant.
  if (id == 0) return nullptr;
  // The first match is the sole match as long as the non-zero ids are unique. The rows are not
  // sorted by id (18 follows 3 in the runtime group), so a binary search would not work on them.
  for (const KeySpec& def : allKeys())
    if (def.id == id) return &def;
  // An id without a row is an ordinary result, not a failure: it can come from data that holds a
  // value this table does not know.
  return nullptr;
}

// Joins table and key with a dot, so the row for the embedded jar gives "application.embed_jar".
// The first operand is turned into a std::string because two plain C strings cannot be added. Both
// fields must be non-null, as they are in the rows of allKeys.
std::string fullName(const KeySpec& def) { return std::string(def.table) + "." + def.key; }

// Translates the launcher's own limit record into the tool's form, so no length is repeated in the
// key table. An empty result means that no limit is known for the key; it does not mean a length
// of zero, so the caller has to test it before reading `characters`.
std::optional<AcceptedLength> acceptedLength(const KeySpec& def) {
  // Id 0 is no launcher value, so the limit table is not asked about it: version.company, for
  // example, takes the null branch at once.
  const ConfigLimit* limit = def.id ? findConfigLimit(def.id) : nullptr;
  // Reached with null in two cases: the key has id 0, or its id has no record in the limit table.
  // Both end in the same empty result, and the test also keeps the next line from following a null
  // pointer.
  if (!limit) return std::nullopt;
  // The fields are filled in the order `characters`, `cut`. CutBeyond gives true; whatever else
  // `beyond` holds gives false, so a further kind of treatment added to the launcher's table would
  // be reported here as a refusal until this line tells it apart.
  return AcceptedLength{static_cast<std::size_t>(limit->maxLength), limit->beyond == CutBeyond};
}

// The accepted spellings for executable.architecture, kept as one shared list that callers may
// hold by reference.
const std::vector<std::string>& architectureNames() {
  // The default stands first, matching the "x86" that the row in allKeys states for an absent key.
  // That row also spells out both names in its help text, so a change to this list has to be
  // carried over there by hand.
  static const std::vector<std::string> names = {"x86", "x64"};
  return names;
}

// The accepted spellings for runtime.version_order, shared in the same way as the architecture
// names.
const std::vector<std::string>& versionOrderNames() {
  // The two orders can disagree: byte by byte "9" is above "17", because '9' is greater than '1',
  // while number by number 17 is above 9. "text" comes first and is what the row in allKeys names
  // for an absent key.
  static const std::vector<std::string> names = {"text", "numeric"};
  return names;
}

}  // namespace pravonix
