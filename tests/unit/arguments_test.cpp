// The argument text piece by piece: the jar forms, the class-path form with wildcard
// entries, the configured and the user's arguments, the order of all pieces, the closing
// log lines, and the one configuration that fails.
#include "assembly_fixture.h"
#include "argument_split.h"

namespace {

// The log lines of the class path: the entries and the matches of wildcard entries.
std::string classPathLines(const std::string& log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end - at + 1);
        if (line.rfind("Add classpath:", 0) == 0 || line.rfind("      \"", 0) == 0 ||
            line.rfind("No match:", 0) == 0)
            out += line;
        at = end + 1;
    }
    return out;
}

}  // namespace

class JarForm : public AssemblyTest {};

struct JarRow {
    const char* name;
    const char* exe;
    const char* jarIsExecutable;  // nullptr: absent
    const char* jarPath;          // nullptr: absent
    const char* args;
};

class QuotedJar : public TableTest<JarRow, AssemblyTest> {};

TEST_P(QuotedJar, BesideOrAsTheExecutable) {
    useExecutable(row().exe);
    if (row().jarIsExecutable) config(ExecutableIsJar, row().jarIsExecutable);
    if (row().jarPath) config(JarPath, row().jarPath);
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(), row().args);
}

const JarRow jarRows[] = {
    {"beside", "C:\\App\\run.exe", nullptr, "app.jar", "-jar \"C:\\App\\app.jar\""},
    {"the executable", "C:\\App\\run.exe", "true", "app.jar", "-jar \"C:\\App\\run.exe\""},
    {"only true is true", "C:\\App\\run.exe", "TRUE", "app.jar", "-jar \"C:\\App\\app.jar\""},
    // The folder's backslash stands before the closing quote: doubled, so that the
    // runtime reads C:\App\ and not a literal quote.
    {"no jar path", "C:\\App\\run.exe", nullptr, nullptr, "-jar \"C:\\App\\\\\""},
    {"not expanded", "C:\\App\\run.exe", nullptr, "lib\\%EXEDIR%.jar",
     "-jar \"C:\\App\\lib\\%EXEDIR%.jar\""},
    {"drive root", "C:\\run.exe", nullptr, "app.jar", "-jar \"C:\\app.jar\""},
};
INSTANTIATE_TEST_SUITE_P(Rows, QuotedJar, ::testing::ValuesIn(jarRows), RowName());

// Heap options, a jar beside the executable, the user's argument behind the launcher's
// option, and the three closing lines.
TEST_F(JarForm, HeapOptionsJarAndUserArgumentWithClosingLines) {
    useExecutable("C:\\Apps\\Tool\\tool.exe");
    config(InitialHeapMb, "32");
    config(MaxHeapMb, "128");
    config(JarPath, "app.jar");
    int result = 0;
    std::string log = assembleLogged("--pvx-debug report.txt", &result);
    EXPECT_EQ(result, 1);
    const char* expected = "-Xms32m -Xmx128m -jar \"C:\\Apps\\Tool\\app.jar\" report.txt";
    EXPECT_EQ(args(), expected);
    EXPECT_EQ(log,
              "Heap -Xms:\t32 MB / 0%, Free: 512 MB, Heap size: 32 MB\n"
              "Heap -Xmx:\t128 MB / 0%, Free: 512 MB, Heap size: 128 MB\n"
              "Launcher:\tC:\\App\\jre\\bin\\javaw.exe\n"
              "Launcher args:\t" + std::string(expected) + "\n"
              "Args length:\t55/32768 chars\n");
}

class ClassPathForm : public AssemblyTest {};

struct ClassPathRow {
    const char* name;
    const char* jarIsExecutable;  // nullptr: absent
    const char* jarPath;          // nullptr: absent
    const char* classPath;
    const char* mainClass;
    const char* args;
};

class ClassPathEntries : public TableTest<ClassPathRow, AssemblyTest> {};

