// Every failure path of two launches that take most roads at once: for each kind of
// platform call, its 1st, 2nd, ... last call in the launch fails in turn, and each run must
// end soundly: one message box and exit code 1, or a started child; nothing left open; no
// log line that tells of a success the failure made impossible; and a "Failed:" line that
// carries the injected error names the call that was broken.
#include "fixture.h"

#include <algorithm>

#include "config/config.h"

namespace {

// The error every injected failure sets: one that nothing in the launcher treats specially.
const unsigned InjectedError = 1117;  // ERROR_IO_DEVICE
const unsigned long ChildExitCode = 7;
const char* const Tail = "--pvx-debug in.txt";

// Everything at once: a shipped runtime that is missing, so the registry is searched in
// both views; the instance mutex; a working directory; Path and environment variables from
// the registry and the executable's folder; the priority; the private copy with an old copy
// to clean up and a manifest; heap options; JVM options and the options file; a wildcard
// class path; the splash until the application's window, and staying alive.
void configureRichLaunch() {
    fake::setWow64(true);
    fake::setEnv("Path", "C:\\Windows");
    fake::setConfig(StartupErrorText, "Start failed.");
    fake::setConfig(MessageTitle, "App");
    fake::setConfig(SupportUrl, "https://support");
    fake::setConfig(DownloadUrl, "https://download");
    fake::setConfig(BundledRuntimeErrorText, "Runtime missing.");
    fake::setConfig(RuntimeVersionErrorText, "Needs Java");
    fake::setConfig(RuntimeProgramErrorText, "Launcher missing.");
    fake::setConfig(BundledRuntimePath, "%EXEDIR%\\jre");
    fake::setConfig(MinRuntimeVersion, "1.6.0");
    fake::setRegistryString(RegLocalMachine, "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8.0",
                            "JavaHome", "C:\\Java\\jre8", fake::BothViews);
    fake::addFile("C:\\Java\\jre8\\bin\\javaw.exe", 4000);
    fake::addFile("C:\\Java\\jre8\\pravonix-tmp\\old.exe", 4000);
    fake::addFile("C:\\Java\\jre8\\pravonix-tmp\\old.exe.manifest", 100);
    fake::addFile("C:\\App\\run.exe.manifest", 100);
    fake::setConfig(PrivateProcessName, "true");
    fake::setConfig(InstanceMutexName, "App Mutex");
    fake::setConfig(InstanceWindowTitle, "App window");
    fake::addFolder("C:\\App\\work");
    fake::setConfig(WorkingDirectory, "work");
    fake::setRegistryString(RegCurrentUser, "Software\\App", "Data", "D:\\Data");
    fake::setConfig(EnvironmentAssignments,
                    "APP_HOME=%EXEDIR%\tAPP_DATA=%HKEY_CURRENT_USER\\Software\\App\\Data%\tX=%PWD%");
    fake::setConfig(PriorityClass, "128");
    fake::setConfig(InitialHeapMb, "32");
    fake::setConfig(MaxHeapPercent, "50");
    fake::setConfig(JvmOptions, "-Dhome=%EXEDIR%");
    fake::addFile("C:\\App\\run.pvx.ini", std::string("-Dfile=1 # note\n-Dold=%OLDPWD%\n"));
    fake::addFile("C:\\App\\lib\\a.jar", 10);
    fake::addFile("C:\\App\\lib\\b.jar", 10);
    fake::setConfig(ClassPath, "%EXEDIR%\\lib\\*.jar;conf");
    fake::setConfig(MainClass, "app.Main");
    fake::setConfig(ExecutableIsJar, "true");
    fake::setConfig(ShowSplash, "true");
    fake::setConfig(SplashUntilWindow, "true");
    fake::setConfig(SplashTimeoutSeconds, "5");
    fake::setConfig(StayAlive, "true");
    fake::setSplashBitmap(300, 200);
    Window window = fake::addWindow("App window", fake::childProcessId(), false);
    fake::showWindowAtTick(window, 2);
    fake::setChildExit(ChildExitCode, 4);
}

// The other road: the shipped runtime is there, the private copy is reused because an
// earlier one of the same size runs, the jar form, and a splash whose time-out is a failure
// reported while the application runs.
void configureReusedCopyAndTimeOut() {
    fake::setConfig(StartupErrorText, "Start failed.");
    fake::setConfig(SupportUrl, "https://support");
    fake::setConfig(BundledRuntimePath, "jre");
    fake::addFile("C:\\App\\jre\\bin\\javaw.exe", 4000);
    fake::addFile("C:\\App\\jre\\pravonix-tmp\\run.exe", 4000);
    fake::lockFile("C:\\App\\jre\\pravonix-tmp\\run.exe");
    fake::setConfig(PrivateProcessName, "true");
    fake::setConfig(JarPath, "app.jar");
    fake::setConfig(AppArguments, "-v");
    fake::setConfig(EnvironmentAssignments, "APP=%EXEDIR%");
    fake::setConfig(ShowSplash, "true");
    fake::setConfig(SplashUntilWindow, "true");
    fake::setConfig(SplashTimeoutSeconds, "2");
    fake::setConfig(SplashTimeoutFails, "true");
    fake::setSplashBitmap(300, 200);
    fake::setChildExit(ChildExitCode, 5);
}

// The values of the log lines that begin with name, a colon and tabs, in order.
std::vector<std::string> logValues(const std::string& log, const std::string& name) {
    std::vector<std::string> values;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        if (line.rfind(name + ":\t", 0) == 0) {
            size_t value = line.find_first_not_of('\t', name.size() + 1);
            values.push_back(value == std::string::npos ? "" : line.substr(value));
        }
        at = end + 1;
    }
    return values;
}

