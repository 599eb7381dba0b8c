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
    static inline int heldAfterStep = 0;  // holds on the copy when the step returned
    void SetUp() override {
        LauncherTest::SetUp();
        fake::setModulePath("C:\\App\\Tool.exe");
        fake::addFile(Source, 4000);
    }
    // One run of the step for the runtime home, with the debug log open around it.
    static std::string run(const std::string& home = "C:\\Rt", bool enabled = true) {
        textCopy(state.exe.exePath, sizeof state.exe.exePath, fake::modulePath().c_str());
        state.exe.exeDirLength = (int)fake::modulePath().find_last_of('\\');
        textCopy(state.runtime.runtimeHome, sizeof state.runtime.runtimeHome, home.c_str());
        EXPECT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
        chooseChildProgram(enabled, state.exe.exePath, state.exe.exeDirLength);
        stopDebugLog();
        heldAfterStep = state.child.heldCopy ? fake::fileHolds(Copy) : 0;
        releaseHeldCopy();
        return state.child.childProgram;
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
     "Not a plain folder:\tC:\\Rt\\pravonix-tmp\n"},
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

// The private folder's name is appended with its leading backslash, without looking at the
// home's last character, while the source launcher's path goes through appendPathComponent:
// the copy's paths and the Copy line show the separator twice, the source once. Windows
// reads the run of separators as one, so the folder is the same; see also the Path entry
// (environment_test.cpp).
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

// --- The folder, the hold on the copy, and what counts as an earlier copy ----------------

// Anything at the folder's path but a plain folder: nothing is cleaned, copied or made,
// and the runtime's own launcher starts. Through a link or a junction the clean-up would
// delete the "*.exe" files wherever it points (the fake lets the link point to itself).
struct NotAPlainFolderRow {
    const char* name;
    std::function<void()> arrange;
};

class PrivateFolderRefused : public PrivateCopy,
                             public ::testing::WithParamInterface<NotAPlainFolderRow> {};

