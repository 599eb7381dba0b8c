// The simulated machine as preview loads it: registry files in both formats and encodings
// with their views and their errors, environment files, host folders that are read and
// never written, and the free memory the launcher reads.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "simulator/loaders.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty host folder of its own and a fresh simulated machine. Tests write input
// files with write(), hand the returned path to a loader, and check the result through the calls
// the launcher uses, with value() as the shortcut for registry data.
class LoaderTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // The test's name keeps the folders of different tests apart. The same test run again with
        // the same seed gets the same folder, so what an interrupted run left behind is removed
        // before it is created. A parameterized test has a slash in its name, which makes one more
        // folder level; create_directories copes with that.
        folder = fs::temp_directory_path() /
                 ("pvx-loaders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        LauncherTest::TearDown();
    }
    // Name may hold folders, as in "app/lib/real.jar"; they are created on the way. Binary mode
    // keeps each \r\n as given, and the stream is a temporary, so the file is complete and closed
    // before the path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Builds the bytes of a UTF-16 file: the mark FF FE, then each unit with its low byte first,
    // so U+20AC becomes AC 20.
    static std::string utf16(const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }
    // The value's bytes through the platform calls, or "<absent>".
    static std::string value(RegistryRoot root, const char* key, const char* name, bool view64 = false) {
        RegKey handle = nullptr;
        if (openRegistryKey(root, key, view64 ? 1 : 0, &handle) != 0) return "<absent>";
        // Enough for the short values of these tests. LongHexValueOverManyLines has to read with a
        // buffer of its own.
        unsigned char data[256];
        unsigned size = sizeof data;
        long result = queryRegistryValue(handle, name, data, &size);
        closeRegistryKey(handle);
        // The string is built from the returned size, so zero bytes, the terminator included, stay
        // in it. A key that cannot be opened and a value that cannot be read both give "<absent>".
        return result == 0 ? std::string(reinterpret_cast<char*>(data), size) : "<absent>";
    }
    fs::path folder;
};

TEST_F(LoaderTest, Regedit4FileGivesEveryValueType) {
    std::string path = write("old.reg",
                             "REGEDIT4\r\n\r\n; a comment\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\1.6]\r\n"
                             "\"JavaHome\"=\"C:\\\\Java \\\"6\\\"\"\r\n"
                             "@=\"default\"\r\n"
                             "\"Count\"=dword:0000012c\r\n"
                             "\"Blob\"=hex:01,02,\\\r\n  ff\r\n"
                             "\"Expand\"=hex(2):25,50,25,00\r\n"
                             "[HKEY_CURRENT_USER\\Environment]\r\n"
                             "\"x\"=\"\xE9\"\r\n");
    simulator::loadRegistryFile(path, false);
    const char* key = "SOFTWARE\\Vendor\\1.6";
    // The expected texts need an explicit length, since a plain literal would end at its first
    // zero byte. Here that is 11 characters after the escapes are undone, plus the terminator: 12.
    EXPECT_EQ(std::string("C:\\Java \"6\"\0", 12), value(RegLocalMachine, key, "JavaHome"));
    // The "@" line sets the key's default value, which is asked for by an empty name.
    EXPECT_EQ(std::string("default\0", 8), value(RegLocalMachine, key, ""));
    // 0000012c is 300, stored with the low byte first: 2c 01 00 00.
    EXPECT_EQ(std::string("\x2c\x01\0\0", 4), value(RegLocalMachine, key, "Count"));
    // The backslash joins the next line to the list, and its indentation is skipped. Plain hex
    // data gets no terminator: three bytes in, three bytes out.
    EXPECT_EQ("\x01\x02\xff", value(RegLocalMachine, key, "Blob"));
    // In this older format hex(2) holds one byte per character: 25 50 25 00 is %P% and its
    // terminator. The text arrives as written, with the variable not replaced.
    EXPECT_EQ(std::string("%P%\0", 4), value(RegLocalMachine, key, "Expand"));
    EXPECT_EQ(std::string("\xE9\0", 2), value(RegCurrentUser, "Environment", "x"));
}

