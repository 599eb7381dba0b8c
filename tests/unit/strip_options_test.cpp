// Removal of the launcher's "--pvx-" options from the user's arguments.
#include <random>
#include <string>

#include "fixture.h"

#include "cmdline/cmdline.h"
#include "option_strip_rule.h"

namespace {

std::string stripped(const std::string& tail) {
    char text[256] = {};
    tail.copy(text, sizeof text - 1);
    stripLauncherOptions(text);
    return text;
}

}  // namespace

struct StripRow {
    const char* tail;
    const char* rest;
};

class StripTable : public TableTest<StripRow, ::testing::Test> {};

TEST_P(StripTable, RemovesEachOccurrenceOfThePrefixUpToTheNextBlank) {
    EXPECT_EQ(stripped(row().tail), row().rest) << '"' << row().tail << '"';
}

const StripRow stripRows[] = {
    {"--pvx-debug report.txt", "report.txt"},
    {"report.txt --pvx-debug", "report.txt "},  // cut at the option: its blank stays
    {"a --pvx-no-splash --pvx-dont-wait b", "a b"},
    {"--pvx-debug", ""},
    {"x--pvx-y z", "xz"},  // inside a longer word
    {"--pvx-debug\tmore", ""},  // only the blank separates
    {"--pvx-debug\tmore words", "words"},
    {"--pvx-debug ", ""},  // the blank is the last character
    {"a --pvx-x  b", "a  b"},
    {"\"--pvx-debug\" file", "\"file"},  // quotes are not considered
    {"--pv--pvx-a x-", ""},  // the removal joins a new occurrence, which is cut
    {"--pvx--pvx-a b", "b"},
    {"--PVX-debug x", "--PVX-debug x"},  // case-sensitive
    {"-pvx- --pvx", "-pvx- --pvx"},
    {"", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, StripTable, ::testing::ValuesIn(stripRows),
                         RowNameFrom<&StripRow::tail>());

// The one-pass removal against the rule itself, over many texts made of the prefix's
// pieces, blanks and tabs.
TEST(StripLauncherOptions, AgreesWithTheRepeatedRemovalOnGeneratedTexts) {
    const char alphabet[] = {'-', '-', '-', 'p', 'v', 'x', ' ', '\t', 'a'};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; round++) {
        std::string text;
        int length = (int)(random() % 40);
        for (int i = 0; i < length; i++) {
            if (random() % 5 == 0)
                text += "--pvx-";
            else
                text += alphabet[random() % sizeof alphabet];
        }
        ASSERT_EQ(stripped(text), strippedByTheRule(text)) << '"' << text << '"';
    }
}
