// The in-process form's own steps: the decision and each reason for the child with its log
// line, the argument vector the runtime's library gets, the call of JLI_Launch, and the
// AppUserModelID.
#include "fixture.h"

#include <cstring>

#include "cmdline/split.h"
#include "config/config.h"
#include "diag/diag.h"
#include "launch/in_process.h"

namespace {

// The first bytes of a PE file: "MZ", the header's place at 0x3C, "PE\0\0" and the machine.
std::string peImage(unsigned machine, unsigned headerAt = 0x80, size_t size = 0x400) {
    // The string reaches at least 0x18 (24) bytes past headerAt, the 4-byte signature and the
    // 20-byte file header, so the writes below stay inside it even where headerAt lies close to or
    // beyond the asked size. With the defaults that is max(0x400, 0x98) = 0x400 bytes.
    std::string bytes(std::max<size_t>(size, headerAt + 0x18), '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The header's place is stored lowest byte first: 0x80 becomes 80 00 00 00, and 4092 (0xFFC)
    // becomes FC 0F 00 00.
    for (int i = 0; i < 4; i++) bytes[0x3c + i] = static_cast<char>(headerAt >> (8 * i));
    // The explicit length keeps the two NULs. Without it the string would end after "PE", and four
    // bytes would be replaced by two, leaving the image two bytes short.
    bytes.replace(headerAt, 4, std::string("PE\0\0", 4));
    // The 16-bit machine follows the signature directly, low byte first, so a reader needs
    // headerAt + 6 bytes to know it. The rows about byte 4096 rest on that sum.
    bytes[headerAt + 4] = static_cast<char>(machine & 0xff);
    bytes[headerAt + 5] = static_cast<char>(machine >> 8);
    return bytes;
}

const char* const Exe = "C:\\Apps\\MyApp\\MyApp.exe";
// Without the backslash behind the folder. It has to change together with Exe, because the tests
// below hand both to startDebugLog.
const int ExeDirLength = 13;  // "C:\Apps\MyApp"
const char* const Home = "C:\\Apps\\MyApp\\jre";

// A runtime fit for the in-process form, beside an x86 launcher; each row changes one thing.
void fitRuntime() {
    fake::setModulePath(Exe);
    fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineX86));
    fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\java.dll", peImage(MachineX86));
    // JAVA_VERSION stands on the second line, so the decision has to look past other keys to find
    // it.
    fake::addFile("C:\\Apps\\MyApp\\jre\\release", "IMPLEMENTOR=\"Example\"\nJAVA_VERSION=\"17.0.9\"\n");
}

struct DecisionRow {
    const char* name;
    // A plain function pointer, so the rows can use lambdas only as long as these capture nothing.
    void (*change)();    // applied after fitRuntime
    const char* exe;     // null: Exe
    const char* home;    // null: Home
    int configured;
    InProcessReason reason;
    // Compared whole, so an additional line fails the row as much as a missing one. Empty means
    // that the decision logs nothing.
    const char* log;     // the whole debug log of the decision
};