TEST_F(LoaderTest, Version5Utf16FileNarrowsItsTexts) {
    // Key names, quoted texts and hex(2) data are all 16-bit in this file, and all three must come
    // out as single bytes.
    std::string path = write("new.reg", utf16(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                              u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\V\u00e9ndor]\r\n"
                                              u"\"Name\"=\"caf\u00e9 \u20ac\"\r\n"
                                              u"\"Expand\"=hex(2):25,00,50,00,25,00,00,00\r\n"));
    simulator::loadRegistryFile(path, false);
    // U+00E9 fits one byte and becomes E9, in the key's name as well; the euro sign does not fit
    // and becomes '?'. That makes six characters and the terminator, 7 bytes.
    EXPECT_EQ(std::string("caf\xE9 ?\0", 7), value(RegLocalMachine, "SOFTWARE\\V\xE9ndor", "Name"));
    // In a version 5 file the hex(2) bytes are pairs, 25 00 for '%', so the eight listed bytes
    // shrink to four.
    EXPECT_EQ(std::string("%P%\0", 4), value(RegLocalMachine, "SOFTWARE\\V\xE9ndor", "Expand"));
}

TEST_F(LoaderTest, Wow64ExportFillsBothViews) {
    fake::setWow64(true);
    // The version 5 header is accepted here as plain 8-bit text with bare \n line ends too, not
    // only as UTF-16.
    std::string path = write("views.reg",
                             "Windows Registry Editor Version 5.00\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Vendor]\n\"v\"=\"32\"\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n\"v\"=\"64\"\n"
                             "[HKEY_CURRENT_USER\\Software\\Vendor]\n\"v\"=\"shared\"\n");
    simulator::loadRegistryFile(path, true);
    // The same key path gives two answers. What the file holds under Wow6432Node is found without
    // that part in the 32-bit view, and the plain SOFTWARE key fills the 64-bit view. The current
    // user's Software key is not split, so both views read "shared".
    EXPECT_EQ(std::string("32\0", 3), value(RegLocalMachine, "SOFTWARE\\Vendor", "v", false));
    EXPECT_EQ(std::string("64\0", 3), value(RegLocalMachine, "SOFTWARE\\Vendor", "v", true));
    EXPECT_EQ(std::string("shared\0", 7), value(RegCurrentUser, "Software\\Vendor", "v", false));
    EXPECT_EQ(std::string("shared\0", 7), value(RegCurrentUser, "Software\\Vendor", "v", true));
}

// A long binary value, written as regedit writes one: 25 bytes a line, each line but the
// last ending in a backslash. Every byte arrives, in order.
TEST_F(LoaderTest, LongHexValueOverManyLines) {
    std::string expected, text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Big]\r\n\"Blob\"=hex:";
    const size_t size = 512 * 1024;
    for (size_t i = 0; i < size; i++) {
        // The bytes run 00, DD, BB and so on, and repeat only after 2048 of them. That is no
        // multiple of 25, so a line lost, doubled or swapped would shift the pattern and show in
        // the comparison.
        const unsigned char byte = static_cast<unsigned char>((i * 7919) >> 3);
        expected += static_cast<char>(byte);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
        // The 25th byte of a line (i % 25 == 24) is followed by a comma, the backslash and an
        // indented new line. The very last byte gets no comma, or the list would run on into the
        // next value.
        if (i + 1 < size) text += (i % 25 == 24) ? ",\\\r\n  " : ",";
    }
    // A second value behind the long one shows that the loader returns to ordinary lines once the
    // list ends.
    text += "\r\n\"After\"=\"x\"\r\n";
    simulator::loadRegistryFile(write("big.reg", text), false);
    RegKey handle = nullptr;
    ASSERT_EQ(0, openRegistryKey(RegCurrentUser, "Software\\Big", 0, &handle));
    // With 16 bytes to spare, a value that came out slightly too long would still be read, and its
    // true length would show in got.
    std::vector<unsigned char> data(size + 16);
    unsigned got = static_cast<unsigned>(data.size());
    EXPECT_EQ(0, queryRegistryValue(handle, "Blob", data.data(), &got));
    closeRegistryKey(handle);
    ASSERT_EQ(size, got);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const char*>(data.data())));
    EXPECT_EQ(std::string("x\0", 2), value(RegCurrentUser, "Software\\Big", "After"));
}

