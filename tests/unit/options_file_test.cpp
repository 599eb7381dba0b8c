// The options file beside the executable: its name, the comment and line-end filter, and
// the single bounded read.
#include "assembly_fixture.h"
#include "diag/diag.h"

namespace {

const char* const OptionsFile = "C:\\App\\run.pvx.ini";

// readOptionsFile on a text that starts as `before`, in a buffer of the pass's size.
std::string optionsAfter(const std::string& before) {
    textCopy(state.scratch.text, sizeof state.scratch.text, before.c_str());
    readOptionsFile(state.exe.exePath, state.scratch.text, sizeof state.scratch.text);
    return state.scratch.text;
}

}  // namespace

class OptionsFileTest : public AssemblyTest {};

struct FileNameRow {
    const char* name;  // the executable
    const char* file;
};

class OptionsFileName : public TableTest<FileNameRow, OptionsFileTest> {};

TEST_P(OptionsFileName, ReplacesTheLastThreeCharacters) {
    useExecutable(row().name);
    fake::addFile(row().file, std::string("-Da\n"));
    EXPECT_EQ(optionsAfter(""), "-Da ");
    EXPECT_EQ(fake::textFilesOpen(), 0);
}

const FileNameRow fileNameRows[] = {
    {"C:\\Apps\\Tool\\tool.exe", "C:\\Apps\\Tool\\tool.pvx.ini"},
    {"C:\\App\\Launch.EXE", "C:\\App\\Launch.pvx.ini"},
    {"C:\\App\\runner", "C:\\App\\runpvx.ini"},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileName, ::testing::ValuesIn(fileNameRows), RowName());

// The five-line example, one more line of the file at each row.
struct LineRow {
    const char* name;
    const char* file;
    const char* text;
};

class OptionsFileFilter : public TableTest<LineRow, OptionsFileTest> {};

TEST_P(OptionsFileFilter, GrowsTheTextLineByLine) {
    fake::addFile(OptionsFile, std::string(row().file));
    EXPECT_EQ(optionsAfter(""), row().text);
}

const LineRow lineRows[] = {
    {"one line", "-Xss1m\n", "-Xss1m "},
    {"a comment line", "-Xss1m\n# local settings\n", "-Xss1m "},
    {"a comment behind an option", "-Xss1m\n# local settings\n-Dkey=value # note\n",
     "-Xss1m -Dkey=value "},
    {"an empty line", "-Xss1m\n# local settings\n-Dkey=value # note\n\n", "-Xss1m -Dkey=value "},
    {"a last line without its end", "-Xss1m\n# local settings\n-Dkey=value # note\n\n-Dx=1",
     "-Xss1m -Dkey=value -Dx=1 "},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileFilter, ::testing::ValuesIn(lineRows), RowName());

struct BytesRow {
    const char* name;
    std::string before;
    std::string file;
    std::string text;
};

class OptionsFileBytes : public TableTest<BytesRow, OptionsFileTest> {};

TEST_P(OptionsFileBytes, CommentsLineEndsAndBytesAsTheyStand) {
    fake::addFile(OptionsFile, row().file);
    EXPECT_EQ(optionsAfter(row().before), row().text);
}

const BytesRow bytesRows[] = {
    {"behind the JVM options", "-Xmx1g ", "-Da\n", "-Xmx1g -Da "},
    {"only comments add nothing", "", "# one\n#two\n\n", ""},
    {"only comments keep the JVM options", "-Xmx1g ", "# one\n", "-Xmx1g "},
    {"CR LF and a lone CR end lines", "", "-Da\r\n-Db\r-Dc", "-Da -Db -Dc "},
    {"leading line ends add nothing", "", "\n\n-Da", "-Da "},
    {"blanks and tabs inside a line pass", "", "-Da  x\t-Db\n", "-Da  x\t-Db "},
    {"a comment inside a value", "", "-Dcolor=#fff\n-Db", "-Dcolor= -Db "},
    {"a blank before a line end stays single", "", "-Da \n-Db", "-Da -Db "},
    {"a byte-order mark is copied", "", "\xEF\xBB\xBF-Da\n", "\xEF\xBB\xBF-Da "},
    {"a NUL byte is dropped", "", std::string("-Da\0-Db\n", 8), "-Da-Db "},
    {"an empty file adds nothing", "-Da", "", "-Da"},
    {"JVM options without blank get one", "-Da", "-Db", "-Da-Db "},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileBytes, ::testing::ValuesIn(bytesRows), RowName());

