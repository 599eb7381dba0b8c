// Placeholder expansion: the scan and its malformed-text rule, the fixed names, registry
// and environment placeholders, the limits of every buffer involved, and the log lines.
#include "fixture.h"
#include "argument_split.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"

namespace {

const char* const ExePath = "C:\\App\\run.exe";
const int ExeDirLength = 6;

class Placeholders : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        textCopy(state.exe.exePath, sizeof state.exe.exePath, ExePath);
        state.exe.exeDirLength = ExeDirLength;
    }
    // The expansion of src into an empty destination of capacity bytes.
    static std::string expand(const std::string& src, int* result = nullptr,
                              int capacity = TextCapacity) {
        static char dst[TextCapacity];
        zeroFill(dst, sizeof dst);
        int ok = expandPlaceholders(dst, capacity, src.c_str(), expansionContext());
        if (result) *result = ok;
        return dst;
    }
    static void openLog() { ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength)); }
};

struct NameRow {
    const char* src;
    const char* expanded;
    int result;
};

// Every kind of name against one world of folders, variables and a registry value.
class EveryKindOfName : public TableTest<NameRow, Placeholders> {
protected:
    void SetUp() override {
        Placeholders::SetUp();
        fake::addFolder("C:\\App\\work");
        fake::setCurrentDir("C:\\App\\work");
        textCopy(state.child.oldWorkingDir, sizeof state.child.oldWorkingDir, "C:\\Users\\me");
        fake::setEnv("APPDIR", "D:\\data");
        fake::setEnv("X", "1");
        fake::setEnv("Y", "2");
        fake::setEnv("Z", "3");
        fake::setEnv("EXEDIR ", "blank");
        fake::setEnv("exedir", "variable");  // names of variables ignore case
        fake::setEnv("PWD", "variable");
        fake::setEnv("HKEY_NONE", "variable");
        fake::setEnv("EXEDIRX", "longer");
        fake::setRegistryString(RegLocalMachine, "SOFTWARE\\Vendor\\App", "Home", "C:\\Vendor");
    }
};

TEST_P(EveryKindOfName, Expands) {
    int result = -1;
    EXPECT_EQ(expand(row().src, &result), row().expanded) << row().src;
    EXPECT_EQ(result, row().result) << row().src;
}

const NameRow nameRows[] = {
    {"%EXEDIR%\\lib\\x.jar", "C:\\App\\lib\\x.jar", 1},
    {"%EXEFILE%", "C:\\App\\run.exe", 1},
    {"%PWD%|%OLDPWD%", "C:\\App\\work|C:\\Users\\me", 1},
    {"x%APPDIR%y", "xD:\\datay", 1},
    {"[%MISSING%]", "[]", 1},
    // Fixed names match in full and with case; anything else is a variable.
    {"%exedir%|%Exedir%|%EXEDIR %|%EXEDIRX%", "variable|variable|blank|longer", 1},
    {"%X%Y%Z%", "1Y3", 1},  // a closing sign never opens the next placeholder
    {"a%%b", "ab", 1},
    {"%%", "", 1},
    {"", "", 1},
    {"no placeholders at all", "no placeholders at all", 1},
    // A lone sign drops everything from the end of the last complete placeholder.
    {"a-%EXEDIR%-b%c", "a-C:\\App", 0},
    {"100%", "", 0},
    {"%X%%Y", "1", 0},
    {"%HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Home%\\bin", "C:\\Vendor\\bin", 1},
    {"[%HKEY_NONE%]", "[]", 1},  // begins with HKEY: never an environment variable
};
INSTANTIATE_TEST_SUITE_P(Rows, EveryKindOfName, ::testing::ValuesIn(nameRows),
                         RowNameFrom<&NameRow::src>());

TEST_F(Placeholders, ExeDirOfAProgramInADriveRootHasNoBackslash) {
    char dst[64] = {};
    expandPlaceholders(dst, sizeof dst, "%EXEDIR%|%EXEFILE%", ExpansionContext{"C:\\run.exe", 2, "", 0});
    EXPECT_STREQ(dst, "C:|C:\\run.exe");
}

