// The bounded text helpers: every writer stays inside its destination and reports a cut.
#include <cstring>

#include "fixture.h"

#include "common/text.h"

TEST(Text, AppendCutsAtCapacityAndReports) {
    char buffer[8] = "abc";
    // Three characters and four more make seven, which with the terminator fill the eight bytes
    // exactly. The next append finds no room and leaves the text as it was.
    EXPECT_TRUE(textAppend(buffer, sizeof buffer, "defg"));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_FALSE(textAppend(buffer, sizeof buffer, "h"));
    EXPECT_STREQ(buffer, "abcdefg");

    char guarded[12];
    std::memset(guarded, 'X', sizeof guarded);
    guarded[0] = 0;
    // The capacity passed is 6 although the array has 12 bytes, so a write past the limit would
    // hit an "X" and show. Five characters fit before the terminator.
    EXPECT_FALSE(textAppend(guarded, 6, "0123456789"));
    EXPECT_STREQ(guarded, "01234");
    EXPECT_EQ(guarded[6], 'X');  // nothing written past the capacity
}

TEST(Text, UnterminatedDestinationIsTerminatedNotOverrun) {
    char buffer[5];
    std::memset(buffer, 'a', sizeof buffer);
    // No terminator lies within the five bytes, so the search for the end must stop at the
    // capacity. The last character is given up for a terminator and the append reports failure.
    EXPECT_FALSE(textAppend(buffer, sizeof buffer, "b"));
    EXPECT_EQ(buffer[4], 0);
}

TEST(Text, AppendPartStopsAtCountOrSourceEnd) {
    char buffer[16] = "";
    EXPECT_TRUE(textAppendPart(buffer, sizeof buffer, "C:\\App\\run.exe", 6));
    EXPECT_STREQ(buffer, "C:\\App");
    // The count of 10 exceeds the source's two characters. Copying ends at the source's terminator
    // and still counts as complete.
    EXPECT_TRUE(textAppendPart(buffer, sizeof buffer, "xy", 10));
    EXPECT_STREQ(buffer, "C:\\Appxy");
}

struct PathComponentRow {
    const char* name;
    const char* text;
    const char* part;
    const char* joined;
};

class PathComponent : public TableTest<PathComponentRow, ::testing::Test> {};

TEST_P(PathComponent, AddsOneSeparator) {
    char buffer[64];
    textCopy(buffer, sizeof buffer, row().text);
    EXPECT_TRUE(appendPathComponent(buffer, sizeof buffer, row().part)) << row().text;
    EXPECT_STREQ(buffer, row().joined) << row().text;
}

// A backslash already there is not doubled. An empty text and a bare drive get one like any other
// text, so the results are "\bin\javaw.exe" and "C:\x".
const PathComponentRow pathComponentRows[] = {
    {"a folder", "C:\\App", "jre", "C:\\App\\jre"},
    {"a folder ending in a backslash", "C:\\App\\", "jre", "C:\\App\\jre"},
    {"an empty text", "", "bin\\javaw.exe", "\\bin\\javaw.exe"},
    {"a drive", "C:", "x", "C:\\x"},
};
INSTANTIATE_TEST_SUITE_P(Rows, PathComponent, ::testing::ValuesIn(pathComponentRows), RowName());

TEST(Text, PathComponentThatDoesNotFitIsRefused) {
    // The joined path needs eight characters and a terminator, nine bytes against the six
    // available.
    char small[6] = "C:\\A";
    EXPECT_FALSE(appendPathComponent(small, sizeof small, "jre"));
}

struct ParseDecimalRow {
    const char* text;
    int value;
};

class ParseDecimal : public TableTest<ParseDecimalRow, ::testing::Test> {};

TEST_P(ParseDecimal, FollowsAtoiRules) {
    EXPECT_EQ(parseDecimal(row().text), row().value) << '"' << row().text << '"';
}

