// The launch spine: the preparation pass and its failure exits, option recognition,
// single instance, the child's start and the entry point's exit codes.
#include "fixture.h"

#include "common/text.h"
#include "config/config.h"

// Runs the launch pass against a fake system and checks what it leaves behind: exit code,
// children, message boxes, log text and recorded calls. Most tests set up files and configuration,
// call runLauncher with the command tail and then read the fake's records; the tail, option,
// window and child-start tests call the function underneath directly. The exit code is 0 after a
// started child, 1 after a reported failure and 2 when the instance mutex already exists. Table
// tests run one body over an array of rows.
class LaunchPass : public LauncherTest {};

TEST_F(LaunchPass, ReadyPassStartsTheShippedLauncherWithItsArguments) {
    configureShippedRuntime();
    EXPECT_EQ(runLauncher(""), 0);
    // An ASSERT rather than an EXPECT, because the next line indexes the first child and must not
    // run on an empty list.
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine,
              std::string("\"") + ShippedLauncher + "\" -jar \"C:\\App\\app.jar\"");
    EXPECT_EQ(fake::children()[0].creationFlags, 0u);
    EXPECT_TRUE(fake::messageBoxes().empty());
    // The child's handles are released, thread first; the child runs on.
    EXPECT_EQ(fake::eventsWithPrefix("close-"),
              (std::vector<std::string>{"close-thread", "close-process"}));
}

TEST_F(LaunchPass, PriorityClassBecomesTheCreationFlags) {
    configureShippedRuntime();
    // Configured values are text: the decimal "128" has to arrive at process creation as the
    // number 128, which is 0x80.
    config(PriorityClass, "128");
    EXPECT_EQ(runLauncher(""), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].creationFlags, 128u);
}

// Only the six priority classes reach process creation; any other creation flag would
// change how the child starts (an extended start-up record nobody filled, a suspended or
// debugged child), so every other value counts as 0 and is logged.
struct PriorityRow {
    const char* name;
    const char* configured;
    unsigned long flags;
    const char* logLine;  // the line the value adds to the log, or ""
};

class PriorityClasses : public TableTest<PriorityRow> {};

TEST_P(PriorityClasses, OnlyTheSixClassesReachProcessCreation) {
    configureShippedRuntime();
    config(PriorityClass, row().configured);
    // The debug option is needed only for the log, where an ignored priority value leaves its
    // line.
    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].creationFlags, row().flags);
    std::string log = logText();
    std::string::size_type at = log.find("Priority:");
    // A row with an empty logLine demands that no "Priority:" line appears, so a value that is
    // dropped silently cannot pass for one that is dropped with a note, or the reverse.
    if (row().logLine[0]) {
        EXPECT_NE(log.find(row().logLine), std::string::npos) << log;
    } else {
        EXPECT_EQ(at, std::string::npos) << log;
    }
}

