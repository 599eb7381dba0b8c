// The preparation pass over the fake platform for a large configuration, run once under
// callgrind by bench/run.py: a class path with a wildcard folder of 1000 jars, 50
// environment assignments and a 20 KiB options file. It checks that the pass produced
// what such a configuration asks for, so that a figure is never taken of a launch that
// failed early, and prints the sizes it worked with.
#include <cstdio>
#include <string>

#include "config/config.h"
#include "launch/launch.h"
#include "launch/state.h"
#include "simulator/fake.h"

static const char* const AppFolder = "C:\\Programs\\Bench";
static const int JarCount = 1000;
static const int AssignmentCount = 50;
static const size_t OptionsFileSize = 20 * 1024;

static std::string inApp(const std::string& relative) {
    return std::string(AppFolder) + "\\" + relative;
}

// JVM options on their lines, each under a comment line, as a hand-kept file would be.
static std::string optionsFile() {
    std::string text;
    for (int n = 0; text.size() < OptionsFileSize; n++) {
        std::string number = std::to_string(n);
        text += "# option " + number + ": tuned for the bench, keep in step with the docs\r\n";
        text += "-Dbench.option." + number + "=value-" + number + "\r\n";
    }
    text.resize(OptionsFileSize);
    return text;
}

// NAME=VALUE entries joined with tabs; each value holds placeholders: the executable's
// folder, an earlier variable of the list and one from the launcher's environment.
static std::string assignments() {
    std::string text;
    for (int n = 0; n < AssignmentCount; n++) {
        if (n) text += "\t";
        text += "BENCH_VAR_" + std::to_string(n) + "=%EXEDIR%\\data\\" + std::to_string(n);
        if (n) text += ";%BENCH_VAR_" + std::to_string(n - 1 - (n - 1) % 10) + "%";
        text += ";%BENCH_HOME%";
    }
    return text;
}

static void configureWorld() {
    fake::reset();
    resetLaunchState();
    fake::setModulePath(inApp("bench.exe"));
    fake::setCommandLine("\"" + inApp("bench.exe") + "\" input.txt");
    fake::setEnv("Path", "C:\\Windows\\system32;C:\\Windows");
    fake::setEnv("BENCH_HOME", "C:\\Users\\bench");
    fake::addFile(inApp("jre\\bin\\javaw.exe"), 200000);
    for (int n = 0; n < JarCount; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "lib\\m%04d.jar", n);
        fake::addFile(inApp(name), 10000);
    }
    fake::addFolder(inApp("conf"));
    fake::addFile(inApp("bench.pvx.ini"), optionsFile());

    fake::setConfig(StartupErrorText, "Bench could not be started.");
    fake::setConfig(MessageTitle, "Bench");
    fake::setConfig(SupportUrl, "https://support.invalid/bench");
    fake::setConfig(BundledRuntimePath, "jre");
    fake::setConfig(WorkingDirectory, ".");
    fake::setConfig(EnvironmentAssignments, assignments());
    fake::setConfig(PrivateProcessName, "true");
    fake::setConfig(InitialHeapMb, "64");
    fake::setConfig(MaxHeapPercent, "50");
    fake::setConfig(JvmOptions, "-Dbench.home=\"%EXEDIR%\" -Xss1m");
    fake::setConfig(MainClass, "org.example.bench.Main");
    fake::setConfig(ClassPath, "lib\\*.jar;conf");
    fake::setConfig(AppArguments, "--profile large");
}

int main() {
    configureWorld();
    if (!assembleLaunch(commandLineTail(processCommandLine()))) {
        std::fprintf(stderr, "prepare-bench: the pass failed (code %u): %s\n", state.messages.failure.code,
                     state.messages.errorMessage);
        return 1;
    }
    const std::string args = state.child.childArgs;
    int jars = 0;
    for (size_t at = args.find(".jar;"); at != std::string::npos; at = args.find(".jar;", at + 1))
        jars++;
    auto variable = fake::env("BENCH_VAR_" + std::to_string(AssignmentCount - 1));
    if (jars != JarCount || !variable || args.find("-Dbench.option.1=value-1 ") == std::string::npos) {
        std::fprintf(stderr, "prepare-bench: the pass left %d of %d jars%s:\n%s\n", jars, JarCount,
                     variable ? "" : ", the last variable unset", args.c_str());
        return 1;
    }
    std::printf("jars %d\nassignments %d\noptions_file %zu\nargs_length %zu\n", jars,
                AssignmentCount, OptionsFileSize, args.size());
    return 0;
}
