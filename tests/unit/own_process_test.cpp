// The in-process form wired into the launch: what the launcher does for its own process
// before the call, in order; the call's result as the exit code; the splash on a thread of
// its own; and the fall-backs that start the child as before. And the folders the library
// search takes from Path.
#include "fixture.h"

#include <algorithm>

#include "config/config.h"
#include "launch/in_process.h"
#include "launch/state.h"

namespace {

// Drives launches with RuntimeInProcess on, where the launcher calls JLI_Launch from a library in
// its own process instead of starting a child. OwnProcess::SetUp lays out a runtime whose fake
// library leads to a stub returning 0x1234, so that exit code proves the call's result was passed
// on. The stubs are plain functions and report through file-level variables, which SetUp resets
// before each test. FallBacks builds on the same set-up, spoils one condition per row and expects
// the ordinary child; DllFolders checks the choice of search folders alone.
std::string peImage(unsigned machine) {
    std::string bytes(0x400, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The field at 0x3c holds the offset of the PE header, here 0x80, where the signature and then
    // the machine number follow.
    bytes[0x3c] = static_cast<char>(0x80);
    // The explicit length keeps the two NUL bytes; without it the string would end after "PE", and
    // replacing four bytes by two would shift everything behind them.
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    // The machine number is stored low byte first: 0x14c becomes 4c 01.
    bytes[0x84] = static_cast<char>(machine & 0xff);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

const char* const Library = "C:\\App\\jre\\bin\\jli.dll";
int calls = 0;
// Starts as true, so a test expecting a closed log fails if the stub was never called.
bool logOpenAtCall = true;

// What JLI_CmdToArgs got, and whether JLI_Launch had been called by then.
std::vector<std::string> cmdToArgsLines;
bool cmdToArgsAfterLaunch = false;

void cmdToArgsEntry(char* cmdline) {
    cmdToArgsLines.push_back(cmdline);
    // Once set it stays set: one call after the launch is enough, even if others came before it.
    cmdToArgsAfterLaunch = cmdToArgsAfterLaunch || calls > 0;
}

int launchEntry(int, char**, int, const char**, int, const char**, const char*, const char*, const char*,
                const char*, unsigned char, unsigned char, unsigned char, int) {
    calls++;
    // Sampled during the call, because after runLauncher returns it could no longer be told when
    // the log was closed.
    logOpenAtCall = state.messages.debugLog != nullptr;
    return 0x1234;
}

class OwnProcess : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        calls = 0;
        logOpenAtCall = true;
        cmdToArgsLines.clear();
        cmdToArgsAfterLaunch = false;
        configureShippedRuntime();
        config(RuntimeInProcess, "true");
        // The path is registered twice: as a file with the bytes of an image, and as a library
        // with the entries that a lookup finds.
        fake::addFile(Library, peImage(MachineX86));
        fake::addLibrary(Library, {{"JLI_Launch", reinterpret_cast<LibraryEntry>(&launchEntry)}});
        fake::addFile("C:\\App\\jre\\release", "JAVA_VERSION=\"17.0.9\"\n");
    }
    static int position(const std::vector<std::string>& events, const std::string& prefix) {
        // Compares prefixes, since events carry details behind their name; the result is the first
        // match, or -1 when there is none.
        auto found = std::find_if(events.begin(), events.end(),
                                  [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
        return found == events.end() ? -1 : static_cast<int>(found - events.begin());
    }
};

TEST_F(OwnProcess, CallsJliLaunchAfterPreparingItsOwnProcess) {
    config(PriorityClass, "16384");
    config(AppUserModelId, "Example.App");
    config(ConsoleMode, "true");
    fake::addFile("C:\\App\\jre\\bin\\java.exe", 1000);
    EXPECT_EQ(runLauncher("--pvx-debug"), 0x1234) << fake::standardErrorText() << logText();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fake::children().empty());
    EXPECT_FALSE(logOpenAtCall) << "the log is closed before the call";
    const std::vector<std::string> events = fake::events();
    int load = position(events, "library-load:"), search = position(events, "dll-search");
    int bin = position(events, "dll-folder:C:\\App\\jre\\bin"), priority = position(events, "priority:16384");
    int id = position(events, "app-id:Example.App"), close = position(events, "log-close");
    // The chain from load to close needs one check against -1, at its start. Priority and id are
    // only compared with close, and -1 would pass that comparison, so their presence is checked
    // separately.
    EXPECT_TRUE(load >= 0 && load < search && search < bin && bin < close && priority < close && id < close &&
                priority >= 0 && id >= 0)
        << ::testing::PrintToString(events);
    EXPECT_EQ(position(events, "interrupts-ignored"), -1) << "Ctrl+C is the application's own";
    std::string log = logText();
    EXPECT_NE(log.find("In process:\tyes, C:\\App\\jre\\bin\\jli.dll (runtime 17.0.9)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("In process:\tcalling JLI_Launch\n"), std::string::npos) << log;
}

// The library's saved arguments, which become the application's String[], are those of the
// vector: the command line is the child's argument text behind the executable's path.
TEST_F(OwnProcess, GivesJliCmdToArgsTheArgumentTextBeforeJliLaunch) {
    config(JvmOptions, "-Dname=\"with blank\"");
    // Registers the library with a second entry. The set-up offers JLI_Launch alone and the other
    // tests still launch, so JLI_CmdToArgs is optional.
    fake::addLibrary(Library, {{"JLI_Launch", reinterpret_cast<LibraryEntry>(&launchEntry)},
                               {"JLI_CmdToArgs", reinterpret_cast<LibraryEntry>(&cmdToArgsEntry)}});
    EXPECT_EQ(runLauncher("--pvx-debug one \"two words\""), 0x1234) << logText();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cmdToArgsLines, std::vector<std::string>{"\"" + fake::modulePath() + "\" " +
                                                       std::string(state.child.childArgs)});
    EXPECT_FALSE(cmdToArgsAfterLaunch);
    // The launcher's own option is gone from the text, while the quotes around the two words are
    // kept for the library to split.
    EXPECT_NE(std::string(state.child.childArgs).find("one \"two words\""), std::string::npos)
        << state.child.childArgs;
}

TEST_F(OwnProcess, SettingsWithoutEffectAreLoggedAndTheLaunchGoesOn) {
    config(StayAlive, "true");
    EXPECT_EQ(runLauncher("--pvx-debug --pvx-dont-wait"), 0x1234);
    std::string log = logText();
    EXPECT_NE(log.find("StayAlive has no effect"), std::string::npos) << log;
    EXPECT_NE(log.find("--pvx-dont-wait has no effect"), std::string::npos) << log;
    // Both settings concern waiting for a child, and here there is none to wait for.
    EXPECT_EQ(fake::processWaits(), 0);
}

struct FallBackRow {
    const char* name;
    void (*arrange)();
    const char* logLine;
};

class FallBacks : public TableTest<FallBackRow, OwnProcess> {};

TEST_P(FallBacks, StartTheChildAsBefore) {
    row().arrange();
    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine, std::string("\"") + ShippedLauncher + "\" -jar \"C:\\App\\app.jar\"");
    std::string log = logText();
    EXPECT_NE(log.find(row().logLine), std::string::npos) << log;
    // The prefix covers "dll-search" as well as "dll-folder:", so a fall-back must leave neither
    // event behind.
    EXPECT_EQ(fake::eventsWithPrefix("dll-"), std::vector<std::string>{}) << "the search stays narrowed";
}

// The first three rows break the library, its loading or the search. In the last nothing fails: a
// reason set beforehand is enough to choose the child, and its text goes into the log line.
const FallBackRow fallBackRows[] = {
    {"a library without the entry", [] { fake::addLibrary(Library, {}); },
     "In process:\tno, C:\\App\\jre\\bin\\jli.dll has no JLI_Launch\n"},
    {"a library that cannot be loaded", [] { fake::failCall(fake::Call::LoadLibraryAt, 1, 193); },
     "In process:\tno, C:\\App\\jre\\bin\\jli.dll cannot be loaded (error 193)\n"},
    {"a search that cannot be narrowed", [] { fake::failCall(fake::Call::SearchDllsInAddedFolders, 1, 127); },
     "In process:\tno, the library search cannot be narrowed (error 127)\n"},
    {"a start that must take the child form", [] { state.inProcess.childFormReason = "the start-up cache is made"; },
     "In process:\tno, the start-up cache is made\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, FallBacks, ::testing::ValuesIn(fallBackRows), RowName());

TEST_F(OwnProcess, TheSplashRunsOnItsOwnThreadAndEndsAtAWindowOfThisProcess) {
    config(ShowSplash, "true");
    config(SplashUntilWindow, "true");
    fake::setSplashBitmap(100, 100);
    EXPECT_EQ(runLauncher(""), 0x1234);
    EXPECT_EQ(fake::threadsStarted(), 1);
    EXPECT_EQ(fake::eventsWithPrefix("splash-create").size(), 1u) << "set up before the call";
    // A window of another process does not end it; one of this process does.
    fake::addWindow("Other", 4242, true);
    fake::atTick(2, [] { fake::addWindow("Application", 1000, true); });
    // The fake only records the thread during the launch; its body runs here. The foreign window
    // is present from the start, yet the splash lasts until tick 2, when a window of process 1000
    // appears.
    fake::runStartedThreads();
    EXPECT_EQ(fake::eventsWithPrefix("quit").size(), 1u);
    EXPECT_EQ(fake::ticks(), 2);
}

TEST_F(OwnProcess, ASplashThatCannotBeShownFailsBeforeTheCall) {
    config(ShowSplash, "true");  // no bitmap
    EXPECT_EQ(runLauncher(""), 1);
    EXPECT_EQ(calls, 0);
    // Unlike a library that cannot be used, a failed splash does not fall back to the child: the
    // launch ends with a message.
    EXPECT_TRUE(fake::children().empty());
    EXPECT_EQ(fake::messageBoxes().size(), 1u);
}

// --- The folders of Path ------------------------------------------------------------------------

struct FolderRow {
    const char* name;
    const char* path;
    std::vector<std::string> added;  // after <runtime>\bin
};

class DllFolders : public TableTest<FolderRow> {};

TEST_P(DllFolders, TakesAbsoluteFoldersButTheExecutablesAndTheCurrentOne) {
    // The 6 is the length of "C:\App", the executable's folder without its closing backslash.
    addDllFoldersForRuntime("C:\\App\\jre", row().path, "C:\\App\\run.exe", 6, "C:\\Work");
    std::vector<std::string> expected{"dll-folder:C:\\App\\jre\\bin"};
    for (const std::string& folder : row().added) expected.push_back("dll-folder:" + folder);
    EXPECT_EQ(fake::eventsWithPrefix("dll-folder:"), expected);
}

const std::string longFolder = "C:\\" + std::string(256, 'x');  // 259 bytes: fits
const std::string tooLong = "C:\\" + std::string(257, 'x');     // 260 bytes: does not
// The row keeps only a pointer into this string, so it must be defined before the table and live
// as long as the tests.
const std::string longPath = longFolder + ";" + tooLong + ";C:\\Deps";
// "C:lib" depends on the drive's current directory and "\lib" names no drive, so neither counts as
// absolute. The executable's folder is recognised despite other case, forward slashes or a closing
// slash. An entry that is too long is dropped alone, and the one after it is still added.
const FolderRow folderRows[] = {
    {"absolute and UNC folders", "C:\\Deps;\\\\server\\share\\lib", {"C:\\Deps", "\\\\server\\share\\lib"}},
    {"quotes go", "\"C:\\My Deps\";C:\\Other", {"C:\\My Deps", "C:\\Other"}},
    {"relative, drive-relative and empty entries are passed over", "lib;C:lib;;\\lib;C:\\Deps", {"C:\\Deps"}},
    {"the executable's folder in any spelling", "C:\\App;c:/app/;C:\\Deps", {"C:\\Deps"}},
    {"the current directory", "C:\\Work\\;C:\\Deps", {"C:\\Deps"}},
    {"a folder of 259 bytes, and one longer", longPath.c_str(),
     {longFolder, "C:\\Deps"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, DllFolders, ::testing::ValuesIn(folderRows), RowName());

}  // namespace
