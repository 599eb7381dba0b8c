// The child's surroundings: the working directory, the runtime's folder on Path and the
// configured environment variables, step by step and through a whole launch.
#include "fixture.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"

namespace {

class Environment : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        textCopy(state.exe.exePath, sizeof state.exe.exePath, "C:\\App\\run.exe");
        state.exe.exeDirLength = 6;
    }
    static void openLog() { ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength)); }
    static std::string closedLog() {
        stopDebugLog();
        return logText();
    }
};

// --- Working directory -------------------------------------------------------------------

const std::string longValue(252, 'w');  // C:\App, a backslash and this: 259 characters

struct WorkingDirRow {
    const char* name;
    std::string configured;
    std::string workingDir;
    std::string currentDir;  // afterwards, as the system names it; the launch began in C:\Start
};

class WorkingDir : public TableTest<WorkingDirRow, Environment> {};

TEST_P(WorkingDir, IsJoinedBehindTheExecutablesFolder) {
    fake::addFolder("C:\\App\\app\\work");
    fake::addFolder("C:\\App\\" + longValue);
    config(WorkingDirectory, row().configured);
    openLog();
    changeWorkingDirectory();
    EXPECT_EQ(std::string(state.child.workingDir), row().workingDir) << row().name;
    EXPECT_EQ(fake::currentDir(), row().currentDir) << row().name;
    EXPECT_EQ(closedLog(), "Working dir:\t" + row().workingDir + "\n") << row().name;
    std::vector<std::string> chdirs = fake::eventsWithPrefix("chdir:");
    std::vector<std::string> expected;
    if (!row().workingDir.empty()) expected.push_back("chdir:" + row().workingDir);
    EXPECT_EQ(chdirs, expected) << row().name;
}

const WorkingDirRow workingDirRows[] = {
    {"relative", "app\\work", "C:\\App\\app\\work", "C:\\App\\app\\work"},
    {"empty", "", "C:\\App\\", "C:\\App"},
    {"parent", "..", "C:\\App\\..", "C:\\"},
    {"absolute", "D:\\data", "C:\\App\\D:\\data", "C:\\Start"},  // no such folder
    {"missing", "nowhere", "C:\\App\\nowhere", "C:\\Start"},
    {"longest", longValue, "C:\\App\\" + longValue, "C:\\App\\" + longValue},
    // One more character would be cut: the step enters nothing and keeps no path.
    {"too long", longValue + "w", "", "C:\\Start"},
};
INSTANTIATE_TEST_SUITE_P(Rows, WorkingDir, ::testing::ValuesIn(workingDirRows), RowName());

TEST_F(Environment, AbsentWorkingDirectoryChangesNothing) {
    openLog();
    changeWorkingDirectory();
    EXPECT_STREQ(state.child.workingDir, "");
    EXPECT_EQ(fake::currentDir(), "C:\\Start");
    EXPECT_TRUE(fake::eventsWithPrefix("chdir:").empty());
    EXPECT_EQ(closedLog(), "");
}

// --- Path -------------------------------------------------------------------------------

// In front, so that the private copy finds the runtime's own libraries before those of
// any other runtime on Path.
struct SearchPathRow {
    const char* name;
    bool present;
    std::string before;
    std::string after;
};

class SearchPath : public TableTest<SearchPathRow, Environment> {};

TEST_P(SearchPath, RuntimeFolderGoesFirst) {
    const char* bin = "C:\\App\\jre\\bin";
    if (row().present) fake::setEnv("Path", row().before);
    EXPECT_EQ(extendSearchPath(bin), 1) << row().name;
    EXPECT_EQ(fake::env("PATH"), row().after) << row().name;
}

const SearchPathRow searchPathRows[] = {
    {"in front", true, "C:\\Windows", "C:\\App\\jre\\bin;C:\\Windows"},
    {"in front of another runtime", true, "C:\\Other\\jdk\\bin;C:\\Windows",
     "C:\\App\\jre\\bin;C:\\Other\\jdk\\bin;C:\\Windows"},
    {"absent", false, "", "C:\\App\\jre\\bin"},
    {"empty", true, "", "C:\\App\\jre\\bin"},
    {"begins with ;", true, ";C:\\Windows", "C:\\App\\jre\\bin;;C:\\Windows"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SearchPath, ::testing::ValuesIn(searchPathRows), RowName());

// The new value may reach 32766 characters, the most the system sets intact; a refused
// entry leaves Path as it was and sets an error code of its own for the report.
struct SearchPathLimitRow {
    const char* name;
    int before;  // length of the old value
    int ok;
};

class SearchPathLimit : public TableTest<SearchPathLimitRow, Environment> {};

const std::string pathLimitDir = "C:\\App\\jre\\bin";

TEST_P(SearchPathLimit, TakesTheEntryOnlyWhileTheValueStaysWithinIt) {
    std::string dir = pathLimitDir;
    std::string before(row().before, 'p');
    fake::setEnv("Path", before);
    fake::setLastErrorCode(2);
    EXPECT_EQ(extendSearchPath(dir.c_str()), row().ok) << row().before;
    EXPECT_EQ(fake::env("Path"), row().ok ? dir + ";" + before : before) << row().before;
    if (!row().ok) {
        EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong) << row().before;
    }
}