// Two rows mark the edge of the 4096 bytes that are read. A header at 4092 has its machine end at
// 4092 + 6 = 4098, which is too far; one at 4090 ends at 4096 and is still read. The files
// themselves are 8192 bytes long, so it is not the file's end that decides.
const DecisionRow decisionRows[] = {
    {"a fit runtime runs in-process", [] {}, nullptr, nullptr, 1, InProcessYes,
     "In process:\tyes, C:\\Apps\\MyApp\\jre\\bin\\jli.dll (runtime 17.0.9)\n"},
    {"not configured: no decision and no log line", [] {}, nullptr, nullptr, 0, InProcessNotConfigured, ""},
    {"no bin\\jli.dll", [] { fake::removeEntry("C:\\Apps\\MyApp\\jre\\bin\\jli.dll"); }, nullptr, nullptr, 1,
     InProcessNoLibrary, "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll does not exist\n"},
    {"a folder named jli.dll is no library",
     [] {
         // fitRuntime put a file at this path. It goes first, so that the path names nothing but a
         // folder when the decision looks.
         fake::removeEntry("C:\\Apps\\MyApp\\jre\\bin\\jli.dll");
         fake::addFolder("C:\\Apps\\MyApp\\jre\\bin\\jli.dll");
     },
     nullptr, nullptr, 1, InProcessNoLibrary, "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll does not exist\n"},
    {"a library without a PE header", [] { fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", 2048); }, nullptr,
     nullptr, 1, InProcessUnreadable,
     "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll has no PE header that can be read\n"},
    {"a PE header behind the first 4096 bytes",
     [] { fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineX86, 4092, 8192)); }, nullptr, nullptr, 1,
     InProcessUnreadable, "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll has no PE header that can be read\n"},
    {"a PE header that ends at byte 4096",
     [] { fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineX86, 4090, 8192)); }, nullptr, nullptr, 1,
     InProcessYes, "In process:\tyes, C:\\Apps\\MyApp\\jre\\bin\\jli.dll (runtime 17.0.9)\n"},
    {"a 64-bit library for the 32-bit launcher",
     [] { fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineX64)); }, nullptr, nullptr, 1,
     InProcessOtherMachine, "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll is built for x64, the launcher for x86\n"},
    {"a 32-bit library for the 64-bit launcher", [] { fake::setOwnMachine(MachineX64); }, nullptr, nullptr, 1,
     InProcessOtherMachine, "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll is built for x86, the launcher for x64\n"},
    {"a 64-bit library for the 64-bit launcher",
     [] {
         // java.dll keeps the x86 image from fitRuntime and the row still expects yes: the machine
         // compared is that of jli.dll.
         fake::setOwnMachine(MachineX64);
         fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineX64));
     },
     nullptr, nullptr, 1, InProcessYes, "In process:\tyes, C:\\Apps\\MyApp\\jre\\bin\\jli.dll (runtime 17.0.9)\n"},
    {"an ARM64 library", [] { fake::addFile("C:\\Apps\\MyApp\\jre\\bin\\jli.dll", peImage(MachineArm64)); }, nullptr,
     nullptr, 1, InProcessOtherMachine,
     "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll is built for ARM64, the launcher for x86\n"},
    {"no release file", [] { fake::removeEntry("C:\\Apps\\MyApp\\jre\\release"); }, nullptr, nullptr, 1,
     InProcessNoVersion, "In process:\tno, the runtime's release file gives no JAVA_VERSION\n"},
    {"a release file without JAVA_VERSION",
     [] { fake::addFile("C:\\Apps\\MyApp\\jre\\release", "IMPLEMENTOR=\"Example\"\n"); }, nullptr, nullptr, 1,
     InProcessNoVersion, "In process:\tno, the runtime's release file gives no JAVA_VERSION\n"},
    {"Java 8", [] { fake::addFile("C:\\Apps\\MyApp\\jre\\release", "JAVA_VERSION=\"1.8.0_381\"\n"); }, nullptr,
     nullptr, 1, InProcessOldRuntime, "In process:\tno, the runtime's version 1.8.0_381 is older than 9\n"},
    {"Java 9, the first that may", [] { fake::addFile("C:\\Apps\\MyApp\\jre\\release", "JAVA_VERSION=\"9\"\n"); },
     nullptr, nullptr, 1, InProcessYes, "In process:\tyes, C:\\Apps\\MyApp\\jre\\bin\\jli.dll (runtime 9)\n"},
    {"a runtime's bin\\java.dll in the folder above the executable's",
     [] { fake::addFile("C:\\Apps\\bin\\java.dll", 100); }, nullptr, nullptr, 1, InProcessOtherRuntime,
     "In process:\tno, the library would run the runtime of C:\\Apps\\bin\\java.dll\n"},
    {"a runtime's jre\\bin\\java.dll in the folder above the executable's",
     [] { fake::addFile("C:\\Apps\\jre\\bin\\java.dll", 100); }, nullptr, nullptr, 1, InProcessOtherRuntime,
     "In process:\tno, the library would run the runtime of C:\\Apps\\jre\\bin\\java.dll\n"},
    {"a folder named java.dll above is no runtime", [] { fake::addFolder("C:\\Apps\\bin\\java.dll"); }, nullptr,
     nullptr, 1, InProcessYes, "In process:\tyes, C:\\Apps\\MyApp\\jre\\bin\\jli.dll (runtime 17.0.9)\n"},
    {"the chosen runtime is the one the look-up finds",
     [] {
         // The executable is in C:\Apps\MyApp\bin here, so the folder above it is C:\Apps\MyApp,
         // and its bin\java.dll is what the look-up finds. The home names that folder in other
         // letter case, with forward slashes and a slash at the end, and must still count as the
         // same runtime. The log shows the home as it was given.
         fake::addFile("C:\\Apps\\MyApp\\bin\\jli.dll", peImage(MachineX86));
         // A hundred bytes without a PE header are enough: for java.dll it matters that the file
         // exists, not what is in it.
         fake::addFile("C:\\Apps\\MyApp\\bin\\java.dll", 100);
         // A version other than fitRuntime's 17.0.9, so the log line also proves which release
         // file was read.
         fake::addFile("C:\\Apps\\MyApp\\release", "JAVA_VERSION=\"21.0.2\"\n");
     },
     "C:\\Apps\\MyApp\\bin\\MyApp.exe", "c:/apps/MYAPP/", 1, InProcessYes,
     "In process:\tyes, c:/apps/MYAPP/\\bin\\jli.dll (runtime 21.0.2)\n"},
    {"the chosen runtime spelt with \"..\" counts as another",
     [] {
         // The same files as in the row before, and a home that leads to the same folder. The
         // comparison does not resolve "..", so the two spellings differ and the child is chosen,
         // which costs the in-process form but cannot run a wrong runtime.
         fake::addFile("C:\\Apps\\MyApp\\bin\\jli.dll", peImage(MachineX86));
         fake::addFile("C:\\Apps\\MyApp\\bin\\java.dll", 100);
         fake::addFile("C:\\Apps\\MyApp\\release", "JAVA_VERSION=\"21.0.2\"\n");
     },
     "C:\\Apps\\MyApp\\bin\\MyApp.exe", "C:\\Apps\\MyApp\\bin\\..", 1, InProcessOtherRuntime,
     "In process:\tno, the library would run the runtime of C:\\Apps\\MyApp\\bin\\java.dll\n"},
    {"the runtime in the jre folder above",
     [] {
         // The java.dll that makes an earlier row refuse is harmless here, because the chosen home
         // is the very folder it belongs to. The runtime from fitRuntime is still in place, and
         // version 11.0.22 tells the two apart.
         fake::addFile("C:\\Apps\\jre\\bin\\jli.dll", peImage(MachineX86));
         fake::addFile("C:\\Apps\\jre\\bin\\java.dll", 100);
         fake::addFile("C:\\Apps\\jre\\release", "JAVA_VERSION=\"11.0.22\"\n");
     },
     nullptr, "C:\\Apps\\jre", 1, InProcessYes, "In process:\tyes, C:\\Apps\\jre\\bin\\jli.dll (runtime 11.0.22)\n"},
    {"an executable in a root: the root's own runtime counts",
     [] { fake::addFile("C:\\bin\\java.dll", 100); }, "C:\\MyApp.exe", nullptr, 1, InProcessOtherRuntime,
     "In process:\tno, the library would run the runtime of C:\\bin\\java.dll\n"},
    {"a home too long for bin\\jli.dll", [] {}, nullptr,
     "C:\\Apps\\MyApp\\jre\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaa",
     1, InProcessPathTooLong, "In process:\tno, the path of bin\\jli.dll is too long\n"},
};

