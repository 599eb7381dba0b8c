// The limits of the argument text and of every buffer it passes through: a text that does
// not fit fails the launch with a last-error code that says why, and is never cut.
#include "assembly_fixture.h"

#include <functional>

#include "launch/launch.h"

namespace {

std::string userTail;  // the tail a row's arrangement chose

// -jar "C:\App\app.jar": 21 characters.
void jarBesideExecutable() { fake::setConfig(JarPath, "app.jar"); }

}  // namespace

class ArgumentLimits : public AssemblyTest {};

// Each row arranges a text of n characters: at `fits` the assembly succeeds (with
// `length` characters in childArgs when given), at `fails` it fails with `error`.
struct LimitRow {
    const char* name;
    std::function<void(int)> arrange;
    int fits;  // -1: no fitting size to check
    int length;
    int fails;
    unsigned error;
};

const LimitRow limitRows[] = {
    {"application arguments fill childArgs",
     [](int n) { jarBesideExecutable(); fake::setConfig(AppArguments, std::string(n, 'a')); },
     32745, 32767, 32746, ErrorFilenameTooLong},
    {"user arguments fill childArgs",
     [](int n) { jarBesideExecutable(); userTail = std::string(n, 'u'); },
     32745, 32767, 32746, ErrorFilenameTooLong},
    {"class path fills childArgs",
     [](int n) { fake::setConfig(MainClass, "M"); fake::setConfig(ClassPath, std::string(n, 'c')); },
     32752, 32767, 32753, ErrorFilenameTooLong},
    {"class path longer than its buffer",
     [](int n) { fake::setConfig(MainClass, "M"); fake::setConfig(ClassPath, std::string(n, 'c')); },
     -1, 0, 32767, ErrorInsufficientBuffer},
    {"application arguments longer than their buffer",
     [](int n) { jarBesideExecutable(); fake::setConfig(AppArguments, std::string(n, 'a')); },
     -1, 0, 40000, ErrorInsufficientBuffer},
    {"JVM options with their blank within 31744 bytes",
     [](int n) { jarBesideExecutable(); fake::setConfig(JvmOptions, std::string(n, 'j')); },
     31743, 31765, 31744, ErrorInsufficientBuffer},
    {"main class within 128 bytes",
     [](int n) { fake::setConfig(ClassPath, "a"); fake::setConfig(MainClass, std::string(n, 'm')); },
     127, 0, 128, ErrorInsufficientBuffer},
    {"jar path within 260 bytes",
     [](int n) { fake::setConfig(JarPath, std::string(n, 'p')); },
     259, 0, 260, ErrorFilenameTooLong},
    {"jar path as the first class-path entry",
     [](int n) {
         fake::setConfig(JarPath, std::string(n, 'p'));
         fake::setConfig(ClassPath, "");
         fake::setConfig(MainClass, "M");
     },
     259, 0, 260, ErrorFilenameTooLong},
    // Folder part (208 characters) and matched name together within 260 bytes.
    {"wildcard folder and name within 260 bytes",
     [](int n) {
         std::string folder = "C:\\App\\" + std::string(200, 'd') + "\\";
         fake::addFile(folder + std::string(n - 4, 'n') + ".jar", 10);
         fake::setConfig(ClassPath, folder + "*.jar");
         fake::setConfig(MainClass, "M");
     },
     51, 0, 52, ErrorFilenameTooLong},
};

// The rows that have a fitting size.
std::vector<LimitRow> rowsThatFit() {
    std::vector<LimitRow> out;
    for (const LimitRow& row : limitRows)
        if (row.fits >= 0) out.push_back(row);
    return out;
}

class LongestText : public TableTest<LimitRow, ArgumentLimits> {};

TEST_P(LongestText, Fits) {
    userTail.clear();
    row().arrange(row().fits);
    EXPECT_EQ(assemble(userTail.c_str()), 1) << row().fits;
    if (row().length) {
        EXPECT_EQ((int)args().size(), row().length);
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, LongestText, ::testing::ValuesIn(rowsThatFit()), RowName());

class OneCharacterMore : public TableTest<LimitRow, ArgumentLimits> {};

TEST_P(OneCharacterMore, Fails) {
    userTail.clear();
    row().arrange(row().fails);
    EXPECT_EQ(assemble(userTail.c_str()), 0) << row().fails;
    EXPECT_EQ(state.messages.failure.code, row().error);
    EXPECT_EQ(fake::listingsOpen(), 0);
}
INSTANTIATE_TEST_SUITE_P(Rows, OneCharacterMore, ::testing::ValuesIn(limitRows), RowName());

// A JvmOptions value that uses the whole room leaves the options file unread; one byte
// less of it lets one byte of the file in.
TEST_F(ArgumentLimits, JvmOptionsOfTheWholeRoomLeaveTheFileUnread) {
    fake::addFile("C:\\App\\run.pvx.ini", std::string("-Dz\n"));
    jarBesideExecutable();
    config(JvmOptions, std::string(31743, 'j'));
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(), std::string(31743, 'j') + " -jar \"C:\\App\\app.jar\"");
}

