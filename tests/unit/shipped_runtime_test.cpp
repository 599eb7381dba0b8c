// The shipped runtime: how its configured folder becomes the runtime home, and the
// launcher check that decides whether the registry is asked.
#include "fixture.h"

#include "common/text.h"
#include "config/config.h"
#include "runtime/runtime.h"

class ShippedRuntime : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        fake::setConfig(StartupErrorText, "Start failed.");
        fake::setConfig(BundledRuntimeErrorText, "Runtime missing.");
        state.exe.moduleHandle = fake::moduleHandle();
        textCopy(state.exe.exePath, sizeof state.exe.exePath, "C:\\App\\run.exe");
        state.exe.exeDirLength = 6;
        textCopy(state.messages.errorMessage, sizeof state.messages.errorMessage, "Start failed.");
    }
};

struct HomeRow {
    const char* name;  // the configured folder
    const char* home;
    const char* tested;
};

class ShippedHome : public TableTest<HomeRow, ShippedRuntime> {};

TEST_P(ShippedHome, ConfiguredFolderBecomesTheHome) {
    fake::setConfig(BundledRuntimePath, row().name);
    fake::addFile(row().tested, 1000);
    state.messages.debugLog = openLogStream("C:\\App\\pravonix.log");
    EXPECT_EQ(resolveRuntime(), 1);
    EXPECT_STREQ(state.runtime.runtimeHome, row().home);
    EXPECT_EQ(logText(), std::string("Bundled JRE:\t") + row().name + "\n" +
                             "Check launcher:\t" + row().tested + " (OK)\n");
    closeLogStream(state.messages.debugLog);
    state.messages.debugLog = nullptr;
    // The shipped runtime is enough: no version is read, no registry key opened.
    EXPECT_EQ(state.runtime.minVersion[0], 0);
    EXPECT_TRUE(fake::registryOpens().empty());
}

const HomeRow homeRows[] = {
    {"jre", "C:\\App\\jre", "C:\\App\\jre\\bin\\javaw.exe"},
    {"jre\\", "C:\\App\\jre\\", "C:\\App\\jre\\bin\\javaw.exe"},
    {"C:\\Rt", "C:\\Rt", "C:\\Rt\\bin\\javaw.exe"},
    {"\\\\server\\rt", "\\\\server\\rt", "\\\\server\\rt\\bin\\javaw.exe"},
    {"/rt", "C:\\App\\/rt", "C:\\App\\/rt\\bin\\javaw.exe"},
    {"", "C:\\App\\", "C:\\App\\bin\\javaw.exe"},
    {"D:", "D:", "D:\\bin\\javaw.exe"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShippedHome, ::testing::ValuesIn(homeRows), RowName());

// A folder that starts at a root only because its leading placeholders yielded nothing is
// not where the application put its runtime: "\jre" would be C:\jre, which any local user
// may create. It counts as no shipped runtime, even when a launcher is there.
struct EmptyPlaceholderRow {
    const char* name;  // the configured folder
    const char* javaHome;  // JAVA_HOME, or nullptr: not set
    const char* home;      // the home taken, or nullptr: none
    const char* log;       // the lines of the expansion, "Bundled JRE:" and "Ignore path:"
};

class ShippedHomeByPlaceholder : public TableTest<EmptyPlaceholderRow, ShippedRuntime> {};

TEST_P(ShippedHomeByPlaceholder, RootOnlyByAnEmptyLeadingPlaceholderIsNoHome) {
    fake::setConfig(BundledRuntimePath, row().name);
    if (row().javaHome) fake::setEnv("JAVA_HOME", row().javaHome);
    // A launcher wherever the expanded text could lead.
    for (const char* at : {"C:\\jre", "C:\\App\\jre", "D:\\Java\\jre", "C:\\App\\x\\jre",
                           "\\\\server\\jre", "C:\\Rt"})
        fake::addFile(std::string(at) + "\\bin\\javaw.exe", 1000);
    state.messages.debugLog = openLogStream("C:\\App\\pravonix.log");
    EXPECT_EQ(resolveRuntime(), row().home ? 1 : 0);
    std::string log = logText();
    EXPECT_EQ(log.substr(0, log.find("Check launcher:")), row().log);
    closeLogStream(state.messages.debugLog);
    state.messages.debugLog = nullptr;
    if (row().home) {
        EXPECT_STREQ(state.runtime.runtimeHome, row().home);
    } else {
        EXPECT_STREQ(state.runtime.runtimeHome, "");
        EXPECT_STREQ(state.messages.errorMessage, "Runtime missing.");
    }
}

const EmptyPlaceholderRow emptyPlaceholderRows[] = {
    {"%JAVA_HOME%\\jre", nullptr, nullptr,
     "Substitute:\tJAVA_HOME = \nBundled JRE:\t\\jre\nIgnore path:\t%JAVA_HOME%\\jre\n"},
    {"%JAVA_HOME%/jre", nullptr, nullptr,
     "Substitute:\tJAVA_HOME = \nBundled JRE:\t/jre\nIgnore path:\t%JAVA_HOME%/jre\n"},
    {"%HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Home%\\jre", nullptr, nullptr,
     "Substitute:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Home = \nBundled JRE:\t\\jre\n"
     "Ignore path:\t%HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Home%\\jre\n"},
    {"%JAVA_HOME%%%\\jre", nullptr, nullptr,
     "Substitute:\tJAVA_HOME = \nSubstitute:\t = \nBundled JRE:\t\\jre\n"
     "Ignore path:\t%JAVA_HOME%%%\\jre\n"},
    {"%JAVA_HOME%\\\\server\\jre", nullptr, nullptr,
     "Substitute:\tJAVA_HOME = \nBundled JRE:\t\\\\server\\jre\n"
     "Ignore path:\t%JAVA_HOME%\\\\server\\jre\n"},
    // What the placeholder gives decides, and only a leading one.
    {"%JAVA_HOME%\\jre", "D:\\Java", "D:\\Java\\jre",
     "Substitute:\tJAVA_HOME = D:\\Java\nBundled JRE:\tD:\\Java\\jre\n"},
    {"%JAVA_HOME%jre", "\\", "\\jre", "Substitute:\tJAVA_HOME = \\\nBundled JRE:\t\\jre\n"},
    {"%JAVA_HOME%jre", nullptr, "C:\\App\\jre", "Substitute:\tJAVA_HOME = \nBundled JRE:\tjre\n"},
    {"x%JAVA_HOME%\\jre", nullptr, "C:\\App\\x\\jre",
     "Substitute:\tJAVA_HOME = \nBundled JRE:\tx\\jre\n"},
    {"%JAVA_HOME%C:\\Rt", nullptr, "C:\\Rt", "Substitute:\tJAVA_HOME = \nBundled JRE:\tC:\\Rt\n"},
    // Written as a root, it is one.
    {"\\jre", nullptr, "\\jre", "Bundled JRE:\t\\jre\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShippedHomeByPlaceholder,
                         ::testing::ValuesIn(emptyPlaceholderRows), RowName());

// With a minimum version, the registry decides instead.
TEST_F(ShippedRuntime, RootByAnEmptyPlaceholderFallsBackToTheRegistry) {
    fake::setConfig(BundledRuntimePath, "%JAVA_HOME%\\jre");
    fake::addFile("C:\\jre\\bin\\javaw.exe", 1000);
    fake::setConfig(MinRuntimeVersion, "1.6.0");
    fake::setConfig(RuntimeVersionErrorText, "Needs Java");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_FALSE(fake::registryOpens().empty());
    EXPECT_STREQ(state.messages.errorMessage, "Needs Java 1.6.0");
}

TEST_F(ShippedRuntime, MissingLauncherWithoutMinimumVersionFailsWithItsText) {
    fake::setConfig(BundledRuntimePath, "jre");
    textCopy(state.messages.errorUrl, sizeof state.messages.errorUrl, "https://support");
    fake::setConfig(DownloadUrl, "https://download");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.messages.errorMessage, "Runtime missing.");
    EXPECT_STREQ(state.messages.errorUrl, "https://support");
}

TEST_F(ShippedRuntime, NoFolderConfiguredChecksAnEmptyPath) {
    fake::removeResource(ResourceTypeData, BundledRuntimeErrorText);
    state.messages.debugLog = openLogStream("C:\\App\\pravonix.log");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.messages.errorMessage, "Start failed.");  // kept when the text is absent
    EXPECT_EQ(logText(), "Check launcher:\t (n/a)\n");
    EXPECT_EQ(fake::callCount(fake::Call::QueryFileStatus), 0);
}