class Decision : public TableTest<DecisionRow> {};

// Runs one row: a fit runtime, the row's change to it, then the decision with the log open around
// it. Reason, return value and log text are checked separately, since callers can rely on each of
// them.
TEST_P(Decision, TakesItsReasonAndLogsIt) {
    fitRuntime();
    const char* exe = row().exe ? row().exe : Exe;
    // Replaces the path that fitRuntime set. logPath() takes its folder from the fake's module
    // path, so this must be the same executable that startDebugLog gets, or logText() would read
    // from another folder.
    fake::setModulePath(exe);
    // Comes after fitRuntime, because the changes remove or replace what that has put in place.
    row().change();
    // The index of the last backslash is the folder's length: 13 for Exe, 17 for
    // C:\Apps\MyApp\bin\MyApp.exe, and 2 for C:\MyApp.exe, where the folder is just "C:".
    int dirLength = static_cast<int>(std::strrchr(exe, '\\') - exe);
    ASSERT_TRUE(startDebugLog(exe, dirLength));
    InProcessDecision decision;
    int yes = decideInProcess(row().configured, row().home ? row().home : Home, exe, dirLength, ownMachine(),
                              &decision);
    // The log is closed before the checks, so a handle that is still open at the end cannot be the
    // log's own.
    stopDebugLog();
    EXPECT_EQ(decision.reason, row().reason);
    // An int is compared with a bool here, so a yes has to be exactly 1 and not just any value
    // other than 0.
    EXPECT_EQ(yes, row().reason == InProcessYes);
    EXPECT_EQ(logText(), row().log);
    EXPECT_EQ(fake::openHandleCount(), 0) << "the library's file is not held after the decision";
}