// Membership is tested on the whole value, not bit by bit: 160 is 128 + 32 and 192 is 128 + 64,
// each a sum of valid classes, yet both give 0. Text that is no number gives 0 and stays as silent
// as "0" itself. A number beyond 32 bits is first held at 2147483647, and that held value is what
// the log shows.
const PriorityRow priorityRows[] = {
    {"idle", "64", 0x40, ""},
    {"below normal", "16384", 0x4000, ""},
    {"normal", "32", 0x20, ""},
    {"above normal", "32768", 0x8000, ""},
    {"high", "128", 0x80, ""},
    {"realtime", "256", 0x100, ""},
    {"zero", "0", 0, ""},
    {"not a number", "high", 0, ""},
    {"held at the 32-bit end", "99999999999", 0, "Priority:\t2147483647 ignored\n"},
    {"extended start-up record", "524288", 0, "Priority:\t524288 ignored\n"},
    {"suspended", "4", 0, "Priority:\t4 ignored\n"},
    {"debugged", "1", 0, "Priority:\t1 ignored\n"},
    {"a class with another flag", "160", 0, "Priority:\t160 ignored\n"},
    {"two classes", "192", 0, "Priority:\t192 ignored\n"},
    {"negative", "-32", 0, "Priority:\t-32 ignored\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, PriorityClasses, ::testing::ValuesIn(priorityRows), RowName());

// Each failure exit of the pass, and what the report then shows.
struct FailureExitRow {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; it runs at
    // the start of the test body, before the launcher does.
    void (*arrange)();
    const char* text;
    const char* caption;
    const char* url;
};

class FailureExits : public TableTest<FailureExitRow> {};

TEST_P(FailureExits, ShowTheirTextUnderTheirTitle) {
    row().arrange();
    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, row().text);
    EXPECT_EQ(fake::messageBoxes()[0].caption, row().caption);
    // A null url turns into an empty expected list, so those rows also prove that no page was
    // opened.
    EXPECT_EQ(fake::openedUrls(), row().url ? std::vector<std::string>{row().url}
                                            : std::vector<std::string>{});
    EXPECT_TRUE(fake::children().empty());
}

// The rows set only what leads to their exit. The caption is "Pravonix" unless MessageTitle is
// configured. The long module path has 3 + 300 + 8 = 311 characters and ends in error 206. When no
// runtime is found, the runtime's own text wins over the start-up text; the last row leaves it out
// and gets the start-up text instead.
const FailureExitRow failureExitRows[] = {
    {"no module handle", [] { fake::failCall(fake::Call::OwnModule, 1, 126); },
     "\n\nSystem text for error 126.\r\n", "Pravonix", nullptr},
    {"no module file name", [] { fake::failCall(fake::Call::ModuleFileName, 1, 87); },
     "\n\nSystem text for error 87.\r\n", "Pravonix", nullptr},
    {"module path too long for its buffer",
     [] { fake::setModulePath("C:\\" + std::string(300, 'a') + "\\run.exe"); },
     "\n\nSystem text for error 206.\r\n", "Pravonix", nullptr},
    {"no start-up text", [] {
     fake::setConfig(BundledRuntimePath, "jre");
     fake::addFile(ShippedLauncher, 1000);
     fake::setConfig(SupportUrl, "https://help");
     fake::setConfig(MessageTitle, "App");
     },
     "", "App", "https://help"},
    {"no runtime and no minimum version", [] {
     fake::setConfig(StartupErrorText, "Start failed.");
     fake::setConfig(BundledRuntimeErrorText, "Runtime missing.");
     fake::setConfig(BundledRuntimePath, "jre");
     },
     "Runtime missing.", "Pravonix", nullptr},
    {"neither runtime nor its text", [] { fake::setConfig(StartupErrorText, "Start failed."); },
     "Start failed.", "Pravonix", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Rows, FailureExits, ::testing::ValuesIn(failureExitRows), RowName());

TEST_F(LaunchPass, UnopenableDebugLogFailsBeforeAnyConfigurationIsRead) {
    configureShippedRuntime();
    config(MessageTitle, "App");
    fake::setUnopenable("C:\\App\\pravonix.log", 5);
    EXPECT_EQ(runLauncher("--pvx-debug"), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    // MessageTitle is configured as "App", so the built-in caption shows that the title had not
    // been read when the log failed.
    EXPECT_EQ(fake::messageBoxes()[0].caption, "Pravonix");
    // Without TEMP there is no second place to try; the message names the one tried.
    EXPECT_EQ(fake::messageBoxes()[0].text,
              "The debug log could not be created:\nC:\\App\\pravonix.log\n\nSystem text for error 5.\r\n");
    // One value only, ConsoleMode: it decides where a failure is shown, also this one.
    EXPECT_EQ(fake::callCount(fake::Call::ResourceBytes), 1);
}

TEST_F(LaunchPass, DebugLogStartsWithTheCommandLineAndEndsWithTheExitCode) {
    configureShippedRuntime();
    // The option sits inside a word and still switches the log on. Its removal runs from "--pvx-"
    // through the next blank, which takes "--pvx-debugy " away and joins the rest to "xz". The
    // logged length of 24 is 4 for -jar, a blank, 16 for the quoted jar path, a blank and 2 for
    // "xz".
    EXPECT_EQ(runLauncher("x--pvx-debugy z"), 0);
    EXPECT_EQ(logText(),
              "\n\nCmdLine:\tC:\\App\\run.exe x--pvx-debugy z\n"
              "WOW64:\t\tno\n"
              "Bundled JRE:\tjre\n"
              "Check launcher:\tC:\\App\\jre\\bin\\javaw.exe (OK)\n"
              "Launcher:\tC:\\App\\jre\\bin\\javaw.exe\n"
              "Launcher args:\t-jar \"C:\\App\\app.jar\" xz\n"
              "Args length:\t24/32768 chars\n"
              "Exit code:\t0\n");
    EXPECT_EQ(fake::logStreamCloses(), 1);
}

// The path of the executable and the tail, as the start-up code cuts them.
struct TailRow {
    const char* commandLine;
    const char* tail;
};

// Built on the plain test class: the function under test gets its whole input as a string, so the
// rows do without the launcher fixture.
class CommandLineTail : public TableTest<TailRow, ::testing::Test> {};

TEST_P(CommandLineTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
    EXPECT_STREQ(commandLineTail(row().commandLine), row().tail) << row().commandLine;
}

// A quoted program name ends at its closing quote, so the blank in "My App" does not cut it, and
// text directly behind the quote already belongs to the tail. Without a closing quote the name
// takes the whole line and the tail is empty. Tabs count as blanks.
const TailRow tailRows[] = {
    {"\"C:\\My App\\run.exe\"  a b", "a b"},
    {"C:\\App\\run.exe\t\t--pvx-debug", "--pvx-debug"},
    {"run.exe", ""},
    {"\"run.exe\"", ""},
    {"\"C:\\unterminated", ""},
    {"\"C:\\a\"b c", "b c"},
    {"", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTail, ::testing::ValuesIn(tailRows),
                         RowNameFrom<&TailRow::commandLine>());

struct OptionRow {
    const char* tail;
    const char* option;
    int found;
};

class OptionRecognition : public TableTest<OptionRow, ::testing::Test> {};

TEST_P(OptionRecognition, SubstringAnywhereCaseSensitiveWithTheLongerSplashOptionApart) {
    EXPECT_EQ(hasOption(row().tail, row().option), row().found) << row().tail << " / " << row().option;
}

// "--pvx-no-splash" is the beginning of "--pvx-no-splash-err", so a bare substring search would
// find the short option in the long one. An occurrence that goes on with "-err" does not count,
// but the search continues behind it: with both present, in either order, the short one is found.
// Other trailing text, as in "--pvx-no-splashx", does not matter.
const OptionRow optionRows[] = {
    {"--pvx-debug", "--pvx-debug", 1},
    {"a x--pvx-debugy", "--pvx-debug", 1},
    {"\"--pvx-debug\"", "--pvx-debug", 1},
    {"--PVX-DEBUG", "--pvx-debug", 0},
    {"--pvx-no-splash-err", "--pvx-no-splash", 0},
    {"--pvx-no-splash-err", "--pvx-no-splash-err", 1},
    {"--pvx-no-splash-err --pvx-no-splash", "--pvx-no-splash", 1},
    {"--pvx-no-splash --pvx-no-splash-err", "--pvx-no-splash", 1},
    {"--pvx-no-splashx", "--pvx-no-splash", 1},
    {"--pvx-dont-wait", "--pvx-default-proc", 0},
    {"", "--pvx-debug", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionRecognition, ::testing::ValuesIn(optionRows),
                         RowNameFrom<&OptionRow::tail>());

class SingleInstance : public LauncherTest {};

TEST_F(SingleInstance, AbsentOrEmptyNameCreatesNoMutex) {
    configureShippedRuntime();
    EXPECT_EQ(runLauncher(""), 0);
    // The second run has the key present but empty; the list of mutexes is read after both runs
    // and so covers both cases.
    config(InstanceMutexName, "");
    EXPECT_EQ(runLauncher(""), 0);
    EXPECT_TRUE(fake::createdMutexes().empty());
}

TEST_F(SingleInstance, NewNameCreatesTheMutexAndGoesOn) {
    configureShippedRuntime();
    config(InstanceMutexName, "App Mutex");
    EXPECT_EQ(runLauncher(""), 0);
    EXPECT_EQ(fake::createdMutexes(), std::vector<std::string>{"App Mutex"});
    EXPECT_EQ(fake::children().size(), 1u);
}

TEST_F(SingleInstance, FailedMutexCreationOnlyLosesTheGuarantee) {
    configureShippedRuntime();
    config(InstanceMutexName, "App Mutex");
    // The first creation fails with error 5. The launch still ends with 0 and one child, so a
    // second instance would not be held back.
    fake::failCall(fake::Call::CreateInstanceMutex, 1, 5);
    EXPECT_EQ(runLauncher(""), 0);
    EXPECT_EQ(fake::children().size(), 1u);
}

TEST_F(SingleInstance, ExistingMutexActivatesTheFirstMatchingWindowAndExitsWithTwo) {
    configureShippedRuntime();
    config(InstanceMutexName, "App Mutex");
    config(InstanceWindowTitle, "Editor");
    fake::addMutex("App Mutex");
    fake::addWindow("Other", 7, true);
    // The title matches by substring, and being hidden does not exclude the window: it comes
    // before the visible match, so it is the one shown and brought to the front.
    Window hidden = fake::addWindow("My Editor - file.txt", 8, false);
    Window second = fake::addWindow("Editor 2", 9, true);

    EXPECT_EQ(runLauncher("--pvx-debug"), 2);
    EXPECT_TRUE(fake::messageBoxes().empty());
    EXPECT_TRUE(fake::children().empty());
    EXPECT_EQ(fake::windowInfo(hidden).showCommands, std::vector<int>{ShowCommandShow});
    EXPECT_EQ(fake::foregroundWindow(), hidden);
    EXPECT_TRUE(fake::windowInfo(second).showCommands.empty());
    std::string log = logText();
    // The expected text has 24 characters. It must be the very end of the log: this exit writes
    // neither a line end nor an "Exit code" line after it.
    EXPECT_EQ(log.substr(log.size() - 24), "Instance already exists.");
    EXPECT_EQ(fake::logStreamCloses(), 1);
}

TEST_F(SingleInstance, NoTitleOrNoMatchTouchesNoWindow) {
    configureShippedRuntime();
    config(InstanceMutexName, "M");
    fake::addMutex("M");
    Window window = fake::addWindow("editor", 8, true);  // the test is case-sensitive
    EXPECT_EQ(runLauncher(""), 2);
    // The first run had no title to search for; this one has a title but no match. The window is
    // checked after both.
    config(InstanceWindowTitle, "Editor");
    EXPECT_EQ(runLauncher(""), 2);
    EXPECT_TRUE(fake::windowInfo(window).showCommands.empty());
    EXPECT_EQ(fake::foregroundWindow(), nullptr);
}

TEST_F(SingleInstance, TitleIsComparedWithinItsFirst126Characters) {
    config(InstanceWindowTitle, "END");
    fake::addWindow(std::string(123, 'a') + "END", 8, true);  // ends at character 126
    // One more leading character pushes the D to position 127, so the compared part of this title
    // ends in "EN".
    Window beyond = fake::addWindow(std::string(124, 'a') + "END", 9, true);
    EXPECT_NE(findInstanceWindow(), nullptr);
    EXPECT_NE(findInstanceWindow(), beyond);
}

class ChildStart : public LauncherTest {};

TEST_F(ChildStart, EmptyArgumentsStillGetTheBlankAfterTheQuotedPath) {
    fake::addFile(ShippedLauncher, 1000);
    // spawnRuntime is called without the pass, so the test fills in the program path and priority
    // class in the shared state itself.
    textCopy(state.child.childProgram, sizeof state.child.childProgram, ShippedLauncher);
    state.child.priorityClass = 64;
    // Here 1 means success and 0 failure, the opposite of the launcher's exit codes.
    EXPECT_EQ(spawnRuntime(), 1);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine, std::string("\"") + ShippedLauncher + "\" ");
    EXPECT_EQ(fake::children()[0].creationFlags, 64u);
    EXPECT_EQ(state.child.childProcess.processId, fake::children()[0].processId);
    releaseChild();
}

TEST_F(ChildStart, CommandLineThatDoesNotFitFailsTheStartWithoutWritingPastIt) {
    fake::addFile(ShippedLauncher, 1000);
    textCopy(state.child.childProgram, sizeof state.child.childProgram, ShippedLauncher);
    // The system's 32767 characters with the terminator, less the quotes and the blank.
    int room = 32767 - 1 - 3 - textLength(ShippedLauncher);
    // With the 24 characters of the launcher's path the room is 32767 - 1 - 3 - 24 = 32739. Path,
    // two quotes, blank and arguments then make 32766 characters, and the terminator fills the
    // last place.
    std::string args(room, 'a');
    textCopy(state.child.childArgs, sizeof state.child.childArgs, args.c_str());
    spawnRuntime();  // the longest line the system takes: handed to it
    EXPECT_EQ(fake::callCount(fake::Call::CreateChildProcess), 1);

    args += "b";
    textCopy(state.child.childArgs, sizeof state.child.childArgs, args.c_str());
    // A single character more is refused before the system is asked: the creation count stays at
    // 1, and the failure record carries the error code that a report would use.
    EXPECT_EQ(spawnRuntime(), 0);
    EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong);
    EXPECT_EQ(fake::callCount(fake::Call::CreateChildProcess), 1);
}

TEST_F(ChildStart, FailedStartIsReportedWithTheSystemText) {
    configureShippedRuntime();
    fake::failCall(fake::Call::CreateChildProcess, 1, 193);
    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    // The configured text comes first, then an empty line and the system's text. Without a
    // configured text the report begins with the two line ends, as in the module handle row above.
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nSystem text for error 193.\r\n");
}
