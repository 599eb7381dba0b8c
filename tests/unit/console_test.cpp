// The console form (ConsoleMode): the runtime's console launcher, the wait for the
// application, failures on standard error, and Ctrl+C left to the application.
#include "fixture.h"

#include <algorithm>
#include <functional>

#include "config/config.h"

namespace {

// Runs the whole launcher against a faked system and judges it by what the fakes recorded:
// children started, waits, ticks, message boxes, standard error and the ordered event list.
// configureConsoleApp lays out the application first, each test then adds its own settings or
// failures, and runLauncher comes last because it acts on that prepared state. The two launcher
// paths serve both as the files put in place and as the expected start of the child's command
// line, which tells the console form from the GUI form.
const char* const GuiLauncher = "C:\\App\\jre\\bin\\javaw.exe";
const char* const ConsoleLauncher = "C:\\App\\jre\\bin\\java.exe";

// A shipped runtime with both launchers (or javaw.exe alone); consoleMode null leaves
// ConsoleMode out.
void configureConsoleApp(const char* consoleMode = "true", bool withJavaExe = true) {
    fake::setConfig(StartupErrorText, "Start failed.");
    fake::setConfig(BundledRuntimePath, "jre");
    fake::setConfig(JarPath, "app.jar");
    if (consoleMode) fake::setConfig(ConsoleMode, consoleMode);
    fake::addFile(GuiLauncher, 1000);
    if (withJavaExe) fake::addFile(ConsoleLauncher, 1000);
}

// Gives the position of the first event equal to the whole text, or -1 if there is none, so that
// two events can be compared for order.
int eventIndex(const std::string& text) {
    const std::vector<std::string>& all = fake::events();
    auto at = std::find(all.begin(), all.end(), text);
    return at == all.end() ? -1 : (int)(at - all.begin());
}

// A spawn event carries more text after its prefix, so it is matched by its beginning only; rfind
// with position 0 tests just the start of the string.
int spawnIndex() {
    const std::vector<std::string>& all = fake::events();
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].rfind("spawn:", 0) == 0) return (int)i;
    return -1;
}

}  // namespace

class Console : public LauncherTest {};

TEST_F(Console, StartsJavaExeWaitsAndEndsWithItsExitCode) {
    configureConsoleApp();
    // 70000 does not fit in 16 bits: an exit code cut to that width on its way through the
    // launcher would come back as 4464.
    fake::setChildExit(70000, 5);
    EXPECT_EQ(runLauncher("--pvx-debug"), 70000);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine,
              std::string("\"") + ConsoleLauncher + "\" -jar \"C:\\App\\app.jar\"");
    // The application's end is awaited in one blocking wait, not by polling, so no tick passes
    // although the child does not exit at once.
    EXPECT_EQ(fake::processWaits(), 1);
    EXPECT_EQ(fake::ticks(), 0);
    EXPECT_EQ(fake::splashWindowsCreated(), 0);
    EXPECT_TRUE(fake::messageBoxes().empty());
    EXPECT_TRUE(fake::standardErrorText().empty());
    // Ctrl+C is taken before the application can receive one, and kept while it runs.
    EXPECT_TRUE(fake::consoleInterruptsIgnored());
    EXPECT_LT(eventIndex("interrupts-ignored"), spawnIndex());
    EXPECT_NE(logText().find(std::string("Check launcher:\t") + ConsoleLauncher + " (OK)\n"), std::string::npos);
    EXPECT_NE(logText().find("Exit code:\t70000\n"), std::string::npos) << logText();
}

struct ConsoleRunModeRow {
    const char* name;
    const char* consoleMode;  // null: not configured
    bool splash;
    const char* tail;
    int exitCode, ticks, waits;
    bool interruptsIgnored;
};

class ConsoleRunMode : public TableTest<ConsoleRunModeRow, Console> {};

