// UTF-8 texts (TextCodePage "65001"): every cut at a capacity falls between characters,
// capacities stay counted in bytes, and a system that does not speak UTF-8 is logged.
#include "fixture.h"

#include <cstring>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"

namespace {

// "山" is three bytes, "é" two, "😀" four.
const char* const Mountain = "\xE5\xB1\xB1";

struct CutRow {
    const char* name;
    int capacity;
    const char* start;     // the destination's text before the append
    const char* appended;  // appended in one piece
    const char* utf8;      // the result with UTF-8 texts
    const char* bytes;     // the result with 8-bit texts: the cut at the capacity
};

const CutRow CutRows[] = {
    {"three-byte character, one byte short", 4, "a", "\xE5\xB1\xB1", "a", "a\xE5\xB1"},
    {"three-byte character, two bytes short", 3, "a", "\xE5\xB1\xB1", "a", "a\xE5"},
    {"two-byte character cut", 3, "", "a\xC3\xA9", "a", "a\xC3"},
    {"four-byte character cut", 8, "ab", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80",
     "ab\xF0\x9F\x98\x80\xF0"},
    {"cut between characters", 4, "", "\xC3\xA9\xC3\xA9", "\xC3\xA9", "\xC3\xA9\xC3"},
    {"earlier text keeps its whole characters", 6, "\xE5\xB1\xB1", "x\xE5\xB1\xB1", "\xE5\xB1\xB1x",
     "\xE5\xB1\xB1x\xE5"},
    {"bytes that form no character are cut where they stand", 4, "", "\x80\x80\x80\x80\x80",
     "\x80\x80\x80", "\x80\x80\x80"},
};

class TextEncoding : public ::testing::Test {
protected:
    void TearDown() override { setTextsAreUtf8(0); }
};

}  // namespace

class AppendCut : public TableTest<CutRow, TextEncoding> {};

// Each row in both encodings.
TEST_P(AppendCut, AppendCutsBetweenCharactersOnlyWithUtf8Texts) {
    for (int utf8 = 0; utf8 <= 1; utf8++) {
        setTextsAreUtf8(utf8);
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        textCopy(buffer, row().capacity, row().start);
        EXPECT_FALSE(textAppend(buffer, row().capacity, row().appended)) << row().name;
        EXPECT_STREQ(buffer, utf8 ? row().utf8 : row().bytes) << row().name << (utf8 ? " (UTF-8)" : " (8-bit)");
        EXPECT_EQ(buffer[row().capacity], 'X') << row().name;  // nothing written past the capacity
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AppendCut, ::testing::ValuesIn(CutRows), RowName());

TEST_F(TextEncoding, CopyAndTerminationOfAFullBufferCutBetweenCharacters) {
    setTextsAreUtf8(1);
    char whole[5] = "a";
    EXPECT_TRUE(textAppend(whole, sizeof whole, Mountain));  // a character that fits exactly
    EXPECT_STREQ(whole, "a\xE5\xB1\xB1");
    char copy[5];
    EXPECT_FALSE(textCopy(copy, sizeof copy, "ab\xE5\xB1\xB1"));
    EXPECT_STREQ(copy, "ab");
    // An unterminated destination is terminated at its end, and not inside a character.
    char unterminated[4] = {'a', '\xE5', '\xB1', '\xB1'};
    EXPECT_FALSE(textAppend(unterminated, sizeof unterminated, ""));
    EXPECT_STREQ(unterminated, "a");
    EXPECT_EQ(textCharacterCut("a\xE5\xB1", 3, '\xB1'), 1);
    EXPECT_EQ(textCharacterCut("a\xE5\xB1", 3, 'b'), 3);
    setTextsAreUtf8(0);
    EXPECT_EQ(textCharacterCut("a\xE5\xB1", 3, '\xB1'), 3);
}

class Utf8Launch : public LauncherTest {};

// Configured values are cut when they are read, and what is appended to a message is cut
// at its 1024 bytes: both between characters when the texts are UTF-8.
const std::string cutTitle = std::string(126, 't') + Mountain;      // 129 bytes into 128
const std::string cutMessage = std::string(1016, 'm');              // with "\n\n": 1018
const std::string cutDescription = std::string("abc") + Mountain;  // 1018 + 6 > 1023

struct Utf8CutRow {
    const char* name;
    const char* codePage;  // TextCodePage, or null: absent
    std::string caption;
    std::string text;
};

class Utf8Cut : public TableTest<Utf8CutRow, Utf8Launch> {};

TEST_P(Utf8Cut, ConfiguredTextsAndMessagesAreCutBetweenCharacters) {
    state.exe.moduleHandle = fake::moduleHandle();
    if (row().codePage) config(TextCodePage, row().codePage);
    config(MessageTitle, cutTitle);
    chooseTextEncoding();
    EXPECT_TRUE(readConfigString(MessageTitle, state.messages.messageTitle, sizeof state.messages.messageTitle));
    textCopy(state.messages.errorMessage, sizeof state.messages.errorMessage, cutMessage.c_str());
    fake::setSystemMessage(2, cutDescription);
    failWithoutCall(2);
    reportFailure();
    ASSERT_EQ(fake::messageBoxes().size(), 1u) << row().name;
    EXPECT_EQ(fake::messageBoxes()[0].caption, row().caption) << row().name;
    EXPECT_EQ(fake::messageBoxes()[0].text, row().text) << row().name;
}

const Utf8CutRow utf8CutRows[] = {
    {"UTF-8", "65001", std::string(126, 't'), cutMessage + "\n\nabc"},
    {"absent", nullptr, std::string(126, 't') + "\xE5", cutMessage + "\n\nabc\xE5\xB1"},
    {"another code page", "1252", std::string(126, 't') + "\xE5", cutMessage + "\n\nabc\xE5\xB1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, Utf8Cut, ::testing::ValuesIn(utf8CutRows), RowName());

struct Utf8LogRow {
    const char* name;
    const char* codePage;
    unsigned systemPage;
    const char* third;  // the log's third line, or "" when the next step's line follows
};

class Utf8Log : public TableTest<Utf8LogRow, Utf8Launch> {};

TEST_P(Utf8Log, SaysSoOnItsFirstLinesWhenTheSystemIgnoredTheSetting) {
    if (row().codePage) config(TextCodePage, row().codePage);
    fake::setAnsiCodePage(row().systemPage);
    config(StartupErrorText, "Start failed.");  // no runtime: the launch fails with it
    EXPECT_EQ(runLauncher("--pvx-debug"), 1) << row().name;
    const std::string log = logText();
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(log.substr(at, end - at));
    ASSERT_GE(lines.size(), 4u) << log;
    EXPECT_EQ(lines[2].rfind("CmdLine:\t", 0), 0u) << log;
    EXPECT_EQ(lines[3], "WOW64:\t\tno") << log;
    if (row().third[0]) {
        ASSERT_GE(lines.size(), 5u) << log;
        EXPECT_EQ(lines[4], row().third) << row().name;
    } else {
        EXPECT_EQ(log.find("Code page"), std::string::npos) << row().name;
    }
}

const Utf8LogRow utf8LogRows[] = {
    {"UTF-8 where the system speaks 1252", "65001", 1252,
     "Code page:\t65001 configured, but the system speaks 1252"},
    {"UTF-8 where the system speaks it", "65001", 65001, ""},
    {"absent", nullptr, 1252, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, Utf8Log, ::testing::ValuesIn(utf8LogRows), RowName());