TEST_F(Placeholders, AppendsBehindWhatTheDestinationHolds) {
    fake::setEnv("OPT", "-Dx=1");
    char dst[64] = "-Xmx64m ";
    EXPECT_EQ(expandPlaceholders(dst, sizeof dst, "%OPT% -Dy", expansionContext()), 1);
    EXPECT_STREQ(dst, "-Xmx64m -Dx=1 -Dy");
}

TEST_F(Placeholders, ResultIsNotScannedAgain) {
    fake::setEnv("A", "%B%");
    fake::setEnv("B", "no");
    fake::setRegistryString(RegCurrentUser, "Software\\App", "Raw", "%B%");
    EXPECT_EQ(expand("%A%|%HKEY_CURRENT_USER\\Software\\App\\Raw%"), "%B%|%B%");
}

TEST_F(Placeholders, LogsEachPlaceholderWithItsText) {
    fake::setEnv("APPDIR", "D:\\data");
    openLog();
    expand("x%APPDIR%%MISSING%%%-%EXEDIR%%bad");
    stopDebugLog();
    EXPECT_EQ(logText(),
              "Substitute:\tAPPDIR = D:\\data\n"
              "Substitute:\tMISSING = \n"
              "Substitute:\t = \n"
              "Substitute:\tEXEDIR = C:\\App\n");
}

// In a command-line text a value's backslashes that come to stand before a double quote are
// doubled, so that the runtime's split gives the value back whole; elsewhere, and in other
// texts, values go in as they are. Each row's text is what the tool writes for list items.
struct CommandLineRow {
    const char* name;
    const char* src;
    const char* expanded;
    std::vector<std::string> arguments;  // as the runtime splits the expansion
};

class CommandLineText : public TableTest<CommandLineRow, Placeholders> {
protected:
    void SetUp() override {
        Placeholders::SetUp();
        fake::setEnv("JAVA_HOME", "C:\\Program Files\\Java\\jdk-17\\");
        fake::setEnv("TWO", "D:\\x\\\\");
        fake::setEnv("SLASH", "\\");
        fake::setEnv("PLAIN", "C:\\dir");
        textCopy(state.child.oldWorkingDir, sizeof state.child.oldWorkingDir, "E:\\");
    }
};

TEST_P(CommandLineText, KeepsEveryValueWhole) {
    char dst[256] = {};
    EXPECT_EQ(expandCommandLineText(dst, sizeof dst, row().src, expansionContext()), 1);
    EXPECT_STREQ(dst, row().expanded);
    std::vector<std::string> argv = splitCommandLine(std::string("p ") + dst);
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), row().arguments);
    // Any other text takes the values as they are.
    char plain[256] = {};
    expandPlaceholders(plain, sizeof plain, row().src, expansionContext());
    std::string unchanged = plain;
    if (std::string(row().expanded) != unchanged) {
        EXPECT_NE(splitCommandLine(std::string("p ") + plain), argv) << "the row shows no fault";
    }
}