TEST_F(OptionsFileTest, MissingOrUnopenableFileAddsNothing) {
    EXPECT_EQ(optionsAfter("-Da "), "-Da ");  // no file
    fake::addFile(OptionsFile, std::string("-Db\n"));
    fake::setUnopenable(OptionsFile, 5);
    EXPECT_EQ(optionsAfter("-Da "), "-Da ");
}

TEST_F(OptionsFileTest, UnreadableFileAddsNothingAndIsClosed) {
    fake::addFile(OptionsFile, std::string("-Db\n"));
    fake::failCall(fake::Call::ReadTextFile, 1, 5);
    EXPECT_EQ(optionsAfter("-Da "), "-Da ");
    EXPECT_EQ(fake::textFilesOpen(), 0);  // closed after the failed read
}

// One read of at most 31744 - L bytes, L being the length of the text before it; the
// text may then end inside an option, and gets its blank all the same.
struct ReadRow {
    const char* name;
    int before;  // length of the text before the file
    int fileSize;
    int kept;    // bytes of the file that reach the text
};

class OptionsFileRead : public TableTest<ReadRow, OptionsFileTest> {};

TEST_P(OptionsFileRead, SingleReadStopsAt31744Bytes) {
    fake::addFile(OptionsFile, std::string(row().fileSize - 1, 'x') + "Z");
    std::string before(row().before, 'j');
    std::string text = optionsAfter(before);
    std::string expected = before + std::string(row().kept, 'x');
    if (row().kept == row().fileSize) expected.back() = 'Z';
    if (row().kept > 0) expected += ' ';
    EXPECT_EQ(text, expected);
    EXPECT_LE(fake::callCount(fake::Call::ReadTextFile), 1);
    EXPECT_EQ(fake::textFilesOpen(), 0);
}

