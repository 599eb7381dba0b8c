// Heap sizing: the larger of a fixed size and a share of the free memory, the log line,
// and the shares that leave the 32-bit range.
#include "assembly_fixture.h"

namespace {

const unsigned long long MiB = 1048576;

// Runs addHeapOption for the maximum heap and answers what it appended and logged.
struct HeapOutcome {
    std::string appended;
    std::string log;
};

HeapOutcome maxHeapOption(unsigned long long freeBytes) {
    char args[64] = "x ";
    fake::removeEntry(logPath());
    EXPECT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
    addHeapOption(args, sizeof args, MaxHeapMb, MaxHeapPercent, freeBytes, "-Xmx");
    stopDebugLog();
    return {std::string(args).substr(2), logText()};
}

}  // namespace

class HeapSizing : public AssemblyTest {};

struct HeapRow {
    const char* name;
    const char* mb;       // nullptr: absent
    const char* percent;  // nullptr: absent
    unsigned long long freeBytes;
    const char* appended;
    const char* log;  // nullptr: no line
};

class LargerHeapWins : public TableTest<HeapRow, HeapSizing> {};

TEST_P(LargerHeapWins, FixedSizeOrShareOfTheFreeMemory) {
    if (row().mb) config(MaxHeapMb, row().mb);
    if (row().percent) config(MaxHeapPercent, row().percent);
    HeapOutcome outcome = maxHeapOption(row().freeBytes);
    EXPECT_EQ(outcome.appended, row().appended);
    EXPECT_EQ(outcome.log, row().log ? row().log : "");
}

