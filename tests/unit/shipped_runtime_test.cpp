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
        state.moduleHandle = fake::moduleHandle();
        textCopy(state.exePath, sizeof state.exePath, "C:\\App\\run.exe");
        state.exeDirLength = 6;
        textCopy(state.errorMessage, sizeof state.errorMessage, "Start failed.");
    }
};

TEST_F(ShippedRuntime, ConfiguredFolderBecomesTheHome) {
    struct Row {
        const char* configured;
        const char* home;
        const char* tested;
    } rows[] = {
        {"jre", "C:\\App\\jre", "C:\\App\\jre\\bin\\javaw.exe"},
        {"jre\\", "C:\\App\\jre\\", "C:\\App\\jre\\bin\\javaw.exe"},
        {"C:\\Rt", "C:\\Rt", "C:\\Rt\\bin\\javaw.exe"},
        {"\\\\server\\rt", "\\\\server\\rt", "\\\\server\\rt\\bin\\javaw.exe"},
        {"/rt", "C:\\App\\/rt", "C:\\App\\/rt\\bin\\javaw.exe"},
        {"", "C:\\App\\", "C:\\App\\bin\\javaw.exe"},
        {"D:", "D:", "D:\\bin\\javaw.exe"},
    };
    for (const Row& row : rows) {
        SetUp();
        fake::setConfig(BundledRuntimePath, row.configured);
        fake::addFile(row.tested, 1000);
        state.debugLog = openLogStream("C:\\App\\pravonix.log");
        EXPECT_EQ(resolveRuntime(), 1) << row.configured;
        EXPECT_STREQ(state.launcherPath, row.home) << row.configured;
        EXPECT_EQ(logText(), std::string("Bundled JRE:\t") + row.configured + "\n" +
                                 "Check launcher:\t" + row.tested + " (OK)\n")
            << row.configured;
        closeLogStream(state.debugLog);
        state.debugLog = nullptr;
        // The shipped runtime is enough: no version is read, no registry key opened.
        EXPECT_EQ(state.minVersion[0], 0) << row.configured;
        EXPECT_TRUE(fake::registryOpens().empty()) << row.configured;
    }
}

TEST_F(ShippedRuntime, MissingLauncherWithoutMinimumVersionFailsWithItsText) {
    fake::setConfig(BundledRuntimePath, "jre");
    textCopy(state.errorUrl, sizeof state.errorUrl, "https://support");
    fake::setConfig(DownloadUrl, "https://download");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.errorMessage, "Runtime missing.");
    EXPECT_STREQ(state.errorUrl, "https://support");
}

TEST_F(ShippedRuntime, NoFolderConfiguredChecksAnEmptyPath) {
    fake::removeResource(ResourceTypeData, BundledRuntimeErrorText);
    state.debugLog = openLogStream("C:\\App\\pravonix.log");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.errorMessage, "Start failed.");  // kept when the text is absent
    EXPECT_EQ(logText(), "Check launcher:\t (n/a)\n");
    EXPECT_EQ(fake::callCount(fake::Call::QueryFileStatus), 0);
}

TEST_F(ShippedRuntime, FailedRegistrySearchNamesTheVersionRangeAndTheDownloadPage) {
    fake::setConfig(RuntimeVersionErrorText, "Needs Java");
    fake::setConfig(DownloadUrl, "https://download");
    struct Row {
        const char* minimum;
        const char* maximum;
        const char* message;
    } rows[] = {
        {"1.6.0", nullptr, "Needs Java 1.6.0"},
        {"1.6.0", "1.7.0", "Needs Java 1.6.0 - 1.7.0"},
    };
    for (const Row& row : rows) {
        SetUp();
        fake::setConfig(RuntimeVersionErrorText, "Needs Java");
        fake::setConfig(DownloadUrl, "https://download");
        fake::setConfig(MinRuntimeVersion, row.minimum);
        if (row.maximum) fake::setConfig(MaxRuntimeVersion, row.maximum);
        EXPECT_EQ(resolveRuntime(), 0);
        EXPECT_STREQ(state.errorMessage, row.message);
        EXPECT_STREQ(state.errorUrl, "https://download");
    }
}

TEST_F(ShippedRuntime, VersionRangeAppendedToALongTextStaysInsideTheMessage) {
    fake::setConfig(RuntimeVersionErrorText, std::string(1020, 'x'));
    fake::setConfig(MinRuntimeVersion, "1.6.0");
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_EQ(textLength(state.errorMessage), MessageCapacity - 1);
    EXPECT_EQ(std::string(state.errorMessage).substr(1019), "x 1.");
}

// Paths beyond the 260-byte buffers: never written past, and read as "no shipped
// runtime", so the configured fall-back decides.
TEST_F(ShippedRuntime, HomeThatDoesNotFitCountsAsNoShippedRuntime) {
    std::string longFolder(250, 'r');
    fake::setConfig(BundledRuntimePath, longFolder);  // C:\App\ + 250 = 257: the home fits...
    fake::addFile("C:\\App\\" + longFolder + "\\bin\\javaw.exe", 1000);
    EXPECT_EQ(resolveRuntime(), 0);  // ...but not with bin\javaw.exe behind it
    EXPECT_STREQ(state.errorMessage, "Runtime missing.");

    SetUp();
    fake::setConfig(BundledRuntimePath, std::string(255, 'r'));
    EXPECT_EQ(resolveRuntime(), 0);
    EXPECT_STREQ(state.launcherPath, "");
}