TEST_F(ArgumentLimits, JvmOptionsOneByteShorterLetOneByteOfTheFileIn) {
    fake::addFile("C:\\App\\run.pvx.ini", std::string("-Dz\n"));
    jarBesideExecutable();
    config(JvmOptions, std::string(31742, 'j'));
    EXPECT_EQ(assemble(), 1);
    EXPECT_EQ(args(), std::string(31742, 'j') + " - -jar \"C:\\App\\app.jar\"");
}

// A wildcard match that no longer fits childArgs ends the search, closes it, and fails.
TEST_F(ArgumentLimits, MatchBeyondLauncherArgsClosesTheSearch) {
    fake::addFile("C:\\App\\lib\\a.jar", 10);
    config(JvmOptions, std::string(31743, 'j'));  // childArgs: 31744, then 12 for -classpath "
    config(ClassPath, std::string(1000, 'p') + ";C:\\App\\lib\\*.jar");  // 1001 fit, 17 not
    config(MainClass, "M");
    int result = 1;
    std::string log = assembleLogged("", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong);
    EXPECT_EQ(fake::listingsOpened(), 1);
    EXPECT_EQ(fake::listingsOpen(), 0);
    EXPECT_EQ(log.find("      \""), std::string::npos) << "no match was added";
    EXPECT_EQ(log.find("Launcher args:"), std::string::npos);
}

// An expansion that does not fit its destination fails; a lone percent sign does not.
struct ExpansionRow {
    const char* name;  // the configured text
    ConfigId id;
};

class ExpansionBeyondItsDestination : public TableTest<ExpansionRow, ArgumentLimits> {};

TEST_P(ExpansionBeyondItsDestination, Fails) {
    fake::setEnv("BIG", std::string(20000, 'b'));
    config(MainClass, "M");
    config(ClassPath, "a");
    config(row().id, row().name);
    EXPECT_EQ(assemble(), 0);
    EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong);
}

const ExpansionRow expansionRows[] = {
    {"%BIG% %BIG%", JvmOptions},
    {"%BIG% %BIG% 50%", JvmOptions},
    {"%BIG%;%BIG%", ClassPath},
};
INSTANTIATE_TEST_SUITE_P(Rows, ExpansionBeyondItsDestination, ::testing::ValuesIn(expansionRows),
                         RowName());

// The child's command line: the quoted program, a blank and childArgs within the
// system's 32767 characters with the terminator; a longer one is a failed start that the
// launcher itself reports, without trying the system.
struct CommandLineRow {
    const char* name;
    int argsLength;
    int started;
    int attempts;
};

class ChildCommandLineLimit : public TableTest<CommandLineRow, ArgumentLimits> {};

TEST_P(ChildCommandLineLimit, WithinTheSystemLimit) {
    const std::string launcher = "C:\\App\\jre\\bin\\javaw.exe";  // quoted and a blank: 27
    fake::addFile(launcher, 1000);
    textCopy(state.child.childProgram, sizeof state.child.childProgram, launcher.c_str());
    std::string text(row().argsLength, 'a');
    textCopy(state.child.childArgs, sizeof state.child.childArgs, text.c_str());
    EXPECT_EQ(spawnRuntime(), row().started);
    EXPECT_EQ(fake::callCount(fake::Call::CreateChildProcess), row().attempts);
    if (row().started) {
        ASSERT_EQ(fake::children().size(), 1u);
        EXPECT_EQ(fake::children()[0].commandLine.size(), 32766u);
        releaseChild();
    } else {
        EXPECT_EQ(state.messages.failure.code, ErrorFilenameTooLong);
    }
}

const CommandLineRow commandLineRows[] = {
    {"32766 with the quoted program", 32739, 1, 1},
    {"32767", 32740, 0, 0},
    {"32768", 32741, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, ChildCommandLineLimit, ::testing::ValuesIn(commandLineRows),
                         RowName());

// Through the whole launch: the start-up text with the system's description of the cause,
// and no child.
TEST_F(ArgumentLimits, TooLongArgumentsFailTheLaunchWithTheCause) {
    config(StartupErrorText, "Start failed.");
    config(BundledRuntimePath, "jre");
    fake::addFile("C:\\App\\jre\\bin\\javaw.exe", 1000);
    jarBesideExecutable();
    config(AppArguments, std::string(32746, 'a'));
    EXPECT_EQ(runLauncher(""), 1);
    EXPECT_TRUE(fake::children().empty());
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Start failed.\n\nSystem text for error 206.\r\n");
}