const HeapRow heapRows[] = {
    {"fixed size", "128", nullptr, 512 * MiB, "-Xmx128m ",
     "Heap -Xmx:\t128 MB / 0%, Free: 512 MB, Heap size: 128 MB\n"},
    {"share wins", "128", "50", 1572864000, "-Xmx750m ",
     "Heap -Xmx:\t128 MB / 50%, Free: 1500 MB, Heap size: 750 MB\n"},
    {"fixed size wins", "1024", "50", 1572864000, "-Xmx1024m ",
     "Heap -Xmx:\t1024 MB / 50%, Free: 1500 MB, Heap size: 1024 MB\n"},
    // Above the signed 32-bit range the byte count stays unsigned; 715.26 truncates.
    {"free bytes above 2 GiB", nullptr, "25", 3000000000, "-Xmx715m ",
     "Heap -Xmx:\t0 MB / 25%, Free: 2861 MB, Heap size: 715 MB\n"},
    {"fixed size 0", "0", "10", 2000 * MiB, "-Xmx200m ",
     "Heap -Xmx:\t0 MB / 10%, Free: 2000 MB, Heap size: 200 MB\n"},
    {"fixed size over a small share", "512", "10", 2000 * MiB, "-Xmx512m ",
     "Heap -Xmx:\t512 MB / 10%, Free: 2000 MB, Heap size: 512 MB\n"},
    {"share over 100", nullptr, "200", 1000 * MiB, "-Xmx2000m ",
     "Heap -Xmx:\t0 MB / 200%, Free: 1000 MB, Heap size: 2000 MB\n"},
    {"negative share: the fixed 0 wins", nullptr, "-10", 2000 * MiB, "", nullptr},
    {"negative size", "-5", nullptr, 2000 * MiB, "", nullptr},
    {"share 0.99 truncates to 0", nullptr, "100", 1048575, "", nullptr},
    {"fixed size over a share of 0", "7", "100", 1048575, "-Xmx7m ",
     "Heap -Xmx:\t7 MB / 100%, Free: 0 MB, Heap size: 7 MB\n"},
    {"no digits read as 0", "abc", "x5", 2000 * MiB, "", nullptr},
    {"neither", nullptr, nullptr, 2000 * MiB, "", nullptr},
    // The 64-bit launcher sees all of the free memory.
    {"8 GiB free", nullptr, "50", 8192 * MiB, "-Xmx4096m ",
     "Heap -Xmx:\t0 MB / 50%, Free: 8192 MB, Heap size: 4096 MB\n"},
    {"above 4 GiB, truncated", nullptr, "30", 5000000000ull, "-Xmx1430m ",
     "Heap -Xmx:\t0 MB / 30%, Free: 4768 MB, Heap size: 1430 MB\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, LargerHeapWins, ::testing::ValuesIn(heapRows), RowName());

// Free bytes times a 32-bit percentage fit 64 bits, but the quotient can leave the
// 32-bit range. It is held at the range's end: wrapped, a huge share would turn small or
// negative, and a huge negative one positive.
struct HeldShareRow {
    const char* name;
    const char* mb;
    const char* percent;
    const char* appended;
    unsigned long long freeBytes = 4294967295ull;  // the most the 32-bit launcher sees
};

class ShareBeyondThe32BitRange : public TableTest<HeldShareRow, HeapSizing> {};

TEST_P(ShareBeyondThe32BitRange, IsHeldAtItsEnd) {
    if (row().mb) config(MaxHeapMb, row().mb);
    config(MaxHeapPercent, row().percent);
    EXPECT_EQ(maxHeapOption(row().freeBytes).appended, row().appended);
}

const HeldShareRow heldShareRows[] = {
    {"87960930160 MiB", nullptr, "2147483647", "-Xmx2147483647m "},
    {"3276799999 MiB, wraps negative", nullptr, "80000000", "-Xmx2147483647m "},
    {"inside the range: unchanged", nullptr, "5000", "-Xmx204799m "},
    {"-3276799999 MiB, wraps positive", nullptr, "-80000000", ""},
    {"the fixed size still wins", "5", "-2147483648", "-Xmx5m "},
    // 64-bit counts, whose product with the percentage would not fit 64 bits.
    {"200 GiB at 50000000%", nullptr, "50000000", "-Xmx2147483647m ", 200ull << 30},
    {"all 64 bits at the largest percentage", nullptr, "2147483647", "-Xmx2147483647m ", ~0ull},
    {"all 64 bits at the smallest percentage", "3", "-2147483648", "-Xmx3m ", ~0ull},
    {"4 TiB at 100%: inside the range", nullptr, "100", "-Xmx4194304m ", 4ull << 40},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShareBeyondThe32BitRange, ::testing::ValuesIn(heldShareRows),
                         RowName());

TEST_F(HeapSizing, InitialThenMaximumFromOneMemorySample) {
    config(InitialHeapMb, "32");
    config(MaxHeapMb, "128");
    fake::setAvailableMemory(512 * MiB);
    char args[64] = {};
    fake::removeEntry(logPath());
    ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
    addHeapOptions(args, sizeof args);
    stopDebugLog();
    EXPECT_STREQ(args, "-Xms32m -Xmx128m ");
    EXPECT_EQ(logText(),
              "Heap -Xms:\t32 MB / 0%, Free: 512 MB, Heap size: 32 MB\n"
              "Heap -Xmx:\t128 MB / 0%, Free: 512 MB, Heap size: 128 MB\n");
    EXPECT_EQ(fake::callCount(fake::Call::AvailablePhysicalMemory), 1);
}

struct PairRow {
    const char* name;
    unsigned initialMb, initialPercent, maxMb, maxPercent;  // 0: absent
    const char* args;
};

class EachHeapOption : public TableTest<PairRow, HeapSizing> {};

TEST_P(EachHeapOption, ReadsItsOwnPair) {
    fake::setAvailableMemory(2000 * MiB);
    if (row().initialMb) config(InitialHeapMb, std::to_string(row().initialMb));
    if (row().initialPercent) config(InitialHeapPercent, std::to_string(row().initialPercent));
    if (row().maxMb) config(MaxHeapMb, std::to_string(row().maxMb));
    if (row().maxPercent) config(MaxHeapPercent, std::to_string(row().maxPercent));
    char args[64] = {};
    addHeapOptions(args, sizeof args);
    EXPECT_STREQ(args, row().args);
}

const PairRow pairRows[] = {
    {"none", 0, 0, 0, 0, ""},
    {"maximum size", 0, 0, 256, 0, "-Xmx256m "},
    {"initial share, maximum size", 0, 10, 64, 0, "-Xms200m -Xmx64m "},
    {"initial size, maximum share", 48, 0, 0, 20, "-Xms48m -Xmx400m "},
};
INSTANTIATE_TEST_SUITE_P(Rows, EachHeapOption, ::testing::ValuesIn(pairRows), RowName());

// An option that does not fit is left out whole, and not logged: a cut size would ask
// the runtime for another heap.
struct WholeOptionRow {
    const char* name;
    int capacity;
};

class WholeOption : public TableTest<WholeOptionRow, HeapSizing> {};

TEST_P(WholeOption, GoesInWholeOrNotAtAll) {
    config(MaxHeapMb, "128");  // "-Xmx128m " is 9 characters
    int capacity = row().capacity;
    char args[13] = "abc";
    fake::removeEntry(logPath());
    ASSERT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
    addHeapOption(args, capacity, MaxHeapMb, MaxHeapPercent, 512 * MiB, "-Xmx");
    stopDebugLog();
    bool fits = capacity == 13;
    EXPECT_STREQ(args, fits ? "abc-Xmx128m " : "abc") << capacity;
    EXPECT_EQ(logText().empty(), !fits) << capacity;
}

const WholeOptionRow wholeOptionRows[] = {{"one character short", 12}, {"room for all", 13}};
INSTANTIATE_TEST_SUITE_P(Rows, WholeOption, ::testing::ValuesIn(wholeOptionRows), RowName());
