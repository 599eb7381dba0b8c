// The fixture of every launcher unit test: a clean fake world and a clean launch state
// before each test, and no handle misused by the end of it; plus small helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/launch.h"
#include "launch/state.h"
#include "simulator/fake.h"

// A text file's bytes with every CR LF turned back into the LF the program wrote.
inline std::string withLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The debug log's path beside the module: its folder and "\pravonix.log".
inline std::string logPath() {
    const std::string& module = fake::modulePath();
    size_t slash = module.find_last_of('\\');
    return (slash == std::string::npos ? std::string() : module.substr(0, slash)) +
           "\\pravonix.log";
}
// The debug log as stored in the file: every line ends in CR LF.
inline std::string logBytes() { return fake::fileContent(logPath()); }
// The debug log as the program wrote it: LF line ends.
inline std::string logText() { return withLf(logBytes()); }

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        resetLaunchState();
    }
    void TearDown() override {
        EXPECT_EQ(fake::misuses(), std::vector<std::string>()) << "handles misused";
    }
    // The configuration text of resource id (stored with its NUL, as the tool writes it).
    static void config(unsigned id, const std::string& text) { fake::setConfig(id, text); }
    // One whole launch through the entry point, as the start-up code makes it.
    static int runLauncher(const char* tail, int showCommand = ShowCommandShow) {
        return launcherMain(fake::moduleHandle(), tail, showCommand);
    }
};