const ReadRow readRows[] = {
    {"a large file alone", 0, 40000, 31744},
    {"a large file behind 4", 4, 40000, 31740},
    {"exactly the room", 4, 31740, 31740},
    {"one byte more", 4, 31741, 31740},
    {"one byte of room", 31743, 3, 1},
    {"no room", 31744, 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileRead, ::testing::ValuesIn(readRows), RowName());

// With UTF-8 texts a read that stops inside a character leaves that character out.
struct CutReadRow {
    const char* name;
    int utf8;
    const char* file;
    const char* text;
};

class OptionsFileCutRead : public TableTest<CutReadRow, OptionsFileTest> {};

TEST_P(OptionsFileCutRead, ReadThatStopsInsideACharacterLeavesItOut) {
    setTextsAreUtf8(row().utf8);
    fake::addFile(OptionsFile, std::string(row().file));
    char text[11] = {};  // room for 9 bytes of the file
    readOptionsFile(state.exe.exePath, text, sizeof text);
    EXPECT_STREQ(text, row().text);
    setTextsAreUtf8(0);
}

const CutReadRow cutReadRows[] = {
    {"UTF-8, stopped inside a character", 1, "-Da=\xE5\xB1\xB1\xE5\xB1\xB1", "-Da=\xE5\xB1\xB1 "},
    {"UTF-8, stopped after a whole character", 1, "-Da=x\xE5\xB1\xB1\xE5", "-Da=x\xE5\xB1\xB1 "},
    {"8-bit texts: the bytes as read", 0, "-Da=\xE5\xB1\xB1\xE5\xB1\xB1", "-Da=\xE5\xB1\xB1\xE5\xB1 "},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileCutRead, ::testing::ValuesIn(cutReadRows), RowName());

// A smaller buffer bounds the read as well: the file's bytes, the blank and the
// terminator stay inside it.
TEST_F(OptionsFileTest, ReadStaysInsideASmallerBuffer) {
    fake::addFile(OptionsFile, std::string("abcdefghijklmnopqrstuvwxyz"));
    char text[16] = {};
    readOptionsFile(state.exe.exePath, text, sizeof text);
    EXPECT_STREQ(text, "abcdefghijklmn ");
}

// Beside an executable whose path leaves no room for the options file's name within 260
// bytes, no file of that name can be opened: it is skipped like a missing one.
struct OptionsPathLimitRow {
    const char* name;
    int exeLength;
};

class OptionsFileAtThePathLimit : public TableTest<OptionsPathLimitRow, OptionsFileTest> {};

TEST_P(OptionsFileAtThePathLimit, NameBeyondItIsNotOpened) {
    std::string exe = "C:\\" + std::string(row().exeLength - 3 - 4, 'd') + ".exe";
    useExecutable(exe);
    std::string file = exe.substr(0, exe.size() - 3) + "pvx.ini";
    fake::addFile(file, std::string("-Da\n"));
    bool fits = file.size() < 260;
    EXPECT_EQ(optionsAfter(""), fits ? "-Da " : "");
    EXPECT_EQ(fake::callCount(fake::Call::OpenTextFile), fits ? 1 : 0);
}

const OptionsPathLimitRow pathLimitRows[] = {
    {"executable path of 255", 255},
    {"executable path of 256", 256},
};
INSTANTIATE_TEST_SUITE_P(Rows, OptionsFileAtThePathLimit, ::testing::ValuesIn(pathLimitRows),
                         RowName());

// The user's own options file: after the shipped one, so that its -Xmx comes last; its
// name with placeholders; a missing one adds nothing and is logged.
TEST_F(OptionsFileTest, TheUserOptionsFileComesAfterTheShippedOne) {
    ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
    fake::setEnv("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
    config(JvmOptions, "-Xss1m");
    config(UserOptionsFile, "%APPDATA%\\App\\app.vmoptions");
    fake::addFile(OptionsFile, std::string("-Xmx256m\n"));
    fake::addFile("C:\\Users\\u\\AppData\\Roaming\\App\\app.vmoptions", std::string("# mine\r\n-Xmx2g\n"));
    ASSERT_TRUE(assemble());
    EXPECT_NE(std::string(state.child.childArgs).find("-Xss1m -Xmx256m -Xmx2g -jar"), std::string::npos)
        << state.child.childArgs;
    fake::removeEntry("C:\\Users\\u\\AppData\\Roaming\\App\\app.vmoptions");
    state.child.childArgs[0] = 0;
    ASSERT_TRUE(assemble());
    EXPECT_NE(std::string(state.child.childArgs).find("-Xss1m -Xmx256m -jar"), std::string::npos)
        << state.child.childArgs;
    stopDebugLog();
    EXPECT_NE(logText().find("User options:\tC:\\Users\\u\\AppData\\Roaming\\App\\app.vmoptions\n"),
              std::string::npos);
    EXPECT_NE(logText().find("User options:\tC:\\Users\\u\\AppData\\Roaming\\App\\app.vmoptions (missing)\n"),
              std::string::npos);
}

// Without the key nothing changes: no read, no log line.
TEST_F(OptionsFileTest, WithoutTheKeyNoUserFileIsRead) {
    ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
    fake::addFile(OptionsFile, std::string("-Xmx256m\n"));
    ASSERT_TRUE(assemble());
    stopDebugLog();
    EXPECT_EQ(logText().find("User options:"), std::string::npos);
    EXPECT_EQ(fake::textFilesOpened(), 1);
}
