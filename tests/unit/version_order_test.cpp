// The two version orders: numeric order element by element, and text order byte by byte,
// over the version names installers and release files write.
#include <string>

#include "fixture.h"

#include "runtime/runtime.h"

namespace {

struct OrderRow {
    const char* a;
    const char* b;
    int numeric;  // the sign of compareVersions(a, b, numeric order)
    int text;     // the sign of compareVersions(a, b, text order)
};

std::ostream& operator<<(std::ostream& out, const OrderRow& row) {
    return out << "\"" << row.a << "\" against \"" << row.b << "\"";
}

class VersionOrder : public ::testing::TestWithParam<OrderRow> {};

TEST_P(VersionOrder, ComparesNumericallyOrAsText) {
    const OrderRow& row = GetParam();
    SCOPED_TRACE(::testing::Message() << row);
    EXPECT_EQ(compareVersions(row.a, row.b, 1), row.numeric);
    EXPECT_EQ(compareVersions(row.b, row.a, 1), -row.numeric);
    EXPECT_EQ(compareVersions(row.a, row.b, 0), row.text);
    EXPECT_EQ(compareVersions(row.b, row.a, 0), -row.text);
}

const std::string manyElements = [] {
    std::string text = "1";
    for (int i = 0; i < 60; i++) text += ".1";
    return text;
}();
const std::string oneMoreElement = manyElements + ".0";

const OrderRow orderRows[] = {
    {"9", "17", -1, 1},
    {"1.8.0_381", "1.8.0_65", 1, -1},
    {"17", "17.0.0", -1, -1},            // a missing element counts as smaller
    {"21.0.1+12", "21.0.1", 1, 1},
    {"zulu-17", "17.0.9", -1, 1},        // the name is skipped
    {"jdk-17", "jre-17", 0, -1},
    {"zulu-8-jre", "8", 0, 1},           // the version ends at a part that is no number
    {"1.8.0_381", "8.0.381", 0, -1},     // the legacy "1." is dropped
    {"1.8", "9", -1, -1},
    {"1.6.0", "1.10.0", -1, 1},          // legacy 6 below legacy 10
    {"11.0.21", "17", -1, -1},
    {"17.0.9", "17.0.9", 0, 0},
    {"17.0.09", "17.0.9", 0, -1},        // leading zeros do not count
    {"17.0.9-ea", "17.0.9", 0, 1},
    {"17.0.9.9", "17.0.9", 1, 1},
    {"17..1", "17", 0, 1},               // a separator not followed by a digit ends it
    {"", "1", -1, -1},
    {"jre", "", 0, 1},                   // no numbers at all: no elements
    {"1", "1.0", 1, -1},                 // "1" alone is no legacy prefix; "1.0" reads as 0
    // Elements far beyond any integer type still compare as numbers.
    {"17.123456789012345678901234567890", "17.123456789012345678901234567889", 1, 1},
    {"17.99999999999999999999", "17.100000000000000000000", -1, 1},
    {"0000000000000000000000000021", "21", 0, -1},
    {manyElements.c_str(), oneMoreElement.c_str(), -1, -1},
    {"\xe9" "17", "17", 0, 1},           // a name of bytes above 0x7f is skipped too
};
INSTANTIATE_TEST_SUITE_P(Rows, VersionOrder, ::testing::ValuesIn(orderRows),
                         RowNameFrom<&OrderRow::a>());

// The range example of the configuration: min_version = "17" in numeric order.
struct MinimumRow {
    const char* version;
    bool accepted;
};

class MinimumSeventeen : public TableTest<MinimumRow, ::testing::Test> {};

TEST_P(MinimumSeventeen, AcceptsSeventeenAndLater) {
    EXPECT_EQ(compareVersions(row().version, "17", 1) >= 0, row().accepted) << row().version;
}

const MinimumRow minimumRows[] = {{"17.0.9", true}, {"21", true}, {"17", true}, {"zulu-17", true},
                                  {"1.8.0_381", false}, {"11.0.21", false}, {"9", false}};
INSTANTIATE_TEST_SUITE_P(Rows, MinimumSeventeen, ::testing::ValuesIn(minimumRows),
                         RowNameFrom<&MinimumRow::version>());

}  // namespace
