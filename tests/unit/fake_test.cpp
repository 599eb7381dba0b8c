// The fake platform's own logic, where a fault would make launcher tests pass or fail for
// the wrong reason: paths, listings, text-mode reads, registry views and sizes, the
// environment and directory size rules, the message loop and failure injection.
#include <cstring>

#include "fixture.h"
#include "tests/platform/text_mode_reads.h"

namespace {

class FakeTest : public LauncherTest {};

// One runtime's program, the current directory in its home.
class FakePaths : public FakeTest {
protected:
    // The base set-up runs first, so the file and the directory below are added on top of the
    // state it leaves.
    void SetUp() override {
        FakeTest::SetUp();
        fake::addFile("C:\\Rt\\bin\\javaw.exe", 1000);
        fake::setCurrentDir("C:\\Rt");
    }
};

struct PathRow {
    const char* path;
    // What queryFileStatus must return, 1 or 0; it is an int because it is compared with the
    // call's own result.
    int exists;
};

class Paths : public TableTest<PathRow, FakePaths> {};

TEST_P(Paths, FollowWindowsRules) {
    FileStatus status = {};
    EXPECT_EQ(queryFileStatus(row().path, &status), row().exists) << row().path;
}

// Relative rows resolve against C:\Rt, and a path that starts with one backslash takes only the
// drive from it. In "C:\Rt\.\x\..\bin\javaw.exe" the dot is dropped and ".." cancels x, though no
// folder x was added. A trailing backslash still finds the folder, a question mark is no wildcard
// in a status query, and an empty path does not stand for the current directory.
const PathRow pathRows[] = {
    {"C:\\Rt\\bin\\javaw.exe", 1},      {"c:\\rt\\BIN\\JavaW.EXE", 1},
    {"C:/Rt/bin/javaw.exe", 1},         {"C:\\Rt\\\\bin\\javaw.exe", 1},
    {"C:\\Rt\\.\\x\\..\\bin\\javaw.exe", 1}, {"bin\\javaw.exe", 1},
    {"\\Rt\\bin\\javaw.exe", 1},        {"C:\\Rt\\bin\\", 1},
    {"C:\\Rt\\bin\\java.exe", 0},       {"D:\\Rt\\bin\\javaw.exe", 0},
    {"C:\\Rt\\bin\\jav?w.exe", 0},      {"", 0},
};
// The rows have no name member, so the test names are made from the path.
INSTANTIATE_TEST_SUITE_P(Rows, Paths, ::testing::ValuesIn(pathRows), RowNameFrom<&PathRow::path>());

TEST_F(FakePaths, StatusTellsFoldersFromFilesAndRefusesLongPaths) {
    FileStatus status = {};
    ASSERT_EQ(queryFileStatus("C:\\RT\\BIN", &status), 1);
    EXPECT_EQ(status.isFolder, 1);
    ASSERT_EQ(queryFileStatus("C:\\Rt\\bin\\javaw.exe", &status), 1);
    EXPECT_EQ(status.size, 1000u);
    EXPECT_EQ(status.isFolder, 0);
    // Three characters of drive and root plus 257 make 260, which leaves no room for the
    // terminator in a 260-byte path. The file is added all the same, so the refusal below comes
    // from the length and not from a missing file.
    std::string longPath = "C:\\" + std::string(257, 'a');
    fake::addFile(longPath, 1);
    EXPECT_EQ(queryFileStatus(longPath.c_str(), &status), 0);
    EXPECT_EQ(fake::lastErrorCode(), ErrorFilenameTooLong);
}

struct ListingRow {
    const char* pattern;
    // The expected entries joined with single spaces, in the order the files were added; empty
    // when nothing matches.
    const char* names;
};

class Listings : public TableTest<ListingRow, FakeTest> {
protected:
    // The set-up mixes cases that a matcher could confuse: an upper-case extension, a folder whose
    // name looks like a jar, a file inside that folder that must not show up in its parent's
    // listing, and a jar in the root.
    void SetUp() override {
        FakeTest::SetUp();
        fake::addFile("C:\\Lib\\b.jar", 1);
        fake::addFile("C:\\Lib\\A.JAR", 1);
        fake::addFile("C:\\Lib\\notes.txt", 1);
        fake::addFolder("C:\\Lib\\sub.jar");
        fake::addFile("C:\\Lib\\sub.jar\\deep.jar", 1);
        fake::addFile("C:\\top.jar", 1);
    }
};

TEST_P(Listings, MatchPatternsInInsertionOrder) {
    char name[64];
    std::string names;
    // Opening already writes the first match into name, so the loop adds entries from the second
    // on. When the result is null, name is never read, as it has not been initialised here.
    Listing listing = openListing(row().pattern, name, sizeof name);
    if (listing) {
        names = name;
        while (nextListingEntry(listing, name, sizeof name)) names += std::string(" ") + name;
        closeListing(listing);
    }
    EXPECT_EQ(names, row().names) << row().pattern;
    // Holds for both outcomes: a listing that was opened is closed above, and one without matches
    // must not count as open.
    EXPECT_EQ(fake::listingsOpen(), 0);
}

// Only the patterns "*" and "*.*" bring up the two dot entries, and both give the same list. In
// "?.jar" the question mark stands for one character, so b.jar and A.JAR match and sub.jar does
// not. A missing folder, or a file used as a folder, gives no listing rather than an error of its
// own.
const ListingRow listingRows[] = {
    {"C:\\Lib\\*.jar", "b.jar A.JAR sub.jar"},
    {"C:\\Lib\\*", ". .. b.jar A.JAR notes.txt sub.jar"},
    {"C:\\Lib\\*.*", ". .. b.jar A.JAR notes.txt sub.jar"},
    {"c:/lib/?.jar", "b.jar A.JAR"},
    {"C:\\Lib\\*t*", "notes.txt"},
    {"C:\\Lib\\b.jar", "b.jar"},
    {"C:\\*.jar", "top.jar"},
    {"C:\\Lib\\*.exe", ""},
    {"C:\\None\\*", ""},
    {"C:\\Lib\\notes.txt\\*", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, Listings, ::testing::ValuesIn(listingRows),
                         RowNameFrom<&ListingRow::pattern>());

TEST_F(FakeTest, ListingCutsNamesToCapacity) {
    fake::addFile("C:\\Lib\\abcdef.jar", 1);
    char name[5];
    // The fill makes sure that a terminator found below was written by the call and was not there
    // by chance.
    std::memset(name, 'x', sizeof name);
    Listing listing = openListing("C:\\Lib\\*.jar", name, sizeof name);
    ASSERT_NE(listing, nullptr);
    // Capacity counts the terminator: of "abcdef.jar" four characters and a NUL fit into five
    // bytes. The cut name is still delivered as a match, and the listing then ends as usual.
    EXPECT_STREQ(name, "abcd");
    EXPECT_EQ(nextListingEntry(listing, name, sizeof name), 0);
    closeListing(listing);
}

// The simulator's text mode against the table the Windows layer is held to under Wine
// (tests/platform/text_mode_reads.h).
class TextModeReads : public TableTest<TextModeRead> {};

TEST_P(TextModeReads, AnswerAsTheWindowsLayerDoes) {
    // The content is built from pointer and length, so a NUL among the bytes would not end it
    // early.
    fake::addFile("C:\\App\\run.pvx.ini", std::string(row().bytes, static_cast<size_t>(row().length)));
    int fd = openTextFile("C:\\App\\run.pvx.ini");
    ASSERT_GE(fd, 0);
    char buffer[64];
    // The first read asks for the row's count, which must not exceed the 64 bytes of the buffer.
    // Reading in two steps shows what a short read leaves for the next one.
    int got = readTextFile(fd, buffer, row().count);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)),
              std::string(row().first, static_cast<size_t>(row().firstLength)));
    // The second read asks for the whole buffer, so it must return all that the first left over; a
    // row's rest therefore has to fit into 64 bytes.
    got = readTextFile(fd, buffer, sizeof buffer);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)),
              std::string(row().rest, static_cast<size_t>(row().restLength)));
    closeFile(fd);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextModeReads, ::testing::ValuesIn(textModeReads), RowName());