TEST_P(PrivateFolderRefused, NothingIsCleanedOrCopied) {
    fake::addFile(std::string(Folder) + "\\Victim.exe", 10);
    GetParam().arrange();
    EXPECT_EQ(run(), Source);
    EXPECT_EQ(logText(), "Not a plain folder:\tC:\\Rt\\pravonix-tmp\n");
    EXPECT_EQ(diskEvents(), std::vector<std::string>());
    EXPECT_EQ(fake::listingsOpened(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolderRefused,
    ::testing::Values(
        NotAPlainFolderRow{"junction", [] { fake::makeReparsePoint(Folder); }},
        NotAPlainFolderRow{"file",
                           [] {
                               fake::removeEntry(Folder);
                               fake::addFile(Folder, 10);
                           }},
        NotAPlainFolderRow{"link to a file",
                           [] {
                               fake::removeEntry(Folder);
                               fake::addFile(Folder, 10);
                               fake::makeReparsePoint(Folder);
                           }},
        NotAPlainFolderRow{"attributes unreadable",
                           [] { fake::failCall(fake::Call::EntryKind, 1, 5); }}),
    [](const ::testing::TestParamInfo<NotAPlainFolderRow>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The junction's targets survive.
TEST_F(PrivateCopy, JunctionedFolderKeepsItsFiles) {
    fake::addFile(std::string(Folder) + "\\Victim.exe", 10);
    fake::makeReparsePoint(Folder);
    run();
    EXPECT_TRUE(fake::fileExists(std::string(Folder) + "\\Victim.exe"));
    EXPECT_FALSE(fake::fileExists(Copy));
}

// A launch whose private copy another launcher's clean-up tries to delete just before the
// child is created from it: the copy is held, so the deletion fails and the child starts.
class PrivateCopyLaunch : public PrivateCopy {
protected:
    void SetUp() override {
        PrivateCopy::SetUp();
        config(StartupErrorText, "Start failed.");
        config(BundledRuntimePath, "C:\\Rt");
        config(PrivateProcessName, "true");
    }
};

TEST_F(PrivateCopyLaunch, FreshCopyIsHeldUntilTheChildIsCreated) {
    fake::beforeChildCreation([] { deleteFile(Copy); });
    EXPECT_EQ(runLauncher(""), 0);
    ASSERT_EQ(fake::children().size(), 1u) << "the copy was deleted before the start";
    EXPECT_EQ(fake::children()[0].commandLine.rfind(std::string("\"") + Copy + "\" ", 0), 0u);
    EXPECT_TRUE(fake::fileExists(Copy));
    std::vector<std::string> order;
    for (const std::string& event : fake::events())
        if (event.rfind("hold:", 0) == 0 || event.rfind("spawn:", 0) == 0 ||
            event.rfind("delete:", 0) == 0 || event == "close-held")
            order.push_back(event.substr(0, event.find(':')));
    EXPECT_EQ(order, (std::vector<std::string>{"hold", "delete", "spawn", "close-held"}));
    EXPECT_EQ(fake::fileHolds(Copy), 0);
    EXPECT_EQ(fake::openHandleCount(), 0);
}

// Without a child, the hold goes all the same, and the report shows the failure's own
// error code.
class PrivateCopyNotStarted : public PrivateCopyLaunch {
protected:
    void expectReleasedWithReport(const std::string& errorText) {
        EXPECT_EQ(runLauncher(""), 1);
        EXPECT_EQ(fake::eventsWithPrefix("hold:").size(), 1u);
        EXPECT_EQ(fake::fileHolds(Copy), 0);
        EXPECT_EQ(fake::openHandleCount(), 0);
        ASSERT_EQ(fake::messageBoxes().size(), 1u);
        EXPECT_NE(fake::messageBoxes()[0].text.find(errorText), std::string::npos)
            << fake::messageBoxes()[0].text;
    }
};

TEST_F(PrivateCopyNotStarted, WhenTheArgumentsFail) {
    config(MainClass, "app.Main");  // without a class path
    expectReleasedWithReport("Start failed.");
}

TEST_F(PrivateCopyNotStarted, WhenTheCreationFails) {
    fake::failCall(fake::Call::CreateChildProcess, 1, 1455);
    expectReleasedWithReport("System text for error 1455.");
}

TEST_F(PrivateCopyNotStarted, WhenTheCommandLineDoesNotFit) {
    // The arguments fit their text; with the quoted copy's path in front they do not fit
    // the system's command line.
    std::string tail(32750, 'u');
    EXPECT_EQ(runLauncher(tail.c_str()), 1);
    EXPECT_TRUE(fake::children().empty());
    EXPECT_EQ(fake::eventsWithPrefix("hold:").size(), 1u);
    EXPECT_EQ(fake::fileHolds(Copy), 0);
    EXPECT_EQ(fake::openHandleCount(), 0);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_NE(fake::messageBoxes()[0].text.find("System text for error 206."), std::string::npos)
        << fake::messageBoxes()[0].text;
}

// A copy that cannot be replaced because it runs is reused only when it is the runtime's
// launcher byte for byte; a same-sized stale copy from before a runtime update is not.
struct EarlierCopyRow {
    const char* name;
    std::string copy;  // the earlier copy's content; the runtime's launcher is Launcher()
    bool reused;
};

void PrintTo(const EarlierCopyRow& row, std::ostream* out) { *out << row.name; }
void PrintTo(const NotAPlainFolderRow& row, std::ostream* out) { *out << row.name; }

static std::string launcherBytes() {
    std::string bytes(10000, 'L');  // more than one buffer of the comparison
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

static std::string changedAt(size_t at) {
    std::string bytes = launcherBytes();
    bytes[at] ^= 1;
    return bytes;
}

class EarlierCopy : public PrivateCopy, public ::testing::WithParamInterface<EarlierCopyRow> {};

TEST_P(EarlierCopy, IsReusedOnlyWhenItIsTheRuntimesLauncher) {
    fake::addFile(Source, launcherBytes());
    fake::addFile(Copy, GetParam().copy);
    fake::lockFile(Copy);  // it runs
    const std::string lines = "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n"
                              "Unlink:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe.manifest\n"
                              "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n";
    bool reused = GetParam().reused;
    EXPECT_EQ(run(), reused ? Copy : Source);
    EXPECT_EQ(logText(), reused ? lines + "Reusing:\t\tC:\\Rt\\pravonix-tmp\\Tool.exe\n" : lines);
    // A reused copy stays held from the comparison on; otherwise nothing stays held.
    EXPECT_EQ(heldAfterStep, reused ? 1 : 0);
    EXPECT_EQ(fake::fileHolds(Source), 0);
    EXPECT_EQ(fake::openHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierCopy,
    ::testing::Values(EarlierCopyRow{"equal", launcherBytes(), true},
                      EarlierCopyRow{"first_byte_differs", changedAt(0), false},
                      EarlierCopyRow{"byte_in_the_second_buffer_differs", changedAt(5000), false},
                      EarlierCopyRow{"last_byte_differs", changedAt(9999), false},
                      EarlierCopyRow{"shorter", launcherBytes().substr(0, 9999), false}),
    [](const ::testing::TestParamInfo<EarlierCopyRow>& info) { return info.param.name; });

// A copy that cannot be read for the comparison is not started.
class EarlierCopyUnreadable : public PrivateCopy,
                              public ::testing::WithParamInterface<fake::Call> {};

TEST_P(EarlierCopyUnreadable, IsNotReused) {
    fake::addFile(Copy, 4000);
    fake::lockFile(Copy);
    fake::failCall(GetParam(), 1, 5);
    EXPECT_EQ(run(), Source);
    EXPECT_EQ(fake::openHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierCopyUnreadable,
                         ::testing::Values(fake::Call::HoldFile, fake::Call::ReadHeldFile),
                         [](const ::testing::TestParamInfo<fake::Call>& info) {
                             return std::string(fake::callName(info.param));
                         });

// A fresh copy that is gone before it could be held (another launch's clean-up was
// quicker) is not started: the runtime's own launcher is.
TEST_F(PrivateCopy, FreshCopyThatCannotBeHeldIsNotStarted) {
    fake::failCall(fake::Call::HoldFile, 1, 2);
    EXPECT_EQ(run(), Source);
    EXPECT_EQ(logText(), "Copy:\t\tC:\\Rt\\bin\\javaw.exe -> C:\\Rt\\pravonix-tmp\\Tool.exe\n");
    EXPECT_EQ(fake::openHandleCount(), 0);
}
