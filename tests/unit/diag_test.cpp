// Failure reports and the debug log: the message text, the order of box, web page and
// log close, and the log's open, write and close rules.
#include "fixture.h"

#include <functional>

#include "common/text.h"
#include "diag/diag.h"

class FailureReport : public LauncherTest {
protected:
    void openLog() {
        textCopy(state.exe.exePath, sizeof state.exe.exePath, "C:\\App\\run.exe");
        ASSERT_TRUE(startDebugLog(state.exe.exePath, 6));
    }
    void message(const char* text) { textCopy(state.messages.errorMessage, sizeof state.messages.errorMessage, text); }
};

TEST_F(FailureReport, WithoutErrorCodeShowsTheTextAlone) {
    message("An error occurred while starting the application.");
    textCopy(state.messages.messageTitle, sizeof state.messages.messageTitle, "My App");
    failWithoutCall(0);
    openLog();
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "An error occurred while starting the application.");
    EXPECT_EQ(fake::messageBoxes()[0].caption, "My App");
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(fake::callCount(fake::Call::FormatSystemMessage), 0);
}

TEST_F(FailureReport, WithErrorCodeAddsAnEmptyLineAndTheSystemTextThenOpensThePage) {
    message("Start failed.");
    textCopy(state.messages.errorUrl, sizeof state.messages.errorUrl, "https://help");
    fake::setSystemMessage(2, "The system cannot find the file specified.\r\n");
    openLog();
    failWithoutCall(2);
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text,
              "Start failed.\n\nThe system cannot find the file specified.\r\n");
    EXPECT_EQ(logBytes(),
              "Error:\t\tThe system cannot find the file specified.\r\r\n\r\n"
              "Open URL:\thttps://help\r\n");
    // The box first, its description freed, then the page, and the log closed last.
    std::vector<std::string> order;
    for (const std::string& event : fake::events())
        if (event == "box" || event == "free-description" || event.rfind("url:", 0) == 0 ||
            event == "log-close")
            order.push_back(event);
    EXPECT_EQ(order, (std::vector<std::string>{"box", "free-description", "url:https://help",
                                               "log-close"}));
    EXPECT_EQ(fake::unfreedSystemMessages(), 0);
    EXPECT_EQ(state.messages.debugLog, nullptr);
}

TEST_F(FailureReport, MissingSystemTextStillShowsTheMessageWithTheCode) {
    message("Start failed.");
    fake::setNoSystemMessage(1234);
    failWithoutCall(1234);
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nError code 1234.");
    EXPECT_TRUE(fake::openedUrls().empty());
}

TEST_F(FailureReport, OverlongCombinationKeepsTheConfiguredTextAndCutsTheDescription) {
    std::string text(1000, 'm');
    message(text.c_str());
    fake::setSystemMessage(5, std::string(100, 'd'));
    failWithoutCall(5);
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, text + "\n\n" + std::string(21, 'd'));
}

// A failed call is logged with what it was about and its code, and the report describes
// that code, whatever a later call left in the last-error code.
TEST_F(FailureReport, FailedCallIsLoggedAndItsCodeReported) {
    message("Start failed.");
    fake::setSystemMessage(5, "Access is denied.");
    openLog();
    EXPECT_EQ(fail(5, "SetEnvironmentVariable", "Path"), 0);
    fake::setLastErrorCode(2);
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nAccess is denied.");
    EXPECT_EQ(logText(), "Failed:\tSetEnvironmentVariable Path (5)\nError:\t\tAccess is denied.\n");
}

class DebugLog : public LauncherTest {};

TEST_F(DebugLog, AppendsAfterEarlierRunsWithCrLfAndSkipsLinesAfterTheClose) {
    fake::addFile("C:\\App\\pravonix.log", std::string("earlier run\r\nInstance already exists."));
    ASSERT_TRUE(startDebugLog("C:\\App\\run.exe", 6));
    logLine("\n\nCmdLine:\t%s %s\n", "C:\\App\\run.exe", "");
    stopDebugLog();
    logLine("late line\n");
    stopDebugLog();  // a second stop closes nothing
    EXPECT_EQ(logBytes(),
              "earlier run\r\nInstance already exists.\r\n\r\nCmdLine:\tC:\\App\\run.exe \r\n");
    EXPECT_EQ(fake::logStreamCloses(), 1);
}

TEST_F(DebugLog, ReportAfterTheLogClosedClosesNothing) {
    ASSERT_TRUE(startDebugLog("C:\\App\\run.exe", 6));
    reportFailure();
    reportFailure();
    EXPECT_EQ(fake::logStreamCloses(), 1);
}

TEST_F(DebugLog, FolderTooLongForTheLogNameFailsLikeAnUnopenableLog) {
    std::string folder = "C:\\" + std::string(243, 'f');  // 246 characters: the name still fits
    fake::addFolder(folder);
    EXPECT_TRUE(startDebugLog((folder + "\\run.exe").c_str(), 246));
    stopDebugLog();
    folder += "g";
    fake::addFolder(folder);
    EXPECT_FALSE(startDebugLog((folder + "\\run.exe").c_str(), 247));
    EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong);
    EXPECT_EQ(fake::logStreamsOpened(), 1);
}

