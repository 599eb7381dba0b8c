// The private launcher copy over the fake file system: each outcome with its log lines,
// paths that do not fit, and the caller's decision whether the copy is made.
#include "fixture.h"

#include <functional>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"
#include "runtime/runtime.h"

namespace {

const char* const Source = "C:\\Rt\\bin\\javaw.exe";
const char* const Folder = "C:\\Rt\\pravonix-tmp";
const char* const Copy = "C:\\Rt\\pravonix-tmp\\Tool.exe";

// The file-system attempts the step made, in order.
std::vector<std::string> diskEvents() {
    std::vector<std::string> out;
    for (const std::string& event : fake::events())
        if (event.rfind("mkdir:", 0) == 0 || event.rfind("delete:", 0) == 0 ||
            event.rfind("copy:", 0) == 0)
            out.push_back(event);
    return out;
}

}  // namespace

class PrivateCopy : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        fake::setModulePath("C:\\App\\Tool.exe");
        fake::addFile(Source, 4000);
    }
    // One run of the step for the runtime home, with the debug log open around it.
    static std::string run(const std::string& home = "C:\\Rt", bool enabled = true) {
        textCopy(state.exePath, sizeof state.exePath, fake::modulePath().c_str());
        state.exeDirLength = (int)fake::modulePath().find_last_of('\\');
        textCopy(state.launcherPath, sizeof state.launcherPath, home.c_str());
        EXPECT_TRUE(startDebugLog(state.exePath, state.exeDirLength));
        makePrivateLauncher(enabled, state.exePath, state.exeDirLength, state.launcherPath);
        stopDebugLog();
        return state.launcherPath;
    }
};

struct OutcomeRow {
    const char* name;
    std::function<void()> arrange;
    bool enabled;
    std::string launcher;
    std::string lines;
};

class PrivateCopyOutcome : public TableTest<OutcomeRow, PrivateCopy> {};

TEST_P(PrivateCopyOutcome, LauncherAndLogLines) {
    row().arrange();
    EXPECT_EQ(run("C:\\Rt", row().enabled), row().launcher);
    EXPECT_EQ(logText(), row().lines);
    EXPECT_EQ(fake::listingsOpen(), 0);
    if (row().launcher == Copy) {
        EXPECT_TRUE(fake::fileExists(Copy));
    }
}

