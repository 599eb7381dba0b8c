// The fixture of every launcher unit test: a clean fake world and a clean launch state
// before each test, and no handle misused by the end of it; plus small helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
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

// What a launch runs on: 32-bit Windows, the 32-bit launcher under WOW64, or the 64-bit
// launcher, which is never under WOW64 and reads both registry views all the same.
enum class Machine { Windows32, Wow64, Launcher64 };
// The simulated system for that machine, and the state that detectWow64 leaves for it.
inline void runOn(Machine machine) {
    fake::setWow64(machine == Machine::Wow64);
    fake::setProcess64Bit(machine == Machine::Launcher64);
    state.exe.isWow64 = machine == Machine::Wow64;
    state.exe.has64BitView = machine != Machine::Windows32;
}
// The rows of a table that run on 64-bit Windows (a field `wow64`), for a second
// instantiation that runs them on the 64-bit launcher.
template <class Row, size_t count>
std::vector<Row> rowsOf64BitWindows(const Row (&rows)[count]) {
    std::vector<Row> chosen;
    for (const Row& row : rows)
        if (row.wow64) chosen.push_back(row);
    return chosen;
}

// The runtime's program that configureShippedRuntime() puts below the executable's folder.
const char* const ShippedLauncher = "C:\\App\\jre\\bin\\javaw.exe";

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        resetLaunchState();
    }
    // Whatever the test did, nothing the launcher opens for a moment stays open: registry
    // keys, listings, text files, system texts. (Process, mutex and log handles have
    // lifetimes of their own; the tests that care check them.)
    void TearDown() override {
        EXPECT_EQ(fake::misuses(), std::vector<std::string>()) << "handles misused";
        EXPECT_EQ(fake::registryKeysOpen(), 0) << "registry keys left open";
        EXPECT_EQ(fake::listingsOpen(), 0) << "listings left open";
        EXPECT_EQ(fake::textFilesOpen(), 0) << "text files left open";
        EXPECT_EQ(fake::unfreedSystemMessages(), 0) << "system texts not freed";
    }
    // The smallest configuration that launches: a message text, the shipped runtime "jre"
    // beside the executable with its program (ShippedLauncher), and a jar.
    static void configureShippedRuntime() {
        fake::setConfig(StartupErrorText, "Start failed.");
        fake::setConfig(BundledRuntimePath, "jre");
        fake::addFile(ShippedLauncher, 1000);
        fake::setConfig(JarPath, "app.jar");
    }
    // The configuration text of resource id (stored with its NUL, as the tool writes it).
    static void config(unsigned id, const std::string& text) { fake::setConfig(id, text); }
    // One whole launch through the entry point, as the start-up code makes it.
    static int runLauncher(const char* tail, int showCommand = ShowCommandShow) {
        return launcherMain(fake::moduleHandle(), tail, showCommand);
    }
};

// A table of cases, one test a row: each row gets the fixture's own set-up and tear-down,
// so the checks at tear-down see every row, not only the last. A row names itself in a
// field `name`, which also names its test (INSTANTIATE_TEST_SUITE_P with RowName()).
template <class Row, class Fixture = LauncherTest>
class TableTest : public Fixture, public ::testing::WithParamInterface<Row> {
protected:
    const Row& row() const { return this->GetParam(); }
};

// A text as a test name: its letters and digits, every other run of characters one "_",
// and the row's number in front, so that two rows can never share a name.
inline std::string rowTestName(size_t index, const char* text) {
    std::string out = std::to_string(index) + "_";
    bool gap = true;
    for (const char* at = text; *at; at++) {
        char c = *at;
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word) out += c;
        else if (!gap) out += '_';
        gap = !word;
        if (out.size() >= 60) break;
    }
    return out;
}

// A row's name as a test name, from its field `name`.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return rowTestName(info.index, info.param.name);
    }
};

// The same from another text field, for tables whose input names its row well enough
// (RowNameFrom<&Row::path>).
template <auto Field>
struct RowNameFrom {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return rowTestName(info.index, info.param.*Field);
    }
};