// Values out of range stop at the nearest int limit instead of wrapping. A sign counts only
// directly before a digit, so "- 5" gives 0. The lowest int is written as a subtraction because
// 2147483648 alone does not fit an int.
const ParseDecimalRow parseDecimalRows[] = {
    {" 42", 42},        {"42abc", 42},       {"-5", -5},          {"+7", 7},
    {"abc", 0},         {"", 0},             {"\t\n 9", 9},       {"- 5", 0},
    {"2147483647", 2147483647},              {"2147483648", 2147483647},
    {"-2147483648", -2147483647 - 1},        {"99999999999999999999", 2147483647},
    {"-99999999999999999999", -2147483647 - 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, ParseDecimal, ::testing::ValuesIn(parseDecimalRows),
                         RowNameFrom<&ParseDecimalRow::text>());

TEST(Text, CompareIsBytewiseUnsignedWithPrefixFirst) {
    EXPECT_LT(textCompare("1.6.0", "1.6.0_20"), 0);
    // This is no version order: at the third character "1" sorts before "6", so 1.10.0 comes out
    // below 1.6.0.
    EXPECT_LT(textCompare("1.10.0", "1.6.0"), 0);
    EXPECT_GT(textCompare("1.7", "1.6.0_20"), 0);
    EXPECT_GT(textCompare("\xe9", "z"), 0);  // high bytes sort above ASCII
    EXPECT_EQ(textCompare("1.6.0", "1.6.0"), 0);
}

TEST(Text, AppendIntWritesSignedDecimal) {
    char buffer[32] = "-Xmx";
    textAppendInt(buffer, sizeof buffer, 750);
    EXPECT_STREQ(buffer, "-Xmx750");
    buffer[0] = 0;
    // The lowest 64-bit value has no positive counterpart, so a writer that simply negates it
    // would overflow.
    textAppendInt(buffer, sizeof buffer, -9223372036854775807ll - 1);
    EXPECT_STREQ(buffer, "-9223372036854775808");
}

// The long-hand division against the host's own, at the ends of both ranges: a remainder
// that reaches 2^32 while it is shifted must not be cut.
TEST(Text, DivideLongAgreesWithTheMachinesDivision) {
    const unsigned long long counts[] = {0, 9, 10, 4294967295ull, 4294967296ull, 104857599ull * 3,
                                         9223372036854775808ull, 18446744073709551615ull};
    // Divisors above 2^31 are the hard case: with 4294967295 a remainder can be 4294967294, and
    // shifting it left by one needs a 33rd bit.
    const unsigned divisors[] = {1, 10, 104857600u, 2147483648u, 4294967295u};
    for (unsigned long long n : counts)
        for (unsigned d : divisors) {
            // Preset to another value, so a remainder that is never written does not pass as
            // correct.
            unsigned rest = 12345;
            EXPECT_EQ(divideLong(n, d, &rest), n / d) << n << " / " << d;
            EXPECT_EQ(rest, n % d) << n << " % " << d;
            // A null pointer means that the caller does not want the remainder.
            EXPECT_EQ(divideLong(n, d, nullptr), n / d);
        }
}

TEST(Text, TextEndAppendsWithoutMeasuringAndStopsForGoodAtTheCapacity) {
    char buffer[8] = "ab";
    TextEnd end = textEndOf(buffer, sizeof buffer);
    EXPECT_EQ(end.length, 2);
    EXPECT_TRUE(textEndAppend(&end, "cd"));
    EXPECT_TRUE(textEndAppendPart(&end, "efgh", 2));
    EXPECT_STREQ(buffer, "abcdef");
    // Six characters stand in eight bytes, so only the "g" still fits. The part that fits is kept,
    // but the call reports the cut.
    EXPECT_FALSE(textEndAppend(&end, "gh"));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_FALSE(textEndAppend(&end, ""));  // once cut, the text takes nothing more

    char unterminated[4] = {'x', 'y', 'z', 'w'};
    // Without a terminator in the array the text counts as already cut, so even an empty append
    // fails, and the last byte becomes the terminator.
    TextEnd full = textEndOf(unterminated, sizeof unterminated);
    EXPECT_FALSE(textEndAppend(&full, ""));
    EXPECT_EQ(unterminated[3], 0);
}

// The closing quote of an argument: the backslashes before it doubled, whole or not at all.
struct ClosingQuoteRow {
    const char* text;
    // The capacity the function is told, which may be smaller than the real 16-byte buffer.
    int capacity;
    int fits;
    const char* result;
};

class ClosingQuote : public TableTest<ClosingQuoteRow, ::testing::Test> {};

TEST_P(ClosingQuote, DoublesTheBackslashesBeforeIt) {
    char buffer[16];
    textCopy(buffer, sizeof buffer, row().text);
    EXPECT_EQ(textAppendClosingQuote(buffer, row().capacity), row().fits) << row().text;
    EXPECT_STREQ(buffer, row().result) << row().text;
}

// For the text of a quote, "a" and one backslash, the call adds a second backslash and the closing
// quote: five characters, six bytes with the terminator. Capacity 5 is therefore refused with the
// text unchanged, and 6 is just enough.
const ClosingQuoteRow closingQuoteRows[] = {
    {"\"conf", 16, 1, "\"conf\""},
    {"\"conf\\", 16, 1, "\"conf\\\\\""},
    {"\"a\\b\\\\", 16, 1, "\"a\\b\\\\\\\\\""},
    {"\"", 16, 1, "\"\""},
    {"\"a\\", 5, 0, "\"a\\"},      // needs 5 characters and the terminator
    {"\"a\\", 6, 1, "\"a\\\\\""},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClosingQuote, ::testing::ValuesIn(closingQuoteRows),
                         RowNameFrom<&ClosingQuoteRow::text>());