const CommandLineRow commandLineRows[] = {
    {"a home ending in a backslash", "\"-Dapp.jdk=%JAVA_HOME%\" -Xss2m",
     "\"-Dapp.jdk=C:\\Program Files\\Java\\jdk-17\\\\\" -Xss2m",
     {"-Dapp.jdk=C:\\Program Files\\Java\\jdk-17\\", "-Xss2m"}},
    {"a drive root", "\"-Dold=%OLDPWD%\" -Xss2m", "\"-Dold=E:\\\\\" -Xss2m", {"-Dold=E:\\", "-Xss2m"}},
    {"two backslashes", "\"%TWO%\" x", "\"D:\\x\\\\\\\\\" x", {"D:\\x\\\\", "x"}},
    {"a literal backslash behind, doubled by the tool", "\"-Dx=%JAVA_HOME%\\\\\" y",
     "\"-Dx=C:\\Program Files\\Java\\jdk-17\\\\\\\\\" y", {"-Dx=C:\\Program Files\\Java\\jdk-17\\\\", "y"}},
    {"an empty placeholder between", "\"%OLDPWD%%NONE%\" y", "\"E:\\\\\" y", {"E:\\", "y"}},
    {"values of backslashes only", "\"a%SLASH%%SLASH%\" y", "\"a\\\\\\\\\" y", {"a\\\\", "y"}},
    {"a literal quote behind", "\"-Dq=%OLDPWD%\\\"q\"", "\"-Dq=E:\\\\\\\"q\"", {"-Dq=E:\\\"q"}},
    {"an opening quote behind", "-Dx=%OLDPWD%\"a b\"", "-Dx=E:\\\\\"a b\"", {"-Dx=E:\\a b"}},
    // Not before a quote: as they are.
    {"unquoted", "-Dold=%OLDPWD% -Xss2m", "-Dold=E:\\ -Xss2m", {"-Dold=E:\\", "-Xss2m"}},
    {"text behind the value", "\"%OLDPWD%x\" y", "\"E:\\x\" y", {"E:\\x", "y"}},
    {"no backslash at the end", "\"%PLAIN%\" y", "\"C:\\dir\" y", {"C:\\dir", "y"}},
    {"a value that starts a run", "\"%PLAIN%\\\\\" y", "\"C:\\dir\\\\\" y", {"C:\\dir\\", "y"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, CommandLineText, ::testing::ValuesIn(commandLineRows), RowName());

TEST_F(Placeholders, DoubledBackslashesGoInWithTheirQuoteOrNotAtAll) {
    textCopy(state.child.oldWorkingDir, sizeof state.child.oldWorkingDir, "E:\\");
    char dst[6] = {};  // room for "E:\ and the added backslash, not for the quote
    EXPECT_EQ(expandCommandLineText(dst, sizeof dst, "\"%OLDPWD%\"", expansionContext()), 0);
    EXPECT_STREQ(dst, "\"E:\\");
    char wider[7] = {};
    EXPECT_EQ(expandCommandLineText(wider, sizeof wider, "\"%OLDPWD%\"", expansionContext()), 1);
    EXPECT_STREQ(wider, "\"E:\\\\\"");
}

// Names of up to 259 characters are looked up; a longer one is not looked up under a cut
// name (which might exist) and yields nothing.
TEST_F(Placeholders, NameBufferHoldsNamesUpTo259Characters) {
    std::string fits(259, 'N');
    std::string tooLong(260, 'N');
    fake::setEnv(fits, "short");
    fake::setEnv(tooLong, "long");
    int result = -1;
    EXPECT_EQ(expand("<%" + fits + "%>", &result), "<short>");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(expand("<%" + tooLong + "%>", &result), "<>");
    EXPECT_EQ(result, 1);
    std::string key(139 - textLength("HKEY_CURRENT_USER\\\\V"), 'k');
    fake::setRegistryString(RegCurrentUser, key, "V", "deep");
    std::string name = "HKEY_CURRENT_USER\\" + key + "\\V";
    ASSERT_EQ(name.size(), 139u);
    EXPECT_EQ(expand("%" + name + "%"), "deep");
}

// Each source has its own limit: a text over it yields nothing and the expansion goes on.
TEST_F(Placeholders, SourceTooLongForItsOwnLimitYieldsNothing) {
    std::string deepDir = "C:\\" + std::string(256, 'd');  // 259 characters: fits 260 bytes
    fake::addFolder(deepDir);
    fake::setCurrentDir(deepDir);
    EXPECT_EQ(expand("%PWD%"), deepDir);
    fake::addFolder(deepDir + "x");
    fake::setCurrentDir(deepDir + "x");
    EXPECT_EQ(expand("[%PWD%]"), "[]");

    fake::setEnv("BIG", std::string(32766, 'v'));  // the largest value that is read
    EXPECT_EQ(expand("%BIG%").size(), 32766u);
    fake::setEnv("BIG", std::string(32767, 'v'));
    int result = -1;
    EXPECT_EQ(expand("[%BIG%]", &result), "[]");
    EXPECT_EQ(result, 1);
}

// The destination takes each piece (literal text or a placeholder's text) whole or not at
// all; the first piece that does not fit ends the expansion with 0, and nothing is ever
// written past the capacity.
struct OverflowRow {
    const char* held;
    const char* src;  // names the row
    int capacity;
    const char* expanded;
    int result;
};

class DestinationOverflow : public TableTest<OverflowRow, Placeholders> {
protected:
    void SetUp() override {
        Placeholders::SetUp();
        fake::setEnv("TEN", "0123456789");
        fake::setRegistryString(RegCurrentUser, "Software\\App", "Ten", "0123456789");
    }
};

TEST_P(DestinationOverflow, KeepsTheWholePiecesBeforeIt) {
    char buffer[64];
    for (char& c : buffer) c = '#';
    textCopy(buffer, row().capacity, row().held);
    int result = expandPlaceholders(buffer, row().capacity, row().src, expansionContext());
    std::string label = std::string(row().held) + " + " + row().src + " in " +
                        std::to_string(row().capacity);
    EXPECT_STREQ(buffer, row().expanded) << label;
    EXPECT_EQ(result, row().result) << label;
    for (int i = row().capacity; i < (int)sizeof buffer; i++)
        ASSERT_EQ(buffer[i], '#') << label << ": byte " << i << " written";
}

const OverflowRow overflowRows[] = {
    {"", "%TEN%", 11, "0123456789", 1},  // exactly full
    {"", "%TEN%", 10, "", 0},
    {"", "ab%TEN%", 13, "ab0123456789", 1},
    {"", "ab%TEN%", 12, "ab", 0},
    {"xy", "%TEN%", 12, "xy", 0},
    {"", "%TEN%!", 11, "0123456789", 0},  // the tail does not fit
    {"", "abcdefghijk", 11, "", 0},
    {"", "abcdefghij", 11, "abcdefghij", 1},
    {"", "%EXEFILE%", 14, "", 0},
    {"", "%EXEFILE%", 15, "C:\\App\\run.exe", 1},
    {"", "%EXEDIR%", 6, "", 0},
    {"", "%HKEY_CURRENT_USER\\Software\\App\\Ten%", 10, "", 0},
    {"", "%HKEY_CURRENT_USER\\Software\\App\\Ten%", 11, "0123456789", 1},
    {"", "%MISSING%ab", 3, "ab", 1},
    {"abc", "%%", 4, "abc", 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, DestinationOverflow, ::testing::ValuesIn(overflowRows),
                         RowNameFrom<&OverflowRow::src>());

TEST_F(Placeholders, VariableThatFillsTheWholeDestinationExactly) {
    fake::setEnv("BIG", std::string(32766, 'v'));
    char* dst = state.scratch.text;
    dst[0] = 'a';
    int result = expandPlaceholders(dst, TextCapacity, "%BIG%", expansionContext());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(textLength(dst), 32767);
    dst[0] = 'a';
    dst[1] = 'b';
    for (int i = 2; i < TextCapacity; i++) dst[i] = 0;
    result = expandPlaceholders(dst, TextCapacity, "%BIG%", expansionContext());
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(dst, "ab");
    for (int i = 2; i < TextCapacity; i++) ASSERT_EQ(dst[i], 0) << "byte " << i;
}

TEST_F(Placeholders, UnterminatedDestinationIsTerminatedAndTakesNothing) {
    char buffer[8];
    for (char& c : buffer) c = 'z';
    EXPECT_EQ(expandPlaceholders(buffer, 4, "abc", expansionContext()), 0);
    EXPECT_STREQ(buffer, "zzz");
    EXPECT_EQ(buffer[4], 'z');
}

// Registry placeholders: root by the beginning of the name, key between the first and the
// last backslash, value after the last one.
struct RootRow {
    const char* name;
    const char* expanded;
};

class RegistryRoots : public TableTest<RootRow, Placeholders> {
protected:
    void SetUp() override {
        Placeholders::SetUp();
        struct Key {
            RegistryRoot root;
            const char* path;
            const char* value;
            const char* text;
        } keys[] = {
            {RegClassesRoot, "K", "V", "classes"},     {RegCurrentUser, "K", "V", "user"},
            {RegLocalMachine, "K\\L", "V", "machine"}, {RegUsers, "K", "V", "users"},
            {RegCurrentConfig, "K", "V", "config"},    {RegCurrentUser, "", "Top", "top"},
            {RegCurrentUser, "K", "", "default"},
        };
        for (const Key& key : keys) fake::setRegistryString(key.root, key.path, key.value, key.text);
    }
};

TEST_P(RegistryRoots, AndPaths) {
    int result = -1;
    EXPECT_EQ(expand(std::string("[%") + row().name + "%]", &result),
              std::string("[") + row().expanded + "]")
        << row().name;
    EXPECT_EQ(result, 1) << row().name;
    EXPECT_EQ(fake::registryKeysOpen(), 0);
}

const RootRow rootRows[] = {
    {"HKEY_CLASSES_ROOT\\K\\V", "classes"},
    {"HKEY_CURRENT_USER\\K\\V", "user"},
    {"HKEY_LOCAL_MACHINE\\K\\L\\V", "machine"},
    {"HKEY_USERS\\K\\V", "users"},
    {"HKEY_USERSX\\K\\V", "users"},  // only the beginning names the root
    {"HKEY_CURRENT_CONFIG\\K\\V", "config"},
    {"HKEY_CURRENT_USER\\K\\", "default"},  // empty value name: the key's default
    {"HKEY_CURRENT_USER\\Top", "top"},      // one backslash: a value below the root
    {"HKEY_CURRENT_USER", ""},              // no backslash: no key, no value
    {"HKEY_OTHER\\K\\V", ""},
    {"hkey_current_user\\K\\V", ""},  // not a registry name: a missing variable
    {"HKEY_CURRENT_USER\\K\\Missing", ""},
    {"HKEY_CURRENT_USER\\Missing\\V", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, RegistryRoots, ::testing::ValuesIn(rootRows), RowName());

TEST_F(Placeholders, NameWithoutRootOrBackslashOpensNothing) {
    expand("%HKEY_OTHER\\K\\V%%HKEY_CURRENT_USER%%HKEY%");
    EXPECT_TRUE(fake::registryOpens().empty());
}

// On 64-bit Windows the 64-bit view is read first, the 32-bit view when that key is
// missing; on 32-bit Windows only the one view is asked.
struct RegistryViewRow {
    const char* name;
    bool wow64;
    const char* key;
    const char* expanded;
    std::vector<bool> views;  // the view64 flag of each open, in order
};

class RegistryView : public TableTest<RegistryViewRow, Placeholders> {
protected:
    void expandAndCheck(Machine machine) {
        fake::setRegistryString(RegLocalMachine, "SOFTWARE\\Vendor\\App", "Home", "home64",
                                fake::View64);
        fake::setRegistryString(RegLocalMachine, "SOFTWARE\\Vendor\\App", "Home", "home32",
                                fake::View32);
        fake::setRegistryString(RegLocalMachine, "SOFTWARE\\Only32", "Home", "only32",
                                fake::View32);
        runOn(machine);
        std::string name = std::string("HKEY_LOCAL_MACHINE\\") + row().key + "\\Home";
        char src[128];
        textCopy(src, sizeof src, ("%" + name + "%").c_str());
        EXPECT_EQ(expand(src), row().expanded) << row().key;
        EXPECT_EQ(std::string(src), "%" + name + "%") << "the name is left as it was";
        std::vector<bool> views;
        for (const fake::RegistryOpen& open : fake::registryOpens()) {
            EXPECT_EQ(open.root, RegLocalMachine);
            EXPECT_EQ(open.path, row().key);
            views.push_back(open.view64);
        }
        EXPECT_EQ(views, row().views) << row().key << (row().wow64 ? " under WOW64" : "");
        EXPECT_EQ(fake::registryKeysOpen(), 0);
    }
};

TEST_P(RegistryView, AreReadInTurn) { expandAndCheck(row().wow64 ? Machine::Wow64 : Machine::Windows32); }

// The 64-bit launcher reads the 64-bit view first too, and the 32-bit view as the fall-back.
class RegistryViewOf64BitLauncher : public RegistryView {};

TEST_P(RegistryViewOf64BitLauncher, AreReadInTurnAsUnderWow64) { expandAndCheck(Machine::Launcher64); }

const RegistryViewRow registryViewRows[] = {
    {"WOW64, the 64-bit key", true, "SOFTWARE\\Vendor\\App", "home64", {true}},
    {"WOW64, only a 32-bit key", true, "SOFTWARE\\Only32", "only32", {true, false}},
    {"no WOW64, the default view", false, "SOFTWARE\\Vendor\\App", "home32", {false}},
    {"WOW64, no key in either view", true, "SOFTWARE\\Nowhere", "", {true, false}},
};
INSTANTIATE_TEST_SUITE_P(Rows, RegistryView, ::testing::ValuesIn(registryViewRows), RowName());
INSTANTIATE_TEST_SUITE_P(Rows, RegistryViewOf64BitLauncher,
                         ::testing::ValuesIn(rowsOf64BitWindows(registryViewRows)), RowName());

// Data are a text only when a terminator lies within them or there is room to add one;
// anything else fails and leaves dst all zero.
struct RegistryDataRow {
    const char* name;
    std::string bytes;
    int ok;
    std::string text;
};

class RegistryData : public TableTest<RegistryDataRow, Placeholders> {};

TEST_P(RegistryData, MustFormATextWithinTheCapacity) {
    fake::setRegistryValue(RegCurrentUser, "Software\\App", "V", row().bytes);
    char dst[1024 + 16];
    for (char& c : dst) c = '#';
    int ok = lookupRegistryValue("HKEY_CURRENT_USER\\Software\\App\\V", dst, 1024, 0);
    std::string label = std::to_string(row().bytes.size()) + " bytes";
    EXPECT_EQ(ok, row().ok) << label;
    EXPECT_EQ(std::string(dst), row().text) << label;
    // Past the data, or everywhere after a failure, only zeros.
    for (int i = row().ok ? (int)row().bytes.size() : 0; i < 1024; i++)
        ASSERT_EQ(dst[i], 0) << label << ": byte " << i;
    for (int i = 1024; i < (int)sizeof dst; i++)
        ASSERT_EQ(dst[i], '#') << label << ": byte " << i << " written";
    EXPECT_EQ(fake::registryKeysOpen(), 0);
}

const RegistryDataRow registryDataRows[] = {
    {"1023 bytes and a terminator", std::string(1023, 'a') + '\0', 1, std::string(1023, 'a')},
    {"1024 bytes and a terminator", std::string(1024, 'a') + '\0', 0, ""},
    {"1023 bytes unterminated, room for one", std::string(1023, 'a'), 1, std::string(1023, 'a')},
    {"1024 bytes unterminated, no room", std::string(1024, 'a'), 0, ""},
    {"a terminator inside", std::string("ab\0cd", 5), 1, "ab"},
    {"a number's raw bytes", std::string("1\0\0\0", 4), 1, "1"},
    {"no bytes", "", 1, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, RegistryData, ::testing::ValuesIn(registryDataRows), RowName());

TEST_F(Placeholders, FailedQueryLeavesNothingInTheExpansion) {
    fake::setRegistryString(RegCurrentUser, "Software\\App", "V", "value");
    fake::failCall(fake::Call::QueryRegistryValue, 1, 5);
    EXPECT_EQ(expand("[%HKEY_CURRENT_USER\\Software\\App\\V%]"), "[]");
    EXPECT_EQ(fake::registryKeysOpen(), 0);
    EXPECT_EQ(expand("[%HKEY_CURRENT_USER\\Software\\App\\V%]"), "[value]");
}

}  // namespace