INSTANTIATE_TEST_SUITE_P(Rows, Decision, ::testing::ValuesIn(decisionRows), RowName());

// --- The argument vector ------------------------------------------------------------------

struct SplitRow {
    const char* name;
    const char* text;
    std::vector<std::string> arguments;  // behind argv[0]
};

const SplitRow splitRows[] = {
    {"the example's arguments",
     "-Xms16m -Dhello.greeting=Hello \"-Dhello.home=C:\\Program Files\\hello\" -jar "
     "\"C:\\Program Files\\hello\\hello.jar\" --from pravonix",
     {"-Xms16m", "-Dhello.greeting=Hello", "-Dhello.home=C:\\Program Files\\hello", "-jar",
      "C:\\Program Files\\hello\\hello.jar", "--from", "pravonix"}},
    {"no text, no arguments", "", {}},
    {"blanks and tabs around and between", " \t a  \tb \t", {"a", "b"}},
    {"backslashes before no quote stay", "C:\\a\\\\b\\", {"C:\\a\\\\b\\"}},
    {"a quoted folder ending in a backslash", "\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
    {"an odd run of backslashes makes a literal quote", "a\\\"b c\\\\\\\"d", {"a\"b", "c\\\"d"}},
    {"an empty quoted argument", "\"\" x \"\"", {"", "x", ""}},
    {"two quotes inside a quoted part give one", "\"a\"\"b c\" d", {"a\"b c", "d"}},
    {"quoted parts join the letters around them", "pre\"fix mid\"dle", {"prefix middle"}},
    {"an unclosed quote runs to the end", "\"open to the end  ", {"open to the end  "}},
};

class ArgumentVector : public TableTest<SplitRow> {};

TEST_P(ArgumentVector, SplitsAsTheRuntimeDoes) {
    // Static because the vector has room for more than 16384 pointers, a lot for a stack. The rows
    // share it within one run of the program, so each build has to overwrite what the row before
    // left there.
    static InProcessArguments arguments;
    ASSERT_TRUE(buildInProcessArguments(Exe, row().text, &arguments));
    std::vector<std::string> got;
    // Starts behind argv[0], which the rows do not list.
    for (int i = 1; i < arguments.argc; i++) got.push_back(arguments.argv[i]);
    EXPECT_EQ(got, row().arguments);
    // For two char pointers EXPECT_EQ compares the addresses, not the text. The vector thus holds
    // the caller's own pointer, and the path must live as long as the vector is used.
    EXPECT_EQ(arguments.argv[0], Exe) << "argv[0] is the executable's own path";
    EXPECT_EQ(arguments.argv[arguments.argc], nullptr);
    // JLI_CmdToArgs gets the very text the vector was split from.
    EXPECT_EQ(std::string(arguments.commandLine),
              std::string("\"") + Exe + "\"" + (*row().text ? std::string(" ") + row().text : std::string()));
}

INSTANTIATE_TEST_SUITE_P(Rows, ArgumentVector, ::testing::ValuesIn(splitRows), RowName());

TEST_F(LauncherTest, TheLongestArgumentTextOfMostArgumentsFitsTheVector) {
    static InProcessArguments arguments;
    // One letter and one blank are the least an argument can take, so this text gives the most
    // arguments. The loop adds "a " 16383 times, 32766 characters, and the "b" fills the last
    // place before the NUL.
    std::string text;
    while (text.size() + 2 <= static_cast<size_t>(TextCapacity) - 1) text += "a ";
    text += "b";  // 32767 characters: 16384 arguments
    ASSERT_EQ(text.size(), static_cast<size_t>(TextCapacity) - 1);
    ASSERT_TRUE(buildInProcessArguments(Exe, text.c_str(), &arguments));
    // The path and 16384 arguments make 16385, and the null behind them needs one more slot.
    EXPECT_EQ(arguments.argc, 1 + TextCapacity / 2);
    EXPECT_STREQ(arguments.argv[arguments.argc - 1], "b");
    EXPECT_EQ(arguments.argv[arguments.argc], nullptr);
    // With the longest path too, the command line holds all of it, beyond the system's limit
    // for a child's: no child's command line is made from it.
    const std::string longestExe = "C:\\" + std::string(PathCapacity - 8, 'x') + ".exe";
    // "C:\" is 3 characters and ".exe" is 4, so 3 + (PathCapacity - 8) + 4 leaves exactly one
    // place for the NUL.
    ASSERT_EQ(longestExe.size(), static_cast<size_t>(PathCapacity) - 1);
    ASSERT_TRUE(buildInProcessArguments(longestExe.c_str(), text.c_str(), &arguments));
    // Two quotes and a blank come on top of the two longest texts, so the buffer needs
    // PathCapacity + 32769 characters and the NUL. If either capacity grows, it has to grow too.
    EXPECT_EQ(std::string(arguments.commandLine), "\"" + longestExe + "\" " + text);
}

// Too small a buffer or vector: 0, with the arguments that fit whole and a null behind them.
TEST_F(LauncherTest, ArgumentsBeyondTheBuffersAreRefusedWhole) {
    // Room for three arguments and the null.
    const char* argv[4];
    char buffer[8];
    int count = 0;
    // Each argument takes its length and a NUL: "ab" and "cd" use 6 of the 8 bytes, and "efgh"
    // would need 5 where 2 are left.
    EXPECT_FALSE(splitArguments("ab cd efgh", buffer, sizeof buffer, argv, 4, &count));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(argv[0], "ab");
    EXPECT_STREQ(argv[1], "cd");
    EXPECT_EQ(argv[2], nullptr);
    count = 0;
    // 3 + 3 + 2 bytes fill the buffer, and three pointers with the null fill the vector, so both
    // limits are met exactly at once.
    EXPECT_TRUE(splitArguments("ab cd e", buffer, sizeof buffer, argv, 4, &count)) << "exactly full";
    EXPECT_EQ(count, 3);
    // Set back so that the 3 expected below cannot be the one left by the call before.
    count = 0;
    // Here the buffer would do, with four times 2 bytes, but the fourth pointer would take the
    // slot of the null.
    EXPECT_FALSE(splitArguments("a b c d", buffer, sizeof buffer, argv, 4, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(argv[3], nullptr);
}

// --- The call ---------------------------------------------------------------------------------

// What the recording JLI_Launch was given, copied while the pointers are valid.
struct LaunchRecord {
    int calls = 0;
    std::vector<std::string> argv;
    bool argvEndsInNull = false;
    // The numbers start at -1, a value the tests never expect from the call, so a field that was
    // not written cannot pass for a 0.
    int jargc = -1, appclassc = -1;
    bool jargvNull = false, appclassvNull = false;
    std::string fullVersion, dotVersion, programName, launcherName;
    // Kept as int although the call passes unsigned char: -1 stays possible, and a failed check
    // prints a number instead of a character.
    int javaArgs = -1, classPathWildcards = -1, javaw = -1, ergonomics = -1;
};
// Global, because the library's entry is a plain function with no place for a pointer to the test.
// The fixture has to clear it by hand.
LaunchRecord launched;
// The library's calls in their order: "cmdtoargs:" with the text it got, "launch".
std::vector<std::string> jliCalls;

void recordingCmdToArgs(char* cmdline) { jliCalls.push_back(std::string("cmdtoargs:") + cmdline); }
// LibraryEntry is just a carrier for the address. The code that calls it must cast it back to the
// function's real type, so the parameters of both recording functions have to match the types used
// there.
LibraryEntry cmdToArgsEntry() { return reinterpret_cast<LibraryEntry>(&recordingCmdToArgs); }

int recordingLaunch(int argc, char** argv, int jargc, const char** jargv, int appclassc, const char** appclassv,
                    const char* fullversion, const char* dotversion, const char* pname, const char* lname,
                    unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int ergo) {
    launched.calls++;
    jliCalls.push_back("launch");
    launched.argv.assign(argv, argv + argc);
    // Reads one slot behind the argc arguments, which is valid because the vector is built with a
    // null there.
    launched.argvEndsInNull = argv[argc] == nullptr;
    launched.jargc = jargc;
    launched.jargvNull = jargv == nullptr;
    launched.appclassc = appclassc;
    launched.appclassvNull = appclassv == nullptr;
    launched.fullVersion = fullversion;
    launched.dotVersion = dotversion;
    launched.programName = pname;
    launched.launcherName = lname;
    launched.javaArgs = javaargs;
    launched.classPathWildcards = cpwildcard;
    launched.javaw = javaw;
    launched.ergonomics = ergo;
    // A value that neither success, failure nor the tests' starting -1 could produce, so an exit
    // code of 42 must have come from here.
    return 42;
}

LibraryEntry recordingEntry() { return reinterpret_cast<LibraryEntry>(&recordingLaunch); }

const char* const Library = "C:\\Apps\\MyApp\\jre\\bin\\jli.dll";

class Call : public LauncherTest {
protected:
    // The base set-up comes first, since it resets the fake world and would undo the module path
    // and the log. The two records are not part of that world and are cleared here.
    void SetUp() override {
        LauncherTest::SetUp();
        launched = LaunchRecord();
        jliCalls.clear();
        fake::setModulePath(Exe);
        ASSERT_TRUE(startDebugLog(Exe, ExeDirLength));
    }
    // Builds the vector and makes the call. The result tells whether JLI_Launch was reached, and
    // its exit code comes back separately through exitCode.
    int run(int javaw, int* exitCode) {
        static InProcessArguments arguments;
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns int.
        EXPECT_TRUE(buildInProcessArguments(Exe, "-Xmx64m -jar \"C:\\Apps\\MyApp\\my app.jar\" one", &arguments));
        int returned = runRuntimeInProcess(Library, arguments, javaw, "17.0.9", exitCode);
        // Closes the log so that its text can be read. Tests that call run() in a loop therefore
        // open it again in each round.
        stopDebugLog();
        return returned;
    }
};

TEST_F(Call, PassesWhatTheRuntimesOwnLauncherPassesInBothForms) {
    for (int javaw : {1, 0}) {
        SCOPED_TRACE(javaw ? "GUI form" : "console form");
        // Cleared in each round, or the count of calls would be 2 in the second.
        launched = LaunchRecord();
        fake::addLibrary(Library, {{"JLI_Launch", recordingEntry()}});
        ASSERT_TRUE(startDebugLog(Exe, ExeDirLength));
        int exitCode = -1;
        ASSERT_TRUE(run(javaw, &exitCode));
        EXPECT_EQ(exitCode, 42) << "JLI_Launch's result is the exit code";
        EXPECT_EQ(launched.calls, 1);
        // The jar's path has a blank and arrives as one argument with its quotes gone, the way a C
        // program's main would get it.
        EXPECT_EQ(launched.argv, (std::vector<std::string>{Exe, "-Xmx64m", "-jar", "C:\\Apps\\MyApp\\my app.jar", "one"}));
        EXPECT_TRUE(launched.argvEndsInNull);
        EXPECT_EQ(launched.jargc, 0);
        EXPECT_TRUE(launched.jargvNull);
        EXPECT_EQ(launched.appclassc, 0);
        EXPECT_TRUE(launched.appclassvNull);
        EXPECT_EQ(launched.fullVersion, "17.0.9");
        EXPECT_EQ(launched.dotVersion, "0.0");
        // The program's name follows the form, while the launcher's name below stays "java" in
        // both.
        EXPECT_EQ(launched.programName, javaw ? "javaw" : "java");
        EXPECT_EQ(launched.launcherName, "java");
        EXPECT_EQ(launched.javaArgs, 0);
        EXPECT_EQ(launched.classPathWildcards, 1);
        EXPECT_EQ(launched.javaw, javaw);
        EXPECT_EQ(launched.ergonomics, 0);
    }
    // One entry for each round: a single run loads the library once, by its full path.
    EXPECT_EQ(fake::loadedLibraries(), (std::vector<std::string>{Library, Library}));
}

// A 32-bit library built with its stdcall name decorated exports only that name.
TEST_F(Call, FindsTheDecoratedName) {
    // The 56 is the size of the parameters on a 32-bit stack: 14 of them at 4 bytes each, the
    // unsigned char ones included.
    for (const char* name : {"_JLI_Launch@56", "JLI_Launch@56"}) {
        SCOPED_TRACE(name);
        launched = LaunchRecord();
        // The first export merely begins with the wanted name and has no address. Names must match
        // whole, or it would be taken for the entry.
        fake::addLibrary(Library, {{"JLI_LaunchOther", nullptr}, {name, recordingEntry()}});
        ASSERT_TRUE(startDebugLog(Exe, ExeDirLength));
        int exitCode = -1;
        ASSERT_TRUE(run(1, &exitCode));
        EXPECT_EQ(launched.calls, 1);
    }
}

// JLI_CmdToArgs, under any of its names, gets the vector's command line before JLI_Launch.
TEST_F(Call, GivesJliCmdToArgsTheCommandLineFirst) {
    // Goes through the launcher's own list of names, so a name added there is tested here without
    // a change.
    for (const char* name : JliCmdToArgsNames) {
        SCOPED_TRACE(name);
        jliCalls.clear();
        fake::addLibrary(Library, {{"JLI_Launch", recordingEntry()}, {name, cmdToArgsEntry()}});
        ASSERT_TRUE(startDebugLog(Exe, ExeDirLength));
        int exitCode = -1;
        ASSERT_TRUE(run(1, &exitCode));
        EXPECT_EQ(exitCode, 42);
        // The text still has its quotes and starts with the quoted executable, as a process's own
        // command line does.
        EXPECT_EQ(jliCalls, (std::vector<std::string>{
                                "cmdtoargs:\"C:\\Apps\\MyApp\\MyApp.exe\" -Xmx64m -jar \"C:\\Apps\\MyApp\\my app.jar\" one",
                                "launch"}));
        EXPECT_EQ(logText().find("JLI_CmdToArgs"), std::string::npos) << logText();
    }
}

// Older releases lack it: logged, and JLI_Launch runs all the same.
TEST_F(Call, ALibraryWithoutJliCmdToArgsIsCalledWithoutIt) {
    // JLI_CmdToArgsW is a near miss: a longer name must not count as the wanted one.
    fake::addLibrary(Library, {{"JLI_Launch", recordingEntry()}, {"JLI_CmdToArgsW", cmdToArgsEntry()}});
    int exitCode = -1;
    ASSERT_TRUE(run(1, &exitCode));
    EXPECT_EQ(jliCalls, std::vector<std::string>{"launch"});
    EXPECT_EQ(logText(),
              "In process:\tC:\\Apps\\MyApp\\jre\\bin\\jli.dll has no JLI_CmdToArgs, JLI_Launch goes without it\n");
}

TEST_F(Call, ALibraryWithoutTheEntryLeavesTheChildToStart) {
    // JLI_CmdToArgs is present and would work. That it is not called shows that JLI_Launch is
    // looked up first, so the child starts with nothing of the library having run.
    fake::addLibrary(Library, {{"JLI_Launch2", recordingEntry()}, {"JLI_CmdToArgs", cmdToArgsEntry()}});
    int exitCode = -1;
    EXPECT_FALSE(run(1, &exitCode));
    EXPECT_EQ(launched.calls, 0);
    EXPECT_EQ(jliCalls, std::vector<std::string>{}) << "nothing of the library runs";
    // A refusal leaves exitCode as the caller set it, so it means something only after a result
    // other than 0.
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(logText(), "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll has no JLI_Launch\n");
}

TEST_F(Call, ALibraryThatCannotBeLoadedLeavesTheChildToStart) {
    // The image has the PE header that the decision asks for, so a library can pass the decision
    // and still fail to load. Error 193 is the system's ERROR_BAD_EXE_FORMAT.
    fake::addFile(Library, peImage(MachineX86));  // a file, but no library the fake can load
    int exitCode = -1;
    EXPECT_FALSE(run(1, &exitCode));
    EXPECT_EQ(logText(), "In process:\tno, C:\\Apps\\MyApp\\jre\\bin\\jli.dll cannot be loaded (error 193)\n");
}

// --- The AppUserModelID and the settings that mean nothing in-process ------------------------

class Identity : public LauncherTest {
protected:
    // Sets the module path on each call, because one test resets the fake world between two of
    // them.
    std::string apply() {
        fake::setModulePath(Exe);
        EXPECT_TRUE(startDebugLog(Exe, ExeDirLength));
        applyAppUserModelId();
        stopDebugLog();
        return logText();
    }
};

TEST_F(Identity, TheConfiguredIdIsSet) {
    config(AppUserModelId, "Example.MyApp");
    EXPECT_EQ(apply(), "App id:\tExample.MyApp\n");
    EXPECT_EQ(fake::appUserModelId(), std::optional<std::string>("Example.MyApp"));
}

// An absent ID and an empty one are treated alike: no log line and no call to the system.
TEST_F(Identity, NoIdNoCall) {
    EXPECT_EQ(apply(), "");
    config(AppUserModelId, "");
    EXPECT_EQ(apply(), "");
    EXPECT_EQ(fake::callCount(fake::Call::SetAppUserModelId), 0);
}

TEST_F(Identity, TheLongestIdIsSetAndALongerOneNot) {
    // 2 + 126 = 128 characters, the longest that is accepted; the "c" added below makes 129.
    const std::string longest = "A." + std::string(126, 'b');
    config(AppUserModelId, longest);
    EXPECT_EQ(apply(), "App id:\t" + longest + "\n");
    EXPECT_EQ(fake::appUserModelId(), std::optional<std::string>(longest));
    // Forgets the ID set above. Otherwise the check for no ID at the end would find the first one
    // still there.
    fake::reset();
    config(AppUserModelId, longest + "c");
    EXPECT_EQ(apply(), "App id:\tlonger than 128 characters, not set\n");
    EXPECT_EQ(fake::appUserModelId(), std::nullopt) << "a cut ID would be another application's";
}

TEST_F(Identity, AFailureIsLoggedAndTheLaunchGoesOn) {
    config(AppUserModelId, "Example.MyApp");
    // The 5 is the error that the failed call reports, and it comes back in the log line.
    fake::failCall(fake::Call::SetAppUserModelId, 1, 5);
    EXPECT_EQ(apply(), "App id:\tExample.MyApp (not set, error 5)\n");
}

TEST_F(LauncherTest, SettingsWithoutEffectInProcessAreLogged) {
    // The fake's own module lies in C:\App, which is 6 characters.
    ASSERT_TRUE(startDebugLog(fake::modulePath().c_str(), 6));
    // With all three at 0 nothing is logged: the text expected below holds just the lines of the
    // second call.
    logSettingsWithoutEffectInProcess(0, 0, 0);
    logSettingsWithoutEffectInProcess(1, 1, 1);
    stopDebugLog();
    EXPECT_EQ(logText(),
              "In process:\tStayAlive has no effect: the application runs in this process\n"
              "In process:\tPrivateProcessName has no effect: no second program starts\n"
              "In process:\t--pvx-dont-wait has no effect: the application runs in this process\n");
}

}  // namespace