bool isClose(fake::Call kind) {
    return kind == fake::Call::CloseHandle || kind == fake::Call::CloseRegistryKey ||
           kind == fake::Call::CloseListing || kind == fake::Call::CloseFile ||
           kind == fake::Call::CloseLogStream;
}

}  // namespace

struct SweepRow {
    const char* name;
    fake::Call kind;
    void (*configure)();
    int exitCode;  // of the launch without failures
    int boxes;     // reports of the launch without failures
    const char* road;  // a log line that shows the launch took its road
    bool namesItsFailure;  // some failure of the kind ends the launch with a "Failed:" line
};

class FailureSweep : public TableTest<SweepRow> {
protected:
    // The row's launch with the nth call of the row's kind failing (0: none fails).
    int launch(int nth) {
        fake::reset();
        resetLaunchState();
        row().configure();
        if (nth) fake::failCall(row().kind, nth, InjectedError);
        return runLauncher(Tail);
    }
};

TEST_P(FailureSweep, EachCallOfTheKindFailsInTurn) {
    // The launch without failures starts the application.
    ASSERT_EQ(launch(0), row().exitCode);
    ASSERT_EQ(fake::children().size(), 1u);
    ASSERT_EQ((int)fake::messageBoxes().size(), row().boxes);
    ASSERT_EQ(fake::splashWindowsCreated(), 1);
    ASSERT_NE(logText().find(row().road), std::string::npos) << logText();
    int calls = fake::callCount(row().kind);
    int namedRuns = 0;  // runs whose log names the broken call with the injected error

    for (int nth = 1; nth <= calls; nth++) {
        SCOPED_TRACE(std::string(row().name) + " call " + std::to_string(nth) + " of " +
                     std::to_string(calls) + " fails");
        int exitCode = launch(nth);
        std::string log = logText();
        EXPECT_FALSE(fake::hung());
        EXPECT_EQ(fake::misuses(), std::vector<std::string>());
        // Either the failure is reported once and the launch ends with 1, or the
        // application runs (a failure after its start may still be reported once).
        int boxes = fake::callCount(fake::Call::ShowMessageBox);
        if (fake::children().empty()) {
            EXPECT_EQ(exitCode, 1);
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(log.find("Exit code:"), std::string::npos) << log;
        } else {
            EXPECT_EQ(fake::children().size(), 1u);
            EXPECT_LE(boxes, 1);
            EXPECT_TRUE(exitCode == (int)ChildExitCode || exitCode == 0 ||
                        exitCode == (int)StillActive)
                << exitCode;
            // The log names what was started, exactly (a line whose write failed is lost).
            std::vector<std::string> launcher = logValues(log, "Launcher");
            std::vector<std::string> args = logValues(log, "Launcher args");
            if (launcher.size() == 1 && args.size() == 1) {
                EXPECT_EQ(fake::children()[0].commandLine,
                          "\"" + launcher[0] + "\" " + args[0]);
            }
        }
        // A failure recorded with the injected error names the broken call; the kinds whose
        // failure ends the launch through its own check are named at least once.
        const std::string injected = " (" + std::to_string(InjectedError) + ")";
        for (const std::string& failed : logValues(log, "Failed")) {
            if (failed.size() < injected.size() ||
                failed.compare(failed.size() - injected.size(), injected.size(), injected) != 0)
                continue;
            EXPECT_EQ(failed.substr(0, failed.find(' ')), row().name) << failed;
            if (failed.rfind(std::string(row().name) + " ", 0) == 0) namedRuns++;
        }
        // What the log tells as done happened: the exit code it names is the one the
        // launcher ended with, and a launcher checked as there is there.
        for (const std::string& code : logValues(log, "Exit code"))
            EXPECT_EQ(code, std::to_string(exitCode));
        for (const std::string& check : logValues(log, "Check launcher")) {
            const std::string ok = " (OK)";
            if (check.size() > ok.size() && check.compare(check.size() - ok.size(), ok.size(), ok) == 0) {
                EXPECT_TRUE(fake::fileExists(check.substr(0, check.size() - ok.size()))) << check;
            }
        }
        // Nothing left open but the instance mutex, which lives on by design, and the one
        // handle whose own close was made to fail.
        int allowed = isClose(row().kind) ? 1 : 0;
        int mutexes = (int)fake::createdMutexes().size();
        EXPECT_LE(fake::openHandleCount() - mutexes + fake::registryKeysOpen() +
                      fake::listingsOpen() + fake::textFilesOpen() + fake::logStreamsOpen(),
                  allowed)
            << "handles " << fake::openHandleCount() << ", mutexes " << mutexes << ", keys "
            << fake::registryKeysOpen() << ", listings " << fake::listingsOpen()
            << ", files " << fake::textFilesOpen() << ", logs " << fake::logStreamsOpen();
        EXPECT_EQ(fake::unfreedSystemMessages(), 0);
    }
    if (row().namesItsFailure) {
        EXPECT_GT(namedRuns, 0) << "no \"Failed:\" line named " << row().name;
    }
    // The launch without failures once more, for the fixture's own checks at tear-down.
    EXPECT_EQ(launch(0), row().exitCode);
}