// The message must start with the file's path followed by `where`, which holds the line number and
// the first words of the reason.
struct UnparseableRow {
    const char* text;
    const char* where;
};

class Unparseable : public TableTest<UnparseableRow, LoaderTest> {};

TEST_P(Unparseable, LineNamesFileAndLine) {
    std::string path = write("bad.reg", row().text);
    try {
        simulator::loadRegistryFile(path, false);
        // Reached only when the load threw nothing, which is the failure this test looks for.
        ADD_FAILURE() << "accepted: " << row().text;
    } catch (const simulator::LoadError& error) {
        // Position 0 means the message begins with path and `where`. Whatever follows is left
        // open, so a row may stop in the middle of the sentence.
        EXPECT_EQ(0u, std::string(error.what()).find(path + row().where)) << error.what();
    }
}

const UnparseableRow unparseableRows[] = {
    {"REGEDIT5\n", ":1: not a registry file"},
    {"REGEDIT4\n\"v\"=\"x\"\n", ":2: a value before the first key"},
    {"REGEDIT4\n[HKEY_NOWHERE\\x]\n", ":2: unknown registry root"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"v\"=dword:123456789\n", ":3: '123456789' is not a dword"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\n\"v\" \"x\"\n", ":4: a value line needs '='"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"v\"=\"open\n", ":3: a quoted text without"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"v\"=hex:0g\n", ":3: 'g' in a hex list"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\nstray\n", ":3: neither a key"},
    {"REGEDIT4\n[HKEY_CURRENT_USER\\x\n", ":2: a key line must end in ']'"},
};
// The rows are named by `where`, which differs in each of them, as gtest demands of test names.
INSTANTIATE_TEST_SUITE_P(Rows, Unparseable, ::testing::ValuesIn(unparseableRows),
                         RowNameFrom<&UnparseableRow::where>());

TEST_F(LoaderTest, EnvironmentFileLines) {
    // Comment lines and empty lines are skipped, and \r\n and \n may be mixed. The name ends at
    // the first '=' that is not the line's first character, so "=C:=C:\x" is the variable "=C:"
    // and "B=x=y" has the value "x=y". A variable with nothing behind the '=' is kept as empty.
    std::string path = write("vars.env", "# the machine\r\nA=1\r\n\r\n=C:=C:\\x\nEMPTY=\nB=x=y\n");
    simulator::Variables expected = {{"A", "1"}, {"=C:", "C:\\x"}, {"EMPTY", ""}, {"B", "x=y"}};
    EXPECT_EQ(expected, simulator::readEnvironmentFile(path));
    try {
        simulator::readEnvironmentFile(folder.string());
        ADD_FAILURE() << "accepted a folder";
    } catch (const simulator::LoadError& error) {
        EXPECT_EQ(folder.string() + ": a folder, not a file of NAME=VALUE lines", error.what());
    }
    std::string bad = write("bad.env", "A=1\nno equals sign\n");
    try {
        simulator::readEnvironmentFile(bad);
        ADD_FAILURE() << "accepted a line without '='";
    } catch (const simulator::LoadError& error) {
        EXPECT_EQ(bad + ":2: not a NAME=VALUE line", error.what());
    }
}

TEST_F(LoaderTest, HostFolderIsReadButNeverWritten) {
    // Written out of order and in mixed case, so the sorted listing below cannot come from the
    // order of creation.
    write("app/b.jar", "bb");
    write("app/A.jar", "a");
    write("app/c.jar", "ccc");
    std::string options = write("app/run.pvx.ini", "-Dx=1\r\n");
    // The trailing backslash makes no difference: the folder is asked for below as D:\Apps.
    simulator::mapHostFolder("D:\\Apps\\", (folder / "app").string());
    // Listed in the order of the upper-case names, as NTFS keeps a folder.
    EXPECT_EQ((std::vector<std::string>{"A.jar", "b.jar", "c.jar", "run.pvx.ini"}), fake::folderEntries("D:\\Apps"));
    FileStatus status = {};
    // Lookup ignores case, in the drive and the folder as well as in the file's name.
    ASSERT_EQ(1, queryFileStatus("d:\\apps\\C.JAR", &status));
    EXPECT_EQ(3u, status.size);
    int fd = openTextFile("D:\\Apps\\run.pvx.ini");
    ASSERT_GE(fd, 0);
    char buffer[32] = {};
    // The host file has 7 bytes; reading it as text turns \r\n into \n, which leaves 6.
    EXPECT_EQ(6, readTextFile(fd, buffer, sizeof buffer));
    EXPECT_EQ(std::string("-Dx=1\n"), std::string(buffer));
    closeFile(fd);
    // The simulation's own changes stay in memory.
    EXPECT_NE(0, copyFile("D:\\Apps\\c.jar", "D:\\Apps\\d.jar"));
    EXPECT_EQ("ccc", fake::fileContent("D:\\Apps\\d.jar"));
    deleteFile("D:\\Apps\\b.jar");
    EXPECT_EQ(1, makeFolder("D:\\Apps\\new"));
    // Deleted in the simulation, yet still on the host; the copy and the new folder exist in the
    // simulation alone.
    EXPECT_TRUE(fs::exists(folder / "app" / "b.jar"));
    EXPECT_FALSE(fs::exists(folder / "app" / "d.jar"));
    EXPECT_FALSE(fs::exists(folder / "app" / "new"));
    EXPECT_THROW(simulator::mapHostFolder("D:\\x", (folder / "none").string()), simulator::LoadError);
}

// Links are followed only to what lies inside the mapped folder: an options file linked to
// the tool's own environment is not there, two links to "." are two empty reparse points
// (not an endless tree), and a link to a folder beside them is that folder.
TEST_F(LoaderTest, HostFolderLinksStayInsideIt) {
    write("app/lib/real.jar", "jar");
    write("app/lib/deep/more.jar", "more");
    fs::create_symlink("/proc/self/environ", folder / "app" / "run.pvx.ini");
    fs::create_directory_symlink(".", folder / "app" / "self");
    fs::create_directory_symlink(".", folder / "app" / "again");
    // Seen from lib/deep, ".." is lib, a folder that contains the link, so following it would
    // never end, just as with the two links to ".".
    fs::create_directory_symlink("..", folder / "app" / "lib" / "deep" / "up");
    fs::create_directory_symlink("lib", folder / "app" / "current");
    fs::create_symlink("lib/real.jar", folder / "app" / "same.jar");
    fs::create_directory_symlink(folder, folder / "app" / "outside");
    fs::create_symlink("nothing", folder / "app" / "dangling.jar");
    simulator::mapHostFolder("D:\\Apps", (folder / "app").string());
    // Three links are missing from the list: the two that lead out of the folder and the dangling
    // one. Links that lead back to a containing folder are listed, but hold nothing.
    EXPECT_EQ((std::vector<std::string>{"again", "current", "lib", "same.jar", "self"}), fake::folderEntries("D:\\Apps"));
    FileStatus status = {};
    EXPECT_EQ(0, queryFileStatus("D:\\Apps\\run.pvx.ini", &status));
    EXPECT_LT(openTextFile("D:\\Apps\\run.pvx.ini"), 0);
    for (const char* cycle : {"D:\\Apps\\self", "D:\\Apps\\again", "D:\\Apps\\lib\\deep\\up"}) {
        EXPECT_EQ(EntryOther, entryKind(cycle)) << cycle;  // a reparse point
        EXPECT_TRUE(fake::folderEntries(cycle).empty()) << cycle;
    }
    // Still a reparse point to the launcher, unlike lib itself, although its contents can be
    // reached through it.
    EXPECT_EQ(EntryOther, entryKind("D:\\Apps\\current"));
    EXPECT_EQ(EntryPlainFolder, entryKind("D:\\Apps\\lib"));
    EXPECT_EQ("more", fake::fileContent("D:\\Apps\\current\\deep\\more.jar"));
    EXPECT_EQ("jar", fake::fileContent("D:\\Apps\\same.jar"));
    const std::vector<std::string> notes = simulator::takeHostFolderNotes();
    const auto noted = [&notes](const std::string& part) {
        for (const std::string& line : notes)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(noted("run.pvx.ini: a link out of the mapped folder")) << ::testing::PrintToString(notes);
    EXPECT_TRUE(noted("outside: a link out of the mapped folder")) << ::testing::PrintToString(notes);
    EXPECT_TRUE(noted("self: a link to ")) << ::testing::PrintToString(notes);
    // Taking the notes also clears them, so each is handed out once.
    EXPECT_TRUE(simulator::takeHostFolderNotes().empty());
}

// A folder is listed when the launcher first looks into it: mapping a tree as big as /usr,
// which holds a link to "." (bin/X11 on Debian), is a few entries until it is used.
TEST_F(LoaderTest, HostFolderIsListedAsItIsUsed) {
    write("tree/a/b/c/leaf.txt", "leaf");
    simulator::mapHostFolder("D:\\T", (folder / "tree").string());
    // The host changes between the mapping and the first look into a\b. A listing made while
    // mapping would still show c, not later.txt.
    fs::remove_all(folder / "tree" / "a" / "b");
    write("tree/a/b/later.txt", "later");
    // The folders below were listed only now, as the host has them now.
    EXPECT_EQ((std::vector<std::string>{"later.txt"}), fake::folderEntries("D:\\T\\a\\b"));
    simulator::mapHostFolder("E:\\Usr", "/usr");
    FileStatus status = {};
    // Relies on the host having /usr/bin/env, whose size is compared with the real file.
    ASSERT_EQ(1, queryFileStatus("E:\\Usr\\bin\\env", &status));
    EXPECT_EQ(fs::file_size("/usr/bin/env"), status.size);
    EXPECT_TRUE(fake::folderEntries("E:\\Usr\\bin\\X11").empty());
    // A folder taken away is not listed again.
    fake::removeEntry("E:\\Usr\\share");
    // Asking for something below the removed folder must not make the simulation list it from the
    // host again.
    EXPECT_EQ(0, queryFileStatus("E:\\Usr\\share\\java", &status));
    EXPECT_TRUE(fake::folderEntries("E:\\Usr\\share").empty());
}

// A host file is read as it was listed, however much it has grown since.
TEST_F(LoaderTest, HostFileIsReadAtItsListedSize) {
    std::string path = write("app/run.pvx.ini", "-Dx=1\n");
    simulator::mapHostFolder("D:\\Apps", (folder / "app").string());
    // Grows the file from 6 to 17 bytes after it was mapped; the stream closes within this
    // statement, so the new bytes are on disk before the file is opened below.
    std::ofstream(path, std::ios::binary | std::ios::app) << "-Dsecret=2\n";
    int fd = openTextFile("D:\\Apps\\run.pvx.ini");
    ASSERT_GE(fd, 0);
    char buffer[64] = {};
    EXPECT_EQ(6, readTextFile(fd, buffer, sizeof buffer));
    EXPECT_EQ(std::string("-Dx=1\n"), std::string(buffer));
    closeFile(fd);
    FileStatus status = {};
    ASSERT_EQ(1, queryFileStatus("D:\\Apps\\run.pvx.ini", &status));
    EXPECT_EQ(6u, status.size);
}

// Under Wine as on Windows, the 32-bit launcher (not large-address aware) reads at most
// 2 GiB - 1 free bytes, however much the machine has; the 64-bit launcher reads them all.
TEST_F(LoaderTest, FreeMemoryAsTheLauncherReadsIt) {
    const unsigned long long MiB = 1ull << 20;
    for (bool launcher64 : {false, true}) {
        fake::setProcess64Bit(launcher64);
        for (unsigned long long bytes : {1000 * MiB, 2048 * MiB - 1, 2048 * MiB, 8192 * MiB}) {
            fake::setAvailableMemory(bytes);
            // 0x7FFFFFFF is 2048 MiB - 1. For the 32-bit launcher 1000 MiB passes unchanged, the
            // second amount equals the limit, 2048 MiB loses a single byte and 8192 MiB is cut
            // down to the limit.
            EXPECT_EQ(launcher64 ? bytes : std::min<unsigned long long>(bytes, 0x7FFFFFFF),
                      availablePhysicalMemory())
                << bytes << (launcher64 ? " (64-bit launcher)" : "");
        }
    }
}

}  // namespace
