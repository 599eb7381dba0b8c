// The configuration readers: the three value forms, absence, and data outside the format.
#include "fixture.h"

#include "config/config.h"

// Each test plants text or raw bytes in the fake resource store and reads them back through
// readConfigBool, readConfigInt or readConfigString. Flag and number rules run as tables over
// StoredRow, while the single tests cover presence, the last-error code and length limits. The
// string reader reports presence by its return value and text through the buffer, so its tests
// check both.
class ConfigReaders : public LauncherTest {};

struct StoredRow {
    const char* stored;
    int value;
};

class ConfigFlag : public TableTest<StoredRow> {};

TEST_P(ConfigFlag, IsOnOnlyForExactlyTrue) {
    config(ShowSplash, row().stored);
    EXPECT_EQ(readConfigBool(ShowSplash), row().value) << '"' << row().stored << '"';
}

// The comparison is exact: case is not folded and the trailing blank in "true " is not trimmed, so
// both kinds of row read 0.
const StoredRow flagRows[] = {{"true", 1}, {"TRUE", 0}, {"True", 0}, {"true ", 0},
                              {"1", 0},    {"yes", 0},  {"", 0}};
INSTANTIATE_TEST_SUITE_P(Rows, ConfigFlag, ::testing::ValuesIn(flagRows),
                         RowNameFrom<&StoredRow::stored>());

TEST_F(ConfigReaders, RemovedFlagIsOff) {
    config(ShowSplash, "true");
    fake::removeResource(ResourceTypeData, ShowSplash);
    EXPECT_EQ(readConfigBool(ShowSplash), 0);
}

class ConfigNumber : public TableTest<StoredRow> {};

TEST_P(ConfigNumber, FollowsAtoiRules) {
    config(PriorityClass, row().stored);
    EXPECT_EQ(readConfigInt(PriorityClass), row().value) << '"' << row().stored << '"';
}

// Leading blanks and a sign are accepted and parsing stops at the first other character, so
// "42abc" gives 42. A number beyond int is expected clamped to 2147483647, not wrapped.
const StoredRow numberRows[] = {{" 42", 42}, {"42abc", 42}, {"-5", -5}, {"+7", 7}, {"abc", 0},
                                {"99999999999", 2147483647}};
INSTANTIATE_TEST_SUITE_P(Rows, ConfigNumber, ::testing::ValuesIn(numberRows),
                         RowNameFrom<&StoredRow::stored>());

TEST_F(ConfigReaders, AbsentNumberIsZero) {
    EXPECT_EQ(readConfigInt(MaxHeapMb), 0);
}

TEST_F(ConfigReaders, AbsentValueLeavesBufferAndClearsLastError) {
    char buffer[16] = "keep";
    // A nonzero code is planted first, so the 0 expected below shows that the read cleared it.
    fake::setLastErrorCode(5);
    EXPECT_EQ(readConfigString(MessageTitle, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(fake::lastErrorCode(), 0u);
}

TEST_F(ConfigReaders, EmptyValueIsPresent) {
    char buffer[16] = "keep";
    config(WorkingDirectory, "");
    EXPECT_EQ(readConfigString(WorkingDirectory, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ConfigReaders, UnloadableValueReadsAbsentButKeepsTheSystemError) {
    char buffer[16] = "keep";
    fake::setResourceUnloadable(ResourceTypeData, MessageTitle, 1812);
    EXPECT_EQ(readConfigString(MessageTitle, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(fake::lastErrorCode(), 1812u);
}

// Data outside the format: longer than the destination, or without its NUL. The reader
// keeps the first capacity - 1 characters and never reads past the resource's bytes.
TEST_F(ConfigReaders, OverlongOrUnterminatedTextIsCutInsideBothBounds) {
    char buffer[8];
    config(MessageTitle, "0123456789");
    EXPECT_EQ(readConfigString(MessageTitle, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "0123456");

    fake::setResource(ResourceTypeData, MessageTitle, "abc");  // no terminator
    // The buffer still holds "0123456" from the read above, so getting exactly "abc" shows that
    // the reader writes its own terminator.
    EXPECT_EQ(readConfigString(MessageTitle, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");

    fake::setResource(ResourceTypeData, ShowSplash, "true");  // a flag without its NUL
    EXPECT_EQ(readConfigBool(ShowSplash), 1);
    // The explicit length 9 keeps the embedded NUL and the four characters behind it; built from
    // the bare literal, the string would end at "true".
    fake::setResource(ResourceTypeData, ShowSplash, std::string("true\0junk", 9));
    EXPECT_EQ(readConfigBool(ShowSplash), 1);  // the text ends at its NUL
}

TEST_F(ConfigReaders, FlagsAndNumbersSeeAtMostNineteenCharacters) {
    config(MaxHeapMb, std::string(19, ' ') + "5");  // the digit is the 20th character
    EXPECT_EQ(readConfigInt(MaxHeapMb), 0);
    config(MaxHeapMb, std::string(18, ' ') + "5");
    EXPECT_EQ(readConfigInt(MaxHeapMb), 5);
}