const int pathEntry = (int)pathLimitDir.size() + 1;
const SearchPathLimitRow pathLimitRows[] = {
    {"the longest old value that takes the entry", 32766 - pathEntry, 1},
    {"one character more", 32766 - pathEntry + 1, 0},
    {"32766 characters", 32766, 0},
    {"32767 characters", 32767, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, SearchPathLimit, ::testing::ValuesIn(pathLimitRows), RowName());

// A value of 32767 characters would not come out intact: it is passed over like a value
// the system refuses, and the entries after it still go in.
struct AssignedLengthRow {
    const char* name;
    int extra;  // characters beyond the 32766 of two HALFs
};

class AssignedLength : public TableTest<AssignedLengthRow, Environment> {};

TEST_P(AssignedLength, ValueTooLongForTheSystemIsPassedOver) {
    fake::setEnv("HALF", std::string(16383, 'a'));
    int extra = row().extra;
    std::string z(extra, 'z');
    config(EnvironmentAssignments, "FULL=%HALF%%HALF%" + z + "\tNEXT=1");
    applyEnvironmentAssignments();
    EXPECT_EQ(fake::env("FULL").has_value(), extra == 0) << extra;
    EXPECT_EQ(fake::env("NEXT"), std::optional<std::string>("1")) << extra;
}

const AssignedLengthRow assignedLengthRows[] = {{"32766 characters", 0}, {"32767 characters", 1}};
INSTANTIATE_TEST_SUITE_P(Rows, AssignedLength, ::testing::ValuesIn(assignedLengthRows), RowName());

TEST_F(Environment, PathThatCannotBeSetFailsWithTheSystemsError) {
    fake::setEnv("Path", "C:\\Windows");
    fake::failCall(fake::Call::SetEnvironmentVariable, 1, 8);
    EXPECT_EQ(extendSearchPath("C:\\App\\jre\\bin"), 0);
    EXPECT_EQ(state.messages.failure.code, 8u);
    EXPECT_STREQ(state.messages.failure.call, "SetEnvironmentVariable");
    EXPECT_EQ(fake::env("Path"), "C:\\Windows");
}

// --- Environment assignments ---------------------------------------------------------------

struct AssignmentsRow {
    const char* name;
    const char* assignments;
    std::vector<std::string> sets;
};

class Assignments : public TableTest<AssignmentsRow, Environment> {};

TEST_P(Assignments, AreSetInOrderEachSeeingTheOnesBefore) {
    textCopy(state.scratch.text, sizeof state.scratch.text, "left over");
    fake::setEnv("Path", "C:\\Windows");
    config(EnvironmentAssignments, row().assignments);
    applyEnvironmentAssignments();
    EXPECT_EQ(fake::eventsWithPrefix("setenv:"), row().sets) << row().name;
}

const AssignmentsRow assignmentsRows[] = {
    {"built from earlier", "A=1\tB=%A%2", {"setenv:A=1", "setenv:B=12"}},
    {"first = splits", "X=a=b", {"setenv:X=a=b"}},
    {"empty value", "NAME=", {"setenv:NAME="}},
    {"stray tabs", "\t\tA=1\t\t\tB=2\t", {"setenv:A=1", "setenv:B=2"}},
    {"only tabs", "\t\t", {}},
    {"empty", "", {}},
    {"no =", "JUSTNAME\tA=1", {"setenv:A=1"}},
    {"empty name", "=x\tA=1", {"setenv:=x", "setenv:A=1"}},
    {"placeholders", "H=%EXEDIR%\\home\tP=%Path%;x", {"setenv:H=C:\\App\\home",
                                                      "setenv:P=C:\\Windows;x"}},
    {"malformed", "A=x%y\tB=2", {"setenv:A=", "setenv:B=2"}},  // text before a lone % drops
    {"overrides", "A=1\tA=%A%%A%", {"setenv:A=1", "setenv:A=11"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, Assignments, ::testing::ValuesIn(assignmentsRows), RowName());

TEST_F(Environment, AbsentAssignmentsSetNothing) {
    applyEnvironmentAssignments();
    EXPECT_TRUE(fake::eventsWithPrefix("setenv:").empty());
}

TEST_F(Environment, RejectedNameIsPassedOver) {
    config(EnvironmentAssignments, "A=1\tB=2\tC=3");
    fake::failCall(fake::Call::SetEnvironmentVariable, 2, 87);
    applyEnvironmentAssignments();
    EXPECT_EQ(fake::env("A"), "1");
    EXPECT_FALSE(fake::env("B").has_value());
    EXPECT_EQ(fake::env("C"), "3");
}

TEST_F(Environment, EachValuesSubstitutionsAreLoggedBeforeItsSetLine) {
    config(EnvironmentAssignments, "A=1\tB=%A%2\tC=%NONE%");
    openLog();
    applyEnvironmentAssignments();
    EXPECT_EQ(closedLog(),
              "Set var:\tA = 1\n"
              "Substitute:\tA = 1\n"
              "Set var:\tB = 12\n"
              "Substitute:\tNONE = \n"
              "Set var:\tC = \n");
}

// --- Through a whole launch ------------------------------------------------------------------

class EnvironmentLaunch : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        config(StartupErrorText, "Cannot start.");
        config(BundledRuntimePath, "jre");
        fake::addFile("C:\\App\\jre\\bin\\javaw.exe", 1000);
        fake::addFolder("C:\\App\\work");
    }
    static const fake::Child& onlyChild() {
        static fake::Child none;
        if (fake::children().size() != 1) {
            ADD_FAILURE() << fake::children().size() << " children started";
            return none;
        }
        return fake::children()[0];
    }
    static std::string childVariable(const std::string& name) {
        for (const auto& variable : onlyChild().environment)
            if (variable.first == name) return variable.second;
        return "(absent)";
    }
};

TEST_F(EnvironmentLaunch, ChildStartsInTheFolderWithThePreparedVariables) {
    fake::setEnv("Path", "C:\\Windows");
    config(WorkingDirectory, "work");
    config(EnvironmentAssignments,
           "WHERE=%PWD%|%OLDPWD%\tJP=%Path%\tA=1\tB=%A%2");
    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    EXPECT_EQ(onlyChild().currentDir, "C:\\App\\work");
    EXPECT_EQ(childVariable("Path"), "C:\\App\\jre\\bin;C:\\Windows");
    EXPECT_EQ(childVariable("WHERE"), "C:\\App\\work|C:\\Start");
    EXPECT_EQ(childVariable("JP"), "C:\\App\\jre\\bin;C:\\Windows");
    EXPECT_EQ(childVariable("B"), "12");
    std::string log = logText();
    size_t dir = log.find("Working dir:\tC:\\App\\work\n");
    size_t check = log.find("Check launcher:\t");
    size_t set = log.find("Set var:\tWHERE = C:\\App\\work|C:\\Start\n");
    EXPECT_NE(dir, std::string::npos) << log;
    EXPECT_NE(set, std::string::npos) << log;
    EXPECT_LT(dir, check) << log;
    EXPECT_LT(check, set) << log;
}

// The "\bin" of the Path entry is written whole, without looking at the home's last
// character, as the private folder's name is (private_copy_test.cpp); every other join of a
// home goes through appendPathComponent. Windows reads a run of separators inside a path as
// one, so the entry still names the home's bin folder; the value stays as written because
// the child and the log show it byte for byte.
TEST_F(EnvironmentLaunch, RuntimeHomeEndingInABackslashGetsASecondOne) {
    config(BundledRuntimePath, "%EXEDIR%\\jre\\");
    EXPECT_EQ(runLauncher(""), 0);
    EXPECT_EQ(childVariable("Path"), "C:\\App\\jre\\\\bin");
}

TEST_F(EnvironmentLaunch, PathWithoutRoomEndsTheLaunchWithTheStartupMessage) {
    fake::setEnv("Path", std::string(32766 - 15 + 1, 'p'));  // one too many for "C:\App\jre\bin;"
    config(EnvironmentAssignments, "A=1");
    EXPECT_EQ(runLauncher(""), 1);
    EXPECT_TRUE(fake::children().empty());
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text.rfind("Cannot start.", 0), 0u)
        << fake::messageBoxes()[0].text;
    EXPECT_FALSE(fake::env("A").has_value()) << "the pass ended before the assignments";
}

}  // namespace