namespace {

// The kinds whose failure the launch records as a failed call while its log is open:
// setting Path, creating the splash window, loading its picture, starting the timer and
// starting the child.
bool namesItsFailure(fake::Call kind) {
    return kind == fake::Call::SetEnvironmentVariable || kind == fake::Call::CreateSplashWindow ||
           kind == fake::Call::LoadSplashBitmap || kind == fake::Call::StartTimer ||
           kind == fake::Call::CreateChildProcess;
}

// Every kind of call, in one launch.
std::vector<SweepRow> everyKind(void (*configure)(), int exitCode, int boxes, const char* road) {
    std::vector<SweepRow> rows;
    for (int kind = 0; kind < static_cast<int>(fake::Call::Count); kind++) {
        fake::Call call = static_cast<fake::Call>(kind);
        rows.push_back({fake::callName(call), call, configure, exitCode, boxes, road, namesItsFailure(call)});
    }
    return rows;
}

}  // namespace

// The rich launch passes the application's exit code on.
INSTANTIATE_TEST_SUITE_P(RichLaunch, FailureSweep,
                         ::testing::ValuesIn(everyKind(configureRichLaunch, (int)ChildExitCode, 0,
                                                       "Match:\t\tSOFTWARE\\JavaSoft")),
                         RowName());
// The splash's time-out is reported once while the application runs on (exit code 259).
INSTANTIATE_TEST_SUITE_P(ReusedCopyAndTimeOut, FailureSweep,
                         ::testing::ValuesIn(everyKind(configureReusedCopyAndTimeOut,
                                                       (int)StillActive, 1, "Reusing:\t\t")),
                         RowName());