struct VersionRangeRow {
    const char* name;  // the minimum
    const char* maximum;
    const char* message;
};

class VersionRangeMessage : public TableTest<VersionRangeRow, ShippedRuntime> {};

TEST_P(VersionRangeMessage, FailedRegistrySearchNamesTheRangeAndTheDownloadPage) {
    fake::setConfig(RuntimeVersionErrorText, "Needs Java");
    fake::setConfig(DownloadUrl, "https://download");
    fake::setConfig(MinRuntimeVersion, row().name);
    if (row().maximum) fake::setConfig(MaxRuntimeVersion, row().maximum);
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.messages.errorMessage, row().message);
    EXPECT_STREQ(state.messages.errorUrl, "https://download");
}

const VersionRangeRow versionRangeRows[] = {
    {"1.6.0", nullptr, "Needs Java 1.6.0"},
    {"1.6.0", "1.7.0", "Needs Java 1.6.0 - 1.7.0"},
};
INSTANTIATE_TEST_SUITE_P(Rows, VersionRangeMessage, ::testing::ValuesIn(versionRangeRows),
                         RowName());

TEST_F(ShippedRuntime, VersionRangeAppendedToALongTextStaysInsideTheMessage) {
    fake::setConfig(RuntimeVersionErrorText, std::string(1020, 'x'));
    fake::setConfig(MinRuntimeVersion, "1.6.0");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_EQ(textLength(state.messages.errorMessage), MessageCapacity - 1);
    EXPECT_EQ(std::string(state.messages.errorMessage).substr(1019), "x 1.");
}

// Paths beyond the 260-byte buffers: never written past, and read as "no shipped
// runtime", so the configured fall-back decides.
TEST_F(ShippedRuntime, HomeThatDoesNotFitCountsAsNoShippedRuntime) {
    std::string longFolder(250, 'r');
    fake::setConfig(BundledRuntimePath, longFolder);  // C:\App\ + 250 = 257: the home fits...
    fake::addFile("C:\\App\\" + longFolder + "\\bin\\javaw.exe", 1000);
    EXPECT_EQ(resolveRuntime(), 0);  // ...but not with bin\javaw.exe behind it
    EXPECT_STREQ(state.messages.errorMessage, "Runtime missing.");
}

TEST_F(ShippedRuntime, FolderThatDoesNotFitLeavesTheHomeEmpty) {
    fake::setConfig(BundledRuntimePath, std::string(255, 'r'));
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.runtime.runtimeHome, "");
}