TEST_F(FakeTest, TextModeOpenFailsOnAFolderAndAMissingFile) {
    EXPECT_EQ(openTextFile("C:\\App"), -1);
    EXPECT_EQ(openTextFile("C:\\App\\none.ini"), -1);
    // Read after the second open only, so the code 2 belongs to the missing file; for the folder
    // just the result is checked.
    EXPECT_EQ(fake::lastErrorCode(), 2u);
}

// The platform call takes a va_list, so this wrapper collects the arguments for it. Their types
// must match the format, as nothing checks them at compile time.
void writeLine(LogStream log, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLogStream(log, format, arguments);
    va_end(arguments);
}

TEST_F(FakeTest, LogStreamAppendsInTextMode) {
    fake::addFile("C:\\App\\pravonix.log", std::string("old\r\n"));
    LogStream log = openLogStream("C:\\App\\pravonix.log");
    ASSERT_NE(log, nullptr);
    writeLine(log, "A:\t%s %d\n", "x", 7);
    // The value brings its own line end. Text mode turns each \n into \r\n and leaves the \r
    // before it alone, so "Text.\r\n" is stored as "Text.\r\r\n", followed by the \r\n of the
    // format's own \n.
    writeLine(log, "Error:\t\t%s\n", "Text.\r\n");
    closeLogStream(log);
    EXPECT_EQ(logBytes(), "old\r\nA:\tx 7\r\nError:\t\tText.\r\r\n\r\n");
    // Reading back folds each \r\n into \n, which leaves the one extra \r of the value in place.
    EXPECT_EQ(logText(), "old\nA:\tx 7\nError:\t\tText.\r\n\n");
    EXPECT_EQ(fake::eventsWithPrefix("log-"),
              (std::vector<std::string>{"log-open:C:\\App\\pravonix.log", "log-close"}));
    // The two ways to fail differ in their code: 3 when the folder does not exist, and the code
    // given to setUnopenable when the file itself is barred.
    EXPECT_EQ(openLogStream("C:\\Gone\\pravonix.log"), nullptr);
    EXPECT_EQ(fake::lastErrorCode(), 3u);
    fake::setUnopenable("C:\\App\\pravonix.log", 5);
    EXPECT_EQ(openLogStream("C:\\App\\pravonix.log"), nullptr);
    EXPECT_EQ(fake::lastErrorCode(), 5u);
}