// Where the executable's folder cannot be written (C:\Program Files for a standard user)
// the log goes to TEMP, named for the executable, and the launch it traces goes on.
TEST_F(DebugLog, UnwritableFolderSendsTheLogToTemp) {
    fake::addFolder("C:\\Users\\me\\Temp");
    fake::setEnv("TEMP", "C:\\Users\\me\\Temp");
    fake::denyWrites("C:\\App");
    ASSERT_TRUE(startDebugLog("C:\\App\\My App.v2.exe", 6));
    logLine("line\n");
    stopDebugLog();
    EXPECT_FALSE(fake::fileExists("C:\\App\\pravonix.log"));
    EXPECT_EQ(fake::fileContent("C:\\Users\\me\\Temp\\My App.v2.log"), "line\r\n");
}

// When neither place takes the log, the message names every path tried, and the report
// describes the last attempt's error.
struct UncreatableLogRow {
    const char* name;
    std::function<void()> arrange;
    unsigned code;
    const char* message;
};

class UncreatableLog : public TableTest<UncreatableLogRow, DebugLog> {};

TEST_P(UncreatableLog, NamesThePathsTried) {
    fake::denyWrites("C:\\App");
    row().arrange();
    EXPECT_FALSE(startDebugLog("C:\\App\\run.exe", 6));
    EXPECT_EQ(state.messages.failure.code, row().code);
    EXPECT_STREQ(state.messages.errorMessage, row().message);
    EXPECT_EQ(fake::logStreamsOpen(), 0);
}

const UncreatableLogRow uncreatableLogRows[] = {
    {"no TEMP", [] {}, 5, "The debug log could not be created:\nC:\\App\\pravonix.log"},
    {"TEMP names no folder", [] { fake::setEnv("TEMP", "C:\\Gone\\"); }, 3,
     "The debug log could not be created:\nC:\\App\\pravonix.log\nC:\\Gone\\run.log"},
    {"TEMP cannot be written either",
     [] {
         fake::addFolder("C:\\Temp");
         fake::denyWrites("C:\\Temp");
         fake::setEnv("TEMP", "C:\\Temp");
     },
     5, "The debug log could not be created:\nC:\\App\\pravonix.log\nC:\\Temp\\run.log"},
    {"TEMP too long for the name",
     [] { fake::setEnv("TEMP", "C:\\" + std::string(252, 't')); }, 5,
     "The debug log could not be created:\nC:\\App\\pravonix.log"},
};
INSTANTIATE_TEST_SUITE_P(Rows, UncreatableLog, ::testing::ValuesIn(uncreatableLogRows), RowName());

struct Wow64Row {
    const char* name;
    bool wow64;        // the system's answer to the WOW64 query
    bool process64;    // the 64-bit launcher
    bool has64BitView;
};

class Wow64Detection : public TableTest<Wow64Row, DebugLog> {};

TEST_P(Wow64Detection, IsDetectedAndLogged) {
    fake::setWow64(row().wow64);
    fake::setProcess64Bit(row().process64);
    ASSERT_TRUE(startDebugLog("C:\\App\\run.exe", 6));
    detectWow64();
    stopDebugLog();
    EXPECT_EQ(state.exe.isWow64 != 0, row().wow64);
    EXPECT_EQ(state.exe.has64BitView != 0, row().has64BitView);
    EXPECT_EQ(logText(), row().wow64 ? "WOW64:\t\tyes\n" : "WOW64:\t\tno\n");
}

// The 64-bit launcher is not under WOW64 and says so, but it has the 64-bit view.
const Wow64Row wow64Rows[] = {{"32-bit Windows", false, false, false},
                              {"64-bit Windows", true, false, true},
                              {"the 64-bit launcher", false, true, true}};
INSTANTIATE_TEST_SUITE_P(Rows, Wow64Detection, ::testing::ValuesIn(wow64Rows), RowName());

// messages.icon: the box shows the named icon (and comes to the front); without the value,
// or with a name the launcher does not know, the plain box as before.
struct MessageIconRow {
    const char* name;
    const char* configured;  // nullptr: absent
    unsigned iconStyle;
    const char* log;
};

class FailureIcon : public TableTest<MessageIconRow> {};

TEST_P(FailureIcon, IsTheNamedOne) {
    fake::setConfig(StartupErrorText, "Start failed.");
    if (row().configured) fake::setConfig(MessageIcon, row().configured);
    EXPECT_EQ(launcherMain(fake::moduleHandle(), "--pvx-debug", ShowCommandShow), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].iconStyle, row().iconStyle);
    std::string log = logText();
    size_t line = log.find("Message icon:");
    EXPECT_EQ(line == std::string::npos ? std::string() : log.substr(line, log.find('\n', line) + 1 - line), row().log);
}

const MessageIconRow messageIconRows[] = {
    {"absent", nullptr, 0, ""},
    {"error", "error", 0x10, ""},
    {"warning", "warning", 0x30, ""},
    {"information", "information", 0x40, ""},
    {"unknown", "Error", 0, "Message icon:\tError ignored\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, FailureIcon, ::testing::ValuesIn(messageIconRows), RowName());