TEST_P(ConsoleRunMode, ExitCodeTicksWaitsAndLauncher) {
    configureConsoleApp(row().consoleMode);
    if (row().splash) {
        config(ShowSplash, "true");
        config(SplashTimeoutSeconds, "2");
        fake::setSplashBitmap(30, 20);
    }
    // With a splash the launcher follows the child by ticks, so the splash row expects 4 ticks and
    // no blocking wait. The row without one expects the reverse, 0 ticks and one wait, and both
    // return the child's 3. Rows that do not wait return 0 instead.
    fake::setChildExit(3, 4);
    EXPECT_EQ(runLauncher(row().tail), row().exitCode) << row().name;
    EXPECT_EQ(fake::ticks(), row().ticks) << row().name;
    EXPECT_EQ(fake::processWaits(), row().waits) << row().name;
    EXPECT_EQ(fake::consoleInterruptsIgnored(), row().interruptsIgnored) << row().name;
    ASSERT_EQ(fake::children().size(), 1u) << row().name;
    // One expected value decides both checks: ignoring interrupts and starting java.exe belong
    // together, even under --pvx-dont-wait.
    bool console = row().interruptsIgnored;
    // The closing quote is part of the compared prefix, so the full launcher path must match,
    // while the arguments behind it are left out of this check.
    EXPECT_EQ(fake::children()[0].commandLine.rfind(std::string("\"") + (console ? ConsoleLauncher : GuiLauncher) + "\"", 0),
              0u)
        << row().name;
}

const ConsoleRunModeRow consoleRunModeRows[] = {
    {"the console form waits without stay_alive", "true", false, "", 3, 0, 1, true},
    {"--pvx-dont-wait: the launcher ends at once", "true", false, "--pvx-dont-wait", 0, 0, 0, true},
    {"a splash as in the GUI form, then the wait", "true", true, "", 3, 4, 0, true},
    {"not configured: the GUI form", nullptr, false, "", 0, 0, 0, false},
    {"any text but true: the GUI form", "TRUE", false, "", 0, 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ConsoleRunMode, ::testing::ValuesIn(consoleRunModeRows), RowName());

// Failures go to standard error, line ends as CR LF, and the exit code is 1; no box.
struct ConsoleFailureRow {
    const char* name;
    bool withJavaExe;
    std::function<void()> arrange;
    const char* tail;
    std::string written;
};

class ConsoleFailure : public TableTest<ConsoleFailureRow, Console> {};

TEST_P(ConsoleFailure, IsWrittenToStandardError) {
    configureConsoleApp("true", row().withJavaExe);
    // Runs after the common setup, so a row can break a configuration that would otherwise start.
    row().arrange();
    EXPECT_EQ(runLauncher(row().tail), 1) << row().name;
    EXPECT_TRUE(fake::messageBoxes().empty()) << row().name;
    // Comparing the complete text also shows that nothing else was written, such as a second
    // report of the same failure.
    EXPECT_EQ(fake::standardErrorText(), row().written) << row().name;
}

// Each expected text ends in a line end, and an empty line parts the message from the system's
// description. The log row lacks "Start failed." although it is configured, because that failure
// comes before the text is loaded.
const ConsoleFailureRow consoleFailureRows[] = {
    {"no java.exe: the runtime check fails", false, [] {}, "", "Start failed.\r\n"},
    {"the start fails: the system's description after an empty line", true,
     [] { fake::failCall(fake::Call::CreateChildProcess, 1, 5); }, "",
     "Start failed.\r\n\r\nSystem text for error 5.\r\n"},
    {"the debug log cannot be opened: before any message text is read", true,
     [] { fake::setUnopenable("C:\\App\\pravonix.log", 5); }, "--pvx-debug",
     "The debug log could not be created:\r\nC:\\App\\pravonix.log\r\n\r\nSystem text for error 5.\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ConsoleFailure, ::testing::ValuesIn(consoleFailureRows), RowName());

TEST_F(Console, PrivateCopyCopiesJavaExe) {
    configureConsoleApp();
    config(PrivateProcessName, "true");
    fake::setChildExit(0, 1);
    EXPECT_EQ(runLauncher(""), 0);
    // The copy keeps the launcher's own file name: a module at C:\App\run.exe would give
    // C:\App\jre\pravonix-tmp\run.exe.
    const std::string& module = fake::modulePath();
    std::string copy = "C:\\App\\jre\\pravonix-tmp\\" + module.substr(module.find_last_of('\\') + 1);
    EXPECT_EQ(fake::eventsWithPrefix("copy:"), std::vector<std::string>{std::string("copy:") + ConsoleLauncher + " -> " + copy});
    ASSERT_EQ(fake::children().size(), 1u);
    // The copy must also be what is started; the copy event alone would not show that.
    EXPECT_EQ(fake::children()[0].commandLine.rfind("\"" + copy + "\"", 0), 0u) << fake::children()[0].commandLine;
}