TEST_P(ClassPathEntries, BetweenQuotesThenTheMainClass) {
    if (row().jarIsExecutable) config(ExecutableIsJar, row().jarIsExecutable);
    if (row().jarPath) config(JarPath, row().jarPath);
    config(ClassPath, row().classPath);
    config(MainClass, row().mainClass);
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(), row().args);
}

const ClassPathRow classPathRows[] = {
    {"the executable alone", "true", nullptr, "", "app.Main",
     "-classpath \"C:\\App\\run.exe\" app.Main"},
    {"nothing at all", nullptr, "", "", "app.Main", "-classpath \"\" app.Main"},
    {"only separators after the first entry", "true", nullptr, ";;", "app.Main",
     "-classpath \"C:\\App\\run.exe\" app.Main"},
    {"empty entries skipped", nullptr, nullptr, ";a;;b;", "app.Main",
     "-classpath \"a;b\" app.Main"},
    {"jar path as configured, first", nullptr, "%EXEDIR%\\app.jar", "lib\\x.jar", "m.M",
     "-classpath \"%EXEDIR%\\app.jar;lib\\x.jar\" m.M"},
    {"a wildcard that matches nothing", nullptr, "app.jar", "none\\*.jar", "m.M",
     "-classpath \"app.jar\" m.M"},
    {"expanded class path", nullptr, nullptr, "%EXEDIR%\\conf;%EXEFILE%", "m.M",
     "-classpath \"C:\\App\\conf;C:\\App\\run.exe\" m.M"},
    {"main class not expanded", nullptr, nullptr, "a", "%EXEDIR%.Main",
     "-classpath \"a\" %EXEDIR%.Main"},
    {"empty main class", nullptr, nullptr, "a", "", "-classpath \"a\" "},
    // Backslashes before the closing quote are doubled; elsewhere they stay single. The
    // runtime's command-line parser reads 2n backslashes before a quote as n backslashes and
    // the quote as the argument's end, so "conf\\" arrives as written.
    {"last entry ends in a backslash", nullptr, nullptr, "lib\\a.jar;conf\\", "m.M",
     "-classpath \"lib\\a.jar;conf\\\\\" m.M"},
    {"last entry ends in two", nullptr, nullptr, "conf\\\\", "m.M",
     "-classpath \"conf\\\\\\\\\" m.M"},
    {"a separator after the backslash", nullptr, nullptr, "conf\\;", "m.M",
     "-classpath \"conf\\\\\" m.M"},
    {"an earlier entry's backslash", nullptr, nullptr, "conf\\;a.jar", "m.M",
     "-classpath \"conf\\;a.jar\" m.M"},
    {"a forward slash", nullptr, nullptr, "lib/", "m.M", "-classpath \"lib/\" m.M"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClassPathEntries, ::testing::ValuesIn(classPathRows), RowName());

// An entry that starts at a root only because its leading placeholders yielded nothing
// adds nothing: "%LIBS%\*.jar" without LIBS would list every jar in C:\.
struct EmptyPlaceholderEntryRow {
    const char* name;  // the class path
    const char* libs;  // LIBS, or nullptr: not set
    const char* entries;
    const char* log;   // the expansion's and the entries' lines
};

class ClassPathEntryByPlaceholder : public TableTest<EmptyPlaceholderEntryRow, AssemblyTest> {};

TEST_P(ClassPathEntryByPlaceholder, RootOnlyByAnEmptyLeadingPlaceholderAddsNothing) {
    fake::addFile("C:\\planted.jar", 10);
    fake::addFile("C:\\Libs\\a.jar", 10);
    if (row().libs) fake::setEnv("LIBS", row().libs);
    config(ClassPath, row().name);
    config(MainClass, "M");
    int result = 0;
    std::string log = assembleLogged("", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(args(), std::string("-classpath \"") + row().entries + "\" M");
    EXPECT_EQ(log.substr(0, log.find("Launcher:")), row().log);
}

const EmptyPlaceholderEntryRow emptyPlaceholderEntryRows[] = {
    {"%LIBS%\\*.jar;conf", nullptr, "conf",
     "Substitute:\tLIBS = \nIgnore path:\t%LIBS%\\*.jar\nAdd classpath:\tconf\n"},
    {"conf;%LIBS%/*.jar", nullptr, "conf",
     "Substitute:\tLIBS = \nIgnore path:\t%LIBS%/*.jar\nAdd classpath:\tconf\n"},
    {"%LIBS%%%\\x.jar;%EXEDIR%\\y.jar", nullptr, "C:\\App\\y.jar",
     "Substitute:\tLIBS = \nSubstitute:\t = \nIgnore path:\t%LIBS%%%\\x.jar\n"
     "Substitute:\tEXEDIR = C:\\App\nAdd classpath:\tC:\\App\\y.jar\n"},
    // What the placeholder gives decides, and only a leading one.
    {"%LIBS%\\*.jar", "C:\\Libs", "C:\\Libs\\a.jar",
     "Substitute:\tLIBS = C:\\Libs\nAdd classpath:\tC:\\Libs\\*.jar\n"
     "      \"      :\tC:\\Libs\\a.jar\n"},
    {"%LIBS%", "\\planted.jar;\\x.jar", "\\planted.jar;\\x.jar",
     "Substitute:\tLIBS = \\planted.jar;\\x.jar\nAdd classpath:\t\\planted.jar\n"
     "Add classpath:\t\\x.jar\n"},
    {"a%LIBS%\\b.jar", nullptr, "a\\b.jar",
     "Substitute:\tLIBS = \nAdd classpath:\ta\\b.jar\n"},
    {"%LIBS%lib.jar", nullptr, "lib.jar", "Substitute:\tLIBS = \nAdd classpath:\tlib.jar\n"},
    // Written as a root, it is one.
    {"\\*.jar", nullptr, "\\planted.jar",
     "Add classpath:\t\\*.jar\n      \"      :\t\\planted.jar\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClassPathEntryByPlaceholder,
                         ::testing::ValuesIn(emptyPlaceholderEntryRows), RowName());

TEST_F(ClassPathForm, WildcardEntryListsItsFolderWithLogLines) {
    fake::addFile("C:\\App\\lib\\a.jar", 10);
    fake::addFile("C:\\App\\lib\\b.jar", 10);
    fake::addFile("C:\\App\\lib\\readme.txt", 10);
    config(ExecutableIsJar, "true");
    config(ClassPath, "%EXEDIR%\\lib\\*.jar;conf");
    config(MainClass, "app.Main");
    int result = 0;
    std::string log = assembleLogged("", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(args(),
              "-classpath \"C:\\App\\run.exe;C:\\App\\lib\\a.jar;C:\\App\\lib\\b.jar;conf\" "
              "app.Main");
    EXPECT_EQ(classPathLines(log),
              "Add classpath:\tC:\\App\\lib\\*.jar\n"
              "      \"      :\tC:\\App\\lib\\a.jar\n"
              "      \"      :\tC:\\App\\lib\\b.jar\n"
              "Add classpath:\tconf\n");
    EXPECT_EQ(fake::listingsOpened(), 1);
    EXPECT_EQ(fake::listingsOpen(), 0);
}

// A pattern that matches nothing adds nothing, and the log names it: the only trace of a
// class path that lost its jars (a relative pattern under another working directory).
TEST_F(ClassPathForm, WildcardThatMatchesNothingIsNamedInTheLog) {
    fake::addFile("C:\\App\\lib\\a.jar", 10);
    config(ClassPath, "lib\\*.jar;%EXEDIR%\\lib\\*.jar;%EXEDIR%\\lib\\*.zip");
    config(MainClass, "M");
    int result = 0;
    std::string log = assembleLogged("", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(args(), "-classpath \"C:\\App\\lib\\a.jar\" M");
    EXPECT_EQ(classPathLines(log),
              "Add classpath:\tlib\\*.jar\n"
              "No match:\tlib\\*.jar\n"
              "Add classpath:\tC:\\App\\lib\\*.jar\n"
              "      \"      :\tC:\\App\\lib\\a.jar\n"
              "Add classpath:\tC:\\App\\lib\\*.zip\n"
              "No match:\tC:\\App\\lib\\*.zip\n");
}

// Every match in the order of the search, folders and the folder's own entries included.
TEST_F(ClassPathForm, WildcardMatchesFilesAndFoldersAlike) {
    fake::addFile("C:\\App\\lib\\z.jar", 10);
    fake::addFolder("C:\\App\\lib\\classes");
    fake::addFile("C:\\App\\lib\\a.jar", 10);
    config(ClassPath, "C:\\App\\lib\\*;C:\\App\\lib\\?.jar");
    config(MainClass, "M");
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(),
              "-classpath \"C:\\App\\lib\\.;C:\\App\\lib\\..;C:\\App\\lib\\z.jar;"
              "C:\\App\\lib\\classes;C:\\App\\lib\\a.jar;C:\\App\\lib\\z.jar;C:\\App\\lib\\a.jar\" M");
    EXPECT_EQ(fake::listingsOpened(), 2);
    EXPECT_EQ(fake::listingsOpen(), 0);
}

// The folder part of a wildcard entry ends at its last backslash, slash or drive colon;
// an entry without any lists names relative to the current directory, like its pattern.
struct WildcardFolderRow {
    const char* name;  // the class path
    const char* entries;
};

class WildcardFolderPart : public TableTest<WildcardFolderRow, AssemblyTest> {};

TEST_P(WildcardFolderPart, EndsAtEitherSlash) {
    fake::setCurrentDir("C:\\Start");
    fake::addFile("C:\\Start\\x.jar", 10);
    fake::addFile("C:\\Start\\y.jar", 10);
    fake::addFile("C:\\Start\\lib\\a.jar", 10);
    config(ClassPath, row().name);
    config(MainClass, "M");
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(), std::string("-classpath \"") + row().entries + "\" M");
}

const WildcardFolderRow wildcardFolderRows[] = {
    {"*.jar", "x.jar;y.jar"},
    {"lib/*.jar", "lib/a.jar"},
    {"C:\\Start\\lib/*.jar", "C:\\Start\\lib/a.jar"},
    {"C:/Start/lib\\*.jar", "C:/Start/lib\\a.jar"},
    {"..\\Start\\*.jar", "..\\Start\\x.jar;..\\Start\\y.jar"},
    {"C:*.jar", "C:x.jar;C:y.jar"},
};
INSTANTIATE_TEST_SUITE_P(Rows, WildcardFolderPart, ::testing::ValuesIn(wildcardFolderRows),
                         RowName());

TEST_F(ClassPathForm, MainClassWithoutClassPathFailsWithoutSystemError) {
    config(MaxHeapMb, "64");
    config(JvmOptions, "-Da");
    config(MainClass, "app.Main");
    fake::setLastErrorCode(5);
    EXPECT_EQ(assemble(), 0);
    EXPECT_EQ(state.messages.failure.code, 0u);
    EXPECT_EQ(state.messages.failure.call, nullptr);
    EXPECT_EQ(args(), "-Xmx64m -Da ");  // only the heap and JVM options
}

class ArgumentPieces : public AssemblyTest {};

TEST_F(ArgumentPieces, JvmOptionsFileApplicationAndUserArgumentsInOrder) {
    fake::setAvailableMemory(1000ull * 1048576);
    config(InitialHeapPercent, "10");
    config(MaxHeapMb, "512");
    config(JvmOptions, "-Dhome=%EXEDIR%");
    fake::addFile("C:\\App\\run.pvx.ini", std::string("-Dfile=1 # comment\n-Ddir=%EXEDIR%\\x\n"));
    config(JarPath, "app.jar");
    config(ClassPath, "lib\\b.jar");
    config(MainClass, "app.Main");
    config(AppArguments, "--mode %EXEDIR%");
    EXPECT_EQ(assemble("one --pvx-no-splash two"), 1);
    EXPECT_EQ(args(),
              "-Xms100m -Xmx512m -Dhome=C:\\App -Dfile=1 -Ddir=C:\\App\\x "
              "-classpath \"app.jar;lib\\b.jar\" app.Main --mode %EXEDIR% one two");
}

struct PieceRow {
    const char* name;
    const char* jvmOptions;    // nullptr: absent
    const char* appArguments;  // nullptr: absent
    const char* tail;
    const char* args;
};

class EachPiece : public TableTest<PieceRow, AssemblyTest> {};

TEST_P(EachPiece, WhenPresentOrEmpty) {
    config(JarPath, "app.jar");
    if (row().jvmOptions) config(JvmOptions, row().jvmOptions);
    if (row().appArguments) config(AppArguments, row().appArguments);
    EXPECT_EQ(assemble(row().tail), 1);
    EXPECT_EQ(args(), row().args);
}

const PieceRow pieceRows[] = {
    {"nothing", nullptr, nullptr, "", "-jar \"C:\\App\\app.jar\""},
    {"empty JVM options are one blank", "", nullptr, "", " -jar \"C:\\App\\app.jar\""},
    {"empty application arguments are one blank", nullptr, "", "",
     "-jar \"C:\\App\\app.jar\" "},
    {"then the user's", nullptr, "", "x", "-jar \"C:\\App\\app.jar\"  x"},
    {"only launcher options add nothing", nullptr, nullptr, "--pvx-debug --pvx-dont-wait",
     "-jar \"C:\\App\\app.jar\""},
    {"the cut leaves the blank", nullptr, nullptr, "report.txt --pvx-debug",
     "-jar \"C:\\App\\app.jar\" report.txt "},
    // A lone percent sign ends the expansion behind the last complete placeholder:
    // the rest, its blank included, is missing, and the jar follows directly.
    {"lone percent sign", "-Da=%EXEDIR% -Db=50%", nullptr, "", "-Da=C:\\App-jar \"C:\\App\\app.jar\""},
    {"lone percent sign first", "-Db=50% -Dc", nullptr, "", "-jar \"C:\\App\\app.jar\""},
};
INSTANTIATE_TEST_SUITE_P(Rows, EachPiece, ::testing::ValuesIn(pieceRows), RowName());

// Through the whole launch: the child's command line, and the report of the failure.
class AssembledLaunch : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        config(StartupErrorText, "Start failed.");
        config(BundledRuntimePath, "jre");
        fake::addFile("C:\\App\\jre\\bin\\javaw.exe", 1000);
    }
};

TEST_F(AssembledLaunch, ChildReceivesTheAssembledArguments) {
    config(MaxHeapMb, "256");
    config(JarPath, "app.jar");
    config(AppArguments, "-v");
    EXPECT_EQ(runLauncher("--pvx-debug in.txt"), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine,
              "\"C:\\App\\jre\\bin\\javaw.exe\" -Xmx256m -jar \"C:\\App\\app.jar\" -v in.txt");
}

TEST_F(AssembledLaunch, MainClassWithoutClassPathShowsTheStartUpTextAlone) {
    config(MainClass, "app.Main");
    EXPECT_EQ(runLauncher(""), 1);
    EXPECT_TRUE(fake::children().empty());
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.");
}

// Each quoted argument as the runtime's C run-time reads it back from the child's command
// line: a backslash before a closing quote must not turn the quote into a literal one.
struct QuotingRow {
    const char* name;
    const char* jarPath;    // nullptr: absent
    const char* classPath;  // nullptr: the jar form
    std::vector<std::string> argv;
};

class QuotedArguments : public TableTest<QuotingRow, AssembledLaunch> {};

TEST_P(QuotedArguments, ReadBackAsConfigured) {
    if (row().jarPath) config(JarPath, row().jarPath);
    if (row().classPath) {
        config(ClassPath, row().classPath);
        config(MainClass, "app.Main");
    }
    config(AppArguments, "next");
    EXPECT_EQ(runLauncher(""), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(splitCommandLine(fake::children()[0].commandLine), row().argv)
        << fake::children()[0].commandLine;
}

const char* const Javaw = "C:\\App\\jre\\bin\\javaw.exe";
const QuotingRow quotingRows[] = {
    {"class path ending in a backslash", nullptr, "lib\\a.jar;conf\\",
     {Javaw, "-classpath", "lib\\a.jar;conf\\", "app.Main", "next"}},
    {"class path ending in two", "app.jar", "conf\\\\",
     {Javaw, "-classpath", "app.jar;conf\\\\", "app.Main", "next"}},
    {"class path of the jar alone", "dir\\", "",
     {Javaw, "-classpath", "dir\\", "app.Main", "next"}},
    {"jar folder ending in a backslash", "dir\\", nullptr,
     {Javaw, "-jar", "C:\\App\\dir\\", "next"}},
    {"no jar path", nullptr, nullptr, {Javaw, "-jar", "C:\\App\\", "next"}},
    {"plain jar", "app.jar", nullptr, {Javaw, "-jar", "C:\\App\\app.jar", "next"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, QuotedArguments, ::testing::ValuesIn(quotingRows), RowName());

// A one-file application's executable is its first class-path entry, and Java splits the
// class path at ";": a path that holds one goes in as its short form; where the volume
// keeps no short names the launch fails, and the message says why.
struct SemicolonFolderRow {
    const char* name;
    const char* exe;
    const char* shortPath;  // nullptr: the volume keeps none
    int result;
    const char* args;
    const char* logLine;
};

class SemicolonFolder : public TableTest<SemicolonFolderRow, AssemblyTest> {};

TEST_P(SemicolonFolder, TakesTheShortFormOrSaysWhy) {
    useExecutable(row().exe);
    if (row().shortPath) fake::setShortPath(row().exe, row().shortPath);
    config(ExecutableIsJar, "true");
    config(ClassPath, "");
    config(MainClass, "app.Main");
    textCopy(state.messages.errorMessage, sizeof state.messages.errorMessage, "Start failed.");
    int result = -1;
    std::string log = assembleLogged("", &result);
    EXPECT_EQ(result, row().result);
    if (row().result) {
        EXPECT_EQ(args(), row().args);
        EXPECT_STREQ(state.messages.errorMessage, "Start failed.");
    } else {
        EXPECT_EQ(state.messages.failure.code, 0u);
        EXPECT_EQ(std::string(state.messages.errorMessage).rfind("Start failed.\n\nThe folder's path holds a \";\"", 0), 0u)
            << state.messages.errorMessage;
    }
    if (row().logLine[0]) {
        EXPECT_NE(log.find(row().logLine), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.find("Short path:"), std::string::npos) << log;
    }
}

const SemicolonFolderRow semicolonFolderRows[] = {
    {"no semicolon: as it is", "C:\\App\\run.exe", "C:\\APP~1\\run.exe", 1, "-classpath \"C:\\App\\run.exe\" app.Main", ""},
    {"the short form", "C:\\A;B\\run.exe", "C:\\AB~1\\run.exe", 1, "-classpath \"C:\\AB~1\\run.exe\" app.Main",
     "Short path:\tC:\\AB~1\\run.exe\n"},
    {"no short names on the volume", "C:\\A;B\\run.exe", nullptr, 0, "", "Failed:\tShortPathName C:\\A;B\\run.exe (0)\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SemicolonFolder, ::testing::ValuesIn(semicolonFolderRows), RowName());