// The launcher's log formatter knows %s, %.*s, %d, %u and %%: a line in any other form
// would reach the real log as its raw text, so the fake refuses it.
TEST_F(FakeTest, LogStreamTakesOnlyTheFormsTheFormatterKnows) {
    LogStream log = openLogStream("C:\\App\\pravonix.log");
    ASSERT_NE(log, nullptr);
    writeLine(log, "A:\t%s %.*s %d %u %%\n", "x", 2, "yzz", -7, 7u);
    EXPECT_TRUE(fake::misuses().empty());
    EXPECT_EQ(logText(), "A:\tx yz -7 7 %\n");
    writeLine(log, "B:\t%x\n", 10u);
    writeLine(log, "C:\t%ld\n", 10L);
    // Each refused line counts as one misuse and leaves no text at all, not even its label, so the
    // log still ends after the first line.
    EXPECT_EQ(fake::misuses().size(), 2u);
    EXPECT_EQ(logText(), "A:\tx yz -7 7 %\n");
    closeLogStream(log);
    fake::reset();  // the misuses were the point
}

TEST_F(FakeTest, FolderAndCopyRules) {
    fake::addFile("C:\\Rt\\bin\\javaw.exe", std::string("MZ program"));
    EXPECT_EQ(makeFolder("C:\\Rt\\pravonix-tmp"), 1);
    EXPECT_EQ(makeFolder("C:\\Rt\\pravonix-tmp"), 0);       // exists
    EXPECT_EQ(makeFolder("C:\\Nope\\pravonix-tmp"), 0);     // no parent
    EXPECT_EQ(copyFile("C:\\Rt\\bin\\javaw.exe", "C:\\Rt\\pravonix-tmp\\run.exe"), 1);
    EXPECT_EQ(fake::fileContent("C:\\Rt\\pravonix-tmp\\run.exe"), "MZ program");
    EXPECT_EQ(copyFile("C:\\Rt\\bin\\none.exe", "C:\\Rt\\pravonix-tmp\\x.exe"), 0);
    EXPECT_EQ(copyFile("C:\\Rt\\bin\\javaw.exe", "C:\\Nope\\x.exe"), 0);
    EXPECT_EQ(copyFile("C:\\Rt\\bin\\javaw.exe", "C:\\Rt\\pravonix-tmp"), 0);  // a folder
    // From here the copy behaves like a running program: it can be neither overwritten nor
    // deleted, and the refused copy sets 32, a sharing violation.
    fake::lockFile("C:\\Rt\\pravonix-tmp\\run.exe");
    EXPECT_EQ(copyFile("C:\\Rt\\bin\\javaw.exe", "C:\\Rt\\pravonix-tmp\\run.exe"), 0);
    EXPECT_EQ(fake::lastErrorCode(), 32u);
    deleteFile("C:\\Rt\\pravonix-tmp\\run.exe");
    // The test does not look at a result of deleteFile; whether the file is still there tells the
    // outcome.
    EXPECT_TRUE(fake::fileExists("C:\\Rt\\pravonix-tmp\\run.exe"));
    fake::addFile("C:\\Rt\\pravonix-tmp\\other.exe", 5);
    // Deleting finds the file whatever the case of the path, as the status query does.
    deleteFile("c:\\rt\\PRAVONIX-TMP\\other.exe");
    EXPECT_FALSE(fake::fileExists("C:\\Rt\\pravonix-tmp\\other.exe"));
    fake::denyWrites("C:\\Ro");
    EXPECT_EQ(makeFolder("C:\\Ro\\pravonix-tmp"), 0);
    EXPECT_EQ(fake::lastErrorCode(), 5u);
}