const OutcomeRow outcomeRows[] = {
    {"disabled", [] {}, false, Source, ""},
    {"folder created, copy made", [] {}, true, Copy,
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"manifest copied first", [] { fake::addFile("C:\\App\\Tool.exe.manifest", 300); }, true, Copy,
     "Copy:\t\tC:\\App\\Tool.exe.manifest -> C:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"failed manifest copy is not examined",
     [] {
         fake::addFile("C:\\App\\Tool.exe.manifest", 300);
         fake::failCall(fake::Call::CopyFile, 1, 5);
     },
     true, Copy,
     "Copy:\t\tC:\\App\\Tool.exe.manifest -> C:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"folder found and cleaned",
     [] {
         fake::addFile("C:\\Rt\\pravonix-tmp\\Other.exe", 10);
         fake::addFile("C:\\Rt\\pravonix-tmp\\Other.exe.manifest", 10);
         fake::addFile("C:\\Rt\\pravonix-tmp\\notes.txt", 10);
         fake::addFile(Copy, 10);
     },
     true, Copy,
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Other.exe\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Other.exe.manifest\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"folder cannot be created", [] { fake::denyWrites("C:\\Rt"); }, true, Source,
     "Mkdir failed:\tC:\\Rt\\pravonix-tmp\n"},
    {"copy fails, a running copy of the source's size is reused",
     [] {
         fake::addFile(Copy, 4000);
         fake::lockFile(Copy);
     },
     true, Copy,
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"
     "Reusing:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"copy fails, the running copy has another size",
     [] {
         fake::addFile(Copy, 3999);
         fake::lockFile(Copy);
     },
     true, Source,
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"copy fails, no earlier copy", [] { fake::failCall(fake::Call::CopyFile, 1, 5); }, true,
     Source, "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"copy fails, the source is gone",
     [] {
         fake::removeEntry(Source);
         fake::addFile(Copy, 0);
         fake::lockFile(Copy);
     },
     true, Source,
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"
     "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
    {"the folder's path names a file", [] { fake::addFile(Folder, 10); }, true, Source,
     "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, PrivateCopyOutcome, ::testing::ValuesIn(outcomeRows), RowName());

TEST_F(PrivateCopy, DisabledTouchesNothing) {
    run("C:\\Rt", false);
    EXPECT_EQ(diskEvents(), std::vector<std::string>());
    EXPECT_EQ(fake::callCount(fake::Call::QueryFileStatus), 0);
}

TEST_F(PrivateCopy, FreshCopyCarriesTheLauncherAndTheManifest) {
    fake::addFile("C:\\App\\Tool.exe.manifest", 300);
    run();
    EXPECT_TRUE(fake::folderExists(Folder));
    EXPECT_EQ(fake::fileSize(Copy), 4000u);
    EXPECT_EQ(fake::fileSize("C:\\Rt\\pravonix-tmp\\Tool.exe.manifest"), 300u);
}

TEST_F(PrivateCopy, CleanUpDeletesEveryOldCopyWithItsCompanionAndKeepsOtherFiles) {
    fake::addFile("C:\\Rt\\pravonix-tmp\\Other.exe", 10);
    fake::addFile("C:\\Rt\\pravonix-tmp\\Other.exe.manifest", 10);
    fake::addFile("C:\\Rt\\pravonix-tmp\\notes.txt", 10);
    fake::addFile("C:\\Rt\\pravonix-tmp\\Busy.exe", 10);
    fake::lockFile("C:\\Rt\\pravonix-tmp\\Busy.exe");  // in use: its deletion fails unnoticed
    EXPECT_EQ(run(), Copy);
    EXPECT_EQ(fake::folderEntries(Folder),
              (std::vector<std::string>{"notes.txt", "Busy.exe", "Tool.exe"}));
}

// The reuse test reads the sizes through the launch state's file-status record, so the
// record holds the latest query's result afterwards.
TEST_F(PrivateCopy, FileStatusHoldsTheLatestQuery) {
    fake::addFile(Copy, 3999);
    fake::lockFile(Copy);
    run();
    EXPECT_EQ(state.fileStatus.size, 3999u);
    EXPECT_FALSE(state.fileStatus.isFolder);
}

TEST_F(PrivateCopy, HomeEndingInABackslashDoublesTheSeparatorBeforeTheFolder) {
    EXPECT_EQ(run("C:\\Rt\\"), "C:\\Rt\\\\pravonix-tmp\\Tool.exe");
    EXPECT_EQ(logText(), "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\\\pravonix-tmp\\Tool.exe\n");
    EXPECT_EQ(diskEvents()[0], "mkdir:C:\\Rt\\\\pravonix-tmp");
}

// The longest path is the manifest copy: home + "\pravonix-tmp\Tool.exe.manifest", 31
// characters more than the home. When any path would be cut, the runtime's own launcher
// is used and nothing on disk is touched.
struct CopyPathLimitRow {
    const char* name;
    int homeLength;
    int exeFolderLength;  // of the folder below C:\ that holds Tool.exe
    bool copied;
};

class PrivateCopyPathLimits : public TableTest<CopyPathLimitRow, PrivateCopy> {};

TEST_P(PrivateCopyPathLimits, PathsThatDoNotFitFallBackToTheRuntimesLauncher) {
    fake::setModulePath("C:\\" + std::string(row().exeFolderLength, 'a') + "\\Tool.exe");
    std::string home = "C:\\" + std::string(row().homeLength - 3, 'r');
    fake::addFile(home + "\\bin\\javaw.exe", 4000);
    std::string launcher = run(home);
    if (row().copied) {
        EXPECT_EQ(launcher, home + "\\pravonix-tmp\\Tool.exe");
        EXPECT_EQ(fake::fileSize(launcher), 4000u);
    } else {
        EXPECT_EQ(launcher, home + "\\bin\\javaw.exe");
        EXPECT_EQ(diskEvents(), std::vector<std::string>());
        EXPECT_EQ(logText(), "");
    }
}

const CopyPathLimitRow copyPathLimitRows[] = {
    {"home at the limit", 228, 3, true},
    {"home one past it", 229, 3, false},
    {"manifest source at the limit", 5, 238, true},
    {"manifest source one past it", 5, 239, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, PrivateCopyPathLimits, ::testing::ValuesIn(copyPathLimitRows),
                         RowName());

// C:\Rt\pravonix-tmp\ is 19 characters: an old copy's name of 240 fits, its companion
// does not; a name of 241 fits neither. A cut path would name another file, so it is
// never deleted.
TEST_F(PrivateCopy, OldCopiesWhosePathsDoNotFitAreLeftAlone) {
    std::string fits = std::string(236, 'o') + ".exe";
    std::string tooLong = std::string(237, 'p') + ".exe";
    fake::addFile(std::string(Folder) + "\\" + fits, 10);
    fake::addFile(std::string(Folder) + "\\" + tooLong, 10);
    EXPECT_EQ(run(), Copy);
    EXPECT_EQ(logText(), "Unlink:\t\tC:\\Rt\\pravonix-tmp\\" + fits + "\n"
                         "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n");
    EXPECT_EQ(fake::folderEntries(Folder), (std::vector<std::string>{tooLong, "Tool.exe"}));
}

// The pass enables the copy from PrivateProcessName and the command line.
struct EnablingRow {
    const char* name;
    const char* configured;  // null: absent
    const char* tail;
    bool copied;
};

class PrivateCopyEnabled : public TableTest<EnablingRow, PrivateCopy> {};

TEST_P(PrivateCopyEnabled, ByThePassFromTheConfigurationAndTheCommandLine) {
    fake::setModulePath("C:\\App\\run.exe");
    config(StartupErrorText, "Start failed.");
    config(BundledRuntimePath, "jre");
    fake::addFile("C:\\App\\jre\\bin\\javaw.exe", 1000);
    if (row().configured) config(PrivateProcessName, row().configured);
    EXPECT_EQ(runLauncher(row().tail), 0);
    ASSERT_EQ(fake::children().size(), 1u);
    std::string expected = row().copied ? "\"C:\\App\\jre\\pravonix-tmp\\run.exe\" "
                                        : "\"C:\\App\\jre\\bin\\javaw.exe\" ";
    EXPECT_EQ(fake::children()[0].commandLine.rfind(expected, 0), 0u)
        << fake::children()[0].commandLine;
}

const EnablingRow enablingRows[] = {
    {"configured", "true", "", true},
    {"configured, but the default process asked for", "true", "a--pvx-default-procb", false},
    {"only true is true", "TRUE", "", false},
    {"absent", nullptr, "", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, PrivateCopyEnabled, ::testing::ValuesIn(enablingRows), RowName());