// As the platform smoke test finds the real system: a folder, a file, a link; a held
// file is read and started but neither deleted nor replaced until its last hold goes.
TEST_F(FakeTest, EntryKindsAndHeldFiles) {
    fake::addFolder("C:\\Rt\\plain");
    fake::addFolder("C:\\Rt\\linked");
    fake::makeReparsePoint("C:\\Rt\\linked");
    fake::addFile("C:\\Rt\\copy.exe", std::string("MZ-launcher"));
    EXPECT_EQ(entryKind("C:\\Rt\\plain"), EntryPlainFolder);
    // A link to a folder gets the same answer as a file, so only a real folder is
    // EntryPlainFolder. A missing parent, further down, is no different from a missing entry.
    EXPECT_EQ(entryKind("C:\\Rt\\linked"), EntryOther);
    EXPECT_EQ(entryKind("C:\\Rt\\copy.exe"), EntryOther);
    EXPECT_EQ(entryKind("C:\\Rt\\none"), EntryAbsent);
    EXPECT_EQ(entryKind("C:\\None\\none"), EntryAbsent);
    EXPECT_EQ(holdFile("C:\\Rt\\plain"), nullptr);
    EXPECT_EQ(fake::lastErrorCode(), 5u);
    EXPECT_EQ(holdFile("C:\\Rt\\none.exe"), nullptr);
    EXPECT_EQ(fake::lastErrorCode(), 2u);

    Handle first = holdFile("C:\\Rt\\copy.exe");
    Handle second = holdFile("C:\\Rt\\copy.exe");
    ASSERT_TRUE(first && second);
    char bytes[8];
    // The file has 11 bytes, so reads of 8 return 8, then 3, then 0 at its end. No terminator is
    // written, which is why the strings are built with a count.
    EXPECT_EQ(readHeldFile(first, bytes, sizeof bytes), 8);
    EXPECT_EQ(std::string(bytes, 8), "MZ-launc");
    EXPECT_EQ(readHeldFile(first, bytes, sizeof bytes), 3);
    EXPECT_EQ(readHeldFile(first, bytes, sizeof bytes), 0);
    EXPECT_EQ(readHeldFile(second, bytes, 2), 2);  // each hold reads from its own position
    EXPECT_EQ(std::string(bytes, 2), "MZ");
    fake::addFile("C:\\Rt\\other.exe", 5);
    EXPECT_EQ(copyFile("C:\\Rt\\copy.exe", "C:\\Rt\\other.exe"), 1) << "a held file is read";
    // Being held matters only for the target: the same file was just copied from, but copying onto
    // it fails with 32.
    EXPECT_EQ(copyFile("C:\\Rt\\other.exe", "C:\\Rt\\copy.exe"), 0);
    EXPECT_EQ(fake::lastErrorCode(), 32u);
    deleteFile("C:\\Rt\\copy.exe");
    EXPECT_EQ(fake::lastErrorCode(), 32u);
    closeHandle(first);
    // Holds are counted per file. Closing the first leaves one, which is enough to refuse the
    // deletion; only after the second close does it succeed.
    EXPECT_EQ(fake::fileHolds("C:\\Rt\\copy.exe"), 1);
    deleteFile("C:\\Rt\\copy.exe");
    EXPECT_TRUE(fake::fileExists("C:\\Rt\\copy.exe")) << "one hold is left";
    closeHandle(second);
    EXPECT_EQ(fake::openHandleCount(), 0);
    deleteFile("C:\\Rt\\copy.exe");
    EXPECT_FALSE(fake::fileExists("C:\\Rt\\copy.exe"));
}

struct ModuleFileNameRow {
    const char* name;
    unsigned capacity;
    // The length without terminator when the name fits, and the capacity itself when it was cut.
    unsigned result;
    const char* text;
    unsigned error;
};

class ModuleFileName : public TableTest<ModuleFileNameRow, FakeTest> {};

TEST_P(ModuleFileName, CutsLikeModernWindows) {
    fake::setModulePath("C:\\App\\run.exe");  // 14 characters
    char buffer[260];
    // Cleared first, so that a 0 afterwards means the call set no error and a 122 must come from
    // the call.
    fake::setLastErrorCode(0);
    EXPECT_EQ(moduleFileName(ownModule(), buffer, row().capacity), row().result) << row().capacity;
    EXPECT_STREQ(buffer, row().text) << row().capacity;
    EXPECT_EQ(fake::lastErrorCode(), row().error) << row().capacity;
}

// The path has 14 characters. Capacity 15 and capacity 14 both return 14, though the second lost
// its last letter to the terminator, so a caller must compare the result with the capacity or look
// for error 122.
const ModuleFileNameRow moduleFileNameRows[] = {
    {"ample room", 260, 14, "C:\\App\\run.exe", 0},
    {"room for the terminator", 15, 14, "C:\\App\\run.exe", 0},
    {"no room for the terminator", 14, 14, "C:\\App\\run.ex", 122},
    {"far too small", 5, 5, "C:\\A", 122},
};
INSTANTIATE_TEST_SUITE_P(Rows, ModuleFileName, ::testing::ValuesIn(moduleFileNameRows), RowName());

TEST_F(FakeTest, EnvironmentAndDirectorySizeRules) {
    fake::setEnv("Path", "C:\\Win");  // 6 characters
    char buffer[16];
    // On success the result is the length without terminator, 6. When the buffer is too small it
    // is the size needed with the terminator, 7, and the buffer stays untouched, which the fill of
    // x below makes visible.
    EXPECT_EQ(getEnvironmentVariable("PATH", buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "C:\\Win");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(getEnvironmentVariable("path", buffer, 6), 7u);  // needs the terminator too
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(getEnvironmentVariable("Missing", buffer, sizeof buffer), 0u);
    EXPECT_EQ(setEnvironmentVariable("", "x"), 0);
    EXPECT_EQ(setEnvironmentVariable("A=B", "x"), 0);
    // Names ignore case, so this replaces the value of Path instead of adding a second variable.
    EXPECT_EQ(setEnvironmentVariable("pATH", "C:\\Win;C:\\Rt"), 1);
    EXPECT_EQ(fake::env("Path"), std::optional<std::string>("C:\\Win;C:\\Rt"));
    // A null value removes the variable, and removing counts as success.
    EXPECT_EQ(setEnvironmentVariable("Path", nullptr), 1);
    EXPECT_FALSE(fake::env("Path"));

    fake::setCurrentDir("C:\\Start");  // 8 characters
    EXPECT_EQ(currentDirectory(buffer, 9), 8u);
    EXPECT_STREQ(buffer, "C:\\Start");
    std::memset(buffer, 'x', sizeof buffer);
    // Same convention as for variables: 9 bytes are enough and return 8, while 8 bytes return the
    // 9 that are needed.
    EXPECT_EQ(currentDirectory(buffer, 8), 9u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(changeDirectory("C:\\Nowhere"), -1);
    EXPECT_EQ(fake::currentDir(), "C:\\Start");
    // From C:\Start the ".." leads to the root, App goes down again and the final dot changes
    // nothing, so C:\App is stored in its resolved form. The failed change before it left the
    // directory as it was.
    EXPECT_EQ(changeDirectory("..\\App\\."), 0);
    EXPECT_EQ(fake::currentDir(), "C:\\App");
}

const char* const JavaSoftJre = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

// One runtime in each view of the machine's registry.
class FakeRegistryViews : public FakeTest {
protected:
    // The versions differ between the views, so the name that is listed tells which view was
    // opened.
    void SetUp() override {
        FakeTest::SetUp();
        fake::addRegistryKey(RegLocalMachine, std::string(JavaSoftJre) + "\\1.8.0_71", fake::View32);
        fake::addRegistryKey(RegLocalMachine, std::string(JavaSoftJre) + "\\1.8.0_66", fake::View64);
    }
};

struct RegistryViewRow {
    const char* name;
    bool wow64;
    int view64;
    // The only subkey the opened view may show; a second one would mean that the views are mixed.
    const char* first;
};

class RegistryViews : public TableTest<RegistryViewRow, FakeRegistryViews> {};

TEST_P(RegistryViews, ExistOnlyUnderWow64) {
    fake::setWow64(row().wow64);
    RegKey opened = nullptr;
    ASSERT_EQ(openRegistryKey(RegLocalMachine, JavaSoftJre, row().view64, &opened), 0);
    char name[32];
    unsigned length = sizeof name;
    EXPECT_EQ(enumRegistrySubkey(opened, 0, name, &length), 0);
    EXPECT_STREQ(name, row().first) << row().wow64 << row().view64;
    // The call replaced length with the length of the name, so the capacity has to be set again
    // before the next call.
    length = sizeof name;
    // Code 259 says there are no more entries. It is the call's result, not the last-error code.
    EXPECT_EQ(enumRegistrySubkey(opened, 1, name, &length), 259);
    closeRegistryKey(opened);
    EXPECT_EQ(fake::registryKeysOpen(), 0);
    ASSERT_EQ(fake::registryOpens().size(), 1u);
    // The record keeps the flag as the caller passed it, even in the row without WOW64, where it
    // has no effect on the keys found.
    EXPECT_EQ(fake::registryOpens()[0].view64, row().view64 != 0);
}

// Without WOW64 there is one view, and it shows the keys that were added under View32, whatever
// the flag says.
const RegistryViewRow registryViewRows[] = {
    {"WOW64, the 64-bit view", true, 1, "1.8.0_66"},
    {"WOW64, the default view", true, 0, "1.8.0_71"},
    {"no WOW64, the 64-bit flag", false, 1, "1.8.0_71"},
    {"no WOW64, the default view", false, 0, "1.8.0_71"},
};
INSTANTIATE_TEST_SUITE_P(Rows, RegistryViews, ::testing::ValuesIn(registryViewRows), RowName());

TEST_F(FakeRegistryViews, MissingKeysAnswerNotFound) {
    const char* key = JavaSoftJre;
    RegKey missing = nullptr;
    EXPECT_EQ(openRegistryKey(RegLocalMachine, "SOFTWARE\\IBM", 0, &missing), 2);
    EXPECT_EQ(openRegistryKey(RegCurrentUser, key, 0, &missing), 2);
}

TEST_F(FakeTest, RegistryLengthsInAndOut) {
    const char* key = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    fake::addRegistryKey(RegLocalMachine, std::string(key) + "\\1.6.0_45");
    fake::addRegistryKey(RegLocalMachine, std::string(key) + "\\1.6.0");
    fake::setRegistryString(RegLocalMachine, std::string(key) + "\\1.6.0", "JavaHome", "C:\\Jre");
    RegKey opened = nullptr;
    ASSERT_EQ(openRegistryKey(RegLocalMachine, key, 0, &opened), 0);
    char name[16];
    unsigned length = 8;  // "1.6.0_45" needs 9 with the terminator
    // Index 0 is the key that was added first. The call answers 234, more data, when the name does
    // not fit.
    EXPECT_EQ(enumRegistrySubkey(opened, 0, name, &length), 234);
    length = 9;
    EXPECT_EQ(enumRegistrySubkey(opened, 0, name, &length), 0);
    // For subkey names the length going in counts the terminator and the length coming out does
    // not: 9 in, 8 out.
    EXPECT_EQ(length, 8u);
    EXPECT_STREQ(name, "1.6.0_45");
    length = sizeof name;
    EXPECT_EQ(enumRegistrySubkey(opened, 1, name, &length), 0);
    EXPECT_STREQ(name, "1.6.0");
    closeRegistryKey(opened);

    ASSERT_EQ(openRegistryKey(RegLocalMachine, (std::string(key) + "\\1.6.0").c_str(), 0, &opened), 0);
    unsigned char data[16];
    unsigned size = 7;  // "C:\Jre" and its NUL need 7
    EXPECT_EQ(queryRegistryValue(opened, "javahome", data, &size), 0);
    // For values the size counts the NUL both ways, unlike the names above: 7 in, 7 out.
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "C:\\Jre");
    size = 6;
    EXPECT_EQ(queryRegistryValue(opened, "JavaHome", data, &size), 234);
    // A buffer that is too small still learns the size it needs, so a caller can allocate and ask
    // again.
    EXPECT_EQ(size, 7u);
    size = sizeof data;
    EXPECT_EQ(queryRegistryValue(opened, "Other", data, &size), 2);
    closeRegistryKey(opened);
}

// Timer callbacks receive nothing but the window, so the child they watch and the ticks they count
// are shared through these two variables. A test that checks the count must set it to 0 first,
// since it carries over from earlier tests.
ChildProcess loopChild;
int loopTicks;

// Polls the child on each tick. Once it has ended, the timer stops and the quit message makes a
// later pumpMessage return 0.
void endWhenChildEnds(Window window) {
    loopTicks++;
    if (processHasEnded(loopChild.process)) {
        stopTimer(window);
        postQuitMessage();
    }
}

void quitAtOnce(Window window) {
    loopTicks++;
    stopTimer(window);
    postQuitMessage();
}

// Never stops the timer or quits, so it only makes time pass; whoever pumps has to end the loop.
void keepRunning(Window) { loopTicks++; }

struct ScriptedChildRow {
    const char* name;
    unsigned long code;
    // The tick from which the child counts as ended; 0 means it has ended before the first message
    // is pumped.
    int atTick;
};

class ScriptedChild : public TableTest<ScriptedChildRow, FakeTest> {};

TEST_P(ScriptedChild, EndsAtItsScriptedTick) {
    fake::setChildExit(row().code, row().atTick);
    // An array and not a literal, as createChildProcess takes a writable command line.
    char commandLine[] = "\"C:\\App\\run.exe\" ";
    ASSERT_EQ(createChildProcess(commandLine, 0, &loopChild), 1);
    // Time moves only with timer ticks, so a timer is needed even though its callback does nothing
    // for the test. Each pump below advances by one tick.
    ASSERT_EQ(startTimer(createSplashWindow(ownModule()), keepRunning), 1);
    for (int tick = 0; tick <= 3; tick++) {
        if (tick > 0) {
            ASSERT_EQ(pumpMessage(), 1);
        }
        bool ended = tick >= row().atTick;
        EXPECT_EQ(processHasEnded(loopChild.process), ended ? 1 : 0) << row().code << " " << tick;
        EXPECT_EQ(processExitCode(loopChild.process), ended ? row().code : StillActive)
            << row().code << " " << tick;
    }
    closeHandle(loopChild.thread);
    closeHandle(loopChild.process);
}

// Exit code 259 equals StillActive, so in the second row processExitCode answers the same before
// and after the end, and only processHasEnded can tell the two apart.
const ScriptedChildRow scriptedChildRows[] = {
    {"exit code 3 at tick 2", 3, 2},
    {"exit code 259 at tick 1", 259, 1},
    {"exit code 0 from the start", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, ScriptedChild, ::testing::ValuesIn(scriptedChildRows), RowName());

TEST_F(FakeTest, MessageLoopTicksUntilQuitAndFlagsAHang) {
    Window window = createSplashWindow(ownModule());
    Window app = fake::addWindow("App", fake::childProcessId(), false);
    fake::showWindowAtTick(app, 2);
    fake::setChildExit(3, 2);
    char commandLine[] = "\"C:\\App\\run.exe\" x";
    ASSERT_EQ(createChildProcess(commandLine, 32, &loopChild), 1);
    loopTicks = 0;
    ASSERT_EQ(startTimer(window, endWhenChildEnds), 1);
    ASSERT_EQ(pumpMessage(), 1);
    EXPECT_EQ(windowHasVisibleStyle(app), 0);
    int pumps = 1;
    while (pumpMessage()) pumps++;
    // The first pump is tick 1, with the window still hidden. The second is tick 2: the window
    // shows, the child ends and the callback posts the quit. The third pump takes the quit and
    // returns 0, so it is not counted.
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(loopTicks, 2);
    EXPECT_EQ(windowHasVisibleStyle(app), 1);
    EXPECT_FALSE(fake::hung());
    EXPECT_EQ(pumpMessage(), 0);  // no timer, no quit: the real loop would wait for ever
    EXPECT_TRUE(fake::hung());
    ASSERT_EQ(fake::children().size(), 1u);
    EXPECT_EQ(fake::children()[0].commandLine, "\"C:\\App\\run.exe\" x");
    EXPECT_EQ(fake::children()[0].creationFlags, 32u);
    EXPECT_EQ(fake::children()[0].currentDir, "C:\\Start");
    closeHandle(loopChild.thread);
    closeHandle(loopChild.process);
    // The handles must be closed in the order in which the test did it, the thread before the
    // process.
    EXPECT_EQ(fake::eventsWithPrefix("close-"),
              (std::vector<std::string>{"close-thread", "close-process"}));
    EXPECT_EQ(fake::openHandleCount(), 0);
}

TEST_F(FakeTest, EndlessLoopStopsAtTheTickCap) {
    ASSERT_EQ(startTimer(createSplashWindow(ownModule()), keepRunning), 1);
    while (pumpMessage()) {
    }
    EXPECT_TRUE(fake::hung());
    // Nothing here ever posts a quit, so the loop ends only because the fake gives up after 10000
    // ticks, returns 0 and marks the run as hung.
    EXPECT_EQ(fake::ticks(), 10000);
}

TEST_F(FakeTest, MessageBoxDispatchesTicksFromItsModalLoop) {
    // Five ticks are on offer while the box is open, but the callback quits on the first, so only
    // one is dispatched.
    fake::setTicksDuringMessageBox(5);
    loopTicks = 0;
    ASSERT_EQ(startTimer(createSplashWindow(ownModule()), quitAtOnce), 1);
    showMessageBox("text", "title", 0);
    EXPECT_EQ(loopTicks, 1);  // the quit ends the box's dispatching
    EXPECT_EQ(fake::events().back(), "quit");
    // The quit taken up inside the box is still there for the outer loop, which ends at once. That
    // is why this 0 is no hang, unlike a 0 with neither timer nor quit.
    EXPECT_EQ(pumpMessage(), 0);
    EXPECT_FALSE(fake::hung());
}

TEST_F(FakeTest, ChildStartChecksTheProgram) {
    fake::setEnv("JAVA_TOOL", "x");
    char missing[] = "\"C:\\Rt\\bin\\javaw.exe\" -jar app.jar";
    ChildProcess child = {};
    // The program is the quoted part at the start of the line, and it must exist as a file. The
    // same line succeeds below once the file is added.
    EXPECT_EQ(createChildProcess(missing, 0, &child), 0);
    EXPECT_EQ(fake::lastErrorCode(), 2u);
    fake::addFile("C:\\Rt\\bin\\javaw.exe", 10);
    ASSERT_EQ(createChildProcess(missing, 0, &child), 1);
    EXPECT_EQ(child.processId, 4242u);
    // The child's record holds the environment at its start, here just the one variable that was
    // set.
    EXPECT_EQ(fake::children()[0].environment,
              (std::vector<std::pair<std::string, std::string>>{{"JAVA_TOOL", "x"}}));
    // The quoted path and the space take 22 characters, and 22 + 32745 = 32767. With the
    // terminator that is one more than the 32767 a command line may have, so the start is refused
    // though the program exists.
    std::string tooLong = "\"C:\\Rt\\bin\\javaw.exe\" " + std::string(32745, 'a');
    ASSERT_EQ(tooLong.size(), 32767u);
    std::vector<char> line(tooLong.begin(), tooLong.end());
    line.push_back(0);
    ChildProcess other = {};
    EXPECT_EQ(createChildProcess(line.data(), 0, &other), 0);
    EXPECT_EQ(fake::lastErrorCode(), ErrorFilenameTooLong);
    // Only the started child has handles to close; the refused start gave none.
    closeHandle(child.thread);
    closeHandle(child.process);
}

struct MutexRow {
    const char* name;
    const char* mutex;
    bool createdBefore;  // this process created the mutex once already
    unsigned error;
};

class Mutexes : public TableTest<MutexRow, FakeTest> {};

TEST_P(Mutexes, ExistAfterTheirFirstCreation) {
    fake::addMutex("Held");
    if (row().createdBefore) {
        ASSERT_NE(createInstanceMutex(row().mutex), nullptr);
    }
    // An odd value beforehand shows that creation sets the code in both cases: 183 when the mutex
    // exists, 0 when it is new. The handle is not null either way, so the code alone tells them
    // apart.
    fake::setLastErrorCode(99);
    EXPECT_NE(createInstanceMutex(row().mutex), nullptr) << row().mutex;
    EXPECT_EQ(fake::lastErrorCode(), row().error) << row().mutex;
}

// "Local\Held" and "Held" are the same mutex, as the prefix only names the default namespace,
// while "held" is a different one.
const MutexRow mutexRows[] = {
    {"held by another program", "Held", false, 183},
    {"held, named in the local namespace", "Local\\Held", false, 183},
    {"new", "Fresh", false, 0},
    {"created before", "Fresh", true, 183},
    {"names keep their case", "held", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, Mutexes, ::testing::ValuesIn(mutexRows), RowName());

TEST_F(FakeTest, MutexInAnUnknownNamespaceIsRefused) {
    // The part before the backslash must be a namespace the system knows; otherwise there is no
    // handle at all.
    EXPECT_EQ(createInstanceMutex("No\\Such"), nullptr);
}

TEST_F(FakeTest, InjectedFailuresHitTheNthCallOnceOrFromThenOn) {
    fake::addFile("C:\\a.txt", 1);
    // One failure hits the second copy only, the other hits the second query and those after it,
    // which gives 1, 0, 1 against 1, 0, 0.
    fake::failCall(fake::Call::CopyFile, 2, 5);
    fake::failCallsFrom(fake::Call::QueryFileStatus, 2, 21);
    int copies[3], queries[3];
    for (int i = 0; i < 3; i++) {
        copies[i] = copyFile("C:\\a.txt", "C:\\b.txt");
        FileStatus status;
        queries[i] = queryFileStatus("C:\\a.txt", &status);
    }
    EXPECT_EQ(std::vector<int>(copies, copies + 3), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(std::vector<int>(queries, queries + 3), (std::vector<int>{1, 0, 0}));
    // The last round's copy succeeds and its query fails, so 21 is the latest code. The failed
    // copy counts as a call too, hence 3 below.
    EXPECT_EQ(fake::lastErrorCode(), 21u);
    EXPECT_EQ(fake::callCount(fake::Call::CopyFile), 3);

    // The registry answers its error and leaves the last-error code alone.
    fake::addRegistryKey(RegLocalMachine, "SOFTWARE");
    fake::failCall(fake::Call::OpenRegistryKey, 1, 5);
    RegKey key = nullptr;
    EXPECT_EQ(openRegistryKey(RegLocalMachine, "SOFTWARE", 0, &key), 5);
    EXPECT_EQ(fake::lastErrorCode(), 21u);
    // The injected failure was for the first open only. This one succeeds, so it is the one that
    // needs closing.
    EXPECT_EQ(openRegistryKey(RegLocalMachine, "SOFTWARE", 0, &key), 0);
    closeRegistryKey(key);
    EXPECT_STREQ(fake::callName(fake::Call::OpenWebPage), "OpenWebPage");
}

// Built on plain TEST without the shared fixture, so it resets the fake itself at both ends. The
// three misuses are the second close of the key, the key passed as a handle, and the file
// descriptor -1.
TEST(FakeMisuse, DoubleClosesAndStrangeHandlesAreRecorded) {
    fake::reset();
    fake::addRegistryKey(RegLocalMachine, "SOFTWARE");
    RegKey key = nullptr;
    ASSERT_EQ(openRegistryKey(RegLocalMachine, "SOFTWARE", 0, &key), 0);
    closeRegistryKey(key);
    EXPECT_TRUE(fake::misuses().empty());
    closeRegistryKey(key);
    closeHandle(reinterpret_cast<Handle>(key));
    closeFile(-1);
    closeListing(nullptr);  // null is no misuse
    EXPECT_EQ(fake::misuses().size(), 3u);
    fake::reset();
    EXPECT_TRUE(fake::misuses().empty());
}

}  // namespace
